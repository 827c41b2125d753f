#pragma once
// Ogg Vorbis file output. Deterministic: fixed stream serial and no tags, so
// the same samples always produce the same bytes.

#include <cstddef>
#include <string>

#include "stereo.hpp"

namespace musicgen {

struct EncodeSettings {
    float quality; // libvorbisenc VBR quality, -0.1 .. 1.0
    int serial;
};

// Returns the number of bytes written; throws std::runtime_error on failure.
std::size_t write_ogg_vorbis(const std::string& path, const Stereo& audio, const EncodeSettings& settings);

} // namespace musicgen
