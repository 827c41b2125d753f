#include "opengl/gl_info.hpp"
#include "support/fake_gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(GlInfo, QueriesCombinedThenPerStageUnits) {
    orvel::testing::FakeGl fake;
    fake.integers = {{0x8B4D, 192}, {0x8872, 32}};
    const auto info = orvel::opengl::GlInfo::query();
    EXPECT_EQ(info.max_global_textures, 192);
    EXPECT_EQ(info.max_shader_textures, 32);
    EXPECT_THAT(fake.calls, ::testing::ElementsAre("GetIntegerv(35661, ptr)", "GetIntegerv(34930, ptr)"));
}

} // namespace
