// The committed flamingo model, assets/flamingo.obj, checked by reading the
// file itself: the demo embeds exactly these bytes, so a regenerated or
// hand-edited model that breaks a property the OBJ reader and the renderer
// rely on must fail here.

#include "flamingo_obj_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <ranges>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace orvel::testing::flamingo_obj;
using orvel::testing::asset_text::case_name;
using orvel::testing::asset_text::PrintTo;

// ================================================================ OBJ text

TEST(FlamingoObjText, UsesLineFeedsOnlyAndEndsOnTheLastFace) {
    std::string const& text = committed_obj_text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    auto const lines = split_lines(text);
    EXPECT_TRUE(lines.back().starts_with("f ")) << lines.back();
}

TEST(FlamingoObjText, OpensWithGeneratorCommentMaterialLibraryAndBlankLine) {
    auto const lines = split_lines(committed_obj_text());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "# orvel_flamingogen");
    EXPECT_EQ(lines[1], "mtllib flamingo.mtl");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "o body");
}

TEST(FlamingoObjText, HasTheAssetLayoutThroughout) {
    Obj const& obj = committed_obj();
    for (std::string const& e : obj.errors) {
        ADD_FAILURE() << e;
    }
    // Header, then per object: o, v..., vt..., vn..., usemtl, f..., and no
    // other line anywhere.
    std::size_t lines = 3;
    for (Object const& o : obj.objects) {
        lines += 2 + (o.positions_end - o.positions_begin) + (o.texcoords_end - o.texcoords_begin) +
                 (o.normals_end - o.normals_begin) + o.faces.size();
    }
    EXPECT_EQ(split_lines(committed_obj_text()).size(), lines);
}

TEST(FlamingoObjText, DrawsEveryObjectWithTheOneMaterialOfOneLibrary) {
    Obj const& obj = committed_obj();
    ASSERT_FALSE(obj.objects.empty());
    std::size_t libraries = 0;
    for (std::string_view const line : split_lines(committed_obj_text())) {
        if (split(line, ' ').front() == "mtllib") ++libraries;
    }
    EXPECT_EQ(libraries, 1u);
    std::set<std::string> materials;
    for (Object const& o : obj.objects) {
        EXPECT_FALSE(o.faces.empty()) << o.name;
        materials.insert(o.material);
    }
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_FALSE(materials.begin()->empty());
}

// ================================================================ OBJ geometry

struct AxisRange {
    std::string_view name;
    double Vec3::*axis;
    double lowest, highest;       // every position lies within these
    double reach_low, reach_high; // and the model extends at least this far
};

class FlamingoObjExtent : public testing::TestWithParam<AxisRange> {};

TEST_P(FlamingoObjExtent, StaysInsideItsBoxAndFillsIt) {
    AxisRange const& r = GetParam();
    auto const& positions = committed_obj().positions;
    ASSERT_FALSE(positions.empty());
    auto const [low, high] =
        std::ranges::minmax(positions | std::views::transform([&](Vec3 const& p) { return p.*r.axis; }));
    EXPECT_GE(low, r.lowest);
    EXPECT_LE(high, r.highest);
    EXPECT_LE(low, r.reach_low);
    EXPECT_GE(high, r.reach_high);
}

// Standing on y = -2 and facing along Z, so its length lies along Z.
INSTANTIATE_TEST_SUITE_P(Axes, FlamingoObjExtent,
                         testing::Values(AxisRange{"x", &Vec3::x, -0.5, 0.5, -0.45, 0.45},
                                         AxisRange{"y", &Vec3::y, -2.0, 1.4, -2.0, 1.3},
                                         AxisRange{"z", &Vec3::z, -1.95, 1.2, -1.8, 1.1}),
                         case_name<AxisRange>);

TEST(FlamingoObjFaces, GiveEveryCornerItsOwnTexcoordAndEveryFaceItsOwnNormal) {
    Obj const& obj = committed_obj();
    ASSERT_TRUE(obj.errors.empty()) << "the layout is broken; HasTheAssetLayoutThroughout says how";
    std::map<std::size_t, int> texcoord_uses;
    std::map<std::size_t, int> normal_uses;
    std::set<Corner> distinct;
    std::size_t faces = 0;
    for (Object const& o : obj.objects) {
        for (Face const& f : o.faces) {
            ++faces;
            ++normal_uses[f.corners[0].normal];
            for (Corner const& c : f.corners) {
                ++texcoord_uses[c.texcoord];
                distinct.insert(c);
            }
        }
    }
    EXPECT_GT(faces, 0u);
    EXPECT_EQ(texcoord_uses.size(), obj.texcoords.size());
    EXPECT_TRUE(std::ranges::all_of(texcoord_uses, [](auto const& u) { return u.second == 1; }));
    EXPECT_EQ(normal_uses.size(), obj.normals.size());
    EXPECT_TRUE(std::ranges::all_of(normal_uses, [](auto const& u) { return u.second == 1; }));
    // The demo's reader makes one vertex per distinct corner, and the mesh
    // buffer indexes them with 16-bit indices.
    EXPECT_LE(distinct.size(), 65536u);
}

TEST(FlamingoObjFaces, HaveUnitNormalsPointingOutOfCounterClockwiseCorners) {
    Obj const& obj = committed_obj();
    ASSERT_TRUE(obj.errors.empty()) << "the layout is broken; HasTheAssetLayoutThroughout says how";
    for (std::string const& p : orientation_problems(obj)) {
        ADD_FAILURE() << p;
    }
}

// The orientation check itself, on a unit cube: it must accept a sound
// cube and catch each way of getting a face wrong.
struct CubeCase {
    std::string_view name;
    std::array<std::string_view, 6> normals;
    std::array<std::string_view, 6> faces;
    bool sound;
};

constexpr std::array<std::string_view, 6> cube_normals{"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "1 0 0"};
constexpr std::array<std::string_view, 6> cube_faces{"1 4 3 2", "5 6 7 8", "1 2 6 5", "4 8 7 3", "1 5 8 4", "2 3 7 6"};

std::string cube_obj(CubeCase const& c) {
    std::string text = "# cube\nmtllib flamingo.mtl\n\no mesh\n";
    for (std::string_view const v : {"-0.5 -0.5 -0.5", "0.5 -0.5 -0.5", "0.5 0.5 -0.5", "-0.5 0.5 -0.5",
                                     "-0.5 -0.5 0.5", "0.5 -0.5 0.5", "0.5 0.5 0.5", "-0.5 0.5 0.5"}) {
        text += "v " + std::string{v} + "\n";
    }
    text += "vt 0.5 0.5\n";
    for (std::string_view const n : c.normals) {
        text += "vn " + std::string{n} + "\n";
    }
    text += "usemtl m\n";
    for (std::size_t f = 0; f < c.faces.size(); ++f) {
        if (c.faces[f].empty()) {
            continue;
        }
        text += "f";
        for (std::string_view const p : split(c.faces[f], ' ')) {
            text += " " + std::string{p} + "/1/" + std::to_string(f + 1);
        }
        text += "\n";
    }
    text.pop_back();
    return text;
}

class OrientationCheck : public testing::TestWithParam<CubeCase> {};

TEST_P(OrientationCheck, TellsSoundCubesFromFaultyOnes) {
    Obj const obj = read_obj(cube_obj(GetParam()));
    ASSERT_TRUE(obj.errors.empty()) << obj.errors.front();
    EXPECT_EQ(orientation_problems(obj).empty(), GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(
    Cubes, OrientationCheck,
    testing::Values(
        CubeCase{"sound", cube_normals, cube_faces, true},
        CubeCase{"one_face_clockwise",
                 cube_normals,
                 {"1 4 3 2", "5 6 7 8", "1 2 6 5", "4 8 7 3", "1 5 8 4", "6 7 3 2"},
                 false},
        CubeCase{"one_normal_flipped", {"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "-1 0 0"}, cube_faces, false},
        CubeCase{"normal_not_unit", {"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "2 0 0"}, cube_faces, false},
        // Every face turned inwards together: each face agrees with its
        // own normal, only the enclosed volume gives it away.
        CubeCase{"inside_out",
                 {"0 0 1", "0 0 -1", "0 1 0", "0 -1 0", "1 0 0", "-1 0 0"},
                 {"2 3 4 1", "8 7 6 5", "5 6 2 1", "3 7 8 4", "4 8 5 1", "6 7 3 2"},
                 false},
        CubeCase{"open", cube_normals, {"1 4 3 2", "5 6 7 8", "1 2 6 5", "4 8 7 3", "1 5 8 4", ""}, false}),
    case_name<CubeCase>);

} // namespace
