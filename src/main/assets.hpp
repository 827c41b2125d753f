#pragma once

#include <cstddef>
#include <span>

// The files under assets/ as compiled into the program image: exact lengths,
// no terminating zero.
namespace orvel::main::assets {

[[nodiscard]] std::span<const std::byte> music() noexcept;

} // namespace orvel::main::assets
