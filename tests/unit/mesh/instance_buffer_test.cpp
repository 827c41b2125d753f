/*
 * Checks that an instance buffer of matrix records starts empty, grows its GL store to a
 * power-of-two record count while keeping the old bytes, uploads only the records it is given,
 * hands its store over on a move, and stops fatally on out-of-range writes or writes after a move.
 * Each test keeps a FakeGl alive, and while it lives GL calls land in its logs: call strings,
 * uploaded bytes and deleted names. The expectations compare those logs. Helpers build
 * distinguishable records and their raw bytes, and trim the call log to store re-specifications
 * and uploads.
 */
#include "mesh/instance.hpp"
#include "support/expect_fatal.hpp"
#include "support/fake_gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::mesh::InstanceBuffer;
using orvel::mesh::InstanceMatrix;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Element e of record r is seed + r*16 + e, placed in column e/4 and row e%4. With seed 0, record
// 1 starts at 16. Seed 1000 keeps the final write's values apart from the earlier writes' values,
// which stay below 144.
std::vector<InstanceMatrix> records(std::size_t count, float seed) {
    std::vector<InstanceMatrix> matrices(count, InstanceMatrix(0.0F));
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t e = 0; e < 16; ++e)
            matrices[r][static_cast<int>(e / 4)][static_cast<int>(e % 4)] = seed + static_cast<float>(r * 16 + e);
    return matrices;
}

// This is the exact byte image an upload should carry. The memcpy is skipped when the vector is
// empty because data() may then be null.
std::vector<std::byte> bytes_of(const std::vector<InstanceMatrix>& matrices) {
    std::vector<std::byte> bytes(matrices.size() * sizeof(InstanceMatrix));
    if (!bytes.empty()) std::memcpy(bytes.data(), matrices.data(), bytes.size());
    return bytes;
}

// Only the calls that re-specify a store or upload into it; the growth copy
// itself is the buffer's business and tested there.
std::vector<std::string> store_calls(const std::vector<std::string>& calls) {
    // 34962 is GL_ARRAY_BUFFER. Binds and name generation are dropped, so the cases compare only
    // what touches the store.
    std::vector<std::string> kept;
    for (const auto& call : calls)
        if (call.starts_with("BufferData(34962") || call.starts_with("BufferSubData") ||
            call.starts_with("CopyBufferSubData"))
            kept.push_back(call);
    return kept;
}

// A new buffer already owns name 1 and a zero-byte GL_DYNAMIC_DRAW store, but it claims no
// records.
TEST(InstanceBuffer, CreationMakesAnEmptyDynamicStore) {
    FakeGl fake;
    const InstanceBuffer buffer = InstanceBuffer::create();
    EXPECT_EQ(buffer.capacity(), 0U);
    EXPECT_EQ(buffer.buffer().size(), 0U);
    EXPECT_THAT(fake.calls,
                ElementsAre("GenBuffers(1, ptr)", "BindBuffer(34962, 1)", "BufferData(34962, 0, null, 35048)"));
}

// Each case writes `before` (offset, count) pairs, then the final write whose
// calls are checked. 35048 is GL_DYNAMIC_DRAW; a growth keeps the old store's
// bytes by copying them out and back (CopyBufferSubData twice).
TEST(InstanceBuffer, WriteGrowsToPowersOfTwoAndUploadsOnlyTheGivenRecords) {
    struct Write {
        std::uint64_t offset;
        std::size_t count;
    };
    // Worked case "three at offset 2 into four": the write ends at record 5, which is past
    // capacity 4. Capacity becomes 8, the smallest power of two not below 5. The old 4*64 = 256
    // bytes go out to the copy-write target (36663) and back after BufferData of 512 bytes. The
    // upload then starts at 2*64 = 128 and is 3*64 = 192 bytes long.
    const struct {
        const char* name;
        std::vector<Write> before;
        Write write;
        std::uint64_t capacity;
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing into a new buffer", {}, {0, 0}, 0, {}},
        {"three into a new buffer",
         {},
         {0, 3},
         4,
         {"CopyBufferSubData(36662, 36663, 0, 0, 0)", "BufferData(34962, 256, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 0)", "BufferSubData(34962, 0, 192, ptr)"}},
        {"five into a new buffer",
         {},
         {0, 5},
         8,
         {"CopyBufferSubData(36662, 36663, 0, 0, 0)", "BufferData(34962, 512, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 0)", "BufferSubData(34962, 0, 320, ptr)"}},
        {"one into a new buffer",
         {},
         {0, 1},
         1,
         {"CopyBufferSubData(36662, 36663, 0, 0, 0)", "BufferData(34962, 64, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 0)", "BufferSubData(34962, 0, 64, ptr)"}},
        {"three at offset 2 into four",
         {{0, 4}},
         {2, 3},
         8,
         {"CopyBufferSubData(36662, 36663, 0, 0, 256)", "BufferData(34962, 512, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 256)", "BufferSubData(34962, 128, 192, ptr)"}},
        {"a write that fits never re-specifies", {{0, 5}}, {3, 5}, 8, {"BufferSubData(34962, 192, 320, ptr)"}},
        {"exactly the capacity", {{0, 3}}, {0, 4}, 4, {"BufferSubData(34962, 0, 256, ptr)"}},
        {"one past the capacity",
         {{0, 4}},
         {4, 1},
         8,
         {"CopyBufferSubData(36662, 36663, 0, 0, 256)", "BufferData(34962, 512, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 256)", "BufferSubData(34962, 256, 64, ptr)"}},
        {"no records past the capacity still grows",
         {{0, 2}},
         {5, 0},
         8,
         {"CopyBufferSubData(36662, 36663, 0, 0, 128)", "BufferData(34962, 512, null, 35048)",
          "CopyBufferSubData(36663, 36662, 0, 0, 128)"}},
        {"the capacity never shrinks", {{0, 9}}, {0, 1}, 16, {"BufferSubData(34962, 0, 64, ptr)"}},
    };
    for (const auto& c : cases) {
        FakeGl fake;
        InstanceBuffer buffer = InstanceBuffer::create();
        for (const Write& w : c.before) buffer.write(w.offset, records(w.count, 0));
        // Clearing the logs leaves only the final write's calls and bytes for the checks.
        fake.calls.clear();
        fake.buffer_sub_data.clear();

        const auto matrices = records(c.write.count, 1000);
        buffer.write(c.write.offset, matrices);

        EXPECT_EQ(buffer.capacity(), c.capacity) << c.name;
        // The store's byte size must always equal the capacity times 64.
        EXPECT_EQ(buffer.buffer().size(), c.capacity * 64) << c.name;
        EXPECT_EQ(buffer.buffer().usage(), orvel::opengl::BufferUsage::DynamicDraw) << c.name;
        EXPECT_THAT(store_calls(fake.calls), ElementsAreArray(c.calls)) << c.name;
        // A zero-count write uploads nothing, even when its offset forced a growth.
        if (c.write.count == 0) {
            EXPECT_THAT(fake.buffer_sub_data, IsEmpty()) << c.name;
        } else {
            EXPECT_THAT(fake.buffer_sub_data, ElementsAre(bytes_of(matrices))) << c.name;
        }
    }
}

// A moved-from buffer owns no name and claims no records; a later write to
// it is a fatal stop (below) rather than a write into name 0.
TEST(InstanceBuffer, MovingTakesTheStoreAndTheCapacity) {
    FakeGl fake;
    InstanceBuffer first = InstanceBuffer::create();
    first.write(0, records(5, 0));
    // Five records gave capacity 8, and the move carries over that capacity and name 1 together.
    InstanceBuffer second(std::move(first));
    EXPECT_EQ(second.capacity(), 8U);
    EXPECT_EQ(second.buffer().id(), 1U);
    EXPECT_EQ(first.capacity(), 0U); // NOLINT(bugprone-use-after-move): checking the moved-from state
    EXPECT_EQ(first.buffer().id(), 0U);

    InstanceBuffer third = InstanceBuffer::create();
    const auto third_name = third.buffer().id();
    third = std::move(second);
    EXPECT_EQ(third.capacity(), 8U);
    EXPECT_EQ(second.capacity(), 0U); // NOLINT(bugprone-use-after-move)
    // Assignment releases the target's own earlier store exactly once. A count of 2 would mean a
    // double delete.
    EXPECT_EQ(std::count(fake.deleted_buffers.begin(), fake.deleted_buffers.end(), third_name), 1);
}

TEST(InstanceBufferDeathTest, RecordsBeyondWhatABufferCanAddressStop) {
    // This is the largest record count whose 64-byte-per-record size fits a signed 64-bit byte
    // size. Both writes below end one record past it: the first at offset max+1 with no records,
    // the second at offset max with one record.
    const std::uint64_t max_records = std::uint64_t{std::numeric_limits<std::int64_t>::max()} / 64;
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            InstanceBuffer buffer = InstanceBuffer::create();
            buffer.write(max_records + 1, {});
        },
        "instance records beyond what a GL buffer can address");
    ORVEL_EXPECT_FATAL(
        {
            FakeGl fake;
            InstanceBuffer buffer = InstanceBuffer::create();
            buffer.write(max_records, records(1, 0));
        },
        "instance records beyond what a GL buffer can address");
}

// A zero-count write is covered too, so the stop cannot depend on there being data to upload.
TEST(InstanceBufferDeathTest, WritingToAMovedFromBufferStops) {
    const struct {
        const char* name;
        bool by_assignment;
        std::size_t count;
    } cases[] = {
        {"moved by construction, records", false, 3},
        {"moved by construction, no records", false, 0},
        {"moved by assignment, records", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORVEL_EXPECT_FATAL(
            {
                FakeGl fake;
                InstanceBuffer source = InstanceBuffer::create();
                source.write(0, records(2, 0));
                InstanceBuffer target = InstanceBuffer::create();
                if (c.by_assignment) {
                    target = std::move(source);
                } else {
                    // Here `taken` is destroyed at the end of the block, but source stays
                    // moved-from, so the write below must still stop.
                    InstanceBuffer taken(std::move(source));
                }
                source.write(0, records(c.count, 0)); // NOLINT(bugprone-use-after-move)
            },
            "instance buffer written after it was moved from");
    }
}

// At offset 0 with no records, the end stays within capacity 0, so there is neither growth nor
// upload, and not even a bind.
TEST(InstanceBuffer, WritingNothingIntoANewBufferIssuesNoGlCall) {
    FakeGl fake;
    InstanceBuffer buffer = InstanceBuffer::create();
    fake.calls.clear();
    buffer.write(0, {});
    EXPECT_THAT(fake.calls, IsEmpty());
}

} // namespace
