#pragma once

#include "opengl/gl.hpp"
#include "opengl/name.hpp"
#include "shader/attribs.hpp"
#include "shader/uniforms.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::shader {

// The sole owner of one GL program name; a moved-from Program owns nothing.
class Program {
public:
    explicit Program(opengl::GLuint id) noexcept : name_(id) {}

    [[nodiscard]] opengl::GLuint id() const noexcept { return name_.id(); }

    void bind_attrib_location(std::string_view name, std::uint32_t location) const;

private:
    opengl::ProgramName name_;
};

[[nodiscard]] std::string describe(const Program& program);

// A linked program with what GL reports as active in it, each list in GL's
// enumeration order. Introspection also prepares the program for drawing:
// sampler uniforms get their texture units and the "FrameData" block its
// binding point. Materials share it; it is never copied.
class LinkedProgram {
public:
    // `program` must have linked successfully.
    [[nodiscard]] static LinkedProgram create(Program program);

    [[nodiscard]] const Program& program() const noexcept { return program_; }
    [[nodiscard]] const std::vector<UniformEntry>& known_uniforms() const noexcept { return known_uniforms_; }
    [[nodiscard]] const std::vector<AttribEntry>& known_attribs() const noexcept { return known_attribs_; }

    // The first known uniform named exactly `name`, or null.
    [[nodiscard]] const UniformEntry* find_uniform(std::string_view name) const noexcept;

private:
    LinkedProgram(Program program, std::vector<UniformEntry> uniforms, std::vector<AttribEntry> attribs) noexcept;

    Program program_;
    std::vector<UniformEntry> known_uniforms_;
    std::vector<AttribEntry> known_attribs_;
};

[[nodiscard]] std::string describe(const LinkedProgram& program);

} // namespace orvel::shader
