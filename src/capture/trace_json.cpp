#include "capture/trace_json.hpp"

#include "capture/scratch_file.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace orvel::capture {

TraceRecorder::TraceRecorder(std::size_t capacity, MicrosecondClock now) : now_(std::move(now)), capacity_(capacity) {
    events_.reserve(capacity);
}

bool TraceRecorder::room_for(std::size_t events) const noexcept { return events_.size() + open_ + events <= capacity_; }

// Spans nest. Once a begin is dropped, every span opened inside it is dropped
// too, so while any dropped span is open the innermost open span is one.
void TraceRecorder::enter(const trace::SpanInfo& span) noexcept {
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
    --open_;
    events_.push_back({Phase::End, now_(), span.target, span.name});
}

void TraceRecorder::mark_frame(std::uint64_t frame) noexcept {
    if (!room_for(1)) {
        ++dropped_;
        return;
    }
    events_.push_back({Phase::Frame, now_(), {}, {}, frame});
}

std::uint64_t TraceRecorder::steady_microseconds() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count());
}

void TraceRecorder::write_json(std::FILE* out) const {
    fmt::memory_buffer text;
    const auto flush = [&] {
        std::fwrite(text.data(), 1, text.size(), out);
        text.clear();
    };
    fmt::format_to(std::back_inserter(text), R"({{"traceEvents":[)");
    bool first = true;
    for (const Event& event : events_) {
        if (!first) text.push_back(',');
        first = false;
        if (event.phase == Phase::Frame) {
            fmt::format_to(std::back_inserter(text),
                           R"({{"name":"frame {}","ph":"i","s":"g","ts":{},"pid":1,"tid":1}})", event.frame,
                           event.microseconds);
        } else {
            fmt::format_to(std::back_inserter(text), R"({{"name":{},"cat":{},"ph":"{}","ts":{},"pid":1,"tid":1}})",
                           json_string(event.name), json_string(event.target), static_cast<char>(event.phase),
                           event.microseconds);
        }
        // A long capture holds millions of events; write them out in pieces.
        if (text.size() >= 64 * 1024) flush();
    }
    fmt::format_to(std::back_inserter(text), "],\"displayTimeUnit\":\"ms\"");
    if (dropped_ > 0) fmt::format_to(std::back_inserter(text), ",\"otherData\":{{\"droppedEvents\":{}}}", dropped_);
    fmt::format_to(std::back_inserter(text), "}}\n");
    flush();
}

std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                quoted += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

std::expected<void, std::string> write_trace(const std::string& path, const TraceRecorder& recorder) {
    return write_whole_file(path, [&](std::FILE* file) { recorder.write_json(file); });
}

} // namespace orvel::capture
