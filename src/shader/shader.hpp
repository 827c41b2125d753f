#pragma once

#include "opengl/gl.hpp"
#include "opengl/name.hpp"
#include "shader/program.hpp"
#include "shader/shader_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shader {

enum class ShaderStage : std::uint8_t { Vertex = 0, Fragment = 1 };

[[nodiscard]] constexpr opengl::GLenum gl_enum_of(ShaderStage stage) noexcept {
    return stage == ShaderStage::Vertex ? opengl::gl_enum::VERTEX_SHADER : opengl::gl_enum::FRAGMENT_SHADER;
}

// The sole owner of one GL shader object; it lives only inside `link`.
class Shader {
public:
    explicit Shader(opengl::GLuint id) noexcept : name_(id) {}

    [[nodiscard]] opengl::GLuint id() const noexcept { return name_.id(); }

private:
    opengl::ShaderName name_;
};

// Collects the GLSL text of each stage, then builds the program from them.
// Both steps consume the builder: `ShaderSource().attach(...).link()`.
class ShaderSource {
public:
    // Stores an owned copy, replacing an earlier text of the stage; no GL call.
    [[nodiscard]] ShaderSource attach(ShaderStage stage, std::string_view source) &&;

    // Compiles every stage that has text, links them with the fixed vertex
    // input locations bound, and introspects the result. No GL object
    // outlives a failure.
    [[nodiscard]] std::expected<LinkedProgram, ShaderSourceError> link() &&;

    [[nodiscard]] const std::optional<std::string>& source(ShaderStage stage) const noexcept {
        return sources_[static_cast<std::size_t>(stage)];
    }

private:
    std::array<std::optional<std::string>, 2> sources_;
};

} // namespace orvel::shader
