/*
 * Checks TraceRecorder, which collects trace events while installed as the trace collector and
 * writes them as a JSON trace document. A clock that advances 10 µs per read makes every timestamp
 * predictable, and an in-memory stream captures the written text. A small JSON checker tests
 * well-formedness when names need escaping. Allocation counting shows that recording within the
 * reserve allocates nothing, and that a failed allocation while writing a trace file leaves no
 * file.
 */
#include "capture/trace_json.hpp"
#include "core/trace.hpp"

#include "allocation_counter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using orvel::capture::TraceRecorder;
namespace trace = orvel::trace;

// Installs a collector for one scope and then restores whichever was installed before, so each
// test's spans reach only that test's recorder.
class Installed {
public:
    explicit Installed(trace::Collector& collector) : previous_(trace::set_collector(&collector)) {}
    ~Installed() { trace::set_collector(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    trace::Collector* previous_;
};

// A clock that starts at 100 µs and moves 10 µs each time it is read.
TraceRecorder::MicrosecondClock ticking_clock() {
    // t starts 10 below the first reading, so the first event is stamped 100 and each later one 10
    // more.
    return [t = std::uint64_t{90}]() mutable { return t += 10; };
}

std::string written(const TraceRecorder& recorder) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream grows its own buffer, and buffer and size are only settled by fclose, which
    // is why the string is built after it.
    std::FILE* file = open_memstream(&buffer, &size);
    recorder.write_json(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Just enough of a JSON reader to say whether a document is well formed.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : text_(text) {}

    bool document() {
        if (!value()) return false;
        skip_space();
        return at_ == text_.size();
    }

private:
    bool value() {
        skip_space();
        if (at_ == text_.size()) return false;
        switch (text_[at_]) {
        case '{': return sequence('}', true);
        case '[': return sequence(']', false);
        case '"': return string();
        // Anything else is read as a number, so literals such as true, false and null are
        // rejected; the expected documents contain none of them.
        default: return number();
        }
    }

    bool sequence(char close, bool members) {
        ++at_;
        skip_space();
        // An empty object or array closes at once. Otherwise each comma must be followed by
        // another member, so a trailing comma fails when the closer is read as a number.
        if (eat(close)) return true;
        do {
            if (members) {
                skip_space();
                if (at_ == text_.size() || text_[at_] != '"' || !string()) return false;
                skip_space();
                if (!eat(':')) return false;
            }
            if (!value()) return false;
            skip_space();
        } while (eat(','));
        return eat(close);
    }

    bool string() {
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            // A raw control character inside a string is invalid JSON, and that is what an
            // unescaped tab, bell or escape in a name would produce.
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (at_ == text_.size()) return false;
            const char escaped = text_[at_++];
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (at_ == text_.size() ||
                        std::string_view("0123456789abcdefABCDEF").find(text_[at_++]) == std::string_view::npos) {
                        return false;
                    }
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool number() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    bool eat(char c) {
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    void skip_space() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

TEST(CaptureTraceJson, SpansBecomeBeginAndEndEventsInOrder) {
    TraceRecorder recorder(16, ticking_clock());
    {
        const Installed installed(recorder);
        // mark_frame adds a global instant event named after the frame. A span adds a begin event
        // when built and an end event when destroyed, so the nested upload's end comes before
        // render's.
        recorder.mark_frame(12);
        const trace::Span render("orvel::renderer", "render");
        { const trace::Span upload("orvel::renderer", "upload_changed_instances"); }
    }
    EXPECT_EQ(written(recorder),
              R"({"traceEvents":[)"
              R"({"name":"frame 12","ph":"i","s":"g","ts":100,"pid":1,"tid":1},)"
              R"({"name":"render","cat":"orvel::renderer","ph":"B","ts":110,"pid":1,"tid":1},)"
              R"({"name":"upload_changed_instances","cat":"orvel::renderer","ph":"B","ts":120,"pid":1,"tid":1},)"
              R"({"name":"upload_changed_instances","cat":"orvel::renderer","ph":"E","ts":130,"pid":1,"tid":1},)"
              R"({"name":"render","cat":"orvel::renderer","ph":"E","ts":140,"pid":1,"tid":1})"
              "],\"displayTimeUnit\":\"ms\"}\n");
    EXPECT_EQ(written(TraceRecorder(0, ticking_clock())), "{\"traceEvents\":[],\"displayTimeUnit\":\"ms\"}\n");
}

TEST(CaptureTraceJson, DocumentStaysWellFormedWithAwkwardNames) {
    // Each frame records five events, one mark and two begin/end pairs, so 2000 frames fill the
    // 10000 reserve exactly and nothing is dropped.
    TraceRecorder recorder(2000 * 5, ticking_clock());
    {
        const Installed installed(recorder);
        for (std::uint64_t frame = 0; frame < 2000; ++frame) {
            recorder.mark_frame(frame);
            // Quotes, backslashes and control characters in both the name and the category must be
            // escaped for the document to parse.
            const trace::Span quoted("orvel::\"quoted\"", "back\\slash");
            const trace::Span controls("tab\there", "bell\a and \x1b escape");
        }
    }
    const std::string json = written(recorder);
    EXPECT_TRUE(JsonChecker(json).document()) << json.substr(0, 400);
    EXPECT_EQ(recorder.event_count(), 2000U * 5U);
    // The checker itself rejects what an unescaped quote would produce.
    EXPECT_FALSE(JsonChecker(R"({"traceEvents":[{"name":"a"b"}]})").document());
}

TEST(CaptureTraceJson, RecordingWithinTheHintDoesNotAllocate) {
    TraceRecorder recorder(200, ticking_clock());
    const Installed installed(recorder);
    const std::uint64_t before = orvel::testing::allocations_on_this_thread();
    // 40 frames of five events each make exactly the 200 reserved, which event_count confirms.
    for (std::uint64_t frame = 0; frame < 40; ++frame) {
        recorder.mark_frame(frame);
        const trace::Span outer("orvel", "frame");
        const trace::Span inner("orvel::renderer", "render");
    }
    EXPECT_EQ(orvel::testing::allocations_on_this_thread() - before, 0U);
    EXPECT_EQ(recorder.event_count(), 200U);
}

// A span's constructor cannot throw, so recording cannot allocate: past its
// reserve the recorder drops events instead of growing. A span is kept or
// dropped whole, so every begin still has its end, and the trace says how
// many events are missing.
TEST(CaptureTraceJson, PastItsReserveWholeSpansAreDroppedCountedAndNamed) {
    // With a reserve of 6, mark 1 plus render's begin and end and frame's begin use four slots,
    // and the open frame's end keeps one back. Upload's pair therefore does not fit and both its
    // events are dropped. mark 2 takes the fifth slot and frame's end the sixth. mark_frame(3)
    // then finds no room, so 3 events are dropped in all.
    TraceRecorder recorder(6, ticking_clock());
    const std::uint64_t before = orvel::testing::allocations_on_this_thread();
    {
        const Installed installed(recorder);
        recorder.mark_frame(1);
        const trace::Span frame("orvel", "frame");
        { const trace::Span kept("orvel::renderer", "render"); }
        // Its begin and end would leave no room for the open frame's end.
        { const trace::Span dropped("orvel::renderer", "upload_changed_instances"); }
        recorder.mark_frame(2);
    }
    recorder.mark_frame(3);
    EXPECT_EQ(orvel::testing::allocations_on_this_thread() - before, 0U);
    EXPECT_EQ(recorder.event_count(), 6U);
    const std::string json = written(recorder);
    // The timestamps run from 130 to 140 without a gap, so the dropped span read no time from the
    // clock.
    EXPECT_EQ(json, R"({"traceEvents":[)"
                    R"({"name":"frame 1","ph":"i","s":"g","ts":100,"pid":1,"tid":1},)"
                    R"({"name":"frame","cat":"orvel","ph":"B","ts":110,"pid":1,"tid":1},)"
                    R"({"name":"render","cat":"orvel::renderer","ph":"B","ts":120,"pid":1,"tid":1},)"
                    R"({"name":"render","cat":"orvel::renderer","ph":"E","ts":130,"pid":1,"tid":1},)"
                    R"({"name":"frame 2","ph":"i","s":"g","ts":140,"pid":1,"tid":1},)"
                    R"({"name":"frame","cat":"orvel","ph":"E","ts":150,"pid":1,"tid":1})"
                    "],\"displayTimeUnit\":\"ms\",\"otherData\":{\"droppedEvents\":3}}\n");
    EXPECT_TRUE(JsonChecker(json).document());
}

// Whichever allocation fails while the trace is written, the exception
// leaves neither the trace nor its partial file behind.
TEST(CaptureTraceFile, RunningOutOfMemoryWhileWritingLeavesNoFile) {
    namespace fs = std::filesystem;
    // 20 frames of three events fit within 64, and the long names give the writing strings to
    // allocate.
    TraceRecorder recorder(64, ticking_clock());
    {
        const Installed installed(recorder);
        for (std::uint64_t frame = 0; frame < 20; ++frame) {
            recorder.mark_frame(frame);
            const trace::Span span("orvel::capture::a_long_target", "a_name_past_the_small_string");
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("orvel-trace-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    };
    const std::string path = (dir / "trace.json").string();
    bool written = false;
    int failed = 0;
    // Allocation failure starts at the nth allocation, and nth rises until write_trace completes.
    // After each failed attempt, whether it ended in bad_alloc or in an error result, the
    // directory must still be empty.
    for (std::uint64_t nth = 1; !written && nth < 1000; ++nth) {
        orvel::testing::fail_allocations_from(nth);
        try {
            written = orvel::capture::write_trace(path, recorder).has_value();
        } catch (const std::bad_alloc&) {
            ++failed;
        }
        orvel::testing::stop_failing_allocations();
        if (!written) {
            EXPECT_THAT(entries(), ::testing::IsEmpty()) << "allocation " << nth << " failed";
        }
    }
    EXPECT_TRUE(written);
    // More than three failed attempts shows the loop reached allocations deep into the writing,
    // not only the first.
    EXPECT_GT(failed, 3) << "the writing allocates more than that";
    EXPECT_THAT(entries(), ::testing::ElementsAre("trace.json"));
    fs::remove_all(dir);
}

} // namespace
