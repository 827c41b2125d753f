#include "e2e/track.hpp"

#include <fmt/format.h>

// Judges a recording of the sink's monitor (raw s16le, 48000 Hz, stereo) as
// the demo's end-to-end test does, for the release checks that run the
// program where that test cannot watch it (a Wayland compositor). Prints the
// judgement; status 0 when the recording plays the track.
int main(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: orvel_hear_track RECORDING.raw\n");
        return 2;
    }
    const auto track = orvel::testing::decode_ogg_file(ORVEL_SOURCE_DIR "/assets/music.ogg", 8.0);
    const auto hearing = orvel::testing::hear_track(track, orvel::testing::read_raw_s16(argv[1]));
    fmt::print("music heard: {}\n", hearing.summary());
    return hearing.plays_the_track() ? 0 : 1;
}
