#pragma once

#include "opengl/name.hpp"
#include "texture/image_texture.hpp"
#include "texture/pixel_format.hpp"
#include "texture/texture.hpp"

#include <cstdint>

namespace orvel::texture {

enum class TextureFilter : std::uint8_t { Linear, Nearest };

// Mip levels of the full chain down to 1 × 1.
[[nodiscard]] std::uint32_t mip_levels(std::uint32_t width, std::uint32_t height) noexcept;

// An immutable-storage 2D texture with a full mipmap chain and the sole
// owner of its GL name. It is created and configured through direct state
// access only, so it never disturbs the units the texture mapper remembers.
class Texture2D final : public MappableTexture {
public:
    // Uploads `image` (which may go afterwards) with linear filtering. An
    // image whose pixels do not match its size and format is a fatal stop.
    [[nodiscard]] static Texture2D from_data(const ImageTexture& image);

    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    Texture2D(Texture2D&& other) noexcept;
    Texture2D& operator=(Texture2D&& other) noexcept;
    ~Texture2D() override = default;

    void set_filter(TextureFilter filter);

    [[nodiscard]] TextureTarget target() const noexcept override { return TextureTarget::Texture2D; }
    [[nodiscard]] const Texture& texture() const noexcept override { return texture_; }
    [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t height() const noexcept { return height_; }
    [[nodiscard]] TextureFilter filter() const noexcept { return filter_; }
    [[nodiscard]] PixelFormat format() const noexcept { return format_; }

private:
    Texture2D(Texture texture, std::uint32_t width, std::uint32_t height, PixelFormat format) noexcept;

    opengl::TextureName name_;
    // The name again, with its serial, for caches; empty once the name goes.
    Texture texture_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    TextureFilter filter_ = TextureFilter::Linear;
    PixelFormat format_ = PixelFormat::Rgba8;
};

} // namespace orvel::texture
