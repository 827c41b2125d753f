/*
 * Gives the fake GL an answer for each of two integer limits and checks that GlInfo::query stores
 * each in its own field, asking for the combined limit first, then the per-stage one, and making
 * no other GL call.
 */
#include "opengl/gl_info.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(GlInfo, QueriesCombinedThenPerStageUnits) {
    orvel::testing::FakeGl fake;
    fake.integers = {{GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 192}, {GL_MAX_TEXTURE_IMAGE_UNITS, 32}};
    const auto info = orvel::opengl::GlInfo::query();
    EXPECT_EQ(info.max_global_textures, 192);
    EXPECT_EQ(info.max_shader_textures, 32);
    EXPECT_THAT(fake.calls,
                ::testing::ElementsAre(fmt::format("GetIntegerv({}, ptr)", GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS),
                                       fmt::format("GetIntegerv({}, ptr)", GL_MAX_TEXTURE_IMAGE_UNITS)));
}

} // namespace
