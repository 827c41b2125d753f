/*
 * Tests that GlDebugWatch::install reads the context flags, enables synchronous debug output and
 * registers itself as the callback's user parameter, and that it refuses when there is no debug
 * context. It also checks that only the first capture-ending message is kept, as one formatted
 * line of at most 1024 characters. The fixture sets the debug bit in the fake's CONTEXT_FLAGS.
 * installed() wraps install() so a failure is reported. send() invokes the callback and user
 * parameter the fake stored, so a message reaches the watch by the same route a driver's would.
 */
#include "capture/gl_debug.hpp"
#include "support/fake_gl.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

// The driver's side is played by the fake: it keeps the callback the watch
// installs, and the tests call it as a driver would, inside a GL call.
namespace {

namespace gl_enum = orvel::opengl::gl_enum;
using orvel::capture::GlDebugWatch;
using orvel::opengl::GLenum;
using orvel::testing::FakeGl;

// A fake whose context says it is a debug context.
class GlDebug : public ::testing::Test {
protected:
    // Without this bit install refuses; the refusal test sets the flags to 0 to reach that branch.
    GlDebug() { fake.integers[gl_enum::CONTEXT_FLAGS] = static_cast<int>(gl_enum::CONTEXT_FLAG_DEBUG_BIT); }

    // On failure the error text is recorded as a test failure and null is returned, so every
    // caller asserts non-null before touching the watch.
    std::unique_ptr<GlDebugWatch> installed() {
        auto watch = GlDebugWatch::install();
        EXPECT_TRUE(watch.has_value()) << watch.error();
        return watch ? std::move(*watch) : nullptr;
    }

    // A message as the driver sends it: through the installed callback.
    void send(GLenum source, GLenum type, unsigned id, GLenum severity, const std::string& text) const {
        // The length goes alongside the C string, as the GL debug callback signature carries both,
        // and the last argument is whatever user pointer the watch registered.
        fake.debug_callback(source, type, id, severity, static_cast<int>(text.size()), text.c_str(),
                            fake.debug_user_param);
    }

    // Records each GL call as a string in calls and keeps the callback and user parameter handed
    // to DebugMessageCallback.
    FakeGl fake;
};

TEST_F(GlDebug, InstallsSynchronousOutputOnADebugContextOnly) {
    const auto watch = installed();
    ASSERT_NE(watch, nullptr);
    // The order is pinned: the flags are read before anything is enabled, and synchronous output
    // is on before the callback is registered, so messages arrive inside the GL call that caused
    // them.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{
                              fmt::format("GetIntegerv({}, ptr)", gl_enum::CONTEXT_FLAGS),
                              fmt::format("Enable({})", gl_enum::DEBUG_OUTPUT),
                              fmt::format("Enable({})", gl_enum::DEBUG_OUTPUT_SYNCHRONOUS),
                              "DebugMessageCallback(ptr, ptr)",
                          }));
    // The user parameter is the watch's own address; holding it through a unique_ptr keeps that
    // address fixed while the fake keeps it.
    EXPECT_EQ(fake.debug_user_param, watch.get());
    EXPECT_FALSE(watch->first_error().has_value());

    // Clearing the log shows that a refused install stops after reading the flags and enables
    // nothing.
    fake.calls.clear();
    fake.integers[gl_enum::CONTEXT_FLAGS] = 0;
    const auto refused = GlDebugWatch::install();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "the display offers no OpenGL debug context");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{fmt::format("GetIntegerv({}, ptr)", gl_enum::CONTEXT_FLAGS)}));
}

TEST_F(GlDebug, AnErrorOrAHighSeverityMessageEndsTheCaptureAndNothingElseDoes) {
    // The rows pin the rule: an error ends the capture at any severity, while undefined behaviour
    // ends it only at high severity, and the other types listed never do.
    const struct {
        const char* what;
        GLenum type;
        GLenum severity;
        bool ends;
    } cases[] = {
        {"an error of high severity", gl_enum::DEBUG_TYPE_ERROR, gl_enum::DEBUG_SEVERITY_HIGH, true},
        {"an error of low severity", gl_enum::DEBUG_TYPE_ERROR, gl_enum::DEBUG_SEVERITY_LOW, true},
        {"undefined behaviour of high severity", gl_enum::DEBUG_TYPE_UNDEFINED_BEHAVIOR, gl_enum::DEBUG_SEVERITY_HIGH,
         true},
        {"undefined behaviour of medium severity", gl_enum::DEBUG_TYPE_UNDEFINED_BEHAVIOR,
         gl_enum::DEBUG_SEVERITY_MEDIUM, false},
        {"a performance hint", gl_enum::DEBUG_TYPE_PERFORMANCE, gl_enum::DEBUG_SEVERITY_MEDIUM, false},
        {"deprecated behaviour", gl_enum::DEBUG_TYPE_DEPRECATED_BEHAVIOR, gl_enum::DEBUG_SEVERITY_MEDIUM, false},
        {"a portability note", gl_enum::DEBUG_TYPE_PORTABILITY, gl_enum::DEBUG_SEVERITY_LOW, false},
        {"a notification", gl_enum::DEBUG_TYPE_OTHER, gl_enum::DEBUG_SEVERITY_NOTIFICATION, false},
        {"a group marker", gl_enum::DEBUG_TYPE_PUSH_GROUP, gl_enum::DEBUG_SEVERITY_NOTIFICATION, false},
    };
    for (const auto& c : cases) {
        // A fresh watch per case, so each case starts with no first error recorded.
        const auto watch = installed();
        ASSERT_NE(watch, nullptr);
        // Checks that the static classifier and the callback path agree on each row.
        EXPECT_EQ(GlDebugWatch::ends_capture(c.type, c.severity), c.ends) << c.what;
        send(gl_enum::DEBUG_SOURCE_API, c.type, 7, c.severity, "what the driver says");
        EXPECT_EQ(watch->first_error().has_value(), c.ends) << c.what;
    }
}

TEST_F(GlDebug, TheFirstErrorIsKeptAsOneLineWithTheDriversWords) {
    const auto watch = installed();
    ASSERT_NE(watch, nullptr);
    // A medium performance message does not end the capture, so the first error kept is the one
    // with id 1280, and the later 1282 error leaves it unchanged.
    send(gl_enum::DEBUG_SOURCE_SHADER_COMPILER, gl_enum::DEBUG_TYPE_PERFORMANCE, 1, gl_enum::DEBUG_SEVERITY_MEDIUM,
         "recompiled");
    send(gl_enum::DEBUG_SOURCE_API, gl_enum::DEBUG_TYPE_ERROR, 1280, gl_enum::DEBUG_SEVERITY_HIGH,
         "GL_INVALID_ENUM in glEnable(0xffff)\nsecond line");
    send(gl_enum::DEBUG_SOURCE_API, gl_enum::DEBUG_TYPE_ERROR, 1282, gl_enum::DEBUG_SEVERITY_HIGH,
         "GL_INVALID_OPERATION later");
    ASSERT_TRUE(watch->first_error().has_value());
    // Type, severity, source and id come first, then the driver's text with its newline turned
    // into a space, so the result stays on one line.
    EXPECT_EQ(*watch->first_error(), "GL debug message of type error, severity high, source API, id 1280: "
                                     "GL_INVALID_ENUM in glEnable(0xffff) second line");
}

TEST_F(GlDebug, AMessageLongerThanTheRoomIsCutAndSaysSo) {
    const auto watch = installed();
    ASSERT_NE(watch, nullptr);
    // 5000 characters overflow the room. The kept text is the prefix plus as many x's as fit, so
    // that with the trailing "..." the whole is exactly 1024.
    send(gl_enum::DEBUG_SOURCE_API, gl_enum::DEBUG_TYPE_ERROR, 1, gl_enum::DEBUG_SEVERITY_HIGH, std::string(5000, 'x'));
    ASSERT_TRUE(watch->first_error().has_value());
    const std::string_view text = *watch->first_error();
    EXPECT_EQ(text.size(), 1024U);
    EXPECT_TRUE(text.starts_with("GL debug message of type error, severity high, source API, id 1: xxx")) << text;
    EXPECT_TRUE(text.ends_with("x...")) << text;
}

} // namespace
