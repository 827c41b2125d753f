#pragma once

#include "opengl/gl.hpp"
#include "window/window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvel::testing {

// What a test's context is made as: a hidden window of this size, optionally
// with a debug context.
struct GlContextOptions {
    std::uint32_t width = 64;
    std::uint32_t height = 64;
    bool debug = false;
};

// A hidden window made by window::Window::create, as the programs make theirs,
// whose OpenGL 4.6 core context is current on the calling thread, with the
// process's GL function table and the tests' own (test_gl()) loaded from it;
// the previous program table comes back and the tests' table empties when
// the context goes. Needs a display: run the desktop tests inside
// scripts/vdesk. One context at a time, since the GL tables are the process's.
class GlContext {
public:
    // Why there is none when there is no display or no 4.6 context.
    [[nodiscard]] static std::expected<GlContext, std::string> create(const GlContextOptions& options = {});

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    GlContext(GlContext&& other) noexcept;
    GlContext& operator=(GlContext&&) = delete;
    ~GlContext();

private:
    GlContext(window::Window window, const opengl::GlFunctions& previous) noexcept;

    std::optional<window::Window> window_; // holds its own reference to GLFW
    opengl::GlFunctions previous_;
};

// Every error GL has pending, oldest first; tests check that an operation
// left none behind.
[[nodiscard]] std::vector<opengl::GLenum> drain_gl_errors();

// A fresh context for each test. Without a display the test fails rather
// than skips, so a suite run outside the virtual desktop cannot pass.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<GlContext> context;
};

} // namespace orvel::testing
