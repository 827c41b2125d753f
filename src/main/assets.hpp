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

namespace orvel::main {

// What the rendering set-up is built from: the assets above in the demo, the
// capture and the benchmarks, small stand-ins in tests.
struct DemoAssets {
    std::span<const std::byte> texture_png;
    std::string_view vertex_shader;
    std::string_view fragment_shader;
    std::string_view model_obj;
};

// The set compiled into the program image: the one the demo draws.
[[nodiscard]] DemoAssets embedded_assets() noexcept;

} // namespace orvel::main
