#pragma once

#include "core/trace.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Records spans during a capture and writes them in the trace-event JSON
// format that trace viewers open, one "B"/"E" pair per span. Spans are all
// entered on the render thread, so every event carries the same pid and tid.
namespace orvel::capture {

class TraceRecorder final : public trace::Collector {
public:
    using MicrosecondClock = std::function<std::uint64_t()>;

    // Reserves room for `capacity` events up front: recording never
    // allocates, so it never throws. Past that, events are dropped and
    // counted. A span is kept or dropped whole: its begin is kept only while
    // there is room for its end and for the ends of the spans open around it.
    explicit TraceRecorder(std::size_t capacity, MicrosecondClock now = steady_microseconds);

    void enter(const trace::SpanInfo& span) noexcept override;
    void exit(const trace::SpanInfo& span) noexcept override;

    // An instant event "frame <n>" spanning the whole trace, so viewers can
    // show where each frame begins.
    void mark_frame(std::uint64_t frame) noexcept;

    [[nodiscard]] std::size_t event_count() const noexcept { return events_.size(); }
    [[nodiscard]] std::uint64_t dropped_count() const noexcept { return dropped_; }

    // Writes the JSON text and a newline; the caller checks `out` for errors.
    // Dropped events are counted in "otherData": {"droppedEvents": n}.
    void write_json(std::FILE* out) const;

    [[nodiscard]] static std::uint64_t steady_microseconds();

private:
    enum class Phase : char { Begin = 'B', End = 'E', Frame = 'i' };

    struct Event {
        Phase phase;
        std::uint64_t microseconds;
        // Span targets and names are string literals (trace::Span is only
        // ever given literals), so the views stay valid for the whole run.
        std::string_view target;
        std::string_view name;
        std::uint64_t frame = 0;
    };

    // Whether `events` more fit beside the ends the open spans still owe.
    [[nodiscard]] bool room_for(std::size_t events) const noexcept;

    MicrosecondClock now_;
    std::size_t capacity_;
    std::vector<Event> events_;
    std::size_t open_ = 0;         // spans whose begin was kept and end is owed
    std::size_t dropped_open_ = 0; // spans whose begin was dropped, still open
    std::uint64_t dropped_ = 0;
};

// Writes the recorded spans to `path`, whole or not at all.
[[nodiscard]] std::expected<void, std::string> write_trace(const std::string& path, const TraceRecorder& recorder);

} // namespace orvel::capture
