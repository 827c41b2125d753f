/*
 * Tests BufferObject against FakeGl: the GL constant of each target and usage, and the calls that
 * creation, allocate, bind and write_at issue. It also covers how resize_preserving keeps the
 * contents through a temporary buffer, how moves hand the name over, and which sizes and uses end
 * the program. The fake records each call as a string with enums and sizes in decimal, and hands
 * out names from 1 unless next_name says otherwise.
 */
#include "opengl/buffer.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using orvel::opengl::BufferObject;
using orvel::opengl::BufferTarget;
using orvel::opengl::BufferUsage;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 2^63, one more than the largest std::int64_t; the fatal checks reject this size, while too_large
// - 1 is accepted.
constexpr std::uint64_t too_large = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1;

TEST(BufferTarget, EveryTargetHasItsGlConstant) {
    const struct {
        BufferTarget target;
        unsigned value;
    } cases[] = {
        {BufferTarget::Array, GL_ARRAY_BUFFER},
        {BufferTarget::ElementArray, GL_ELEMENT_ARRAY_BUFFER},
        {BufferTarget::AtomicCounter, GL_ATOMIC_COUNTER_BUFFER},
        {BufferTarget::CopyRead, GL_COPY_READ_BUFFER},
        {BufferTarget::CopyWrite, GL_COPY_WRITE_BUFFER},
        {BufferTarget::DispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER},
        {BufferTarget::DrawIndirect, GL_DRAW_INDIRECT_BUFFER},
        {BufferTarget::PixelPack, GL_PIXEL_PACK_BUFFER},
        {BufferTarget::PixelUnpack, GL_PIXEL_UNPACK_BUFFER},
        {BufferTarget::Query, GL_QUERY_BUFFER},
        {BufferTarget::ShaderStorage, GL_SHADER_STORAGE_BUFFER},
        {BufferTarget::Texture, GL_TEXTURE_BUFFER},
        {BufferTarget::TransformFeedback, GL_TRANSFORM_FEEDBACK_BUFFER},
        {BufferTarget::Uniform, GL_UNIFORM_BUFFER},
    };
    // Fails to compile if the table loses or gains a row; the sizeof check pins the enum to a
    // one-byte underlying type.
    static_assert(std::size(cases) == 14, "one row per target");
    static_assert(sizeof(BufferTarget) == 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(orvel::opengl::gl_enum_of(cases[i].target), cases[i].value) << "row " << i;
    }
}

TEST(BufferUsage, EveryUsageHasItsGlConstant) {
    const struct {
        BufferUsage usage;
        unsigned value;
    } cases[] = {
        {BufferUsage::StaticDraw, GL_STATIC_DRAW},   {BufferUsage::DynamicDraw, GL_DYNAMIC_DRAW},
        {BufferUsage::StreamDraw, GL_STREAM_DRAW},   {BufferUsage::StaticCopy, GL_STATIC_COPY},
        {BufferUsage::DynamicCopy, GL_DYNAMIC_COPY}, {BufferUsage::StreamCopy, GL_STREAM_COPY},
        {BufferUsage::StaticRead, GL_STATIC_READ},   {BufferUsage::DynamicRead, GL_DYNAMIC_READ},
        {BufferUsage::StreamRead, GL_STREAM_READ},
    };
    // Same row count and one-byte checks as for the targets.
    static_assert(std::size(cases) == 9, "one row per usage");
    static_assert(sizeof(BufferUsage) == 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(orvel::opengl::gl_enum_of(cases[i].usage), cases[i].value) << "row " << i;
    }
}

TEST(BufferObject, CreationOnlyGeneratesAName) {
    FakeGl fake;
    // The fake hands out 7 next, which shows that id() reports the name GenBuffers returned.
    fake.next_name = 7;
    const BufferObject buffer(BufferTarget::ElementArray);
    // There is no bind and no BufferData, so a fresh buffer has a name but no store, hence size 0
    // and no usage.
    EXPECT_THAT(fake.calls, ElementsAre("GenBuffers(1, ptr)"));
    EXPECT_EQ(buffer.id(), 7U);
    EXPECT_EQ(buffer.size(), 0U);
    EXPECT_EQ(buffer.target(), BufferTarget::ElementArray);
    EXPECT_FALSE(buffer.usage().has_value());
}

TEST(BufferObject, AllocateBindWriteIssueTheirCalls) {
    FakeGl fake;
    BufferObject buffer(BufferTarget::Array);
    fake.calls.clear();

    // allocate binds the buffer, then gives it a 96-byte store with null data and the chosen
    // usage.
    buffer.allocate(96, BufferUsage::StreamDraw);
    EXPECT_EQ(buffer.size(), 96U);
    EXPECT_EQ(buffer.usage(), BufferUsage::StreamDraw);
    buffer.bind();
    const std::array<std::byte, 3> bytes{std::byte{1}, std::byte{2}, std::byte{3}};
    // bind and write_at each bind before their own call, so three BindBuffer calls appear in
    // total; write_at sends 3 bytes at offset 40.
    buffer.write_at(40, bytes);

    EXPECT_THAT(fake.calls,
                ElementsAre("BindBuffer(34962, 1)", "BufferData(34962, 96, null, 35040)", "BindBuffer(34962, 1)",
                            "BindBuffer(34962, 1)", "BufferSubData(34962, 40, 3, ptr)"));
    ASSERT_EQ(fake.buffer_sub_data.size(), 1U);
    EXPECT_THAT(fake.buffer_sub_data[0], ElementsAre(std::byte{1}, std::byte{2}, std::byte{3}));
}

TEST(BufferObject, ResizePreservingCopiesThroughATemporaryAndKeepsTheName) {
    FakeGl fake;
    BufferObject buffer(BufferTarget::Array);
    buffer.allocate(64, BufferUsage::DynamicDraw);
    fake.calls.clear();

    // A temporary buffer, name 2, is bound to one copy target and given a store of the old size.
    // Ours is bound to the other copy target and its 64 bytes are copied into the temporary. Ours
    // is then bound to its own target and reallocated at 256 bytes with its own usage, the bytes
    // are copied back, and the temporary is deleted.
    buffer.resize_preserving(256);

    // Buffer 1 is ours, 2 the temporary.
    EXPECT_THAT(fake.calls,
                ElementsAre("GenBuffers(1, ptr)", "BindBuffer(36663, 2)", "BufferData(36663, 64, null, 35046)",
                            "BindBuffer(36662, 1)", "CopyBufferSubData(36662, 36663, 0, 0, 64)", "BindBuffer(34962, 1)",
                            "BufferData(34962, 256, null, 35048)", "CopyBufferSubData(36663, 36662, 0, 0, 64)",
                            "DeleteBuffers(1, ptr)"));
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(2U));
    EXPECT_EQ(buffer.id(), 1U);
    EXPECT_EQ(buffer.size(), 256U);
    EXPECT_EQ(buffer.usage(), BufferUsage::DynamicDraw);
}

TEST(BufferObject, ResizePreservingWithoutAStoreCopiesNothingAndUsesStaticDraw) {
    FakeGl fake;
    BufferObject buffer(BufferTarget::ElementArray);
    fake.calls.clear();

    // Without a store the old size is 0, yet both copies are still issued, with 0 bytes.
    buffer.resize_preserving(128);

    EXPECT_THAT(fake.calls,
                ElementsAre("GenBuffers(1, ptr)", "BindBuffer(36663, 2)", "BufferData(36663, 0, null, 35046)",
                            "BindBuffer(36662, 1)", "CopyBufferSubData(36662, 36663, 0, 0, 0)", "BindBuffer(34963, 1)",
                            "BufferData(34963, 128, null, 35044)", "CopyBufferSubData(36663, 36662, 0, 0, 0)",
                            "DeleteBuffers(1, ptr)"));
    EXPECT_EQ(buffer.size(), 128U);
    // A buffer without a usage is reallocated as StaticDraw, and later resizes keep that usage.
    EXPECT_EQ(buffer.usage(), BufferUsage::StaticDraw);

    // The usage sticks from then on.
    fake.calls.clear();
    buffer.resize_preserving(512);
    EXPECT_THAT(fake.calls, ::testing::Contains("BufferData(34963, 512, null, 35044)"));
}

TEST(BufferObject, ShrinkingKeepsTheBytesThatStillFit) {
    FakeGl fake;
    BufferObject buffer(BufferTarget::Array);
    buffer.allocate(100, BufferUsage::StaticDraw);
    fake.calls.clear();

    // The temporary gets only the new size, 40, and both copies move 40 bytes, so bytes 40 to 99
    // are dropped.
    buffer.resize_preserving(40);

    EXPECT_THAT(fake.calls, ::testing::Contains("BufferData(36663, 40, null, 35046)"));
    EXPECT_THAT(fake.calls, ::testing::Contains("CopyBufferSubData(36662, 36663, 0, 0, 40)"));
    EXPECT_THAT(fake.calls, ::testing::Contains("CopyBufferSubData(36663, 36662, 0, 0, 40)"));
    EXPECT_EQ(buffer.size(), 40U);
}

TEST(BufferObject, DestructionDeletesTheNameOnce) {
    FakeGl fake;
    { const BufferObject buffer(BufferTarget::Uniform); }
    // A single DeleteBuffers for the one name that was generated.
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(1U));
}

TEST(BufferObject, MovesHandOverTheNameAndEmptyTheSource) {
    FakeGl fake;
    {
        BufferObject small(BufferTarget::Array);        // name 1
        BufferObject large(BufferTarget::ElementArray); // name 2
        large.allocate(4096, BufferUsage::DynamicDraw);

        // The source is left with name 0, size 0 and no usage, and the move deletes no name.
        BufferObject moved(std::move(large));
        EXPECT_EQ(moved.id(), 2U);
        EXPECT_EQ(moved.size(), 4096U);
        EXPECT_EQ(moved.usage(), BufferUsage::DynamicDraw);
        EXPECT_EQ(moved.target(), BufferTarget::ElementArray);
        EXPECT_EQ(large.id(), 0U);
        EXPECT_EQ(large.size(), 0U);
        EXPECT_FALSE(large.usage().has_value());
        EXPECT_THAT(fake.deleted_buffers, IsEmpty());

        // Assigning over a buffer deletes the name it held.
        small = std::move(moved);
        EXPECT_THAT(fake.deleted_buffers, ElementsAre(1U));
        EXPECT_EQ(small.id(), 2U);
        EXPECT_EQ(small.size(), 4096U);
        EXPECT_EQ(small.target(), BufferTarget::ElementArray);
        EXPECT_EQ(moved.id(), 0U);

        auto& self = small;
        // Self move-assignment keeps the name instead of deleting it.
        small = std::move(self);
        EXPECT_EQ(small.id(), 2U);
    }
    // Moved-from objects delete nothing; the survivor deletes its name once.
    EXPECT_THAT(fake.deleted_buffers, ElementsAre(1U, 2U));
}

TEST(BufferObject, OutOfRangeSizesAndMisuseAreFatal) {
    // Each block runs in its own fatal check with its own fake. A size of 2^63 is refused by
    // allocate and by resize_preserving, and an offset of 2^63 is refused by write_at even when
    // there are no bytes to write.
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            BufferObject buffer(BufferTarget::Array);
            buffer.allocate(too_large, BufferUsage::StaticDraw);
        },
        "buffer size does not fit GLsizeiptr");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            BufferObject buffer(BufferTarget::Array);
            buffer.resize_preserving(too_large);
        },
        "buffer size does not fit GLsizeiptr");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            BufferObject buffer(BufferTarget::Array);
            buffer.write_at(too_large, {});
        },
        "buffer offset does not fit GLintptr");
    // resize_preserving binds the temporary and the buffer to the two copy targets, so a buffer
    // whose own target is one of them is refused.
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            BufferObject buffer(BufferTarget::CopyRead);
            buffer.resize_preserving(16);
        },
        "resize_preserving needs a buffer whose target is not a copy target");
}

TEST(BufferObject, LargestSignedSizeIsStillAccepted) {
    FakeGl fake;
    BufferObject buffer(BufferTarget::Array);
    // 2^63 - 1 passes the check and reaches BufferData unchanged.
    buffer.allocate(too_large - 1, BufferUsage::StaticDraw);
    EXPECT_EQ(fake.calls.back(), "BufferData(34962, 9223372036854775807, null, 35044)");
}

} // namespace
