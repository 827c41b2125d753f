#pragma once

#include "core/trace.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

    // Reserves room for `capacity_hint` events, so that recording them does
    // not allocate; more events are kept too, at the cost of growing.
    explicit TraceRecorder(std::size_t capacity_hint, MicrosecondClock now = steady_microseconds);

    void enter(const trace::SpanInfo& span) override;
    void exit(const trace::SpanInfo& span) override;

    // An instant event "frame <n>" spanning the whole trace, so viewers can
    // show where each frame begins.
    void mark_frame(std::uint64_t frame);

    [[nodiscard]] std::size_t event_count() const noexcept { return events_.size(); }

    // Writes the JSON text and a newline; the caller checks `out` for errors.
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

    MicrosecondClock now_;
    std::vector<Event> events_;
};

// `text` as a JSON string literal, quotes included.
[[nodiscard]] std::string json_string(std::string_view text);

} // namespace orvel::capture
