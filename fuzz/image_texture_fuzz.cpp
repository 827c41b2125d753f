// Image bytes are untrusted: whatever arrives must decode into a consistent
// image or give an error with a description, never crash, hang or take more
// memory than the decoder's limits allow.
//
// Each input is decoded twice: as it is, and with every chunk checksum made
// right, so that mutations get past the CRC checks to the header, the
// palette, transparency and the image data behind them.
#include "texture/image_decoder.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const auto table = crc_table();
    std::uint32_t c = 0xFFFFFFFFU;
    for (const std::uint8_t b : bytes) c = table[(c ^ b) & 0xFFU] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::vector<std::uint8_t> with_checksums_fixed(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> png(input.begin(), input.end());
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = read_u32(&png[at]);
        if (length > png.size() - at - 12) break;
        const std::uint32_t crc = crc32(std::span(png).subspan(at + 4, length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += length + 12;
    }
    return png;
}

void check(std::span<const std::uint8_t> bytes) {
    using namespace orvel::texture;
    const auto decoded = decode_image(std::as_bytes(bytes));
    if (decoded) {
        if (!is_consistent(decoded->image)) __builtin_trap();
        if (decoded->image.format != stored_format(decoded->color_type)) __builtin_trap();
    } else if (decoded.error().description.empty()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    check(input);
    if (size > 8) check(with_checksums_fixed(input));
    return 0;
}
