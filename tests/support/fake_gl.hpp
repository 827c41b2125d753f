#pragma once

#include "opengl/gl.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::testing {

// A recording stand-in for the GL driver. While alive it is the process's GL
// function table: every call is appended to `calls` as "Name(arg, ...)" with
// integers in decimal, input strings quoted and other pointers (output
// buffers included) as "ptr" or "null", except the pointers that carry a
// byte offset into a bound buffer (glVertexAttribPointer, the indices of
// glDrawElements*), which show as that offset.
// Gen*/Create* calls hand out fresh names; GetIntegerv answers from
// `integers` (0 when absent). The queries below answer from their scripts;
// an unscripted query leaves its outputs as the caller set them.
//
// Made with Keep::counts_only it answers alike but leaves `calls` and the
// other records below empty, so a call allocates nothing: a benchmark counts
// a warm frame's GL work without adding to the frame's allocations.
class FakeGl {
public:
    enum class Keep : std::uint8_t { everything, counts_only };

    explicit FakeGl(Keep keep = Keep::everything);
    ~FakeGl();
    FakeGl(const FakeGl&) = delete;
    FakeGl& operator=(const FakeGl&) = delete;

    // Every call, and the bytes handed to buffers (glBufferData with data,
    // glBufferSubData); kept either way.
    struct Counts {
        std::uint64_t calls = 0;
        std::uint64_t buffer_bytes = 0;
    };
    Counts counts;

    [[nodiscard]] bool records() const noexcept { return keep_ == Keep::everything; }

    std::vector<std::string> calls;
    std::map<opengl::GLenum, opengl::GLint> integers;
    opengl::GLuint next_name = 1;

    // One active attribute or uniform as glGetActive* reports it.
    struct ActiveVariable {
        std::string name;
        opengl::GLint size = 1;
        opengl::GLenum type = 0;
    };

    // GetShaderiv / GetProgramiv answers by (object, pname). Without a
    // scripted answer, GetProgramiv derives the active counts and maximum
    // name lengths from `active_attribs` and `active_uniforms`.
    std::map<std::pair<opengl::GLuint, opengl::GLenum>, opengl::GLint> shader_params;
    std::map<std::pair<opengl::GLuint, opengl::GLenum>, opengl::GLint> program_params;
    // GetShaderInfoLog text per shader, cut to the caller's buffer like GL.
    std::map<opengl::GLuint, std::string> shader_logs;
    // GetActiveAttrib / GetActiveUniform answers by index.
    std::vector<ActiveVariable> active_attribs;
    std::vector<ActiveVariable> active_uniforms;
    // GetUniformLocation and GetUniformBlockIndex answers by name (0 when absent).
    std::map<std::string, opengl::GLint, std::less<>> uniform_locations;
    std::map<std::string, opengl::GLuint, std::less<>> uniform_block_indices;
    // GetError answers, oldest first; GL_NO_ERROR once empty.
    std::deque<opengl::GLenum> errors;

    // What the call strings show only as "ptr", in call order.
    std::map<opengl::GLuint, std::string> shader_sources;       // ShaderSource text per shader
    std::vector<std::vector<opengl::GLint>> uniform_int_values; // ProgramUniform1iv values
    std::vector<std::vector<std::byte>> buffer_sub_data;        // BufferSubData bytes
    std::vector<opengl::GLuint> deleted_buffers;
    std::vector<opengl::GLuint> deleted_vertex_arrays;

    // MapBuffer answers by target: the data of the scripted store (which the
    // test sizes like the buffer bound there), or null when none is scripted.
    std::map<opengl::GLenum, std::vector<std::byte>> mapped_stores;
    // UnmapBuffer answers GL_FALSE (the store was lost while mapped) for these
    // targets, GL_TRUE for the others.
    std::set<opengl::GLenum> lost_stores;
    // CheckNamedFramebufferStatus's answer.
    opengl::GLenum framebuffer_status = opengl::gl_enum::FRAMEBUFFER_COMPLETE;
    // FenceSync hands out distinct non-null syncs (1, 2, ... as pointers),
    // which ClientWaitSync finds in this state.
    std::uintptr_t syncs_made = 0;
    opengl::GLenum sync_wait_answer = opengl::gl_enum::ALREADY_SIGNALED;
    std::vector<opengl::GLuint> deleted_textures;
    // What DebugMessageCallback installed, so a test can speak as the driver.
    opengl::GLDEBUGPROC debug_callback = nullptr;
    const void* debug_user_param = nullptr;
    // Every GL name the fake handed out or was asked to delete, in call order:
    // "+buffer 3", "-buffer 3", with kinds buffer, vertex array, texture,
    // program, shader, framebuffer and renderbuffer.
    std::vector<std::string> name_ledger;

    // The active fake (the newest while several are alive); calls arriving
    // with none installed are a test bug.
    static FakeGl& active();
    // The active fake, or null.
    static FakeGl* installed() noexcept;
    // The fake's function for the GL entry point `gl_name` ("glClear"), as a
    // context's loader would find it; null for a name the table lacks. A
    // scripted GLFW hands these out while a fake is installed, so a program
    // that loads its functions from its own context still reaches the fake.
    [[nodiscard]] static void* entry_point(std::string_view gl_name) noexcept;

private:
    Keep keep_;
    opengl::GlFunctions previous_;
    FakeGl* previous_fake_;
};

} // namespace orvel::testing
