#pragma once

#include "shader/program.hpp"
#include "texture/texture.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::shader {

struct MaterialTexture {
    std::shared_ptr<const texture::MappableTexture> texture;
    // The texture unit the program gave the sampler this texture feeds.
    std::uint32_t unit = 0;
};

enum class TextureRefusal : std::uint8_t {
    UnknownUniform,   // no active uniform has exactly that name
    NotASampler,      // the uniform has no texture unit
    WrongSamplerKind, // the sampler cannot sample this kind of texture
};

[[nodiscard]] std::string_view text_name(TextureRefusal refusal) noexcept;

struct SetTextureError {
    TextureRefusal reason;
    std::string uniform_name;
};

// True when a sampler uniform of `type` can sample a texture of `target`.
[[nodiscard]] bool samples(UniformType type, texture::TextureTarget target) noexcept;

// A program and the textures that feed its samplers. Materials are shared
// by renderables and compared by identity, so a material is filled once and
// then only read; it makes no GL call of its own.
class Material {
public:
    explicit Material(std::shared_ptr<const LinkedProgram> program);

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    Material(Material&&) noexcept = default;
    Material& operator=(Material&&) noexcept = default;
    ~Material();

    // Feeds the sampler uniform `uniform_name` with `texture` on the unit the
    // program gave it. A second texture for the same sampler replaces the
    // first. A refusal leaves the material as it was.
    std::expected<void, SetTextureError> set_texture(std::string_view uniform_name,
                                                     std::shared_ptr<const texture::MappableTexture> texture);

    // Only a move leaves a material without its program: reading it then is
    // a fatal stop rather than a null dereference in the renderer.
    [[nodiscard]] const std::shared_ptr<const LinkedProgram>& program() const {
        if (program_ == nullptr) moved_from();
        return program_;
    }
    [[nodiscard]] const std::vector<MaterialTexture>& textures() const noexcept { return textures_; }

private:
    [[noreturn]] static void moved_from();

    std::shared_ptr<const LinkedProgram> program_;
    std::vector<MaterialTexture> textures_;
};

} // namespace orvel::shader
