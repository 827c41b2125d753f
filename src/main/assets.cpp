#include "main/assets.hpp"

extern "C" {
extern const std::byte orvel_asset_music_begin[];
extern const std::byte orvel_asset_music_end[];
}

namespace orvel::main::assets {

namespace {
std::span<const std::byte> range(const std::byte* begin, const std::byte* end) noexcept {
    return {begin, end};
}
} // namespace

std::span<const std::byte> music() noexcept {
    return range(orvel_asset_music_begin, orvel_asset_music_end);
}

} // namespace orvel::main::assets
