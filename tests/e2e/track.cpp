#include "e2e/track.hpp"

#include <vorbis/vorbisfile.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace orvel::testing {

namespace {

constexpr int rate = 48000;
constexpr int loud_threshold = 64;
constexpr std::int64_t piece_frames = rate / 4;
constexpr int piece_count = 20;
// The pieces start this long after the track's first loud frame: a sound
// server starting a stream can lose its first few milliseconds (about 11 ms
// through the virtual desktop's), which is no fault of the player.
constexpr std::int64_t lead_in_frames = rate / 10;
// A drop-out or hole longer than this between two pieces loses the track.
constexpr std::int64_t search_frames = rate;
// Pieces a few drop-outs may spoil, of the twenty.
constexpr int spoilt_allowed = 4;
// Where the piece before was found, this far either way, at full rate: a
// clean recording needs no more. Beyond it the search goes wide on sums of
// `box_frames` mono frames, trying every `box_step` frames: so fine a step
// that no try is out of step with the true offset by more than a frame
// (out of step by half a box, the music's upper notes cancel and the true
// offset no longer stands out). The best are then refined at full rate.
constexpr std::int64_t near_frames = 64;
constexpr std::int64_t box_frames = 32;
constexpr std::int64_t box_step = 2;
// Music repeats itself beat by beat, so the highest peak of the box
// correlation can be a beat away from the true offset: this many of the
// highest peaks, each apart from the others, are refined at full rate.
constexpr std::size_t peaks_refined = 8;
constexpr std::int64_t peak_separation = rate / 200;

// The normalised correlation of `frames` stereo frames of `track` from
// `track_begin` with as many of `recording` from `recording_begin`; 0 when
// either range leaves its signal or is silent.
double correlation(const Samples& track, std::int64_t track_begin, const Samples& recording,
                   std::int64_t recording_begin, std::int64_t frames) {
    if (track_begin < 0 || recording_begin < 0 || 2 * (track_begin + frames) > std::ssize(track) ||
        2 * (recording_begin + frames) > std::ssize(recording))
        return 0.0;
    double dot = 0.0;
    double track_energy = 0.0;
    double recording_energy = 0.0;
    for (std::int64_t i = 0; i < 2 * frames; ++i) {
        const double x = track[static_cast<std::size_t>(2 * track_begin + i)];
        const double y = recording[static_cast<std::size_t>(2 * recording_begin + i)];
        dot += x * y;
        track_energy += x * x;
        recording_energy += y * y;
    }
    if (track_energy == 0.0 || recording_energy == 0.0) return 0.0;
    return dot / std::sqrt(track_energy * recording_energy);
}

// Running sums of the mono signal: frames [a, b) sum to sums[b] - sums[a].
std::vector<double> running_sums(const Samples& samples) {
    std::vector<double> sums(samples.size() / 2 + 1, 0.0);
    for (std::size_t i = 0; i + 1 < sums.size(); ++i) {
        sums[i + 1] = sums[i] + static_cast<double>(samples[2 * i]) + static_cast<double>(samples[2 * i + 1]);
    }
    return sums;
}

// The normalised correlation of one piece's boxes in the track, from frame
// `track_begin`, with the recording's from `recording_begin`.
double box_correlation(const std::vector<double>& track, std::int64_t track_begin, const std::vector<double>& recording,
                       std::int64_t recording_begin) {
    if (track_begin < 0 || recording_begin < 0 || track_begin + piece_frames >= std::ssize(track) ||
        recording_begin + piece_frames >= std::ssize(recording))
        return 0.0;
    double dot = 0.0;
    double track_energy = 0.0;
    double recording_energy = 0.0;
    for (std::int64_t at = 0; at < piece_frames; at += box_frames) {
        const auto t = static_cast<std::size_t>(track_begin + at);
        const auto r = static_cast<std::size_t>(recording_begin + at);
        const double x = track[t + box_frames] - track[t];
        const double y = recording[r + box_frames] - recording[r];
        dot += x * y;
        track_energy += x * x;
        recording_energy += y * y;
    }
    if (track_energy == 0.0 || recording_energy == 0.0) return 0.0;
    return dot / std::sqrt(track_energy * recording_energy);
}

// The best match of the piece from track frame `begin` among the offsets
// `from` to `to`, at full rate.
PieceMatch best_among(const Samples& track, const Samples& recording, std::int64_t begin, std::int64_t from,
                      std::int64_t to) {
    PieceMatch best{from, 0.0};
    for (std::int64_t offset = from; offset <= to; ++offset) {
        const double c = correlation(track, begin, recording, begin + offset, piece_frames);
        if (c > best.correlation) best = {offset, c};
    }
    return best;
}

// The best match of the piece from track frame `begin` within the search
// width of `expected`.
PieceMatch best_far_off(const Samples& track, const Samples& recording, const std::vector<double>& track_sums,
                        const std::vector<double>& recording_sums, std::int64_t begin, std::int64_t expected) {
    std::vector<std::pair<double, std::int64_t>> peaks;
    double before = -1.0;
    std::int64_t offset = expected - search_frames;
    double here = box_correlation(track_sums, begin, recording_sums, begin + offset);
    for (; offset <= expected + search_frames; offset += box_step) {
        const double after = box_correlation(track_sums, begin, recording_sums, begin + offset + box_step);
        if (here > 0.0 && here >= before && here >= after) peaks.emplace_back(here, offset);
        before = here;
        here = after;
    }
    std::sort(peaks.begin(), peaks.end(), std::greater<>());
    std::vector<std::int64_t> refined;
    PieceMatch best;
    for (const auto& [value, at] : peaks) {
        if (refined.size() == peaks_refined) break;
        // The ripples of one hump are one candidate.
        const auto near_one = [&](std::int64_t other) { return std::abs(other - at) < peak_separation; };
        if (std::ranges::any_of(refined, near_one)) continue;
        refined.push_back(at);
        const PieceMatch found = best_among(track, recording, begin, at - box_step, at + box_step);
        if (found.correlation > best.correlation) best = found;
    }
    return best;
}

} // namespace

Samples decode_ogg_file(const std::string& path, double seconds, double from_seconds) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) throw std::runtime_error("cannot open " + path);
    if (from_seconds > 0.0 && ov_time_seek(&file, from_seconds) != 0) {
        ov_clear(&file);
        throw std::runtime_error("cannot seek in " + path);
    }
    const auto wanted = static_cast<std::size_t>(seconds * rate) * 2;
    Samples samples;
    samples.reserve(wanted);
    char buffer[8192];
    int section = 0;
    while (samples.size() < wanted) {
        const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got <= 0) break;
        const auto* values = reinterpret_cast<const std::int16_t*>(buffer);
        samples.insert(samples.end(), values, values + got / 2);
    }
    ov_clear(&file);
    if (samples.size() > wanted) samples.resize(wanted);
    return samples;
}

Samples read_raw_s16(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::int64_t first_loud_frame(const Samples& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > loud_threshold) return static_cast<std::int64_t>(i / 2);
    }
    return -1;
}

std::int64_t frames_needed_after_first_sound() { return lead_in_frames + piece_count * piece_frames + search_frames; }

Hearing hear_track(const Samples& track, const Samples& recording) {
    Hearing hearing;
    const std::int64_t in_track = first_loud_frame(track);
    const std::int64_t in_recording = first_loud_frame(recording);
    if (in_track < 0 || in_recording < 0) return hearing;
    const std::vector<double> track_sums = running_sums(track);
    const std::vector<double> recording_sums = running_sums(recording);
    // Where the first loud frames put the track; the pieces then follow the
    // last piece that matched.
    std::int64_t expected = in_recording - in_track;
    // Once more pieces are spoilt than allowed the verdict is in, and the
    // rest are not looked for.
    for (int k = 0; k < piece_count && static_cast<int>(hearing.pieces.size()) - hearing.matching <= spoilt_allowed;
         ++k) {
        const std::int64_t begin = in_track + lead_in_frames + k * piece_frames;
        PieceMatch match = best_among(track, recording, begin, expected - near_frames, expected + near_frames);
        if (match.correlation <= match_correlation) {
            const PieceMatch wide = best_far_off(track, recording, track_sums, recording_sums, begin, expected);
            if (wide.correlation > match.correlation) match = wide;
        }
        if (match.correlation > match_correlation) {
            ++hearing.matching;
            expected = match.offset_frames;
        }
        hearing.pieces.push_back(match);
    }
    return hearing;
}

bool Hearing::plays_the_track() const { return matching >= piece_count - spoilt_allowed; }

std::string Hearing::summary() const {
    std::string text = fmt::format("{} of {} pieces match ({} looked for);", matching, piece_count, pieces.size());
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i;
        while (j < pieces.size() && pieces[j].offset_frames == pieces[i].offset_frames) ++j;
        double lowest = 1.0;
        for (std::size_t k = i; k < j; ++k) lowest = std::min(lowest, pieces[k].correlation);
        text += fmt::format(" {} at offset {} (lowest correlation {:.4f})", j - i, pieces[i].offset_frames, lowest);
        i = j;
    }
    return text;
}

} // namespace orvel::testing
