/*
 * Encodes an RGBA image into an in-memory PNG with libspng, then hands those bytes to
 * write_whole_file, which writes the complete file or none of it. Any libspng error code becomes a
 * message naming the path.
 */
#include "capture/png_writer.hpp"

#include "capture/scratch_file.hpp"

#include <fmt/format.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orvel::capture {

namespace {

// Frees the spng context on every return path of encode().
struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};

struct BufferDeleter {
    // libspng allocates the PNG buffer with malloc, so it is released with free.
    void operator()(void* buffer) const noexcept { std::free(buffer); }
};

// Returns the encoded bytes with their size in `length`, or the libspng error code. The context is
// freed before return; the buffer is not.
std::expected<std::unique_ptr<void, BufferDeleter>, int> encode(const RgbaImage& image, std::size_t& length) {
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (context == nullptr) return std::unexpected(SPNG_EMEM);
    spng_ctx* ctx = context.get();
    // Keeps the encoded output in memory so it can be taken out with spng_get_png_buffer.
    if (const int code = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1)) return std::unexpected(code);
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    // Eight bits per channel with alpha matches the four bytes per pixel that require_consistent
    // checks.
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (const int code = spng_set_ihdr(ctx, &header)) return std::unexpected(code);
    if (const int code =
            spng_encode_image(ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        return std::unexpected(code);
    }
    int code = 0;
    std::unique_ptr<void, BufferDeleter> bytes(spng_get_png_buffer(ctx, &length, &code));
    if (code != 0) return std::unexpected(code);
    return bytes;
}

} // namespace

std::expected<void, std::string> write_png(const std::string& path, const RgbaImage& image) {
    // A size mismatch is fatal here, before libspng reads the pixel array.
    require_consistent(image);
    std::size_t length = 0;
    const auto bytes = encode(image, length);
    if (!bytes) return std::unexpected(fmt::format("cannot write {}: {}", path, spng_strerror(bytes.error())));

    return write_whole_file(path, [&](std::FILE* file) { std::fwrite(bytes->get(), 1, length, file); });
}

} // namespace orvel::capture
