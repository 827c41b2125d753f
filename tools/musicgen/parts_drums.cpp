#include "drums.hpp"
#include "fx_sounds.hpp"
#include "parts.hpp"
#include "score.hpp"

namespace musicgen {

std::vector<std::size_t> kick_onsets() {
    std::vector<std::size_t> onsets;
    for (int b = 0; b < static_cast<int>(form::kBreak); ++b) onsets.push_back(beat_to_sample(b));
    return onsets;
}

Stereo render_kicks(const std::vector<std::size_t>& onsets) {
    Stereo out;
    for (std::size_t s : onsets) render_kick(out, s, 0.9);
    return out;
}

Stereo render_count_in() {
    Stereo out;
    for (int b = static_cast<int>(form::kCountIn); b < 0; ++b) {
        // Last stick a touch louder to lead into the downbeat.
        render_stick(out, beat_to_sample(b), b == -1 ? 0.55 : 0.45);
    }
    return out;
}

Stereo render_hats() {
    Stereo out;
    for (int b = 0; b < static_cast<int>(form::kBreak); ++b) {
        const double beat = b;
        // Off-beat hat; it opens up once the lead arrives.
        const bool peak = beat >= form::kLead;
        render_hat(out, beat_to_sample(beat + 0.5), {peak ? 0.075 : 0.045, beat < form::kBass ? 0.30 : 0.36, 0.25});
        // Quiet sixteenths fill in the groove sections.
        if (beat >= form::kGroove) {
            render_hat(out, beat_to_sample(beat + 0.25), {0.018, 0.12, -0.4});
            render_hat(out, beat_to_sample(beat + 0.75), {0.022, 0.15, -0.4});
        }
    }
    return out;
}

Stereo render_claps() {
    Stereo out;
    for (int b = static_cast<int>(form::kGroove); b < static_cast<int>(form::kBreak); ++b) {
        if (b % 2 == 1) render_clap(out, beat_to_sample(b), 0.55);
    }
    return out;
}

Stereo render_transitions() {
    Stereo out;
    for (double at : {form::kGroove, form::kLead, form::kBreak}) {
        render_crash(out, beat_to_sample(at), 0.22);
    }
    // Risers build over the last two bars into the lead and into the break.
    for (double at : {form::kLead, form::kBreak}) {
        render_riser(out, beat_to_sample(at - 8.0), beat_to_sample(at), 0.5);
    }
    return out;
}

} // namespace musicgen
