#pragma once

#include "opengl/gl.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shader {

// The value kinds of a uniform, each converted from exactly one GL type
// token. Cube-map-array samplers and images have no value here on purpose.
enum class UniformType : std::uint8_t {
    Float,
    Vec2,
    Vec3,
    Vec4,
    Double,
    DVec2,
    DVec3,
    DVec4,
    Int,
    IVec2,
    IVec3,
    IVec4,
    UInt,
    UVec2,
    UVec3,
    UVec4,
    Bool,
    BVec2,
    BVec3,
    BVec4,
    Mat2,
    Mat3,
    Mat4,
    Mat2x3,
    Mat2x4,
    Mat3x2,
    Mat3x4,
    Mat4x2,
    Mat4x3,
    DMat2,
    DMat3,
    DMat4,
    DMat2x3,
    DMat2x4,
    DMat3x2,
    DMat3x4,
    DMat4x2,
    DMat4x3,
    Sampler1D,
    Sampler2D,
    Sampler3D,
    SamplerCube,
    Sampler1DShadow,
    Sampler2DShadow,
    Sampler1DArray,
    Sampler2DArray,
    Sampler1DArrayShadow,
    Sampler2DArrayShadow,
    Sampler2DMS,
    Sampler2DMSArray,
    SamplerCubeShadow,
    SamplerBuffer,
    Sampler2DRect,
    Sampler2DRectShadow,
    ISampler1D,
    ISampler2D,
    ISampler3D,
    ISamplerCube,
    ISampler1DArray,
    ISampler2DArray,
    ISampler2DMS,
    ISampler2DMSArray,
    ISamplerBuffer,
    ISampler2DRect,
    USampler1D,
    USampler2D,
    USampler3D,
    USamplerCube,
    USampler1DArray,
    USampler2DArray,
    USampler2DMS,
    USampler2DMSArray,
    USamplerBuffer,
    USampler2DRect,
    Image1D,
    Image2D,
    Image3D,
    Image2DRect,
    ImageCube,
    ImageBuffer,
    Image1DArray,
    Image2DArray,
    Image2DMS,
    Image2DMSArray,
    IImage1D,
    IImage2D,
    IImage3D,
    IImage2DRect,
    IImageCube,
    IImageBuffer,
    IImage1DArray,
    IImage2DArray,
    IImage2DMS,
    IImage2DMSArray,
    UImage1D,
    UImage2D,
    UImage3D,
    UImage2DRect,
    UImageCube,
    UImageBuffer,
    UImage1DArray,
    UImage2DArray,
    UImage2DMS,
    UImage2DMSArray,
    AtomicUInt,
};
inline constexpr std::size_t uniform_type_count = 105;

[[nodiscard]] std::string_view text_name(UniformType type) noexcept;
[[nodiscard]] opengl::GLenum gl_enum_of(UniformType type) noexcept;
[[nodiscard]] std::optional<UniformType> uniform_type_from_gl(opengl::GLenum token) noexcept;

// Sampler1D through USampler2DRect: the kinds that take a texture unit.
[[nodiscard]] constexpr bool is_sampler(UniformType type) noexcept {
    return type >= UniformType::Sampler1D && type <= UniformType::USampler2DRect;
}

// One active uniform as GL enumerated it. Arrays carry the name of their
// first element ("u_Lights[0]"); uniform-block members have location -1.
struct UniformEntry {
    std::string name;
    std::int32_t location = -1;
    std::int32_t size = 0;
    UniformType value_type = UniformType::Float;
    // First of the `size` consecutive units of a sampler; absent otherwise.
    std::optional<std::uint32_t> texture_unit;

    friend bool operator==(const UniformEntry&, const UniformEntry&) = default;
};

[[nodiscard]] std::string describe(const UniformEntry& entry);

} // namespace orvel::shader
