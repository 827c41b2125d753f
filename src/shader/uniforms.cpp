#include "shader/uniforms.hpp"

#include "core/text_form.hpp"

#include <algorithm>
#include <array>

namespace orvel::shader {

namespace {

struct UniformTypeInfo {
    std::string_view name;
    opengl::GLenum token;
};

constexpr std::array<UniformTypeInfo, uniform_type_count> uniform_types = {{
    {"Float", 0x1406},
    {"Vec2", 0x8B50},
    {"Vec3", 0x8B51},
    {"Vec4", 0x8B52},
    {"Double", 0x140A},
    {"DVec2", 0x8FFC},
    {"DVec3", 0x8FFD},
    {"DVec4", 0x8FFE},
    {"Int", 0x1404},
    {"IVec2", 0x8B53},
    {"IVec3", 0x8B54},
    {"IVec4", 0x8B55},
    {"UInt", 0x1405},
    {"UVec2", 0x8DC6},
    {"UVec3", 0x8DC7},
    {"UVec4", 0x8DC8},
    {"Bool", 0x8B56},
    {"BVec2", 0x8B57},
    {"BVec3", 0x8B58},
    {"BVec4", 0x8B59},
    {"Mat2", 0x8B5A},
    {"Mat3", 0x8B5B},
    {"Mat4", 0x8B5C},
    {"Mat2x3", 0x8B65},
    {"Mat2x4", 0x8B66},
    {"Mat3x2", 0x8B67},
    {"Mat3x4", 0x8B68},
    {"Mat4x2", 0x8B69},
    {"Mat4x3", 0x8B6A},
    {"DMat2", 0x8F46},
    {"DMat3", 0x8F47},
    {"DMat4", 0x8F48},
    {"DMat2x3", 0x8F49},
    {"DMat2x4", 0x8F4A},
    {"DMat3x2", 0x8F4B},
    {"DMat3x4", 0x8F4C},
    {"DMat4x2", 0x8F4D},
    {"DMat4x3", 0x8F4E},
    {"Sampler1D", 0x8B5D},
    {"Sampler2D", 0x8B5E},
    {"Sampler3D", 0x8B5F},
    {"SamplerCube", 0x8B60},
    {"Sampler1DShadow", 0x8B61},
    {"Sampler2DShadow", 0x8B62},
    {"Sampler1DArray", 0x8DC0},
    {"Sampler2DArray", 0x8DC1},
    {"Sampler1DArrayShadow", 0x8DC3},
    {"Sampler2DArrayShadow", 0x8DC4},
    {"Sampler2DMS", 0x9108},
    {"Sampler2DMSArray", 0x910B},
    {"SamplerCubeShadow", 0x8DC5},
    {"SamplerBuffer", 0x8DC2},
    {"Sampler2DRect", 0x8B63},
    {"Sampler2DRectShadow", 0x8B64},
    {"ISampler1D", 0x8DC9},
    {"ISampler2D", 0x8DCA},
    {"ISampler3D", 0x8DCB},
    {"ISamplerCube", 0x8DCC},
    {"ISampler1DArray", 0x8DCE},
    {"ISampler2DArray", 0x8DCF},
    {"ISampler2DMS", 0x9109},
    {"ISampler2DMSArray", 0x910C},
    {"ISamplerBuffer", 0x8DD0},
    {"ISampler2DRect", 0x8DCD},
    {"USampler1D", 0x8DD1},
    {"USampler2D", 0x8DD2},
    {"USampler3D", 0x8DD3},
    {"USamplerCube", 0x8DD4},
    {"USampler1DArray", 0x8DD6},
    {"USampler2DArray", 0x8DD7},
    {"USampler2DMS", 0x910A},
    {"USampler2DMSArray", 0x910D},
    {"USamplerBuffer", 0x8DD8},
    {"USampler2DRect", 0x8DD5},
    {"Image1D", 0x904C},
    {"Image2D", 0x904D},
    {"Image3D", 0x904E},
    {"Image2DRect", 0x904F},
    {"ImageCube", 0x9050},
    {"ImageBuffer", 0x9051},
    {"Image1DArray", 0x9052},
    {"Image2DArray", 0x9053},
    {"Image2DMS", 0x9055},
    {"Image2DMSArray", 0x9056},
    {"IImage1D", 0x9057},
    {"IImage2D", 0x9058},
    {"IImage3D", 0x9059},
    {"IImage2DRect", 0x905A},
    {"IImageCube", 0x905B},
    {"IImageBuffer", 0x905C},
    {"IImage1DArray", 0x905D},
    {"IImage2DArray", 0x905E},
    {"IImage2DMS", 0x9060},
    {"IImage2DMSArray", 0x9061},
    {"UImage1D", 0x9062},
    {"UImage2D", 0x9063},
    {"UImage3D", 0x9064},
    {"UImage2DRect", 0x9065},
    {"UImageCube", 0x9066},
    {"UImageBuffer", 0x9067},
    {"UImage1DArray", 0x9068},
    {"UImage2DArray", 0x9069},
    {"UImage2DMS", 0x906B},
    {"UImage2DMSArray", 0x906C},
    {"AtomicUInt", 0x92DB},
}};

const UniformTypeInfo& info(UniformType type) noexcept { return uniform_types[static_cast<std::size_t>(type)]; }

} // namespace

std::string_view text_name(UniformType type) noexcept { return info(type).name; }
opengl::GLenum gl_enum_of(UniformType type) noexcept { return info(type).token; }

std::optional<UniformType> uniform_type_from_gl(opengl::GLenum token) noexcept {
    const auto found = std::ranges::find(uniform_types, token, &UniformTypeInfo::token);
    if (found == uniform_types.end()) return std::nullopt;
    return static_cast<UniformType>(found - uniform_types.begin());
}

std::string describe(const UniformEntry& entry) {
    return text_form::Record("UniformEntry")
        .field("name", entry.name)
        .field("location", entry.location)
        .field("size", entry.size)
        .field("value_type", entry.value_type)
        .field("texture_unit", entry.texture_unit)
        .finish();
}

} // namespace orvel::shader
