/*
 * Checks and stores the textures of a material: set_texture looks the uniform up by name in the
 * linked program, refuses it unless it has a texture unit and can sample the texture's target,
 * then stores the texture under that unit. The other functions name the refusals and stop on a
 * null program.
 */
#include "shader/material.hpp"

#include "core/fatal.hpp"

#include <algorithm>
#include <utility>

namespace orvel::shader {

namespace {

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
    // Reached only by a value outside the three enumerators.
    return "?";
}

bool samples(UniformType type, texture::TextureTarget target) noexcept { return sampled_target(type) == target; }

Material::Material(std::shared_ptr<const LinkedProgram> program) : program_(std::move(program)) {
    if (program_ == nullptr) fatal("a material needs a program");
}

// The program reference goes before the texture references.
Material::~Material() {
    program_.reset();
    textures_.clear();
}

std::expected<void, SetTextureError> Material::set_texture(std::string_view uniform_name,
                                                           std::shared_ptr<const texture::MappableTexture> texture) {
    // A null texture is a fatal stop, not a refusal, and is checked before any lookup.
    if (texture == nullptr) fatal("set_texture needs a texture");
    const UniformEntry* uniform = program_->find_uniform(uniform_name);
    if (uniform == nullptr) return refuse(TextureRefusal::UnknownUniform, uniform_name);
    if (!uniform->texture_unit) return refuse(TextureRefusal::NotASampler, uniform_name);
    if (!samples(uniform->value_type, texture->target())) {
        return refuse(TextureRefusal::WrongSamplerKind, uniform_name);
    }
    const std::uint32_t unit = *uniform->texture_unit;
    // Keyed by unit, so a replacement keeps its place in textures_; for an array sampler only its
    // first unit is stored.
    const auto same_unit = std::ranges::find(textures_, unit, &MaterialTexture::unit);
    if (same_unit != textures_.end()) {
        same_unit->texture = std::move(texture);
    } else {
        textures_.push_back({std::move(texture), unit});
    }
    return {};
}

} // namespace orvel::shader
