/*
 * Tests Mesh::from_obj, which reads OBJ text either into a mesh of distinct vertices with 16-bit
 * triangle indices or into the first error and its line. ReadsMeshes compares the whole vertex and
 * index vectors for each case. EveryWhiteSpaceCharacterSeparates reads one tiny file per
 * separator, and RefusesWithTheLineAndKind compares the returned ObjError.
 * HoldsAtMost65536Vertices probes the vertex limit. Expected vertices come from the helpers below,
 * which start from a position-only corner and override parts of it, and the PrintTo overloads make
 * gtest print errors and vertices readably when an expectation fails.
 */
#include "mesh/obj.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::mesh {

// Found by argument-dependent lookup, so external linkage; each is defined in
// one test file only.
void PrintTo(const ObjError& error, std::ostream* out) { *out << describe(error); }

// Prints all twelve floats, grouped as position, normal, texcoord and colour, so a mismatching
// vertex can be read at a glance; the doubled braces are fmt's escape for literal braces.
void PrintTo(const Vertex& v, std::ostream* out) {
    *out << fmt::format("{{p({}, {}, {}) n({}, {}, {}) t({}, {}) c({}, {}, {}, {})}}", v.position[0], v.position[1],
                        v.position[2], v.normal[0], v.normal[1], v.normal[2], v.texcoord[0], v.texcoord[1], v.color[0],
                        v.color[1], v.color[2], v.color[3]);
}

} // namespace orvel::mesh

namespace {

using namespace std::string_literals;
using orvel::mesh::Mesh;
using orvel::mesh::ObjError;
using orvel::mesh::ObjErrorKind;
using orvel::mesh::Vertex;

using Indices = std::vector<std::uint16_t>;

// Colour of every position whose v line has only three numbers, as the coloured cases show by
// contrast.
constexpr std::array<float, 4> white{1, 1, 1, 1};

// Expected vertex for a corner that names only a position: its normal and texture coordinate stay
// zero and its colour is white.
Vertex at(float x, float y, float z) { return {{x, y, z}, {0, 0, 0}, {0, 0}, white}; }

// Overrides the texture coordinate and normal but keeps position and colour; the cases pass a zero
// normal for a corner without a normal part and (0, 0) for one without a texture part.
Vertex with(Vertex v, std::array<float, 2> texcoord, std::array<float, 3> normal) {
    v.texcoord = texcoord;
    v.normal = normal;
    return v;
}

// Replaces all four colour components; the cases expect alpha 1 from a six-number v line.
Vertex coloured(Vertex v, std::array<float, 4> color) {
    v.color = color;
    return v;
}

// Corners of the unit square in the z = 0 plane, numbered 1 to 4 in order of appearance.
const std::string four_positions = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(ObjReader, ReadsMeshes) {
    // Each case gives the text and the mesh expected from it: vertices in order of first use and
    // three indices per triangle. A polygon fans from its first corner, so "f 1 2 3 4 5" yields
    // (0,1,2), (0,2,3) and (0,3,4). Negative indices count back from the elements defined so far:
    // after a fourth v, "f -1 -2 -3" names positions 4, 3 and 2, which gives the new vertex 3 and
    // the known vertices 0 and 1. With two positions, corners 2 and -1 are one vertex, but 1 and
    // 1/1 are two.
    const struct {
        const char* name;
        std::string text;
        std::vector<Vertex> vertices;
        Indices indices;
    } cases[] = {
        {"empty text", "", {}, {}},
        {"elements without faces", four_positions + "vt 0 0\nvn 0 0 1\n", {}, {}},
        {"quad splits into a fan",
         four_positions + "f 1 2 3 4\n",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0)},
         {0, 1, 2, 0, 2, 3}},
        {"pentagon fan",
         four_positions + "v 2 2 2\nf 1 2 3 4 5",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0), at(2, 2, 2)},
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"negative indices count back from the last element",
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nf -1 -2 -3\n",
         {at(2, 0, 0), at(1, 0, 0), at(0, 0, 0)},
         {0, 1, 2}},
        {"relative to the elements defined so far",
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nf -1 -2 -3\nv 3 0 0\nf -1 -2 -3\n",
         {at(2, 0, 0), at(1, 0, 0), at(0, 0, 0), at(3, 0, 0)},
         {0, 1, 2, 3, 0, 1}},
        {"vertices in order of first use, unused elements dropped",
         four_positions + "f 4 2 3\nf 3 2 4\n",
         {at(0, 1, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2, 2, 1, 0}},
        {"corner 2 and corner -1 are one vertex",
         "v 0 0 0\nv 1 0 0\nf 1 2 -1\n",
         {at(0, 0, 0), at(1, 0, 0)},
         {0, 1, 1}},
        {"corner 1 and corner 1/1 are two vertices",
         "v 0 0 0\nv 1 0 0\nvt 0.5 0.25\nf 1 1/1 2\n",
         {at(0, 0, 0), with(at(0, 0, 0), {0.5F, 0.25F}, {0, 0, 0}), at(1, 0, 0)},
         {0, 1, 2}},
        {"one position with alternating texture coordinates",
         "v 0 0 0\nvt 0 0\nvt 1 1\nf 1/1 1/2 1/1 1/2\n",
         {at(0, 0, 0), with(at(0, 0, 0), {1, 1}, {0, 0, 0})},
         {0, 1, 0, 0, 0, 1}},
        {"p//n has a normal and texture coordinate (0, 0)",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.5 0.5\nvn 0 0 2\nf 1//1 2//1 3//1\n",
         {with(at(0, 0, 0), {0, 0}, {0, 0, 2}), with(at(1, 0, 0), {0, 0}, {0, 0, 2}),
          with(at(1, 1, 0), {0, 0}, {0, 0, 2})},
         {0, 1, 2}},
        {"p/t/n, empty trailing parts absent",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.25 0.75\nvn 0 1 0\nf 1/1/1 2/1/ 3//\n",
         {with(at(0, 0, 0), {0.25F, 0.75F}, {0, 1, 0}), with(at(1, 0, 0), {0.25F, 0.75F}, {0, 0, 0}), at(1, 1, 0)},
         {0, 1, 2}},
        {"the same corner in two faces is one vertex",
         four_positions + "vt 0 1\nf 1/1 2/1 3/1\nf 1/1 3/1 4/1\n",
         {with(at(0, 0, 0), {0, 1}, {0, 0, 0}), with(at(1, 0, 0), {0, 1}, {0, 0, 0}),
          with(at(1, 1, 0), {0, 1}, {0, 0, 0}), with(at(0, 1, 0), {0, 1}, {0, 0, 0})},
         {0, 1, 2, 0, 2, 3}},
        {"six numbers colour a position with alpha 1",
         "v 1 2 3 0.5 0.25 0\nf 1 1 1\n",
         {coloured(at(1, 2, 3), {0.5F, 0.25F, 0, 1})},
         {0, 0, 0}},
        {"positions before and after a coloured one are white",
         "v 0 0 0\nv 1 1 1 0.5 0.25 0\nv 2 2 2\nf 1 2 3\n",
         {at(0, 0, 0), coloured(at(1, 1, 1), {0.5F, 0.25F, 0, 1}), at(2, 2, 2)},
         {0, 1, 2}},
        {"a seventh number is ignored",
         "v 1 2 3 0.5 0.25 0 9\nf 1 1 1\n",
         {coloured(at(1, 2, 3), {0.5F, 0.25F, 0, 1})},
         {0, 0, 0}},
        {"three numbers and a comment", "v 1 2 3 # 4 5 6\nf 1 1 1\n", {at(1, 2, 3)}, {0, 0, 0}},
        {"reading stops at a token that is not a number", "v 1 2 3 w 5 6\nf 1 1 1\n", {at(1, 2, 3)}, {0, 0, 0}},
        {"vt with one number reads v as 0, a third is ignored",
         "v 0 0 0\nvt 0.5\nvt 0.25 0.75 9\nf 1/1 1/2 1/1\n",
         {with(at(0, 0, 0), {0.5F, 0}, {0, 0, 0}), with(at(0, 0, 0), {0.25F, 0.75F}, {0, 0, 0})},
         {0, 1, 0}},
        {"vt with a second token that only starts like a number reads v as 0",
         "v 0 0 0\nvt 0.25 0.5x\nvt 0.75 -infx 3\nf 1/1 1/2 1/1\n",
         {with(at(0, 0, 0), {0.25F, 0}, {0, 0, 0}), with(at(0, 0, 0), {0.75F, 0}, {0, 0, 0})},
         {0, 1, 0}},
        {"normals are stored as written",
         "v 0 0 0\nvn 3 -4 12\nf 1//1 1//1 1//1\n",
         {with(at(0, 0, 0), {0, 0}, {3, -4, 12})},
         {0, 0, 0}},
        {"number forms",
         "v +1 -.5 5.\nv 1e1 2.5E-1 -0.0e+0\nv inf -INFINITY 0\nf 1 2 3\n",
         {at(1, -0.5F, 5), at(10, 0.25F, -0.0F),
          at(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0)},
         {0, 1, 2}},
        {"CRLF reads like LF",
         "# made on another system\r\nv 0 0 0\r\nv 1 0 0\r\n\r\nv 1 1 0\r\nf 1 2 3\r\n",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2}},
        {"last face without a line feed",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 3 2 1",
         {at(1, 1, 0), at(1, 0, 0), at(0, 0, 0)},
         {0, 1, 2}},
        {"comments, blank lines, leading whitespace and a comment glued to data",
         "# header\n\n   \n\t v 0 0 0#c\n  v 1 0 0\nv 1 1 0\nf 1 2 3#face\n#",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2}},
        {"other keywords are skipped, keywords are case-sensitive",
         "mtllib a.mtl\no body\ng part\ns 1\nusemtl red\nvp 1 2\nl 1 2\nV 1 2 3\nF 1 2 3\nvx 1\nfo 1\nvt2 1\n"
         "curv 0 1 2\n" +
             four_positions + "f 1 2 3\n",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2}},
        {"bytes that are not UTF-8 in skipped lines and comments",
         "\xff\xfe junk\no \xc3\x28\x80\nv 0 0 0 # \xed\xa0\x80\nv 1 0 0\nv 1 1 0\nf 1 2 3 #\xe2\x80\n",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2}},
        {"NUL and control bytes in skipped text",
         "o a\0b\x1c\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"s,
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0)},
         {0, 1, 2}},
    };
    // ASSERT ends the test at the first case that fails to read, naming the case and describing
    // its error; it also keeps mesh-> from being used on an error result.
    for (const auto& c : cases) {
        const auto mesh = Mesh::from_obj(c.text);
        ASSERT_TRUE(mesh.has_value()) << c.name << ": " << describe(mesh.error());
        EXPECT_EQ(mesh->vertices, c.vertices) << c.name;
        EXPECT_EQ(mesh->indices, c.indices) << c.name;
    }
}

// Every Unicode White_Space character separates tokens, in UTF-8.
TEST(ObjReader, EveryWhiteSpaceCharacterSeparates) {
    // Tab, vertical tab, form feed, carriage return and space come first, then the multi-byte
    // UTF-8 encodings of the remaining characters the comment above refers to.
    const char* const separators[] = {
        "\t",           "\v",           "\f",           "\r",           " ",
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    // Each entry is copied into a std::string so that it can be joined with +.
    for (const std::string s : separators) {
        // The separator leads the line, follows v, appears doubled between 1 and 2, and trails
        // both lines; only the line feed ends a line. Corner -1 resolves to the single position
        // just as 1 does, so all three corners share vertex 0.
        const std::string text =
            s + "v" + s + "1" + s + s + "2" + s + "3" + s + "\nf" + s + "1" + s + "-1" + s + "1" + s;
        const auto mesh = Mesh::from_obj(text);
        // The {:?} format prints the separator escaped, so a failure shows its bytes instead of
        // invisible text.
        ASSERT_TRUE(mesh.has_value()) << fmt::format("{:?}", s) << ": " << describe(mesh.error());
        EXPECT_EQ(mesh->vertices, std::vector<Vertex>{at(1, 2, 3)}) << fmt::format("{:?}", s);
        EXPECT_EQ(mesh->indices, (Indices{0, 0, 0})) << fmt::format("{:?}", s);
    }
}

TEST(ObjReader, RefusesWithTheLineAndKind) {
    const std::string three_positions = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    // The expected error holds the 1-based line and the kind. IndexOutOfRange carries the index as
    // written, even when it is zero or the most negative 64-bit value, and InvalidFaceCorner
    // carries the corner token, cut at whitespace or a comment. A corner's syntax is checked
    // before its range, so "f 0/x" is a syntax error. Corners are still taken one by one, so in "f
    // 0 x" the 0 fails first, and a bad corner is reported before the face is found to have fewer
    // than three corners. Only a line feed ends a line; a lone CR, a vertical tab or a NEL does
    // not.
    const struct {
        const char* name;
        std::string text;
        ObjError error;
    } cases[] = {
        {"v with two numbers", "v 1 2\n", {1, ObjErrorKind::InvalidVector{}}},
        {"v with four numbers (a homogeneous w)", "v 1 2 3 1\n", {1, ObjErrorKind::InvalidVector{}}},
        {"v with an incomplete colour", "v 1 2 3 1 1\n", {1, ObjErrorKind::InvalidVector{}}},
        {"v whose third token is not a number", "v 1 2 0x3\n", {1, ObjErrorKind::InvalidVector{}}},
        {"v with nothing", "v\n", {1, ObjErrorKind::InvalidVector{}}},
        {"U+001C is no whitespace: the number ends in it", "v 0 0 0\x1c\n", {1, ObjErrorKind::InvalidVector{}}},
        {"vt with nothing", "vt # u v\n", {1, ObjErrorKind::InvalidVector{}}},
        {"vn with two numbers", "vn 0 1\n", {1, ObjErrorKind::InvalidVector{}}},
        {"a number split by a digit separator", "vn 0 1 1'0\n", {1, ObjErrorKind::InvalidVector{}}},
        {"face with two corners", three_positions + "f 1 2\n", {4, ObjErrorKind::DegenerateFace{}}},
        {"f line without corners", three_positions + "f # none\n", {4, ObjErrorKind::DegenerateFace{}}},
        {"corner 0", three_positions + "f 0 1 2\n", {4, ObjErrorKind::IndexOutOfRange{0}}},
        {"corner past the end", three_positions + "f 1 2 4\n", {4, ObjErrorKind::IndexOutOfRange{4}}},
        {"negative corner past the start", three_positions + "f -4 1 2\n", {4, ObjErrorKind::IndexOutOfRange{-4}}},
        {"position defined on a later line",
         "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 1 1 0\n",
         {3, ObjErrorKind::IndexOutOfRange{3}}},
        {"texture coordinate out of range",
         three_positions + "vt 0 0\nf 1/1 2/2 3/1\n",
         {5, ObjErrorKind::IndexOutOfRange{2}}},
        {"normal out of range",
         three_positions + "vn 0 0 1\nf 1//1 2//-2 3//1\n",
         {5, ObjErrorKind::IndexOutOfRange{-2}}},
        {"most negative index",
         three_positions + "f 1 2 -9223372036854775808\n",
         {4, ObjErrorKind::IndexOutOfRange{std::numeric_limits<std::int64_t>::min()}}},
        {"four parts", three_positions + "f 1/2/3/4 1 2\n", {4, ObjErrorKind::InvalidFaceCorner{"1/2/3/4"}}},
        {"empty position part", three_positions + "f /1/1 1 2\n", {4, ObjErrorKind::InvalidFaceCorner{"/1/1"}}},
        {"non-numeric part", three_positions + "f 1 2 1/x\n", {4, ObjErrorKind::InvalidFaceCorner{"1/x"}}},
        {"index beyond 64 bits",
         three_positions + "f 1 2 99999999999999999999\n",
         {4, ObjErrorKind::InvalidFaceCorner{"99999999999999999999"}}},
        {"syntax before range", "f 0/x 1 2\n", {1, ObjErrorKind::InvalidFaceCorner{"0/x"}}},
        {"corners are taken in order", "f 0 x\n", {1, ObjErrorKind::IndexOutOfRange{0}}},
        {"a lone CR does not end a line", "# one\rv 1 2\nv 1 2\n", {2, ObjErrorKind::InvalidVector{}}},
        {"a corner error before the face is known to be degenerate",
         three_positions + "f 1 x\n",
         {4, ObjErrorKind::InvalidFaceCorner{"x"}}},
        {"token ends at a comment", three_positions + "f 1 2 3/x#4\n", {4, ObjErrorKind::InvalidFaceCorner{"3/x"}}},
        {"invalid UTF-8 is part of the token",
         three_positions + "f 1 2 3\xff\n",
         {4, ObjErrorKind::InvalidFaceCorner{"3\xff"}}},
        {"a zero-width space is not whitespace",
         three_positions + "f 1 2\xE2\x80\x8B"
                           "3\n",
         {4, ObjErrorKind::InvalidFaceCorner{"2\xE2\x80\x8B"
                                             "3"}}},
        {"a cut-off whitespace encoding at the end",
         three_positions + "f 1 2 3\xE2\x80",
         {4, ObjErrorKind::InvalidFaceCorner{"3\xE2\x80"}}},
        {"comment and blank lines count", "# one\n\nv 1 2\n", {3, ObjErrorKind::InvalidVector{}}},
        {"CRLF lines count once", "# one\r\n\r\nv 1 2\r\n", {3, ObjErrorKind::InvalidVector{}}},
        {"a vertical tab or NEL does not end a line",
         "# one\v\xC2\x85v 1 2\nv 1 2\n",
         {2, ObjErrorKind::InvalidVector{}}},
        {"the first error ends the read",
         three_positions + "f 1 2 3\nf 1 2\nv 1\n",
         {5, ObjErrorKind::DegenerateFace{}}},
        {"an error on the last line without a line feed",
         three_positions + "f 1 2 9",
         {4, ObjErrorKind::IndexOutOfRange{9}}},
    };
    // ASSERT_FALSE stops the test before error() can be read from a text that was unexpectedly
    // accepted.
    for (const auto& c : cases) {
        const auto mesh = Mesh::from_obj(c.text);
        ASSERT_FALSE(mesh.has_value()) << c.name;
        EXPECT_EQ(mesh.error(), c.error) << c.name;
    }
}

// One position per vertex: "v k 0 0" on line k + 1 for k = 0 .. count - 1.
std::string numbered_positions(std::size_t count) {
    // Position k has x = k, so when positions are first used in file order, vertex k equals at(k,
    // 0, 0).
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += fmt::format("v {} 0 0\n", k);
    return text;
}

// Lists the corners from first to last inclusive; for example, face_over(1, 4) is "f 1 2 3 4".
std::string face_over(std::size_t first, std::size_t last) {
    std::string text = "f";
    for (std::size_t k = first; k <= last; ++k) text += fmt::format(" {}", k);
    return text + "\n";
}

TEST(ObjReader, HoldsAtMost65536Vertices) {
    const std::string full = numbered_positions(65537) + face_over(1, 65536) + "f 65536 1 2\n";
    const auto mesh = Mesh::from_obj(full);
    ASSERT_TRUE(mesh.has_value()) << describe(mesh.error());
    // 65536 vertices are exactly the indices a std::uint16_t can hold, 0 to 65535.
    ASSERT_EQ(mesh->vertices.size(), 65536U);
    for (std::size_t k = 0; k < mesh->vertices.size(); ++k) {
        ASSERT_EQ(mesh->vertices[k], at(static_cast<float>(k), 0, 0)) << k;
    }
    // 65534 fan triangles plus the single triangle of the last face.
    ASSERT_EQ(mesh->indices.size(), 3U * 65534U + 3U);
    // The last fan triangle is (0, 65534, 65535), and "f 65536 1 2" maps to the known vertices
    // 65535, 0 and 1.
    EXPECT_EQ((Indices(mesh->indices.end() - 6, mesh->indices.end())), (Indices{0, 65534, 65535, 65535, 0, 1}));

    // Known corners still resolve once the map is full; the 65537th distinct
    // one does not.
    const auto refused = Mesh::from_obj(full + "f 3 2 1\nf 1 2 65537\n");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), (ObjError{65541, ObjErrorKind::TooManyVertices{}}));

    const auto in_one_face = Mesh::from_obj(numbered_positions(65537) + face_over(1, 65537));
    ASSERT_FALSE(in_one_face.has_value());
    EXPECT_EQ(in_one_face.error(), (ObjError{65538, ObjErrorKind::TooManyVertices{}}));
}

} // namespace
