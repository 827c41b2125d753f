/*
 * Holds the installed collector; set_collector swaps it atomically and returns the old one.
 */
#include "core/trace.hpp"

namespace orvel::trace {

namespace detail {
std::atomic<Collector*> current{nullptr};
}

Collector* set_collector(Collector* collector) noexcept {
    return detail::current.exchange(collector, std::memory_order_acq_rel);
}

} // namespace orvel::trace
