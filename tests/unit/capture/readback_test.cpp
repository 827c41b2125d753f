#include "capture/readback.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using orvel::capture::PlannedFrame;
using orvel::capture::Readback;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr unsigned pack = GL_PIXEL_PACK_BUFFER;
constexpr std::uint32_t width = 4;
constexpr std::uint32_t height = 2;
constexpr std::size_t frame_bytes = width * height * 4;

std::string bind(unsigned buffer) { return fmt::format("BindBuffer({}, {})", pack, buffer); }
const std::string map_for_reading = fmt::format("MapBuffer({}, {})", pack, GL_READ_ONLY);
const std::string unmap = fmt::format("UnmapBuffer({})", pack);

// The calls from the first mapping of the pack target on.
std::vector<std::string> from_the_map(const std::vector<std::string>& calls) {
    const auto mapped = std::find(calls.begin(), calls.end(), map_for_reading);
    return {mapped, calls.end()};
}

struct ReadbackOnFakeGl : ::testing::Test {
    ReadbackOnFakeGl() { fake.mapped_stores[pack].assign(frame_bytes, std::byte{0x5A}); }

    // Notes each frame handed out in the call sequence, and its bytes.
    Readback::Sink noting_sink() {
        return [this](const PlannedFrame& frame, std::span<const std::byte> pixels) {
            fake.calls.push_back(fmt::format("sink {}", frame.index));
            EXPECT_EQ(pixels.data(), fake.mapped_stores[pack].data());
            EXPECT_EQ(pixels.size(), frame_bytes);
        };
    }

    FakeGl fake;
    const PlannedFrame frames[3] = {{.index = 10}, {.index = 11}, {.index = 12}};
    Readback readback{width, height, 2}; // buffers 1 and 2
};

// A frame is read into its buffer behind a fence and handed out when the ring
// comes round: waited for, then mapped for reading for exactly as long as
// the sink looks at it, then unbound.
TEST_F(ReadbackOnFakeGl, HandsOutEachFrameWhileItsBufferIsMapped) {
    const Readback::Sink sink = noting_sink();
    ASSERT_TRUE(readback.push(frames[0], sink).has_value());
    ASSERT_TRUE(readback.push(frames[1], sink).has_value());
    fake.calls.clear();
    ASSERT_TRUE(readback.push(frames[2], sink).has_value()); // buffer 1 comes round: frame 10 goes out first
    const std::string wait = fmt::format("ClientWaitSync(ptr, {}, 1000000000)", GL_SYNC_FLUSH_COMMANDS_BIT);
    EXPECT_THAT(fake.calls, ElementsAre(wait, "DeleteSync(ptr)", bind(1), map_for_reading, "sink 10", unmap, bind(0),
                                        bind(1), fmt::format("PixelStorei({}, 1)", GL_PACK_ALIGNMENT),
                                        fmt::format("ReadPixels(0, 0, 4, 2, {}, {}, null)", GL_RGBA, GL_UNSIGNED_BYTE),
                                        fmt::format("FenceSync({}, 0)", GL_SYNC_GPU_COMMANDS_COMPLETE), bind(0)));
    fake.calls.clear();
    ASSERT_TRUE(readback.drain(sink).has_value());
    std::vector<std::string> handed_out;
    for (const auto& call : fake.calls)
        if (call.starts_with("sink")) handed_out.push_back(call);
    EXPECT_THAT(handed_out, ElementsAre("sink 11", "sink 12"));
}

// A sink that throws and a store lost while mapped both end the frame with
// its buffer unmapped and the pack target unbound; a lost store is an error
// naming the frame, since the bytes the sink saw cannot be trusted.
TEST_F(ReadbackOnFakeGl, AFrameThatFailsLeavesNothingMapped) {
    const struct {
        const char* name;
        bool store_lost;
        bool sink_throws;
        std::optional<std::string> error;
    } cases[] = {
        {"a store lost while mapped", true, false,
         "frame 7 cannot be trusted: glUnmapBuffer reported the store lost while it was mapped"},
        {"a sink that throws", false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        fake.calls.clear();
        if (c.store_lost) fake.lost_stores.insert(pack);
        const Readback::Sink sink = [&](const PlannedFrame& frame, std::span<const std::byte> pixels) {
            noting_sink()(frame, pixels);
            if (c.sink_throws) throw std::runtime_error("the sink gave up");
        };
        Readback one{width, height, 1}; // buffer 3
        const PlannedFrame seventh{.index = 7};
        ASSERT_TRUE(one.push(seventh, sink).has_value()) << c.name;
        if (c.sink_throws) {
            EXPECT_THROW((void)one.drain(sink), std::runtime_error) << c.name;
        } else {
            const auto drained = one.drain(sink);
            ASSERT_FALSE(drained.has_value()) << c.name;
            EXPECT_EQ(drained.error(), c.error) << c.name;
        }
        EXPECT_THAT(from_the_map(fake.calls), ElementsAre(map_for_reading, "sink 7", unmap, bind(0))) << c.name;
        fake.lost_stores.clear();
    }
}

} // namespace
