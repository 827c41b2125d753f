// Renders the demo soundtrack and writes it as Ogg Vorbis.
//   usage: orvel_musicgen <output.ogg>

#include <fmt/core.h>

#include <cmath>
#include <cstddef>
#include <exception>

#include "mixer.hpp"
#include "timing.hpp"
#include "vorbis_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: {} <output.ogg>\n", argc > 0 ? argv[0] : "orvel_musicgen");
        return 2;
    }
    try {
        musicgen::MixReport report{};
        const musicgen::Stereo track = musicgen::render_track(report);
        // Quality 0.85 lands near 280 kbps for this material, well under 4.5 MB.
        const std::size_t bytes = musicgen::write_ogg_vorbis(argv[1], track, {0.85f, 0x4f52564c});
        const double seconds = static_cast<double>(track.frames()) / musicgen::kRate;
        fmt::print("{}: {:.3f} s, {} bytes ({:.0f} kbps), peak {:.2f} dBFS before encoding, "
                   "limiter {:.1f} dB at most\n",
                   argv[1], seconds, bytes, static_cast<double>(bytes) * 8.0 / seconds / 1000.0,
                   20.0 * std::log10(report.peak), report.limiter_db);
    } catch (const std::exception& e) {
        fmt::print(stderr, "orvel_musicgen: {}\n", e.what());
        return 1;
    }
    return 0;
}
