/*
 * Tests parse_corner, which reads one face-corner token of up to three slash-separated indices and
 * resolves each one against how many positions, texture coordinates and normals exist so far.
 * Positive indices count from one and negative ones count back from the last element, so both
 * become zero-based, and absent elements stay empty. A token with bad syntax is refused whole as
 * InvalidFaceCorner, carrying the token. Only a well-formed token can fail with IndexOutOfRange,
 * which carries the first bad index as written.
 */
#include "mesh/obj.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace orvel::mesh {

// Found by argument-dependent lookup, so external linkage; each is defined in
// one test file only.
void PrintTo(const ObjErrorKind& kind, std::ostream* out) { *out << describe(kind); }

} // namespace orvel::mesh

namespace {

using orvel::mesh::CornerKey;
using orvel::mesh::ObjErrorKind;
using orvel::mesh::parse_corner;

// Three positions, two texture coordinates and two normals are defined.
constexpr std::size_t positions = 3;
// With two texture coordinates, -2 resolves to the first one and 3 is out of range.
constexpr std::size_t texcoords = 2;
constexpr std::size_t normals = 2;

constexpr std::optional<std::uint64_t> none = std::nullopt;

// Worked case: in "-1/-2/-1" the position -1 of three is index 2, the texture coordinate -2 of two
// is 0, and the normal -1 of two is 1. Leading zeros and a leading plus sign are accepted.
TEST(ParseCorner, ResolvesEachFormAgainstTheElementsDefinedSoFar) {
    const struct {
        const char* token;
        CornerKey key;
    } cases[] = {
        {"1", {0, none, none}},
        {"3", {2, none, none}},
        {"+2", {1, none, none}},
        {"-1", {2, none, none}},
        {"-3", {0, none, none}},
        {"1/2", {0, 1, none}},
        {"1/-1", {0, 1, none}},
        {"1//2", {0, none, 1}},
        {"1/1/2", {0, 0, 1}},
        {"-1/-2/-1", {2, 0, 1}},
        // An empty second or third part means that element is absent.
        {"2/", {1, none, none}},
        {"2//", {1, none, none}},
        {"2/1/", {1, 0, none}},
        {"0003/02/01", {2, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto key = parse_corner(c.token, positions, texcoords, normals);
        ASSERT_TRUE(key.has_value()) << c.token << ": " << describe(key.error());
        EXPECT_EQ(*key, c.key) << c.token;
    }
}

// Signs without digits, whitespace, other number notations, non-ASCII bytes, extra slashes and
// integers beyond the signed 64-bit range all count as syntax errors, and each is reported with
// the token unchanged.
TEST(ParseCorner, RefusesMalformedTokensWhole) {
    for (const char* token : {
             "",
             "/",
             "/1",
             "/1/1",
             "//1",
             "1/2/1/1",
             "1/2/1/",
             "1///",
             "1/x",
             "x",
             "1x",
             "1/1x",
             "1//x",
             "+",
             "-",
             "1/+",
             "1.0",
             "1e2",
             "0x1",
             "1,2",
             "1 ",
             " 1",
             "1#",
             "9223372036854775808",
             "1/-9223372036854775809",
             "\xff",
             "1\xC2",
             "1\xC2\xA0",
             // The syntax is checked before any index is resolved.
             "0/x",
             "9/1/y",
         }) {
        const auto key = parse_corner(token, positions, texcoords, normals);
        ASSERT_FALSE(key.has_value()) << '"' << token << '"';
        EXPECT_EQ(key.error(), ObjErrorKind{ObjErrorKind::InvalidFaceCorner{token}}) << '"' << token << '"';
    }
}

// The reported index is the one in the text, not its zero-based form, and zero, written as 0 or
// -0, never names an element.
TEST(ParseCorner, ReportsTheFirstIndexThatNamesNothingAsWritten) {
    const struct {
        const char* token;
        std::int64_t index;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"4", 4},
        {"-4", -4},
        {"1/0", 0},
        {"1/3", 3},
        {"1/-3", -3},
        {"1//3", 3},
        {"1/1/-3", -3},
        // Position, then texture coordinate, then normal.
        {"4/3/3", 4},
        {"1/3/9", 3},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        const auto key = parse_corner(c.token, positions, texcoords, normals);
        ASSERT_FALSE(key.has_value()) << c.token;
        EXPECT_EQ(key.error(), ObjErrorKind{ObjErrorKind::IndexOutOfRange{c.index}}) << c.token;
    }
}

// Only the alternative is checked here, since which index gets reported is covered by the test
// above.
TEST(ParseCorner, NothingDefinedYetMeansEveryIndexIsOutOfRange) {
    for (const char* token : {"1", "-1", "1/1/1"}) {
        const auto key = parse_corner(token, 0, 0, 0);
        ASSERT_FALSE(key.has_value()) << token;
        EXPECT_TRUE(std::holds_alternative<ObjErrorKind::IndexOutOfRange>(key.error().value)) << token;
    }
}

} // namespace
