#pragma once

#include "opengl/gl.hpp"

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::capture {

// The driver's debug output, for --gl-debug: on a debug context the driver
// calls back with a message for each problem it sees, synchronously, inside
// the GL call that caused it. The first message that reports an error (type
// error, or high severity) is kept; the capture ends with it. Messages of
// other kinds (performance hints, notes) are ignored.
class GlDebugWatch {
public:
    // Checks that the current context is a debug context, turns synchronous
    // debug output on and installs the callback. Heap-held: the driver keeps
    // its address until the context goes.
    [[nodiscard]] static std::expected<std::unique_ptr<GlDebugWatch>, std::string> install();

    GlDebugWatch(const GlDebugWatch&) = delete;
    GlDebugWatch& operator=(const GlDebugWatch&) = delete;

    // Whether a message of this type and severity ends the capture.
    [[nodiscard]] static bool ends_capture(opengl::GLenum type, opengl::GLenum severity) noexcept;

    // The first message that ends the capture, as one line; empty while none came.
    [[nodiscard]] std::optional<std::string_view> first_error() const noexcept;

    // One message from the driver. Never allocates or throws: it runs inside
    // the driver's call.
    void take(opengl::GLenum source, opengl::GLenum type, opengl::GLuint id, opengl::GLenum severity,
              std::string_view message) noexcept;

private:
    GlDebugWatch() = default;

    // Room for the driver's text and its description; longer text is cut.
    std::array<char, 1024> text_{};
    std::size_t length_ = 0;
    bool tripped_ = false;
};

} // namespace orvel::capture
