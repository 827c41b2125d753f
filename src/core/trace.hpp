#pragma once

#include <atomic>
#include <string_view>

// Named information-level spans without fields. The program installs no
// collector, so a span costs one acquire load (which makes what the installer
// set up in the collector visible); tests attach one to see which phases ran,
// in which order and how they nest.
namespace orvel::trace {

struct SpanInfo {
    std::string_view target;
    std::string_view name;
};

// Spans open and close in code that may not fail for them (a span's
// constructor is noexcept): a collector records without throwing, so without
// allocating once it is running.
class Collector {
public:
    virtual ~Collector() = default;
    virtual void enter(const SpanInfo& span) noexcept = 0;
    virtual void exit(const SpanInfo& span) noexcept = 0;
};

namespace detail {
extern std::atomic<Collector*> current;
}

// Installs `collector` (or none with nullptr) and returns the previous one.
// The caller keeps the collector alive while it is installed.
Collector* set_collector(Collector* collector) noexcept;

class Span {
public:
    Span(std::string_view target, std::string_view name) noexcept
        : info_{target, name}, collector_(detail::current.load(std::memory_order_acquire)) {
        if (collector_ != nullptr) collector_->enter(info_);
    }
    ~Span() {
        if (collector_ != nullptr) collector_->exit(info_);
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    SpanInfo info_;
    Collector* collector_;
};

} // namespace orvel::trace
