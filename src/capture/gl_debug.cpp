/*
 * Watches the OpenGL debug output for the first message that should end the capture. install
 * requires a debug context, turns on synchronous debug output and registers receive with the watch
 * as its user pointer. receive turns the driver's text into a string view and hands it to take,
 * which keeps only the first error or high-severity message, formatted with readable names into a
 * fixed buffer. first_error reports that message once it has been recorded.
 */
#include "capture/gl_debug.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvel::capture {

namespace {

namespace gl_enum = opengl::gl_enum;
using opengl::GLenum;

// Each name function maps values outside its listed cases to "unknown", so any enum the driver
// sends still formats.
std::string_view source_name(GLenum source) noexcept {
    switch (source) {
    case gl_enum::DEBUG_SOURCE_API: return "API";
    case gl_enum::DEBUG_SOURCE_WINDOW_SYSTEM: return "window system";
    case gl_enum::DEBUG_SOURCE_SHADER_COMPILER: return "shader compiler";
    case gl_enum::DEBUG_SOURCE_THIRD_PARTY: return "third party";
    case gl_enum::DEBUG_SOURCE_APPLICATION: return "application";
    case gl_enum::DEBUG_SOURCE_OTHER: return "other";
    default: return "unknown";
    }
}

std::string_view type_name(GLenum type) noexcept {
    switch (type) {
    case gl_enum::DEBUG_TYPE_ERROR: return "error";
    case gl_enum::DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behaviour";
    case gl_enum::DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behaviour";
    case gl_enum::DEBUG_TYPE_PORTABILITY: return "portability";
    case gl_enum::DEBUG_TYPE_PERFORMANCE: return "performance";
    case gl_enum::DEBUG_TYPE_OTHER: return "other";
    case gl_enum::DEBUG_TYPE_MARKER: return "marker";
    case gl_enum::DEBUG_TYPE_PUSH_GROUP: return "push group";
    case gl_enum::DEBUG_TYPE_POP_GROUP: return "pop group";
    default: return "unknown";
    }
}

std::string_view severity_name(GLenum severity) noexcept {
    switch (severity) {
    case gl_enum::DEBUG_SEVERITY_HIGH: return "high";
    case gl_enum::DEBUG_SEVERITY_MEDIUM: return "medium";
    case gl_enum::DEBUG_SEVERITY_LOW: return "low";
    case gl_enum::DEBUG_SEVERITY_NOTIFICATION: return "notification";
    default: return "unknown";
    }
}

// The driver calls this with its own arguments; the user pointer is whatever install registered.
void receive(GLenum source, GLenum type, opengl::GLuint id, GLenum severity, opengl::GLsizei length,
             const opengl::GLchar* message, const void* user_param) {
    // A negative length means the text ends at its terminator.
    const std::string_view text = message == nullptr ? std::string_view{}
                                  : length < 0       ? std::string_view(message)
                                                     : std::string_view(message, static_cast<std::size_t>(length));
    // The driver hands back the pointer it was given: the watch, which it
    // only reads through this callback.
    static_cast<GlDebugWatch*>(const_cast<void*>(user_param))->take(source, type, id, severity, text);
}

} // namespace

std::expected<std::unique_ptr<GlDebugWatch>, std::string> GlDebugWatch::install() {
    opengl::GLint flags = 0;
    gl().GetIntegerv(gl_enum::CONTEXT_FLAGS, &flags);
    // Without the debug bit, no callback would ever be made, so the watch is refused rather than
    // silently seeing nothing.
    if ((static_cast<opengl::GLbitfield>(flags) & gl_enum::CONTEXT_FLAG_DEBUG_BIT) == 0) {
        return std::unexpected("the display offers no OpenGL debug context");
    }
    // Held on the heap so the address given to the driver stays the same when the unique_ptr is
    // returned and moved.
    std::unique_ptr<GlDebugWatch> watch(new GlDebugWatch());
    gl().Enable(gl_enum::DEBUG_OUTPUT);
    // Each message then arrives inside the call that caused it, on this thread.
    gl().Enable(gl_enum::DEBUG_OUTPUT_SYNCHRONOUS);
    gl().DebugMessageCallback(&receive, watch.get());
    return watch;
}

// An error of any severity, or a high-severity message of any type, ends the capture; the source
// plays no part.
bool GlDebugWatch::ends_capture(GLenum type, GLenum severity) noexcept {
    return type == gl_enum::DEBUG_TYPE_ERROR || severity == gl_enum::DEBUG_SEVERITY_HIGH;
}

std::optional<std::string_view> GlDebugWatch::first_error() const noexcept {
    // text_ and length_ mean nothing until a message has tripped the watch.
    if (!tripped_) return std::nullopt;
    return std::string_view(text_.data(), length_);
}

void GlDebugWatch::take(GLenum source, GLenum type, opengl::GLuint id, GLenum severity,
                        std::string_view message) noexcept {
    // Once tripped, later messages are dropped, so the first cause is the one reported.
    if (tripped_ || !ends_capture(type, severity)) return;
    tripped_ = true;
    // Into the fixed buffer: formatting there allocates nothing.
    const auto written =
        fmt::format_to_n(text_.data(), text_.size(), "GL debug message of type {}, severity {}, source {}, id {}: {}",
                         type_name(type), severity_name(severity), source_name(source), id, message);
    // format_to_n reports the size the whole text would have had; length_ is clamped to the
    // buffer, so a message 50 characters too long keeps exactly text_.size() characters.
    length_ = std::min(written.size, text_.size());
    // A message cut short says so in its last three characters.
    if (written.size > text_.size()) std::fill_n(text_.begin() + static_cast<std::ptrdiff_t>(text_.size() - 3), 3, '.');
    // One line: the driver's text may hold line breaks.
    std::replace(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(length_), '\n', ' ');
}

} // namespace orvel::capture
