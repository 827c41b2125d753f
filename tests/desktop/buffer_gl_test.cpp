/*
 * Checks BufferObject and UniformBuffer against the GL state they leave behind in a live context.
 * Each test drives the wrapper, then reads bytes back with GetBufferSubData and reads size and
 * usage with GetBufferParameteriv. The buffer is bound first because both queries go through its
 * target. Each test ends by expecting no pending GL errors.
 */
#include "opengl/buffer.hpp"
#include "opengl/uniform_buffer.hpp"
#include "support/gl_context.hpp"
#include "support/test_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using orvel::opengl::BufferObject;
using orvel::opengl::BufferTarget;
using orvel::opengl::BufferUsage;
using orvel::opengl::GLint;
using orvel::testing::drain_gl_errors;
using ::testing::IsEmpty;

constexpr unsigned buffer_size = GL_BUFFER_SIZE;
constexpr unsigned buffer_usage = GL_BUFFER_USAGE;
constexpr unsigned uniform_buffer_binding = GL_UNIFORM_BUFFER_BINDING;

// Gives a byte pattern that differs per seed and repeats only every 256 bytes, so moved or
// truncated data shows up; seed 3 gives 3, 34, 65 and so on.
std::vector<std::byte> pattern(std::size_t length, unsigned seed) {
    std::vector<std::byte> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::byte>((i * 31 + seed) & 0xFF);
    return bytes;
}

std::vector<std::byte> read_back(const BufferObject& buffer, std::size_t length) {
    std::vector<std::byte> bytes(length);
    buffer.bind();
    orvel::testing::test_gl().GetBufferSubData(orvel::opengl::gl_enum_of(buffer.target()), 0,
                                               static_cast<orvel::opengl::GLsizeiptr>(length), bytes.data());
    return bytes;
}

GLint parameter(const BufferObject& buffer, unsigned pname) {
    // -1 stays when the query writes nothing, and no size or usage matches it.
    GLint value = -1;
    buffer.bind();
    orvel::testing::test_gl().GetBufferParameteriv(orvel::opengl::gl_enum_of(buffer.target()), pname, &value);
    return value;
}

using BufferGl = orvel::testing::GlTest;

TEST_F(BufferGl, GrowingKeepsTheLeadingBytesUnderTheSameName) {
    constexpr std::size_t old_size = 1000;
    constexpr std::size_t new_size = 4096;
    BufferObject buffer(BufferTarget::Array);
    buffer.allocate(old_size, BufferUsage::DynamicDraw);
    const auto contents = pattern(old_size, 3);
    buffer.write_at(0, contents);
    // Kept to show that resizing reuses the name rather than making a new buffer.
    const auto name = buffer.id();

    buffer.resize_preserving(new_size);

    EXPECT_EQ(buffer.id(), name);
    EXPECT_EQ(read_back(buffer, old_size), contents);
    EXPECT_EQ(parameter(buffer, buffer_size), static_cast<GLint>(new_size));
    EXPECT_EQ(parameter(buffer, buffer_usage), GL_DYNAMIC_DRAW) << "the usage is kept";
    // The grown tail is writable like the rest.
    const auto tail = pattern(new_size - old_size, 9);
    buffer.write_at(old_size, tail);
    // The expected bytes are the first 1000 followed by the 3096-byte tail.
    auto expected = contents;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(read_back(buffer, new_size), expected);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(BufferGl, ABufferWithoutAStoreGrowsIntoAStaticDrawStore) {
    BufferObject buffer(BufferTarget::ElementArray);
    // No allocate call comes before this, so the resize starts from a buffer with no store.
    buffer.resize_preserving(256);
    EXPECT_EQ(parameter(buffer, buffer_size), 256);
    EXPECT_EQ(parameter(buffer, buffer_usage), GL_STATIC_DRAW);
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(BufferGl, ShrinkingKeepsWhatFits) {
    BufferObject buffer(BufferTarget::Array);
    buffer.allocate(64, BufferUsage::StaticDraw);
    const auto contents = pattern(64, 5);
    buffer.write_at(0, contents);

    buffer.resize_preserving(24);

    EXPECT_EQ(parameter(buffer, buffer_size), 24);
    // Only the first 24 of the 64 written bytes should survive.
    EXPECT_EQ(read_back(buffer, 24), std::vector<std::byte>(contents.begin(), contents.begin() + 24));
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

TEST_F(BufferGl, DestructionDeletesTheName) {
    unsigned name = 0;
    {
        BufferObject buffer(BufferTarget::Array);
        buffer.allocate(16, BufferUsage::StaticDraw);
        name = buffer.id();
        ASSERT_TRUE(orvel::testing::test_gl().IsBuffer(name));
    }
    // Once the scope ends, the destructor must have deleted the name, and IsBuffer then no longer
    // recognises it.
    EXPECT_FALSE(orvel::testing::test_gl().IsBuffer(name));
}

struct Block {
    std::array<float, 48> matrices;
    std::array<float, 12> vectors;
};
// 48 + 12 floats of 4 bytes each make 240 with no padding, and the size check below relies on
// this.
static_assert(sizeof(Block) == 240);

TEST_F(BufferGl, AUniformBlockHoldsTheLastRecordAtBindingPointZero) {
    orvel::opengl::UniformBuffer<Block> uniforms;
    Block first{};
    first.matrices.fill(1.0F);
    Block second{};
    second.matrices.fill(2.0F);
    second.vectors = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

    // After two writes in a row, the buffer must hold only the second record.
    uniforms.write(first);
    uniforms.write(second);

    std::vector<std::byte> expected(sizeof second);
    std::memcpy(expected.data(), &second, sizeof second);
    EXPECT_EQ(read_back(uniforms.buffer(), sizeof second), expected);
    // The buffer stays one record long rather than growing with each write.
    EXPECT_EQ(parameter(uniforms.buffer(), buffer_size), 240);
    GLint bound = 0;
    // Asks which buffer is bound at uniform binding point 0, where the block must sit after the
    // writes.
    orvel::testing::test_gl().GetIntegeri_v(uniform_buffer_binding, 0, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(uniforms.buffer().id()));
    EXPECT_THAT(drain_gl_errors(), IsEmpty());
}

} // namespace
