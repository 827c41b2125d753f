#pragma once

#include "main/beat_clock.hpp"
#include "main/frame_loop.hpp"

#include <array>
#include <cstddef>
#include <string_view>

// The show's sections, the one list of them: the timeline's events fall on
// their starts, and the capture's contact sheet, the benchmarks and their
// tables name them from here. Each runs from the beat it starts at to the
// beat the next starts at; the first from the start of the music, the last
// to the end of the run.
namespace orvel::main {

enum class SectionId : std::size_t { two_flamingos, row, rings, jumps, lone_flamingo, fade };

struct Section {
    SectionId id;
    std::string_view name;  // one word, as benchmarks and their output name it
    std::string_view title; // as a table or a picture shows it
    float from_beat;
    float to_beat;

    // Music seconds of a beat: beat 0 comes after the count-in.
    [[nodiscard]] static constexpr float seconds_at(float beat) noexcept {
        return (beat + count_in_beats) * 60.0F / beats_per_minute;
    }
    [[nodiscard]] constexpr float from_seconds() const noexcept { return seconds_at(from_beat); }
    [[nodiscard]] constexpr float to_seconds() const noexcept { return seconds_at(to_beat); }
    [[nodiscard]] constexpr bool holds_beat(float beat) const noexcept { return beat >= from_beat && beat < to_beat; }
};

inline constexpr float run_end_beat = run_seconds * beats_per_minute / 60.0F - count_in_beats;

inline constexpr std::array<Section, 6> sections{{
    {SectionId::two_flamingos, "two_flamingos", "two flamingos", -count_in_beats, 32.0F},
    {SectionId::row, "row", "the row", 32.0F, 64.0F},
    {SectionId::rings, "rings", "the rings", 64.0F, 128.0F},
    {SectionId::jumps, "jumps", "rings, camera jumps", 128.0F, 192.0F},
    {SectionId::lone_flamingo, "lone_flamingo", "lone flamingo", 192.0F, 200.0F},
    {SectionId::fade, "fade", "the fade", 200.0F, run_end_beat},
}};

[[nodiscard]] constexpr const Section& section(SectionId id) noexcept { return sections[static_cast<std::size_t>(id)]; }

// The section a beat lies in; beats before the music count to the first,
// beats past the run to the last.
[[nodiscard]] constexpr const Section& section_at(float beat) noexcept {
    for (const Section& candidate : sections) {
        if (beat < candidate.to_beat) return candidate;
    }
    return sections.back();
}

// The list is whole: in id order, each section starting where the one
// before it ends, from the start of the music to the end of the run.
static_assert([] {
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (static_cast<std::size_t>(sections[i].id) != i || sections[i].from_beat >= sections[i].to_beat) return false;
        if (i > 0 && sections[i].from_beat != sections[i - 1].to_beat) return false;
    }
    return sections.front().from_seconds() == 0.0F && sections.back().to_seconds() == run_seconds;
}());

} // namespace orvel::main
