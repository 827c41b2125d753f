/*
 * Turns the begin and end symbols of each embedded file into views without copying, binary files
 * as byte spans and text files as string views, each exactly end minus begin long. embedded_assets
 * gathers the four files the rendering set-up uses; the music is read on its own.
 */
#include "main/assets.hpp"

// Defined by the assembler file that the build generates from assets/.
#define ORVEL_ASSET(name)                                                                                              \
    extern "C" const std::byte orvel_asset_##name##_begin[];                                                           \
    extern "C" const std::byte orvel_asset_##name##_end[];
// Each use declares two array symbols bounding one file; the name must match what the generated
// assembler file defines, or the link fails.
ORVEL_ASSET(music)
ORVEL_ASSET(texture)
ORVEL_ASSET(model)
ORVEL_ASSET(vertex_shader)
ORVEL_ASSET(fragment_shader)
#undef ORVEL_ASSET

namespace orvel::main::assets {

namespace {

std::span<const std::byte> bytes(const std::byte* begin, const std::byte* end) noexcept { return {begin, end}; }

std::string_view text(const std::byte* begin, const std::byte* end) noexcept {
    // The bytes are viewed as characters in place, and the length is the distance between the two
    // symbols.
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

} // namespace

std::span<const std::byte> music() noexcept { return bytes(orvel_asset_music_begin, orvel_asset_music_end); }

std::span<const std::byte> texture() noexcept { return bytes(orvel_asset_texture_begin, orvel_asset_texture_end); }

std::string_view model() noexcept { return text(orvel_asset_model_begin, orvel_asset_model_end); }

std::string_view vertex_shader() noexcept {
    return text(orvel_asset_vertex_shader_begin, orvel_asset_vertex_shader_end);
}

std::string_view fragment_shader() noexcept {
    return text(orvel_asset_fragment_shader_begin, orvel_asset_fragment_shader_end);
}

} // namespace orvel::main::assets

namespace orvel::main {

DemoAssets embedded_assets() noexcept {
    return {.texture_png = assets::texture(),
            .vertex_shader = assets::vertex_shader(),
            .fragment_shader = assets::fragment_shader(),
            .model_obj = assets::model()};
}

} // namespace orvel::main
