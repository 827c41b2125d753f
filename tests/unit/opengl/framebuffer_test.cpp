/*
 * Runs Framebuffer::create twice under the fake GL, once with the status query answering the
 * complete status and once answering zero, and each time inspects the fake's name ledger and call
 * log after everything has gone out of scope. The ledger must show the same three names created
 * and then deleted in creation order, and the call log must hold exactly one unbind, placed before
 * the framebuffer deletion.
 */
#include "opengl/framebuffer.hpp"
#include "support/fake_gl.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The offscreen framebuffer owns three names: whether the driver completes it
// or refuses it, leaving it unbinds it, then deletes the framebuffer and its
// colour and depth renderbuffers, each once.
namespace {

using orvel::testing::FakeGl;
using ::testing::ElementsAre;

constexpr orvel::opengl::GLenum framebuffer_complete = GL_FRAMEBUFFER_COMPLETE;
// The status lambda below captures nothing, so the answer it returns travels through this global,
// which each round sets before installing the table.
orvel::opengl::GLenum status_answer = 0;

// Index of the first matching call, or calls.size() when there is none, so a missing call sorts
// after every present one: for {"a", "b"}, "b" gives 1 and "c" gives 2.
std::ptrdiff_t position(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

TEST(Framebuffer, EveryWayOutUnbindsAndDeletesEachNameOnce) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completed, then moved" : "refused by the driver");
        FakeGl fake;
        auto table = orvel::gl();
        // Zero is not the complete status, so create must refuse.
        status_answer = complete ? framebuffer_complete : 0;
        table.CheckNamedFramebufferStatus = [](orvel::opengl::GLuint, orvel::opengl::GLenum) { return status_answer; };
        orvel::opengl::install_functions(table); // FakeGl puts the table before it back
        {
            auto created = orvel::opengl::Framebuffer::create(32, 16);
            ASSERT_EQ(created.has_value(), complete);
            if (complete) {
                // The moved-to framebuffer is destroyed here; the moved-from one left in `created`
                // is destroyed at the closing brace and must add nothing.
                std::optional<orvel::opengl::Framebuffer> moved(std::move(*created));
                moved.reset();
                // All six ledger entries already exist after the reset, so the later destruction
                // of `created` cannot have deleted anything.
                EXPECT_EQ(fake.name_ledger.size(), 6U) << "gone with the moved-to framebuffer";
            }
        }
        EXPECT_THAT(fake.name_ledger, ElementsAre("+framebuffer 1", "+renderbuffer 2", "+renderbuffer 3",
                                                  "-framebuffer 1", "-renderbuffer 2", "-renderbuffer 3"));
        // Exactly one unbind: the moved-from framebuffer does not unbind again.
        EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "BindFramebuffer(36160, 0)"), 1);
        EXPECT_LT(position(fake.calls, "BindFramebuffer(36160, 0)"), position(fake.calls, "DeleteFramebuffers(1, ptr)"))
            << "unbound before its names go";
    }
}

} // namespace
