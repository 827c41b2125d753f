#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The files under assets/ as compiled into the program image: exact lengths,
// no terminating zero.
namespace orvel::main::assets {

[[nodiscard]] std::span<const std::byte> music() noexcept;   // Ogg Vorbis
[[nodiscard]] std::span<const std::byte> texture() noexcept; // PNG atlas
[[nodiscard]] std::string_view model() noexcept;             // Wavefront OBJ text
[[nodiscard]] std::string_view vertex_shader() noexcept;     // GLSL
[[nodiscard]] std::string_view fragment_shader() noexcept;   // GLSL

} // namespace orvel::main::assets
