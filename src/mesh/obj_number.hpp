#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

// The numbers of OBJ text. A coordinate is an optional sign, digits with an
// optional decimal point and fraction (not both sides empty), an optional
// exponent ("e" or "E", an optional sign, digits), or one of the words inf,
// infinity and nan in any letter case after an optional sign; it becomes the
// nearest float (so too large a value is an infinity and too small a one a
// zero). A corner index is an optional sign and digits within the signed
// 64-bit range. Nothing else is accepted: no hexadecimal, no digit separators.
//
// The scanners start at `p`, never read at or past `end`, and return the byte
// after the number, or nullptr when the text there does not start a number of
// the grammar. Whether a separator follows is the caller's question.
namespace orvel::mesh::obj_number {

namespace detail {

// Exactly representable powers of ten: 10^10 = 2^10 * 5^10 and 5^10 < 2^24.
inline constexpr std::array<float, 11> exact_powers_of_ten = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F,
                                                              1e6F, 1e7F, 1e8F, 1e9F, 1e10F};

[[nodiscard]] inline bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {1,       10,        100,        1'000,      10'000,
                                                               100'000, 1'000'000, 10'000'000, 100'000'000};

// The eight bytes at `p`, the first in the lowest byte.
[[nodiscard]] inline std::uint64_t load_eight(const char* p) noexcept {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    if constexpr (std::endian::native == std::endian::big) chunk = std::byteswap(chunk);
    return chunk;
}

// How many of the eight bytes of `chunk` are ASCII digits before the first
// byte that is not. A borrow or carry can only spread upwards from a
// non-digit byte, so the lowest flagged byte is always right.
[[nodiscard]] inline unsigned leading_digits(std::uint64_t chunk) noexcept {
    const std::uint64_t flags =
        ((chunk + 0x4646464646464646ULL) | (chunk - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
    return flags == 0 ? 8U : static_cast<unsigned>(std::countr_zero(flags)) / 8U;
}

// The value of eight ASCII digits, the first in the lowest byte.
[[nodiscard]] inline std::uint64_t eight_digits(std::uint64_t chunk) noexcept {
    chunk -= 0x3030303030303030ULL;
    chunk = chunk * 10 + (chunk >> 8);
    return ((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
            ((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
           32;
}

// Reads the run of digits at `p` into `value` (value * 10^n + digits,
// wrapping past 19 digits) and returns the byte after it: eight bytes at a
// time while eight remain, then one by one.
[[nodiscard]] inline const char* scan_digits(const char* p, const char* end, std::uint64_t& value) noexcept {
    while (end - p >= 8) {
        const std::uint64_t chunk = load_eight(p);
        const unsigned count = leading_digits(chunk);
        if (count == 8) {
            value = value * 100'000'000 + eight_digits(chunk);
            p += 8;
            continue;
        }
        if (count != 0) {
            // Move the digits to the top and fill the bytes below with "0".
            const unsigned shift = 8 * (8 - count);
            const std::uint64_t padded = (chunk << shift) | (0x3030303030303030ULL >> (8 * count));
            value = value * powers_of_ten[count] + eight_digits(padded);
        }
        return p + count;
    }
    for (; p != end && is_digit(*p); ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

// Everything the inline fast path leaves: words, more digits than it can
// round exactly, large exponents, values out of the float range.
[[nodiscard]] const char* scan_float_general(const char* p, const char* end, float& value) noexcept;

} // namespace detail

[[nodiscard, gnu::always_inline]] inline const char* scan_float(const char* p, const char* end, float& value) noexcept {
    using detail::is_digit;
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    const char* const digits = q;
    std::uint64_t mantissa = 0;
    // Integer parts are short; fractions are where the digits are.
    while (q != end && is_digit(*q)) mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
    const char* const integer_end = q;
    std::int64_t fraction_digits = 0;
    if (q != end && *q == '.') {
        const char* const fraction = ++q;
        q = detail::scan_digits(q, end, mantissa);
        fraction_digits = q - fraction;
    }
    const std::int64_t digit_count = (integer_end - digits) + fraction_digits;
    // No digits: a word or nothing; more than 19: the mantissa has wrapped.
    if (digit_count == 0 || digit_count > 19) return detail::scan_float_general(p, end, value);
    std::int64_t exponent = -fraction_digits;
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool exponent_negative = false;
        if (q != end && (*q == '+' || *q == '-')) {
            exponent_negative = *q == '-';
            ++q;
        }
        if (q == end || !is_digit(*q)) return nullptr;
        std::int64_t written = 0;
        for (; q != end && is_digit(*q); ++q) {
            if (written < 100'000'000) written = written * 10 + (*q - '0');
        }
        exponent += exponent_negative ? -written : written;
    }
    // Clinger's fast path in float: both operands are exact, so the one
    // rounding of the product or quotient is the correct one.
    if (mantissa <= (1U << 24) && exponent >= -10 && exponent <= 10) {
        float result = static_cast<float>(mantissa);
        const auto power = static_cast<std::size_t>(exponent < 0 ? -exponent : exponent);
        result =
            exponent < 0 ? result / detail::exact_powers_of_ten[power] : result * detail::exact_powers_of_ten[power];
        value = negative ? -result : result;
        return q;
    }
    return detail::scan_float_general(p, end, value);
}

[[nodiscard, gnu::always_inline]] inline const char* scan_integer(const char* p, const char* end,
                                                                  std::int64_t& value) noexcept {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    for (; p != end && detail::is_digit(*p); ++p) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p == digits) return nullptr;
    if (p - digits > 18) {
        // Only here can the value leave the range (or the sum wrap): count
        // again with a check at every digit.
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        constexpr std::uint64_t last_safe = (std::uint64_t{1} << 63) / 10; // equal for both limits
        magnitude = 0;
        for (const char* digit = digits; digit != p; ++digit) {
            if (magnitude > last_safe) return nullptr;
            magnitude = magnitude * 10 + static_cast<unsigned>(*digit - '0');
            if (magnitude > limit) return nullptr;
        }
    }
    // Two's complement wrap-around is defined for this conversion, and gives
    // the most negative value for a magnitude of 2^63.
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return p;
}

// Whole-token forms: the token must be one number and nothing else.
[[nodiscard]] std::optional<float> parse_float(std::string_view token) noexcept;
[[nodiscard]] std::optional<std::int64_t> parse_integer(std::string_view token) noexcept;

} // namespace orvel::mesh::obj_number
