#include "support/gl_context.hpp"
#include "support/test_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A run of the tests on a second driver (scripts/vdesk --gl-driver) proves
// something only if the contexts really come from the driver it names: Mesa
// reports the driver it picked at the start of GL_RENDERER ("zink (llvmpipe
// ...)" for zink on lavapipe).
namespace {

using DesktopDriver = orvel::testing::GlTest;

TEST_F(DesktopDriver, ContextsComeFromTheDriverTheDesktopNames) {
    const char* named = std::getenv("GALLIUM_DRIVER");
    if (named == nullptr || *named == '\0') GTEST_SKIP() << "the desktop names no driver: any will do";
    const unsigned char* renderer = orvel::testing::test_gl().GetString(GL_RENDERER);
    ASSERT_NE(renderer, nullptr);
    EXPECT_THAT(std::string(reinterpret_cast<const char*>(renderer)), ::testing::StartsWith(named));
}

} // namespace
