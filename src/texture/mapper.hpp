#pragma once

#include "texture/texture.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace orvel::texture {

// The renderer's per-unit binding cache. It remembers the serial of the
// texture it last bound on each unit and binds only when another texture is
// asked for there. Serials, unlike GL names, are never reused, so a deleted
// texture's entry can never be mistaken for a newer texture.
class TextureMapper {
public:
    // One entry per combined texture image unit of the current context.
    TextureMapper();

    // A unit at or past the unit count is a fatal stop.
    void bind(std::uint32_t unit, const MappableTexture& texture);

    // Serial last bound per unit; 0 for none.
    [[nodiscard]] std::span<const std::uint64_t> bound() const noexcept { return bound_; }
    // glBindTextureUnit calls actually issued.
    [[nodiscard]] std::uint64_t binds_issued() const noexcept { return binds_issued_; }

private:
    std::vector<std::uint64_t> bound_;
    std::uint64_t binds_issued_ = 0;
};

} // namespace orvel::texture
