/*
 * Avoids redundant texture binds by comparing, for each unit, the serial of the texture asked for
 * against the one last bound there, and counts the binds actually issued.
 */
#include "texture/mapper.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvel::texture {

TextureMapper::TextureMapper() {
    opengl::GLint units = 0;
    gl().GetIntegerv(opengl::gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // A negative query result leaves no units at all, which makes every bind a fatal stop.
    bound_.assign(static_cast<std::size_t>(std::max(units, 0)), 0);
}

void TextureMapper::bind(std::uint32_t unit, const MappableTexture& texture) {
    if (unit >= bound_.size()) {
        fatal(fmt::format("texture unit {} is out of range (0..{})", unit, bound_.size()));
    }
    const Texture& base = texture.texture();
    // Same serial means it is already bound, so no GL call is made and the counter is left
    // unchanged.
    if (bound_[unit] == base.serial) return;
    gl().BindTextureUnit(unit, base.id);
    bound_[unit] = base.serial;
    ++binds_issued_;
}

} // namespace orvel::texture
