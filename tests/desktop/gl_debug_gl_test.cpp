#include "capture/hidden_context.hpp"
#include "opengl/gl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

// The capture's --gl-debug on the real driver: its context is a debug
// context, and a call the driver must refuse comes back in the driver's own
// words as the capture's reason to stop.
namespace {

namespace gl_enum = orvel::opengl::gl_enum;
using ::testing::StartsWith;

// The hidden context loads the process's GL table; the next test gets the
// previous one back.
class KeptGlTable {
public:
    KeptGlTable() : saved_(orvel::gl()) {}
    ~KeptGlTable() { orvel::opengl::install_functions(saved_); }
    KeptGlTable(const KeptGlTable&) = delete;
    KeptGlTable& operator=(const KeptGlTable&) = delete;

private:
    orvel::opengl::GlFunctions saved_;
};

TEST(GlDebugOutput, AnInvalidCallOnTheCapturesDebugContextIsTheFirstErrorKept) {
    const KeptGlTable kept;
    auto context = orvel::capture::HiddenContext::create(true);
    ASSERT_TRUE(context.has_value()) << context.error() << " (run inside scripts/vdesk)";

    orvel::gl().Enable(gl_enum::DEPTH_TEST);
    EXPECT_FALSE(context->first_gl_error().has_value()) << *context->first_gl_error();

    // No such capability: GL_INVALID_ENUM, which a debug context reports as
    // a message of type error, inside the call.
    constexpr orvel::opengl::GLenum no_capability = 0xFFFF;
    orvel::gl().Enable(no_capability);
    const auto error = context->first_gl_error();
    ASSERT_TRUE(error.has_value()) << "the driver reported nothing";
    const std::string first(*error);
    EXPECT_THAT(first, StartsWith("GL debug message of type error, severity ")) << first;

    orvel::gl().Enable(no_capability - 1);
    EXPECT_EQ(context->first_gl_error(), first) << "the first error is the one kept";
}

} // namespace
