#include "main/frame_loop.hpp"
#include "support/demo_driver.hpp"

#include <GL/glcorearb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Every GL name the demo makes over a whole run, set-up to release, is
// deleted exactly once, nothing is deleted that was never made, and the
// release deletes in the demo's order.
namespace {

using orvel::testing::FakeDriver;

struct Ledger {
    std::vector<std::string> problems;
    std::size_t made = 0;
};

// Walks "+kind name" / "-kind name" entries in order.
Ledger audit(const std::vector<std::string>& entries) {
    Ledger ledger;
    std::map<std::string, int> alive; // "kind name" -> 1 while it exists
    for (const std::string& entry : entries) {
        const std::string object = entry.substr(1);
        if (entry[0] == '+') {
            if (alive[object] != 0) ledger.problems.push_back("made twice: " + object);
            alive[object] = 1;
            ++ledger.made;
        } else if (alive[object] != 1) {
            ledger.problems.push_back("deleted but not alive: " + object);
        } else {
            alive[object] = 0;
        }
    }
    for (const auto& [object, state] : alive) {
        if (state != 0) ledger.problems.push_back("never deleted: " + object);
    }
    return ledger;
}

std::string kind_of(const std::string& entry) { return entry.substr(1, entry.rfind(' ') - 1); }

TEST(GlAccounting, AWholeRunDeletesEveryNameOnceInReleaseOrder) {
    for (const float fps : {2.0F, 60.0F}) {
        SCOPED_TRACE(testing::Message() << fps << " frames per second");
        FakeDriver driver({{"u_Albedo", 1, GL_SAMPLER_2D}});
        std::optional<orvel::main::Demo> demo(driver.create());
        orvel::main::FrameClock clock;
        for (int n = 0;; ++n) {
            const float t = static_cast<float>(n) / fps;
            if (t >= 105.0F) break;
            const auto time = orvel::main::frame_time_at(t, 1.0F / fps, clock.previous_beat);
            demo->timeline_first_half(time, clock);
            demo->set_aspect({1920, 1080});
            demo->timeline_second_half(time);
            demo->update_scene(time);
            demo->draw(time);
            orvel::main::carry_beats(clock, time);
            driver.fake.calls.clear(); // keeps memory flat over 6300 frames
        }
        EXPECT_GE(demo->timeline().ring_counter(), 8U + 16U * 8U) << "the rings came and went";

        const std::size_t before_release = driver.fake.name_ledger.size();
        demo.reset();
        const Ledger ledger = audit(driver.fake.name_ledger);
        EXPECT_THAT(ledger.problems, ::testing::IsEmpty());
        EXPECT_GE(ledger.made, 7U);

        // The release: renderer (uniform block, instance buffer), the
        // scene's last material share (program, texture), the mesh buffer
        // (vertex buffer, index buffer, then its vertex array).
        std::vector<std::string> released;
        for (std::size_t i = before_release; i < driver.fake.name_ledger.size(); ++i) {
            released.push_back(kind_of(driver.fake.name_ledger[i]));
        }
        EXPECT_THAT(released, ::testing::ElementsAre("buffer", "buffer", "program", "texture", "buffer", "buffer",
                                                     "vertex array"));
    }
}

TEST(GlAccounting, TheAuditCatchesEachKindOfFault) {
    const struct {
        std::vector<std::string> entries;
        const char* problem;
    } cases[] = {
        {{"+buffer 1"}, "never deleted: buffer 1"},
        {{"+buffer 1", "-buffer 1", "-buffer 1"}, "deleted but not alive: buffer 1"},
        {{"-texture 4"}, "deleted but not alive: texture 4"},
        {{"+program 2", "+program 2", "-program 2"}, "made twice: program 2"},
    };
    for (const auto& c : cases) EXPECT_THAT(audit(c.entries).problems, ::testing::Contains(c.problem));
    EXPECT_THAT(audit({"+buffer 1", "+texture 2", "-texture 2", "-buffer 1"}).problems, ::testing::IsEmpty());
}

} // namespace
