#include "mesh/obj_number.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace orvel::mesh::obj_number {

namespace {

[[nodiscard]] char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The case-insensitive match of `word` at `p`, or nullptr.
[[nodiscard]] const char* match_word(const char* p, const char* end, std::string_view word) noexcept {
    if (static_cast<std::size_t>(end - p) < word.size()) return nullptr;
    for (const char c : word) {
        if (lower(*p) != c) return nullptr;
        ++p;
    }
    return p;
}

} // namespace

namespace detail {

const char* scan_float_general(const char* p, const char* end, float& value) noexcept {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const auto signed_value = [negative](float magnitude) { return negative ? -magnitude : magnitude; };

    if (const char* after = match_word(p, end, "inf")) {
        if (const char* longer = match_word(after, end, "inity")) after = longer;
        value = signed_value(std::numeric_limits<float>::infinity());
        return after;
    }
    if (const char* after = match_word(p, end, "nan")) {
        value = signed_value(std::numeric_limits<float>::quiet_NaN());
        return after;
    }

    // Check the grammar here: std::from_chars would also take "nan(...)"
    // and hexadecimal-looking prefixes, and refuses a leading "+".
    const char* const digits = p;
    // The digits lie in [10^(leading - 1), 10^leading) before the exponent:
    // enough to tell an overflow from an underflow when the value leaves the
    // float range.
    std::int64_t leading = 0;
    bool seen_nonzero = false;
    while (p != end && is_digit(*p)) {
        if (*p != '0') seen_nonzero = true;
        if (seen_nonzero) ++leading;
        ++p;
    }
    bool any_digit = p != digits;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction = p;
        while (p != end && is_digit(*p)) {
            if (*p != '0') seen_nonzero = true;
            if (!seen_nonzero) --leading;
            ++p;
        }
        any_digit = any_digit || p != fraction;
    }
    if (!any_digit) return nullptr;
    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            exponent_negative = *p == '-';
            ++p;
        }
        if (p == end || !is_digit(*p)) return nullptr;
        for (; p != end && is_digit(*p); ++p) {
            if (exponent < 100'000'000) exponent = exponent * 10 + (*p - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }

    float magnitude = 0.0F;
    const auto [stop, error] = std::from_chars(digits, p, magnitude, std::chars_format::general);
    if (stop != p) return nullptr;
    if (error == std::errc::result_out_of_range) {
        // Beyond the largest float the nearest value is infinity; below
        // half the smallest subnormal it is zero.
        magnitude = leading + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0F;
    } else if (error != std::errc{}) {
        return nullptr;
    }
    value = signed_value(magnitude);
    return p;
}

} // namespace detail

std::optional<float> parse_float(std::string_view token) noexcept {
    const char* const end = token.data() + token.size();
    float value = 0.0F;
    if (token.empty() || scan_float(token.data(), end, value) != end) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_integer(std::string_view token) noexcept {
    const char* const end = token.data() + token.size();
    std::int64_t value = 0;
    if (token.empty() || scan_integer(token.data(), end, value) != end) return std::nullopt;
    return value;
}

} // namespace orvel::mesh::obj_number
