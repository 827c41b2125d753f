#include "capture/session.hpp"
#include "support/demo_driver.hpp"
#include "support/fake_glfw.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// A capture session in this process without a display: the scripted GLFW
// makes the context, the recording GL driver takes the demo's drawing, and
// the read-back hands on the bytes of the fake's pack store.
namespace {

namespace fs = std::filesystem;
using orvel::capture::CaptureOptions;
using orvel::capture::CaptureSession;
using orvel::capture::Still;
using orvel::testing::FakeDriver;
using orvel::testing::FakeGlfw;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr std::uint32_t side = 16;

class SessionOnFakes : public ::testing::Test {
protected:
    SessionOnFakes() {
        auto& fake = driver.fake;
        // Past the names the demo's own set-up takes: the framebuffer and the
        // read-back's buffers come first here.
        for (unsigned name = 1; name < 256; ++name) {
            fake.shader_params[{name, GL_COMPILE_STATUS}] = 1;
            fake.program_params[{name, GL_LINK_STATUS}] = 1;
        }
        fake.mapped_stores[GL_PIXEL_PACK_BUFFER].assign(std::size_t{side} * side * 4, std::byte{0x80});
        fs::create_directories(dir);
    }
    ~SessionOnFakes() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    SessionOnFakes(const SessionOnFakes&) = delete;
    SessionOnFakes& operator=(const SessionOnFakes&) = delete;

    CaptureOptions stills(const std::vector<Still>& named) const {
        CaptureOptions options{.width = side, .height = side, .quiet = true};
        for (const Still& still : named) options.stills.push_back({still.seconds, (dir / still.path).string()});
        return options;
    }

    std::vector<std::string> files_left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }

    FakeGlfw glfw;
    FakeDriver driver{{}};
    fs::path dir = fs::temp_directory_path() / ("orvel-session-test-" + std::to_string(::getpid()));
};

TEST_F(SessionOnFakes, AStillsOnlyRunWritesEachStill) {
    const CaptureOptions options = stills({{45.0, "rings.png"}, {5.0, "start.png"}});
    auto session = CaptureSession::open(options);
    ASSERT_TRUE(session.has_value()) << session.error().message;
    const auto written = (*session)->run();
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_THAT(*written, ElementsAreArray({options.stills[0].path, options.stills[1].path}));
    for (const Still& still : options.stills) EXPECT_TRUE(fs::is_regular_file(still.path)) << still.path;
}

// A frame that fails on its way back is named as every other message names
// it: by its index on the output's grid (music time from + index / fps),
// not by its place among the frames drawn. Nothing is kept.
TEST_F(SessionOnFakes, AFrameThatFailsOnItsWayBackIsNamedByItsIndex) {
    const struct {
        const char* name;
        orvel::opengl::GLenum wait_answer;
        bool store_lost;
        std::vector<Still> stills;
        std::string message;
    } cases[] = {
        {"never finished on the GPU",
         GL_TIMEOUT_EXPIRED,
         false,
         {{45.0, "rings.png"}},
         "frame 2700 never finished on the GPU (wait status 0x911B)"},
        {"its store lost while mapped",
         GL_ALREADY_SIGNALED,
         true,
         {{45.0, "b.png"}, {44.5, "a.png"}},
         "frame 2670 cannot be trusted: glUnmapBuffer reported the store lost while it was mapped"},
    };
    for (const auto& c : cases) {
        driver.fake.sync_wait_answer = c.wait_answer;
        driver.fake.lost_stores.clear();
        if (c.store_lost) driver.fake.lost_stores.insert(GL_PIXEL_PACK_BUFFER);
        const CaptureOptions options = stills(c.stills);
        {
            auto session = CaptureSession::open(options);
            ASSERT_TRUE(session.has_value()) << c.name << ": " << session.error().message;
            const auto written = (*session)->run();
            ASSERT_FALSE(written.has_value()) << c.name;
            EXPECT_EQ(written.error().message, c.message) << c.name;
        }
        EXPECT_THAT(files_left(), IsEmpty()) << c.name;
    }
}

} // namespace
