/*
 * Tests Glfw and Window against FakeGlfw, which logs each GLFW call as a string and lets a test
 * choose which calls fail. Glfw::init sets the platform and libdecor init hints before init.
 * Window::create then issues context hints, picks a monitor, creates the window, makes its context
 * current and loads GL functions. Teardown destroys the window before the last Glfw handle
 * terminates GLFW. ScopedEnv fixes WAYLAND_DISPLAY for a scope, and the fixture restores the
 * process-wide GL table after each test.
 */
#include "core/fatal.hpp"
#include "opengl/gl.hpp"
#include "support/fake_glfw.hpp"
#include "window/glfw.hpp"
#include "window/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using orvel::testing::FakeGlfw;
using orvel::window::Glfw;
using orvel::window::Window;
using ::testing::ElementsAre;

// How the fake logs one window hint and one init hint.
std::string hint(int name, int value) { return fmt::format("window_hint({:#x}, {:#x})", name, value); }
std::string init_hint(int name, int value) { return fmt::format("init_hint({:#x}, {:#x})", name, value); }

// Sets or unsets one environment variable for a scope, then puts it back.
class ScopedEnv {
public:
    // saved_ stays empty when the variable was unset, so the destructor unsets it again instead of
    // leaving a value behind.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        set(value);
    }
    ~ScopedEnv() { set(saved_ ? saved_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // nullptr means unset. An empty string is set, as an empty value, which is how the empty-name
    // case differs from the unset one.
    void set(const char* value) {
        if (value == nullptr) {
            ::unsetenv(name_);
        } else {
            ::setenv(name_, value, 1);
        }
    }
    const char* name_;
    std::optional<std::string> saved_;
};

// Loading fills the process-wide GL table with the fake's addresses; put the
// previous one back so no other test calls through them. The session is an
// X11 one, whatever the environment the tests run in.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { orvel::opengl::install_functions(saved_gl_); }

    // Member order matters: WAYLAND_DISPLAY is cleared and the current GL table is copied before
    // any test runs. TearDown restores the table before the members are destroyed in reverse
    // order.
    ScopedEnv x11_session_{"WAYLAND_DISPLAY", nullptr};
    FakeGlfw glfw_;
    orvel::opengl::GlFunctions saved_gl_ = orvel::gl();
};

TEST_F(WindowTest, CreatesFullscreenCoreContextWindowInOrder) {
    {
        // The inner scope destroys the window and its Glfw before the log is checked, so the
        // teardown calls are included.
        auto glfw = Glfw::init();
        ASSERT_TRUE(glfw.has_value());
        // Default options give a fullscreen, undecorated window titled "Orvel" on the primary
        // monitor with a 4.6 core context. The non-null pointers show GL was loaded after the
        // context became current.
        auto window = Window::create(*glfw, {.width = 1920, .height = 1080});
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->width, 1920U);
        EXPECT_EQ(window->height, 1080U);
        EXPECT_NE(orvel::gl().Viewport, nullptr);
        EXPECT_NE(orvel::gl().DrawElementsInstancedBaseVertexBaseInstance, nullptr);
    }
    EXPECT_THAT(glfw_.calls,
                ElementsAre(init_hint(GLFW_PLATFORM, GLFW_PLATFORM_X11),
                            init_hint(GLFW_WAYLAND_LIBDECOR, GLFW_WAYLAND_DISABLE_LIBDECOR), "init()",
                            hint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE), hint(GLFW_CONTEXT_VERSION_MAJOR, 4),
                            hint(GLFW_CONTEXT_VERSION_MINOR, 6), hint(GLFW_DECORATED, GLFW_FALSE),
                            "get_primary_monitor()", "create_window(1920, 1080, \"Orvel\", primary, null)",
                            "make_context_current(window)",
                            // The window goes first; its GLFW reference last of all.
                            "destroy_window(window)", "terminate()"));
}

// The three core-context hints always come first. A hidden window adds VISIBLE false, and a debug
// context adds its hint next. Fullscreen adds DECORATED false and asks for the primary monitor;
// windowed creation skips that query and the fake logs the monitor as other.
TEST_F(WindowTest, OptionsChooseTheHintsAndTheMonitor) {
    const std::string core[] = {hint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE),
                                hint(GLFW_CONTEXT_VERSION_MAJOR, 4), hint(GLFW_CONTEXT_VERSION_MINOR, 6)};
    const struct {
        const char* what;
        orvel::window::WindowOptions options;
        std::vector<std::string> after_core;
    } cases[] = {
        {"hidden, windowed",
         {.width = 16, .height = 16, .visible = false, .fullscreen = false, .title = "hidden"},
         {hint(GLFW_VISIBLE, GLFW_FALSE), "create_window(16, 16, \"hidden\", other, null)"}},
        {"hidden debug context",
         {.width = 64, .height = 32, .visible = false, .fullscreen = false, .debug = true, .title = "debug"},
         {hint(GLFW_VISIBLE, GLFW_FALSE), hint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE),
          "create_window(64, 32, \"debug\", other, null)"}},
        {"shown in a window",
         {.width = 320, .height = 180, .fullscreen = false},
         {"create_window(320, 180, \"Orvel\", other, null)"}},
        {"fullscreen debug",
         {.width = 1920, .height = 1080, .debug = true},
         {hint(GLFW_DECORATED, GLFW_FALSE), hint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE), "get_primary_monitor()",
          "create_window(1920, 1080, \"Orvel\", primary, null)"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected(std::begin(core), std::end(core));
        expected.insert(expected.end(), c.after_core.begin(), c.after_core.end());
        expected.emplace_back("make_context_current(window)");
        auto glfw = Glfw::init();
        // Clearing after init leaves only Window::create's calls to compare.
        glfw_.calls.clear();
        auto window = Window::create(*glfw, c.options);
        ASSERT_TRUE(window.has_value()) << c.what;
        EXPECT_EQ(glfw_.calls, expected) << c.what;
        EXPECT_EQ(window->width, c.options.width) << c.what;
    }
}

// Width and height report the requested size, not a monitor mode.
TEST_F(WindowTest, SizesAreThoseAskedForNotTheMonitorMode) {
    auto glfw = Glfw::init();
    auto window = Window::create(*glfw, {.width = 640, .height = 360});
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->width, 640U);
    EXPECT_EQ(window->height, 360U);
}

// Each failure stops creation at the failing call and destroys no window. The fake's switches are
// set before init, and the log is cleared first so back() is this case's last call.
TEST_F(WindowTest, FailuresGiveNoWindow) {
    const struct {
        const char* what;
        bool has_monitor;
        bool create_succeeds;
        const char* last_call;
    } cases[] = {
        {"no primary monitor", false, true, "get_primary_monitor()"},
        {"no 4.6 context", true, false, "create_window(1920, 1080, \"Orvel\", primary, null)"},
    };
    for (const auto& c : cases) {
        glfw_.calls.clear();
        glfw_.has_monitor = c.has_monitor;
        glfw_.create_succeeds = c.create_succeeds;
        auto glfw = Glfw::init();
        EXPECT_FALSE(Window::create(*glfw, {.width = 1920, .height = 1080}).has_value()) << c.what;
        EXPECT_EQ(glfw_.calls.back(), c.last_call) << c.what;
        EXPECT_EQ(std::count(glfw_.calls.begin(), glfw_.calls.end(), "destroy_window(window)"), 0) << c.what;
    }
}

// A move hands over the GLFW window, so only one of the two objects destroys it.
TEST_F(WindowTest, MovedWindowIsDestroyedOnce) {
    auto glfw = Glfw::init();
    auto first = Window::create(*glfw, {.width = 1920, .height = 1080});
    ASSERT_TRUE(first.has_value());
    {
        Window moved = std::move(*first);
        EXPECT_EQ(moved.width, 1920U);
    }
    first.reset();
    EXPECT_EQ(std::count(glfw_.calls.begin(), glfw_.calls.end(), "destroy_window(window)"), 1);
}

// should_close reads the fake's close flag. Event polling goes through Glfw, while buffer swaps go
// through the window.
TEST_F(WindowTest, ShouldCloseAndSwapGoToTheWindow) {
    auto glfw = Glfw::init();
    auto window = Window::create(*glfw, {.width = 1920, .height = 1080});
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(window->should_close());
    glfw_.close_requested = true;
    EXPECT_TRUE(window->should_close());
    glfw_.calls.clear();
    glfw->poll_events();
    window->swap_buffers();
    EXPECT_THAT(glfw_.calls, ElementsAre("poll_events()", "swap_buffers(window)"));
}

using WindowDeathTest = WindowTest;

TEST_F(WindowDeathTest, MissingEntryPointIsFatalAndReleasesTheWindow) {
    // In a child process: a fatal stop marks the whole process as stopping.
    glfw_.unresolvable = {"glGetIntegerv", "glViewport"};
    EXPECT_EXIT(
        {
            try {
                auto glfw = Glfw::init();
                auto window = Window::create(*glfw, {.width = 1920, .height = 1080});
            } catch (const orvel::FatalStop& stop) {
                // By the time the catch runs, unwinding has destroyed the window and then
                // terminated GLFW, so those are the last two calls.
                const bool released = glfw_.calls.back() == "terminate()" &&
                                      glfw_.calls[glfw_.calls.size() - 2] == "destroy_window(window)";
                std::fprintf(stderr, "released=%d\n", released ? 1 : 0);
                // Exit code 3 means the expected message. The child also prints whether resources
                // were released, which the stderr match requires to be 1.
                std::exit(stop.message() == "failed to load OpenGL function glGetIntegerv" ? 3 : 4);
            }
            std::exit(5);
        },
        ::testing::ExitedWithCode(3), "failed to load OpenGL function glGetIntegerv\nreleased=1");
}

// The platform comes from the session: GLFW is told it before it starts, so
// it never tries the other one; libdecor stays unloaded on either.
TEST(Glfw, InitTakesThePlatformTheSessionOffers) {
    // An unset or empty WAYLAND_DISPLAY chooses X11, and any non-empty value, a name or a full
    // path, chooses Wayland. Both hints are issued even when init then fails.
    const struct {
        const char* what;
        const char* wayland_display;
        int platform;
    } cases[] = {
        {"no compositor named", nullptr, GLFW_PLATFORM_X11},
        {"an empty name", "", GLFW_PLATFORM_X11},
        {"a compositor's socket name", "wayland-1", GLFW_PLATFORM_WAYLAND},
        {"a socket's full path", "/run/user/1000/wayland-0", GLFW_PLATFORM_WAYLAND},
    };
    for (const auto& c : cases) {
        const ScopedEnv session("WAYLAND_DISPLAY", c.wayland_display);
        for (const bool init_succeeds : {true, false}) {
            FakeGlfw fake;
            fake.init_succeeds = init_succeeds;
            const auto glfw = Glfw::init();
            EXPECT_EQ(glfw.has_value(), init_succeeds) << c.what;
            EXPECT_THAT(fake.calls,
                        ElementsAre(init_hint(GLFW_PLATFORM, c.platform),
                                    init_hint(GLFW_WAYLAND_LIBDECOR, GLFW_WAYLAND_DISABLE_LIBDECOR), "init()"))
                << c.what << (init_succeeds ? "" : ", init failing");
        }
    }
}

// A failed init reports an error whose text name is "Internal" and leaves no live handle counted.
TEST(Glfw, InitFailureIsInternal) {
    FakeGlfw fake;
    fake.init_succeeds = false;
    const auto glfw = Glfw::init();
    ASSERT_FALSE(glfw.has_value());
    EXPECT_EQ(orvel::window::text_name(glfw.error()), "Internal");
    EXPECT_EQ(Glfw::live_handles(), 0U);
}

// Moving a handle keeps the count, a copy adds one, and a moved-from handle gives none back. GLFW
// terminates only when the count reaches zero.
TEST(Glfw, TerminatesWhenTheLastHandleGoes) {
    FakeGlfw fake;
    auto init = Glfw::init();
    ASSERT_TRUE(init.has_value());
    std::optional<Glfw> first = std::move(*init);
    EXPECT_EQ(Glfw::live_handles(), 1U);
    std::optional<Glfw> copy = *first;
    Glfw moved = std::move(*first);
    EXPECT_EQ(Glfw::live_handles(), 2U);
    first.reset();
    EXPECT_EQ(Glfw::live_handles(), 2U);
    copy.reset();
    EXPECT_EQ(Glfw::live_handles(), 1U);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "terminate()"), 0);
    // The temporary copy raises the count to 2, and assigning it releases the old reference, so
    // the count stays at 1.
    moved = Glfw(moved); // self-replacement keeps the count
    EXPECT_EQ(Glfw::live_handles(), 1U);
    { const Glfw gone = std::move(moved); }
    EXPECT_EQ(Glfw::live_handles(), 0U);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "terminate()"), 1);
}

} // namespace
