/*
 * Encodes an Image to PNG bytes in memory through libspng. An encoder context is told to write
 * into its own buffer, given the header and then the whole RGBA vector in one call. Its buffer is
 * then copied into the returned vector. Any non-zero libspng status becomes a runtime_error
 * carrying libspng's message.
 */
#include "png_writer.hpp"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace flamingo {

namespace {

// Lets unique_ptr free the context on every exit path, including throws from check.
struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

void check(int status, char const* what) {
    if (status != 0) {
        throw std::runtime_error(std::string{what} + ": " + spng_strerror(status));
    }
}

} // namespace

std::vector<std::uint8_t> encode_png(Image const& image) {
    std::unique_ptr<spng_ctx, ContextDeleter> const ctx{spng_ctx_new(SPNG_CTX_ENCODER)};
    if (!ctx) {
        throw std::runtime_error("spng_ctx_new failed");
    }
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1), "spng_set_option");

    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width());
    ihdr.height = static_cast<std::uint32_t>(image.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    ihdr.interlace_method = SPNG_INTERLACE_NONE;
    check(spng_set_ihdr(ctx.get(), &ihdr), "spng_set_ihdr");

    auto const& pixels = image.rgba();
    check(spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
          "spng_encode_image");

    std::size_t size = 0;
    int status = 0;
    void* const buffer = spng_get_png_buffer(ctx.get(), &size, &status);
    check(status, "spng_get_png_buffer");
    // The PNG buffer from spng_get_png_buffer belongs to the caller and is released with free once
    // it has been copied into the result.
    std::unique_ptr<void, decltype(&std::free)> const owned{buffer, &std::free};
    auto const* const bytes = static_cast<std::uint8_t const*>(buffer);
    return {bytes, bytes + size};
}

} // namespace flamingo
