/*
 * Renders a wet-only stereo reverb from a send bus. The send is summed to mono, delayed by the
 * pre-delay, high-passed by a OnePole and scaled down, then fed to two tanks. Each tank sums eight
 * parallel feedback combs and passes the total through four series allpasses. The right tank's
 * delay lengths are offset by a fixed spread so the two channels differ. Every comb and allpass
 * keeps its own circular buffer and index, so tanks must run once per frame, in frame order.
 */
#include "reverb.hpp"

#include <array>
#include <vector>

#include "filters.hpp"

namespace musicgen {

namespace {

// Feedback comb with a one-pole low-pass inside its loop. The output is the sample written
// `length` frames earlier, and store_ smooths it before it is fed back, so higher damping strips
// more highs on each trip.
class Comb {
public:
    Comb(std::size_t length, double feedback, double damping)
        : buf_(length, 0.0), feedback_(feedback), damping_(damping) {}

    double run(double x) {
        const double y = buf_[idx_];
        // With damping 0.2 the new sample weighs 0.8 and the previous store 0.2.
        store_ = y * (1.0 - damping_) + store_ * damping_;
        buf_[idx_] = x + store_ * feedback_;
        if (++idx_ == buf_.size()) idx_ = 0;
        return y;
    }

private:
    std::vector<double> buf_;
    std::size_t idx_ = 0;
    double store_ = 0.0;
    double feedback_;
    double damping_;
};

// Allpass with a fixed gain of 0.5. It writes the input plus half the delayed sample and returns
// the delayed sample minus the input.
class Allpass {
public:
    explicit Allpass(std::size_t length) : buf_(length, 0.0) {}

    double run(double x) {
        const double b = buf_[idx_];
        buf_[idx_] = x + b * 0.5;
        if (++idx_ == buf_.size()) idx_ = 0;
        return b - x;
    }

private:
    std::vector<double> buf_;
    std::size_t idx_ = 0;
};

// Classic room tunings (in samples at 44.1 kHz); rescaled to our rate.
constexpr std::array<double, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<double, 4> kAllpasses = {556, 441, 341, 225};
constexpr double kStereoSpread = 23.0;

// Truncates when rescaling, so at 48 kHz a length of 1116 becomes 1214 frames.
std::size_t scaled(double samples_44k) { return static_cast<std::size_t>(samples_44k * kRate / 44100.0); }

class Tank {
public:
    Tank(double spread, const ReverbSettings& s) {
        // The spread is added before rescaling, so the right tank's first comb is scaled(1139) =
        // 1239 frames, against 1214 on the left.
        for (double c : kCombs) combs_.emplace_back(scaled(c + spread), s.feedback, s.damping);
        for (double a : kAllpasses) allpasses_.emplace_back(scaled(a + spread));
    }

    double run(double x) {
        double sum = 0.0;
        for (auto& c : combs_) sum += c.run(x);
        for (auto& a : allpasses_) sum = a.run(sum);
        return sum;
    }

private:
    std::vector<Comb> combs_;
    std::vector<Allpass> allpasses_;
};

} // namespace

Stereo render_reverb(const Stereo& send, const ReverbSettings& settings) {
    Stereo wet(send.frames());
    Tank left(0.0, settings);
    Tank right(kStereoSpread, settings);
    // Keep lows out of the tank so the room never muddies kick and bass.
    OnePole low_cut(250.0);
    // Frames before the pre-delay feed silence. After that, each frame reads the send `delay`
    // frames back, so the wet buffer keeps the send's length.
    const std::size_t delay = seconds_to_frames(settings.predelay_s);
    constexpr double kInputGain = 0.03;
    for (std::size_t i = 0; i < send.frames(); ++i) {
        double x = 0.0;
        if (i >= delay) {
            x = low_cut.high(0.5 * (static_cast<double>(send.left[i - delay]) + send.right[i - delay]));
        }
        wet.left[i] = static_cast<float>(left.run(x * kInputGain));
        wet.right[i] = static_cast<float>(right.run(x * kInputGain));
    }
    return wet;
}

} // namespace musicgen
