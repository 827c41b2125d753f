/*
 * Builds only the wet echo: the mono average of the send enters the left line alone, and each
 * line's darkened, scaled output feeds the other, so repeats alternate sides.
 */
#include "delay.hpp"

#include <vector>

#include "filters.hpp"

namespace musicgen {

Stereo render_ping_pong(const Stereo& send, const DelaySettings& s) {
    Stereo wet(send.frames());
    const std::size_t d = s.delay_frames;
    std::vector<double> line_l(d, 0.0);
    std::vector<double> line_r(d, 0.0);
    OnePole tone_l(s.tone_hz);
    OnePole tone_r(s.tone_hz);
    std::size_t idx = 0;
    for (std::size_t i = 0; i < send.frames(); ++i) {
        // Reading a slot before overwriting it gives each line a delay of exactly d frames; d must
        // be nonzero.
        const double out_l = line_l[idx];
        const double out_r = line_r[idx];
        const double in = 0.5 * (static_cast<double>(send.left[i]) + send.right[i]);
        line_l[idx] = in + s.feedback * tone_r.low(out_r);
        line_r[idx] = s.feedback * tone_l.low(out_l);
        if (++idx == d) idx = 0;
        wet.left[i] = static_cast<float>(out_l);
        wet.right[i] = static_cast<float>(out_r);
    }
    return wet;
}

} // namespace musicgen
