#include "shader/material.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace orvel::shader {

namespace {

using texture::TextureTarget;
using enum UniformType;

struct SamplerKinds {
    TextureTarget target;
    std::array<UniformType, 4> types;
    std::size_t count;
};

// The float, shadow, signed and unsigned samplers of each texture kind.
constexpr std::array<SamplerKinds, 10> sampler_kinds = {{
    {TextureTarget::Texture1D, {Sampler1D, Sampler1DShadow, ISampler1D, USampler1D}, 4},
    {TextureTarget::Texture2D, {Sampler2D, Sampler2DShadow, ISampler2D, USampler2D}, 4},
    {TextureTarget::Texture3D, {Sampler3D, ISampler3D, USampler3D}, 3},
    {TextureTarget::CubeMap, {SamplerCube, SamplerCubeShadow, ISamplerCube, USamplerCube}, 4},
    {TextureTarget::Texture1DArray, {Sampler1DArray, Sampler1DArrayShadow, ISampler1DArray, USampler1DArray}, 4},
    {TextureTarget::Texture2DArray, {Sampler2DArray, Sampler2DArrayShadow, ISampler2DArray, USampler2DArray}, 4},
    {TextureTarget::Rectangle, {Sampler2DRect, Sampler2DRectShadow, ISampler2DRect, USampler2DRect}, 4},
    {TextureTarget::Buffer, {SamplerBuffer, ISamplerBuffer, USamplerBuffer}, 3},
    {TextureTarget::Texture2DMultisample, {Sampler2DMS, ISampler2DMS, USampler2DMS}, 3},
    {TextureTarget::Texture2DMultisampleArray, {Sampler2DMSArray, ISampler2DMSArray, USampler2DMSArray}, 3},
}};

std::unexpected<SetTextureError> refuse(TextureRefusal reason, std::string_view name) {
    return std::unexpected(SetTextureError{reason, std::string(name)});
}

} // namespace

std::string_view text_name(TextureRefusal refusal) noexcept {
    switch (refusal) {
    case TextureRefusal::UnknownUniform: return "UnknownUniform";
    case TextureRefusal::NotASampler: return "NotASampler";
    case TextureRefusal::WrongSamplerKind: return "WrongSamplerKind";
    }
    return "?";
}

bool samples(UniformType type, TextureTarget target) noexcept {
    const auto kinds = std::ranges::find(sampler_kinds, target, &SamplerKinds::target);
    if (kinds == sampler_kinds.end()) return false;
    const auto accepted = std::span(kinds->types).first(kinds->count);
    return std::ranges::find(accepted, type) != accepted.end();
}

Material::Material(std::shared_ptr<const LinkedProgram> program) : program_(std::move(program)) {
    if (program_ == nullptr) fatal("a material needs a program");
}

void Material::moved_from() { fatal("material used after it was moved from"); }

// The program reference goes before the texture references.
Material::~Material() {
    program_.reset();
    textures_.clear();
}

std::expected<void, SetTextureError> Material::set_texture(std::string_view uniform_name,
                                                           std::shared_ptr<const texture::MappableTexture> texture) {
    if (texture == nullptr) fatal("set_texture needs a texture");
    const UniformEntry* uniform = program()->find_uniform(uniform_name);
    if (uniform == nullptr) return refuse(TextureRefusal::UnknownUniform, uniform_name);
    if (!uniform->texture_unit) return refuse(TextureRefusal::NotASampler, uniform_name);
    if (!samples(uniform->value_type, texture->target())) {
        return refuse(TextureRefusal::WrongSamplerKind, uniform_name);
    }
    const std::uint32_t unit = *uniform->texture_unit;
    const auto same_unit = std::ranges::find(textures_, unit, &MaterialTexture::unit);
    if (same_unit != textures_.end()) {
        same_unit->texture = std::move(texture);
    } else {
        textures_.push_back({std::move(texture), unit});
    }
    return {};
}

} // namespace orvel::shader
