/*
 * Builds the final mix: each stem is faded, optionally ducked, and summed into a dry bus plus echo
 * and room send buses. The echo output returns to the dry bus and also feeds the room send, so the
 * reverb has to render after it. The master is then gained up, limited, tapered to silence and
 * measured for the report.
 */
#include "mixer.hpp"

#include <cmath>
#include <vector>

#include "delay.hpp"
#include "dynamics.hpp"
#include "parts.hpp"
#include "reverb.hpp"
#include "score.hpp"

namespace musicgen {

namespace {

// Below 0 dBFS by enough that the encoder's overshoot stays under -1 dBFS.
constexpr double kCeiling = 0.78; // about -2.2 dBFS
// Drive into the limiter; only the densest coincident hits get shaved.
constexpr double kMasterGain = 1.15;

struct Route {
    double dry;
    double echo;
    double room;
};

struct Buses {
    Stereo dry;
    Stereo echo_send;
    Stereo room_send;
};

// Sends at zero level are skipped, so a stem with no echo or room never touches those buses.
void route(Buses& buses, Stereo stem, const Route& r, const std::vector<float>& fade, const std::vector<float>* duck) {
    stem.apply(fade);
    if (duck != nullptr) stem.apply(*duck);
    buses.dry.mix_in(stem, r.dry);
    if (r.echo > 0.0) buses.echo_send.mix_in(stem, r.echo);
    if (r.room > 0.0) buses.room_send.mix_in(stem, r.room);
}

// Silence at the very end of the file regardless of what still rings.
void end_taper(Stereo& audio, double seconds) {
    const std::size_t n = seconds_to_frames(seconds);
    const std::size_t from = audio.frames() - n;
    for (std::size_t i = from; i < audio.frames(); ++i) {
        // The gain falls linearly so the last frame is exactly zero; with n frames, the first
        // tapered frame gets (n - 1) / n.
        const auto g = static_cast<float>(static_cast<double>(audio.frames() - 1 - i) / static_cast<double>(n));
        audio.left[i] *= g;
        audio.right[i] *= g;
    }
}

} // namespace

Stereo render_track(MixReport& report) {
    const std::vector<std::size_t> kicks = kick_onsets();
    const std::vector<float> fade =
        fade_curve(kTotalSamples, beat_to_sample(form::kFadeStart), beat_to_sample(form::kFadeEnd));
    const std::vector<float> duck_deep = duck_curve(kicks, kTotalSamples, 0.6, 0.30);
    const std::vector<float> duck_light = duck_curve(kicks, kTotalSamples, 0.35, 0.25);

    Buses b{Stereo(), Stereo(), Stereo()};
    route(b, render_kicks(kicks), {0.4, 0.0, 0.0}, fade, nullptr);
    route(b, render_count_in(), {1.0, 0.0, 0.25}, fade, nullptr);
    route(b, render_hats(), {1.4, 0.0, 0.15}, fade, nullptr);
    route(b, render_claps(), {1.6, 0.0, 0.5}, fade, nullptr);
    route(b, render_transitions(), {0.8, 0.0, 0.3}, fade, nullptr);
    route(b, render_bass_line(), {1.2, 0.0, 0.0}, fade, &duck_light);
    route(b, render_pads(), {0.85, 0.0, 0.3}, fade, &duck_deep);
    route(b, render_stabs(), {1.4, 0.45, 0.4}, fade, &duck_deep);
    route(b, render_lead_line(), {1.0, 0.3, 0.25}, fade, nullptr);

    // Dotted-eighth echo, itself fed into the room.
    const Stereo echo = render_ping_pong(b.echo_send, {beat_to_sample(0.75) - beat_to_sample(0.0), 0.42, 3500.0});
    b.dry.mix_in(echo, 1.0);
    b.room_send.mix_in(echo, 0.3);
    const Stereo room = render_reverb(b.room_send, {0.86, 0.3, 0.02});
    b.dry.mix_in(room, 1.0);

    Stereo& master = b.dry;
    master.scale(kMasterGain);
    // Limiting follows the master gain so the ceiling holds at the final level; the end taper only
    // lowers samples, so it cannot push past it.
    report.limiter_db = limit_peaks(master, kCeiling);
    end_taper(master, 1.0);
    report.peak = peak_of(master);
    return std::move(b.dry);
}

} // namespace musicgen
