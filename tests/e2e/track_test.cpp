#include "e2e/track.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The judge of the recorded music, on recordings made here: it must pass the
// track through drop-outs and holes, and fail other music or none.
namespace {

using orvel::testing::Samples;

constexpr std::size_t samples_per_ms = 48 * 2;

Samples silence_ms(int ms) { return Samples(static_cast<std::size_t>(ms) * samples_per_ms, 0); }

// `track`'s samples with `edits` applied in order, each at a time of the
// track: a drop-out inserts silence, a hole removes samples.
struct Edit {
    int at_ms;
    int silence_ms; // inserted
    int lost_ms;    // removed
};

Samples recorded(const Samples& track, const std::vector<Edit>& edits) {
    Samples out = silence_ms(300); // the recorder starts before the music
    std::size_t from = 0;
    for (const Edit& edit : edits) {
        const std::size_t at = static_cast<std::size_t>(edit.at_ms) * samples_per_ms;
        out.insert(out.end(), track.begin() + static_cast<std::ptrdiff_t>(from),
                   track.begin() + static_cast<std::ptrdiff_t>(at));
        const Samples gap = silence_ms(edit.silence_ms);
        out.insert(out.end(), gap.begin(), gap.end());
        from = at + static_cast<std::size_t>(edit.lost_ms) * samples_per_ms;
    }
    out.insert(out.end(), track.begin() + static_cast<std::ptrdiff_t>(from), track.end());
    return out;
}

Samples sine(double hz, double seconds) {
    Samples out(static_cast<std::size_t>(seconds * 48000.0) * 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::int16_t>(
            8000.0 * std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i / 2) / 48000.0));
    }
    return out;
}

TEST(HearingTheTrack, PassesDropOutsAndHolesAndFailsOtherMusicOrNone) {
    const std::string music = ORVEL_SOURCE_DIR "/assets/music.ogg";
    const Samples track = orvel::testing::decode_ogg_file(music, 8.0);
    std::vector<Edit> every_other_piece;
    for (int at = 400; at < 5000; at += 500) every_other_piece.push_back({at, 30, 0});
    const struct {
        const char* what;
        Samples recording;
        bool plays;
    } cases[] = {
        {"as played", recorded(track, {}), true},
        {"a drop-out of 150 ms", recorded(track, {{2000, 150, 0}}), true},
        {"a drop-out of 600 ms and 40 ms lost from the recording", recorded(track, {{1200, 600, 0}, {3100, 0, 40}}),
         true},
        {"a drop-out in every other piece", recorded(track, every_other_piece), false},
        {"other music: the track from 30 s on", recorded(orvel::testing::decode_ogg_file(music, 8.0, 30.0), {}), false},
        {"a tone", sine(440.0, 8.0), false},
        {"silence", silence_ms(8000), false},
    };
    for (const auto& c : cases) {
        const auto hearing = orvel::testing::hear_track(track, c.recording);
        EXPECT_EQ(hearing.plays_the_track(), c.plays) << c.what << ": " << hearing.summary();
    }
}

// Each piece is found where it lies: after a drop-out, later by its length.
TEST(HearingTheTrack, FindsThePiecesAfterADropOutLaterByItsLength) {
    const Samples track = orvel::testing::decode_ogg_file(ORVEL_SOURCE_DIR "/assets/music.ogg", 8.0);
    const auto hearing = orvel::testing::hear_track(track, recorded(track, {{2000, 150, 0}}));
    ASSERT_EQ(hearing.pieces.size(), 20U) << hearing.summary();
    const std::int64_t before = hearing.pieces.front().offset_frames;
    EXPECT_EQ(before, 300 * 48) << hearing.summary();
    EXPECT_EQ(hearing.pieces.back().offset_frames, before + 150 * 48) << hearing.summary();
}

} // namespace
