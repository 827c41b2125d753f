#include "e2e/track.hpp"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvel::testing {

Samples decode_ogg_file(const std::string& path, double seconds) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) throw std::runtime_error("cannot open " + path);
    const auto wanted = static_cast<std::size_t>(seconds * 48000.0) * 2;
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

namespace {

std::int64_t first_loud_frame(const Samples& samples, int threshold) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) return static_cast<std::int64_t>(i / 2);
    }
    return -1;
}

double correlation(const Samples& track, const Samples& recording, std::int64_t offset, std::int64_t frames) {
    double dot = 0.0;
    double track_energy = 0.0;
    double recording_energy = 0.0;
    for (std::int64_t i = 0; i < frames * 2; ++i) {
        const std::int64_t r = offset * 2 + i;
        if (r < 0 || r >= static_cast<std::int64_t>(recording.size()) || i >= static_cast<std::int64_t>(track.size()))
            break;
        const double a = track[static_cast<std::size_t>(i)];
        const double b = recording[static_cast<std::size_t>(r)];
        dot += a * b;
        track_energy += a * a;
        recording_energy += b * b;
    }
    if (track_energy == 0.0 || recording_energy == 0.0) return 0.0;
    return dot / std::sqrt(track_energy * recording_energy);
}

} // namespace

Alignment align(const Samples& track, const Samples& recording, int threshold, std::int64_t search,
                std::int64_t span_frames) {
    const std::int64_t in_track = first_loud_frame(track, threshold);
    const std::int64_t in_recording = first_loud_frame(recording, threshold);
    Alignment best;
    if (in_track < 0 || in_recording < 0) return best;
    const std::int64_t guess = in_recording - in_track;
    for (std::int64_t offset = guess - search; offset <= guess + search; ++offset) {
        const double c = correlation(track, recording, offset, span_frames);
        if (c > best.correlation) best = {offset, c};
    }
    return best;
}

} // namespace orvel::testing
