#include "shader/uniforms.hpp"

#include "core/text_form.hpp"

#include <algorithm>
#include <array>

namespace orvel::shader {

namespace {

namespace gl_enum = opengl::gl_enum;

struct UniformTypeInfo {
    std::string_view name;
    opengl::GLenum token;
};

constexpr std::array<UniformTypeInfo, uniform_type_count> uniform_types = {{
    {"Float", gl_enum::FLOAT},
    {"Vec2", gl_enum::FLOAT_VEC2},
    {"Vec3", gl_enum::FLOAT_VEC3},
    {"Vec4", gl_enum::FLOAT_VEC4},
    {"Double", gl_enum::DOUBLE},
    {"DVec2", gl_enum::DOUBLE_VEC2},
    {"DVec3", gl_enum::DOUBLE_VEC3},
    {"DVec4", gl_enum::DOUBLE_VEC4},
    {"Int", gl_enum::INT},
    {"IVec2", gl_enum::INT_VEC2},
    {"IVec3", gl_enum::INT_VEC3},
    {"IVec4", gl_enum::INT_VEC4},
    {"UInt", gl_enum::UNSIGNED_INT},
    {"UVec2", gl_enum::UNSIGNED_INT_VEC2},
    {"UVec3", gl_enum::UNSIGNED_INT_VEC3},
    {"UVec4", gl_enum::UNSIGNED_INT_VEC4},
    {"Bool", gl_enum::BOOL},
    {"BVec2", gl_enum::BOOL_VEC2},
    {"BVec3", gl_enum::BOOL_VEC3},
    {"BVec4", gl_enum::BOOL_VEC4},
    {"Mat2", gl_enum::FLOAT_MAT2},
    {"Mat3", gl_enum::FLOAT_MAT3},
    {"Mat4", gl_enum::FLOAT_MAT4},
    {"Mat2x3", gl_enum::FLOAT_MAT2x3},
    {"Mat2x4", gl_enum::FLOAT_MAT2x4},
    {"Mat3x2", gl_enum::FLOAT_MAT3x2},
    {"Mat3x4", gl_enum::FLOAT_MAT3x4},
    {"Mat4x2", gl_enum::FLOAT_MAT4x2},
    {"Mat4x3", gl_enum::FLOAT_MAT4x3},
    {"DMat2", gl_enum::DOUBLE_MAT2},
    {"DMat3", gl_enum::DOUBLE_MAT3},
    {"DMat4", gl_enum::DOUBLE_MAT4},
    {"DMat2x3", gl_enum::DOUBLE_MAT2x3},
    {"DMat2x4", gl_enum::DOUBLE_MAT2x4},
    {"DMat3x2", gl_enum::DOUBLE_MAT3x2},
    {"DMat3x4", gl_enum::DOUBLE_MAT3x4},
    {"DMat4x2", gl_enum::DOUBLE_MAT4x2},
    {"DMat4x3", gl_enum::DOUBLE_MAT4x3},
    {"Sampler1D", gl_enum::SAMPLER_1D},
    {"Sampler2D", gl_enum::SAMPLER_2D},
    {"Sampler3D", gl_enum::SAMPLER_3D},
    {"SamplerCube", gl_enum::SAMPLER_CUBE},
    {"Sampler1DShadow", gl_enum::SAMPLER_1D_SHADOW},
    {"Sampler2DShadow", gl_enum::SAMPLER_2D_SHADOW},
    {"Sampler1DArray", gl_enum::SAMPLER_1D_ARRAY},
    {"Sampler2DArray", gl_enum::SAMPLER_2D_ARRAY},
    {"Sampler1DArrayShadow", gl_enum::SAMPLER_1D_ARRAY_SHADOW},
    {"Sampler2DArrayShadow", gl_enum::SAMPLER_2D_ARRAY_SHADOW},
    {"Sampler2DMS", gl_enum::SAMPLER_2D_MULTISAMPLE},
    {"Sampler2DMSArray", gl_enum::SAMPLER_2D_MULTISAMPLE_ARRAY},
    {"SamplerCubeShadow", gl_enum::SAMPLER_CUBE_SHADOW},
    {"SamplerBuffer", gl_enum::SAMPLER_BUFFER},
    {"Sampler2DRect", gl_enum::SAMPLER_2D_RECT},
    {"Sampler2DRectShadow", gl_enum::SAMPLER_2D_RECT_SHADOW},
    {"ISampler1D", gl_enum::INT_SAMPLER_1D},
    {"ISampler2D", gl_enum::INT_SAMPLER_2D},
    {"ISampler3D", gl_enum::INT_SAMPLER_3D},
    {"ISamplerCube", gl_enum::INT_SAMPLER_CUBE},
    {"ISampler1DArray", gl_enum::INT_SAMPLER_1D_ARRAY},
    {"ISampler2DArray", gl_enum::INT_SAMPLER_2D_ARRAY},
    {"ISampler2DMS", gl_enum::INT_SAMPLER_2D_MULTISAMPLE},
    {"ISampler2DMSArray", gl_enum::INT_SAMPLER_2D_MULTISAMPLE_ARRAY},
    {"ISamplerBuffer", gl_enum::INT_SAMPLER_BUFFER},
    {"ISampler2DRect", gl_enum::INT_SAMPLER_2D_RECT},
    {"USampler1D", gl_enum::UNSIGNED_INT_SAMPLER_1D},
    {"USampler2D", gl_enum::UNSIGNED_INT_SAMPLER_2D},
    {"USampler3D", gl_enum::UNSIGNED_INT_SAMPLER_3D},
    {"USamplerCube", gl_enum::UNSIGNED_INT_SAMPLER_CUBE},
    {"USampler1DArray", gl_enum::UNSIGNED_INT_SAMPLER_1D_ARRAY},
    {"USampler2DArray", gl_enum::UNSIGNED_INT_SAMPLER_2D_ARRAY},
    {"USampler2DMS", gl_enum::UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE},
    {"USampler2DMSArray", gl_enum::UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY},
    {"USamplerBuffer", gl_enum::UNSIGNED_INT_SAMPLER_BUFFER},
    {"USampler2DRect", gl_enum::UNSIGNED_INT_SAMPLER_2D_RECT},
    {"Image1D", gl_enum::IMAGE_1D},
    {"Image2D", gl_enum::IMAGE_2D},
    {"Image3D", gl_enum::IMAGE_3D},
    {"Image2DRect", gl_enum::IMAGE_2D_RECT},
    {"ImageCube", gl_enum::IMAGE_CUBE},
    {"ImageBuffer", gl_enum::IMAGE_BUFFER},
    {"Image1DArray", gl_enum::IMAGE_1D_ARRAY},
    {"Image2DArray", gl_enum::IMAGE_2D_ARRAY},
    {"Image2DMS", gl_enum::IMAGE_2D_MULTISAMPLE},
    {"Image2DMSArray", gl_enum::IMAGE_2D_MULTISAMPLE_ARRAY},
    {"IImage1D", gl_enum::INT_IMAGE_1D},
    {"IImage2D", gl_enum::INT_IMAGE_2D},
    {"IImage3D", gl_enum::INT_IMAGE_3D},
    {"IImage2DRect", gl_enum::INT_IMAGE_2D_RECT},
    {"IImageCube", gl_enum::INT_IMAGE_CUBE},
    {"IImageBuffer", gl_enum::INT_IMAGE_BUFFER},
    {"IImage1DArray", gl_enum::INT_IMAGE_1D_ARRAY},
    {"IImage2DArray", gl_enum::INT_IMAGE_2D_ARRAY},
    {"IImage2DMS", gl_enum::INT_IMAGE_2D_MULTISAMPLE},
    {"IImage2DMSArray", gl_enum::INT_IMAGE_2D_MULTISAMPLE_ARRAY},
    {"UImage1D", gl_enum::UNSIGNED_INT_IMAGE_1D},
    {"UImage2D", gl_enum::UNSIGNED_INT_IMAGE_2D},
    {"UImage3D", gl_enum::UNSIGNED_INT_IMAGE_3D},
    {"UImage2DRect", gl_enum::UNSIGNED_INT_IMAGE_2D_RECT},
    {"UImageCube", gl_enum::UNSIGNED_INT_IMAGE_CUBE},
    {"UImageBuffer", gl_enum::UNSIGNED_INT_IMAGE_BUFFER},
    {"UImage1DArray", gl_enum::UNSIGNED_INT_IMAGE_1D_ARRAY},
    {"UImage2DArray", gl_enum::UNSIGNED_INT_IMAGE_2D_ARRAY},
    {"UImage2DMS", gl_enum::UNSIGNED_INT_IMAGE_2D_MULTISAMPLE},
    {"UImage2DMSArray", gl_enum::UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY},
    {"AtomicUInt", gl_enum::UNSIGNED_INT_ATOMIC_COUNTER},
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
