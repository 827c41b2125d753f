#include "opengl/buffer_mapping.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>
#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using orvel::opengl::BufferMapping;
using orvel::opengl::BufferObject;
using orvel::opengl::BufferTarget;
using orvel::opengl::BufferUsage;
using orvel::opengl::MapAccess;
using orvel::opengl::MappingError;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr unsigned uniform = GL_UNIFORM_BUFFER;

struct MappingOnFakeGl : ::testing::Test {
    MappingOnFakeGl() {
        buffer.allocate(64, BufferUsage::DynamicDraw);
        fake.mapped_stores[uniform].assign(64, std::byte{0});
        fake.calls.clear();
    }

    FakeGl fake;
    BufferObject buffer{BufferTarget::Uniform}; // name 1
};

// Bound where it is mapped, right before; the whole store; unmapped exactly
// once, by whichever object holds the mapping when it goes.
TEST_F(MappingOnFakeGl, BindsMapsAndUnmapsOnceAcrossAMove) {
    std::optional<BufferMapping> moved;
    {
        auto mapping = BufferMapping::map(buffer, MapAccess::WriteOnly);
        ASSERT_TRUE(mapping.has_value());
        EXPECT_EQ(mapping->bytes().data(), fake.mapped_stores[uniform].data());
        EXPECT_EQ(mapping->bytes().size(), 64U);
        moved.emplace(std::move(*mapping));
        EXPECT_TRUE(mapping->bytes().empty());
    }
    EXPECT_THAT(fake.calls, ElementsAre(fmt::format("BindBuffer({}, 1)", uniform),
                                        fmt::format("MapBuffer({}, {})", uniform, GL_WRITE_ONLY)));
    EXPECT_TRUE(moved->unmap().has_value());
    moved.reset();
    EXPECT_EQ(fake.calls.back(), fmt::format("UnmapBuffer({})", uniform));
    EXPECT_EQ(fake.calls.size(), 3U);
}

// What GL refuses or loses is an error for the caller: a refused mapping
// leaves nothing to unmap; a lost store is reported once, at the unmapping.
TEST_F(MappingOnFakeGl, RefusedAndLostStoresAreErrors) {
    fake.mapped_stores.clear();
    const auto refused = BufferMapping::map(buffer, MapAccess::ReadOnly);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), MappingError::NoPointer);
    EXPECT_EQ(describe(refused.error()), "glMapBuffer gave no pointer");
    EXPECT_THAT(fake.calls, ElementsAre(fmt::format("BindBuffer({}, 1)", uniform),
                                        fmt::format("MapBuffer({}, {})", uniform, GL_READ_ONLY)));

    fake.mapped_stores[uniform].assign(64, std::byte{0});
    fake.lost_stores.insert(uniform);
    auto mapping = BufferMapping::map(buffer, MapAccess::ReadOnly);
    ASSERT_TRUE(mapping.has_value());
    const auto unmapped = mapping->unmap();
    ASSERT_FALSE(unmapped.has_value());
    EXPECT_EQ(unmapped.error(), MappingError::StoreLost);
    EXPECT_EQ(describe(unmapped.error()), "glUnmapBuffer reported the store lost while it was mapped");
    EXPECT_TRUE(mapping->unmap().has_value()) << "nothing is left to unmap";
}

// GL refuses to map a zero-byte store; there is nothing in it to reach.
TEST(BufferMapping, AnEmptyStoreIsNotMapped) {
    FakeGl fake;
    const BufferObject empty(BufferTarget::Array);
    fake.calls.clear();
    {
        const auto mapping = BufferMapping::map(empty, MapAccess::WriteOnly);
        ASSERT_TRUE(mapping.has_value());
        EXPECT_TRUE(mapping->bytes().empty());
    }
    EXPECT_THAT(fake.calls, IsEmpty());
}

} // namespace
