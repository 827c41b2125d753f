/*
 * Checks UniformBuffer<Block> against the fake GL: which types its std140 concept admits, the
 * calls that create its store and bind it, how each write uploads the whole record inside a trace
 * span, and that destruction deletes its buffer. Block copies the shape of a per-frame record, so
 * its size and offsets are pinned by static_assert before any buffer is made.
 */
#include "core/trace.hpp"
#include "opengl/uniform_buffer.hpp"
#include "support/fake_gl.hpp"
#include "support/span_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orvel::opengl::UniformBuffer;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;

// The shape of the per-frame block: three mat4 and three vec4 in std140.
struct Block {
    std::array<float, 16> view;
    std::array<float, 16> projection;
    std::array<float, 16> view_projection;
    std::array<float, 4> camera_position;
    std::array<float, 4> sun_direction;
    std::array<float, 4> time;
};
// Three mat4 of 64 bytes and three vec4 of 16: 3 * 64 + 3 * 16 = 240; camera_position follows the
// matrices at 192, and time sits two vec4 later at 224.
static_assert(sizeof(Block) == 240);
static_assert(offsetof(Block, camera_position) == 192);
static_assert(offsetof(Block, time) == 224);
static_assert(orvel::opengl::Std140Block<Block>);

struct Unpadded {
    float x, y, z;
};
struct Owning {
    std::vector<float> values;
    char pad[8];
};
// Three floats make 12 bytes, not a multiple of 16.
static_assert(!orvel::opengl::Std140Block<Unpadded>, "std140 blocks are multiples of 16 bytes");
// A std::vector member makes the type not trivially copyable.
static_assert(!orvel::opengl::Std140Block<Owning>, "only plain data is copied byte for byte");

// view and time depend on the value, so blocks made from 1 and 2 differ in their bytes.
Block block_filled_with(float value) {
    Block block{};
    block.view.fill(value);
    block.time = {value, value + 1, value + 2, value + 3};
    return block;
}

// The exact bytes a write is expected to upload.
std::vector<std::byte> bytes_of(const Block& block) {
    std::vector<std::byte> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);
    return bytes;
}

TEST(UniformBuffer, CreationSpecifiesTheStoreOnceAndBindsPointZero) {
    FakeGl fake;
    // A name other than the fake's default shows that the later calls use the buffer's own name.
    fake.next_name = 5;
    const UniformBuffer<Block> uniforms;
    // The store is sized once with null data, then attached to binding point 0.
    EXPECT_THAT(fake.calls, ElementsAre("GenBuffers(1, ptr)", "BindBuffer(35345, 5)",
                                        "BufferData(35345, 240, null, 35048)", "BindBufferBase(35345, 0, 5)"));
    EXPECT_EQ(uniforms.buffer().size(), 240U);
    EXPECT_EQ(uniforms.buffer().usage(), orvel::opengl::BufferUsage::DynamicDraw);
}

TEST(UniformBuffer, EachWriteReplacesTheWholeRecordInsideASpan) {
    FakeGl fake;
    UniformBuffer<Block> uniforms;
    // Drops the creation calls so only the writes' calls remain.
    fake.calls.clear();
    std::vector<std::string> spans;
    const Block first = block_filled_with(1.0F);
    const Block second = block_filled_with(2.0F);
    {
        const orvel::testing::SpanLog log(spans);
        uniforms.write(first);
        uniforms.write(second);
    }

    // Each write rebinds the buffer and replaces all 240 bytes from offset 0.
    EXPECT_THAT(fake.calls, ElementsAre("BindBuffer(35345, 1)", "BufferSubData(35345, 0, 240, ptr)",
                                        "BindBuffer(35345, 1)", "BufferSubData(35345, 0, 240, ptr)"));
    ASSERT_EQ(fake.buffer_sub_data.size(), 2U);
    // The last upload carries the second block's bytes, so nothing of the first remains.
    EXPECT_EQ(fake.buffer_sub_data[1], bytes_of(second));
    EXPECT_EQ(uniforms.buffer().size(), 240U);
    // One enter and exit pair per write, not nested, not one span for both.
    EXPECT_THAT(spans,
                ElementsAre("enter orvel::opengl::uniform_buffer write", "exit orvel::opengl::uniform_buffer write",
                            "enter orvel::opengl::uniform_buffer write", "exit orvel::opengl::uniform_buffer write"));
}

TEST(UniformBuffer, DestructionDeletesItsBuffer) {
    FakeGl fake;
    { const UniformBuffer<Block> uniforms; }
    // Name 1 is the fake's first name when next_name is left alone.
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(1U));
}

} // namespace
