#pragma once

#include "core/trace.hpp"

#include <string>
#include <vector>

namespace orvel::testing {

// Records "enter <target> <name>" and "exit <target> <name>" into `log` while
// it lives; `log` may be a fake GL's call list, so spans and GL calls show in
// one sequence. Installed on construction, the previous collector restored
// on destruction.
class SpanLog final : public trace::Collector {
public:
    explicit SpanLog(std::vector<std::string>& log) : log_(log), previous_(trace::set_collector(this)) {}
    ~SpanLog() override { trace::set_collector(previous_); }
    SpanLog(const SpanLog&) = delete;
    SpanLog& operator=(const SpanLog&) = delete;

    // A test that runs out of memory here ends at once, which is fine for a test.
    void enter(const trace::SpanInfo& span) noexcept override { log_.push_back("enter " + text(span)); }
    void exit(const trace::SpanInfo& span) noexcept override { log_.push_back("exit " + text(span)); }

private:
    static std::string text(const trace::SpanInfo& span) {
        return std::string(span.target) + " " + std::string(span.name);
    }

    std::vector<std::string>& log_;
    trace::Collector* previous_;
};

} // namespace orvel::testing
