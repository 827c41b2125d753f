/*
 * Runs one fixed GL sequence through a FakeGl in each of its two keep modes. It compares the
 * answers the caller got, the call and byte counters, the allocations made during the sequence,
 * and which records were filled. script fills the fake's answers before counting starts, so its
 * own allocations are not charged. drive then reaches the fake only through orvel::gl() and
 * returns every answer in an Answers value that compares memberwise.
 */
#include "support/fake_gl.hpp"

#include "allocation_counter.hpp"
#include "opengl/gl.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The fake keeping only its counts is what the benchmarks count a frame's GL
// work with: it must answer as the recording fake does, count alike, and
// allocate nothing per call, or it would show in the frame's allocations.
namespace {

using orvel::opengl::GLenum;
using orvel::opengl::GLint;
using orvel::opengl::GLuint;
using orvel::testing::FakeGl;

namespace gl_enum = orvel::opengl::gl_enum;

constexpr GLenum array_buffer = 0x8892;
constexpr GLenum static_draw = 0x88E4;
constexpr GLenum vertex_shader = 0x8B31;
constexpr GLenum write_only = 0x88B9;

// What the code calling the fake got back.
struct Answers {
    std::array<GLuint, 2> buffers{};
    GLuint shader = 0;
    GLint compiled = 0;
    GLint units = 0;
    GLint location = 0;
    GLuint block = 0;
    bool mapped = false;

    bool operator==(const Answers&) const = default;
};

void script(FakeGl& fake) {
    fake.integers[gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 16;
    // Keyed on name 3 because the two buffers generated first take names 1 and 2, and the shader
    // created after them gets the next name.
    fake.shader_params[{3, gl_enum::COMPILE_STATUS}] = 1;
    // The long uniform name makes any per-call copy of the name into a std::string likely to show
    // as an allocation.
    fake.uniform_locations["u_a_name_longer_than_sso"] = 5;
    fake.uniform_block_indices["FrameData"] = 2;
    // A 64-byte mapped store is what lets MapBuffer return a non-null pointer.
    fake.mapped_stores[array_buffer].assign(64, std::byte{0});
}

// Every kind of call the fake keeps something of, plus a plain one: 14 calls,
// 64 + 16 bytes handed to buffers (the store-only BufferData hands none).
constexpr std::uint64_t issued_calls = 14;
constexpr std::uint64_t handed_bytes = 80;

Answers drive() {
    const auto& gl = orvel::gl();
    const std::array<std::byte, 64> bytes{};
    const GLint values[] = {1, 2};
    const char* source = "void main() {}";
    Answers seen;
    gl.GenBuffers(2, seen.buffers.data());
    gl.BindBuffer(array_buffer, seen.buffers[0]);
    gl.BufferData(array_buffer, 64, bytes.data(), static_draw);
    gl.BufferData(array_buffer, 128, nullptr, static_draw);
    gl.BufferSubData(array_buffer, 16, 16, bytes.data());
    seen.mapped = gl.MapBuffer(array_buffer, write_only) != nullptr;
    seen.shader = gl.CreateShader(vertex_shader);
    gl.ShaderSource(seen.shader, 1, &source, nullptr);
    gl.GetShaderiv(seen.shader, gl_enum::COMPILE_STATUS, &seen.compiled);
    gl.GetIntegerv(gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS, &seen.units);
    seen.location = gl.GetUniformLocation(7, "u_a_name_longer_than_sso");
    seen.block = gl.GetUniformBlockIndex(7, "FrameData");
    gl.ProgramUniform1iv(7, seen.location, 2, values);
    gl.DeleteBuffers(2, seen.buffers.data());
    return seen;
}

TEST(FakeGl, KeepingOnlyCountsAnswersAndCountsAlikeWithoutAllocating) {
    // Buffers 1 and 2, shader 3, compile status 1, 16 units, location 5, block 2 and a mapped
    // buffer, the same in both modes.
    const Answers expected{{1, 2}, 3, 1, 16, 5, 2, true};
    for (const FakeGl::Keep keep : {FakeGl::Keep::everything, FakeGl::Keep::counts_only}) {
        const bool records = keep == FakeGl::Keep::everything;
        SCOPED_TRACE(records ? "recording" : "counts only");
        FakeGl fake(keep);
        script(fake);
        // Read after script, so only what drive allocates is compared.
        const std::uint64_t before = orvel::testing::allocations_on_this_thread();
        const Answers seen = drive();
        const std::uint64_t allocations = orvel::testing::allocations_on_this_thread() - before;

        EXPECT_EQ(fake.records(), records);
        EXPECT_EQ(fake.counts.calls, issued_calls);
        EXPECT_EQ(fake.counts.buffer_bytes, handed_bytes);
        EXPECT_EQ(seen, expected);
        if (records) {
            // Recording must allocate, which shows the counter sees the fake's allocations at all;
            // otherwise the zero in counts-only mode would prove nothing.
            EXPECT_GT(allocations, 0U);
            EXPECT_EQ(fake.calls.size(), issued_calls);
            EXPECT_EQ(fake.name_ledger.size(), 5U);
            EXPECT_EQ(fake.buffer_sub_data.size(), 1U);
            EXPECT_EQ(fake.shader_sources.size(), 1U);
            EXPECT_EQ(fake.uniform_int_values.size(), 1U);
            EXPECT_EQ(fake.deleted_buffers.size(), 2U);
        } else {
            // Counts-only mode must answer and count without allocating and leave every record
            // empty.
            EXPECT_EQ(allocations, 0U);
            EXPECT_TRUE(fake.calls.empty());
            EXPECT_TRUE(fake.name_ledger.empty());
            EXPECT_TRUE(fake.buffer_sub_data.empty());
            EXPECT_TRUE(fake.shader_sources.empty());
            EXPECT_TRUE(fake.uniform_int_values.empty());
            EXPECT_TRUE(fake.deleted_buffers.empty());
        }
    }
}

} // namespace
