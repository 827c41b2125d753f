#pragma once
// Pitched voices. Each call renders one note additively into `out`.

#include <cstddef>
#include <cstdint>

#include "stereo.hpp"

namespace musicgen {

struct NoteOn {
    std::size_t start; // sample
    double gate;       // seconds the key is held
    double midi;
    double gain;
};

// Saw plus sine sub through a plucked low-pass; `brightness` is the filter
// envelope depth in Hz.
void render_bass(Stereo& out, const NoteOn& note, double brightness);

// Three detuned saws per side, slow attack. Left and right use mirrored
// detune so the pad is wide; filtering happens on the whole pad bus.
void render_pad(Stereo& out, const NoteOn& note, std::uint64_t seed);

// Short plucked chord tone for off-beat stabs.
void render_stab(Stereo& out, const NoteOn& note, double pan, std::uint64_t seed);

// Saw/square lead with delayed vibrato.
void render_lead(Stereo& out, const NoteOn& note);

} // namespace musicgen
