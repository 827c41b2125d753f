/*
 * Tests the two token parsers in obj_number. parse_float must return the float nearest to the
 * decimal value, with ties to even, for plain and exponent forms with an optional sign. It must
 * accept inf, infinity and nan in any letter case and refuse everything else rather than read a
 * prefix. parse_integer reads an optionally signed decimal into a signed 64-bit value and refuses
 * overflow. Results are compared bit for bit, so the sign of zero and exact rounding both count.
 */
#include "mesh/obj_number.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

using orvel::mesh::obj_number::parse_float;
using orvel::mesh::obj_number::parse_integer;

constexpr float inf = std::numeric_limits<float>::infinity();

// Worked ties: floats between 2^24 and 2^25 are two apart, so 16777217 sits halfway between
// 16777216 and 16777218 and takes the even significand, 16777216; 16777219 likewise goes to
// 16777220. Values that are too large round to infinity, and values under half the smallest
// subnormal round to zero, without an error.
TEST(ObjNumber, AcceptedCoordinatesBecomeTheNearestFloat) {
    const struct {
        const char* token;
        float value;
    } cases[] = {
        {"1", 1.0F},
        {"+1", 1.0F},
        {"-1", -1.0F},
        {".5", 0.5F},
        {"5.", 5.0F},
        {"-.25", -0.25F},
        {"0.120000", 0.12F},
        {"-0.760000", -0.76F},
        {"0.1", 0.1F},
        {"1e5", 1e5F},
        {"1E-2", 1e-2F},
        {"1e+2", 100.0F},
        {"2.5e-3", 2.5e-3F},
        {"000000000000000000000000001.5", 1.5F},
        {"16777217", 16777216.0F}, // halfway between two floats: ties to even
        {"16777219", 16777220.0F},
        {"123456789012345678901234567890", 1.23456789e29F},
        {"1.00000000000000000000000000001", 1.0F},
        {"0.000000000000000000000000000000000000000000001e50", 1e5F},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        // Beyond the float range the nearest float is an infinity or a zero.
        {"3.4028236e38", inf}, // just past the halfway point to the next power of two
        {"8e-46", std::numeric_limits<float>::denorm_min()},
        {"7e-46", 0.0F}, // just under half the smallest subnormal
        {"3.5e38", inf},
        {"1e39", inf},
        {"-1e999999999999999999999", -inf},
        {"123456789e99999", inf},
        {"1e-46", 0.0F},
        {"0.0000000000000000000000000000000000000000000000000001", 0.0F},
        {"0e99999", 0.0F},
        {"inf", inf},
        {"INF", inf},
        {"Infinity", inf},
        {"-iNfInItY", -inf},
        {"+inf", inf},
    };
    for (const auto& c : cases) {
        const std::optional<float> value = parse_float(c.token);
        ASSERT_TRUE(value.has_value()) << c.token;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(c.value))
            << c.token << " read as " << *value;
    }
}

// "-1e-60" underflows to a negative zero, and the sign of a NaN follows its leading minus.
TEST(ObjNumber, SignOfZeroAndNanIsKept) {
    EXPECT_TRUE(std::signbit(*parse_float("-0")));
    EXPECT_TRUE(std::signbit(*parse_float("-1e-60")));
    EXPECT_FALSE(std::signbit(*parse_float("0.0")));
    for (const char* token : {"nan", "NaN", "NAN", "+nan", "-nan"}) {
        const std::optional<float> value = parse_float(token);
        ASSERT_TRUE(value.has_value()) << token;
        EXPECT_TRUE(std::isnan(*value)) << token;
        EXPECT_EQ(std::signbit(*value), token[0] == '-') << token;
    }
}

// Hex forms, digit separators, whitespace, a type suffix, NaN payloads, partial or overlong inf
// spellings and non-ASCII digits are all refused.
TEST(ObjNumber, RefusedCoordinates) {
    for (const char* token : {
             "",          ".",         "+",     "-",     "+.",    "e5",
             ".e5",       "1e",        "1e+",   "1e-",   "1.5.2", "--1",
             "+-1",       "-+1",       "0x10",  "0x1p3", "1'000", "1_000",
             "1,5",       "1 ",        " 1",    "1f",    "in",    "infin",
             "infinityy", "nan(1)",    "nan()", "nanx",  "i",     "\xD9\xA1" /* Arabic-Indic one */,
             "1e5.0",     "1\xC2\xA0",
         }) {
        EXPECT_FALSE(parse_float(token).has_value()) << '"' << token << '"';
    }
}

// The inline path must round exactly like a correctly rounding parser, over
// the shapes OBJ writers produce and over arbitrary digit strings.
TEST(ObjNumber, AgreesWithFromCharsOnGeneratedNumbers) {
    // A fixed seed keeps any failing string reproducible.
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> exponent(-50, 50);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 2 == 0) text += '-';
        // Taking the length modulo four gives zero to three integer digits, so forms such as ".5"
        // and "-.5" appear too.
        const int integer_digits = length(random) % 4;
        for (int k = 0; k < integer_digits; ++k) text += static_cast<char>('0' + digit(random));
        text += '.';
        const int fraction_digits = length(random);
        for (int k = 0; k < fraction_digits; ++k) text += static_cast<char>('0' + digit(random));
        if (random() % 3 == 0) text += "e" + std::to_string(exponent(random));

        float expected = 0.0F;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // Strings that std::from_chars refuses, reports as out of range or does not consume whole
        // are skipped, so extremes are covered only by the table above.
        if (error != std::errc{} || stop != text.data() + text.size()) continue;
        const std::optional<float> value = parse_float(text);
        ASSERT_TRUE(value.has_value()) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(expected)) << text;
    }
}

// Leading zeros are allowed at any length. One step past either end of the signed 64-bit range is
// refused, and so are decimal points, exponents, hex and separators.
TEST(ObjNumber, CornerIndicesAreSigned64BitIntegers) {
    const struct {
        const char* token;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"00000000000000000000000000012", 12},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x1", std::nullopt},
        {"1_0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_integer(c.token), c.value) << '"' << c.token << '"';
}

} // namespace
