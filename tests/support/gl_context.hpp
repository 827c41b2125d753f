#pragma once

#include "opengl/gl.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace orvel::testing {

// A hidden window whose OpenGL 4.6 core context is current on the calling
// thread, with the process's GL function table and the tests' own
// (test_gl()) loaded from it; the previous program table comes back and the
// tests' table empties when the context goes. Needs a display: run the desktop
// tests inside scripts/vdesk. One context at a time, since it owns GLFW.
class GlContext {
public:
    // The reason GLFW gave when there is no display or no 4.6 context.
    [[nodiscard]] static std::expected<GlContext, std::string> create(int width = 64, int height = 64);

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    GlContext(GlContext&& other) noexcept;
    GlContext& operator=(GlContext&&) = delete;
    ~GlContext();

    [[nodiscard]] GLFWwindow* window() const noexcept { return window_; }

private:
    GlContext(GLFWwindow* window, const opengl::GlFunctions& previous) noexcept;

    GLFWwindow* window_ = nullptr;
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
