/*
 * Records span begins, span ends and frame markers into a preallocated vector, then writes them as
 * trace-event JSON. Space is accounted so that the vector never grows: `open_` counts kept begins
 * whose end is still owed, and room_for keeps a slot for each of them. Spans that do not fit are
 * dropped whole, and `dropped_open_` tracks those still open so their ends are dropped too.
 * write_trace goes through write_whole_file, so a failed write leaves no trace file.
 */
#include "capture/trace_json.hpp"

#include "capture/scratch_file.hpp"
#include "core/json_writer.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace orvel::capture {

TraceRecorder::TraceRecorder(std::size_t capacity, MicrosecondClock now) : now_(std::move(now)), capacity_(capacity) {
    // With room_for keeping `events_.size()` at or below `capacity_`, push_back never reallocates.
    events_.reserve(capacity);
}

// With capacity 10, 7 events and 2 open spans, room_for(1) is true (10 ≤ 10) and room_for(2) is
// false (11 > 10).
bool TraceRecorder::room_for(std::size_t events) const noexcept { return events_.size() + open_ + events <= capacity_; }

// Spans nest. Once a begin is dropped, every span opened inside it is dropped
// too, so while any dropped span is open the innermost open span is one.
void TraceRecorder::enter(const trace::SpanInfo& span) noexcept {
    // Two slots are needed: the begin and its own end.
    if (dropped_open_ > 0 || !room_for(2)) {
        ++dropped_open_;
        ++dropped_;
        return;
    }
    events_.push_back({Phase::Begin, now_(), span.target, span.name});
    ++open_;
}

void TraceRecorder::exit(const trace::SpanInfo& span) noexcept {
    if (dropped_open_ > 0) {
        --dropped_open_;
        ++dropped_;
        return;
    }
    // The end's slot was kept when its begin was accepted, so this push stays within capacity.
    --open_;
    events_.push_back({Phase::End, now_(), span.target, span.name});
}

void TraceRecorder::mark_frame(std::uint64_t frame) noexcept {
    if (!room_for(1)) {
        ++dropped_;
        return;
    }
    // A frame marker needs no matching end, so it takes only one slot.
    events_.push_back({Phase::Frame, now_(), {}, {}, frame});
}

std::uint64_t TraceRecorder::steady_microseconds() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count());
}

void TraceRecorder::write_json(std::FILE* out) const {
    json::Writer json;
    const auto flush = [&] {
        std::fwrite(json.text().data(), 1, json.text().size(), out);
        json.clear();
    };
    json.begin_object().key("traceEvents").begin_array();
    for (const Event& event : events_) {
        json.begin_object();
        if (event.phase == Phase::Frame) {
            // "s": "g" gives the instant global scope, so viewers draw it across the whole trace.
            json.key("name").value(fmt::format("frame {}", event.frame)).key("ph").value("i").key("s").value("g");
        } else {
            // The Phase values are the trace format's phase letters.
            const char phase = static_cast<char>(event.phase);
            json.key("name").value(event.name).key("cat").value(event.target);
            json.key("ph").value(std::string_view(&phase, 1));
        }
        json.key("ts").value(event.microseconds).key("pid").value(1).key("tid").value(1).end_object();
        // A long capture holds millions of events; write them out in pieces.
        if (json.text().size() >= 64 * 1024) flush();
    }
    json.end_array().key("displayTimeUnit").value("ms");
    // The drop count is written only when something was dropped.
    if (dropped_ > 0) json.key("otherData").begin_object().key("droppedEvents").value(dropped_).end_object();
    json.end_object();
    // Writes whatever the last full piece left behind.
    flush();
    std::fputc('\n', out);
}

std::expected<void, std::string> write_trace(const std::string& path, const TraceRecorder& recorder) {
    return write_whole_file(path, [&](std::FILE* file) { recorder.write_json(file); });
}

} // namespace orvel::capture
