// The committed flamingo model, its texture atlas and the two shaders, checked
// by reading the files in assets/ themselves: the demo embeds exactly these
// bytes, so a regenerated or hand-edited asset that breaks a property the
// loaders and the renderer rely on must fail here.

#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <ranges>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {


// Resolves the path against ORVEL_SOURCE_DIR, so the tests read the committed files whatever the
// working directory. A file that cannot be opened fails the current test and yields an empty
// string, which the callers' own checks then reject.
std::string read_asset(std::string_view relative) {
    std::filesystem::path const path = std::filesystem::path{ORVEL_SOURCE_DIR} / relative;
    std::ifstream in{path, std::ios::binary};
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    // Binary mode keeps carriage returns as they are, so the line-ending tests can find them.
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// Splits at every line feed; a final line feed yields a last, empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Keeps empty parts: "a  b" split at a space gives "a", "", "b", and an empty text gives one empty
// part. So front() always exists, which read_obj relies on for every line, even a blank one.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find(separator, start);
        // When there is no further separator, the npos count takes the rest of the text.
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Parses the whole text or gives nothing. "12" gives 12, but "12x", "" and " 12" give nullopt,
// because from_chars must stop exactly at the end and does not skip spaces. A minus sign is
// rejected for size_t, so negative OBJ indices fail here.
template <class T>
std::optional<T> parse(std::string_view text) {
    T value{};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}


struct Vec3 {
    double x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: cross((1,0,0), (0,1,0)) gives (0,0,1).
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(Vec3 a) { return std::sqrt(dot(a, a)); }

struct Texcoord {
    double u, v;
};

// Zero-based indices into the whole file's element lists.
struct Corner {
    std::size_t position, texcoord, normal;
    // The defaulted ordering lets corners go into a std::set, which counts distinct
    // position/texcoord/normal triples.
    auto operator<=>(Corner const&) const = default;
};

struct Face {
    std::array<Corner, 4> corners;
    // The one-based line number of the face in the file, used in messages.
    std::size_t line;
};

// Half-open ranges of the elements an object defines, and its faces.
struct Object {
    std::string name;
    std::string material;
    std::size_t positions_begin = 0, positions_end = 0;
    std::size_t texcoords_begin = 0, texcoords_end = 0;
    std::size_t normals_begin = 0, normals_end = 0;
    std::vector<Face> faces;
};

struct Obj {
    std::vector<Vec3> positions;
    std::vector<Texcoord> texcoords;
    std::vector<Vec3> normals;
    std::vector<Object> objects;
    std::vector<std::string> errors;  // empty when the text has the asset's exact shape
};

// The enumerators are in the order an object's lines must come. enter compares their underlying
// values, so reordering them changes what counts as in order.
enum class Section { position, texcoord, normal, material, face };

// Reads the body of the asset after its three header lines. Stricter than
// the demo's reader on purpose: it accepts only the layout the asset
// promises (objects of v, vt, vn, one usemtl, f lines; quads of p/t/n with
// absolute indices into the object's own elements) and reports the rest.
Obj read_obj(std::string_view text) {
    Obj obj;
    auto const lines = split_lines(text);
    auto error = [&](std::size_t line, std::string const& what) {
        obj.errors.push_back("line " + std::to_string(line) + ": " + what);
    };

    std::optional<Section> section;
    // Starts at index 3, after the three header lines, which a test checks on its own. The numbers
    // in errors stay one-based for the whole file.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        std::size_t const number = i + 1;
        auto const tokens = split(lines[i], ' ');
        std::string_view const keyword = tokens.front();

        auto read_numbers = [&](std::size_t count) {
            std::vector<double> values;
            // On a wrong count it records one error and returns zeros, so the caller still pushes
            // an element and the file's indices stay aligned.
            if (tokens.size() != count + 1) {
                error(number, "expected " + std::to_string(count) + " numbers");
                values.assign(count, 0.0);
                return values;
            }
            for (std::size_t k = 1; k < tokens.size(); ++k) {
                auto const value = parse<double>(tokens[k]);
                if (!value) {
                    error(number, "not a number: " + std::string{tokens[k]});
                }
                // A token that is not a number also becomes 0.0, so the element keeps its place.
                values.push_back(value.value_or(0.0));
            }
            return values;
        };
        // Each object runs v, vt, vn, usemtl, f in that order, none missing.
        auto enter = [&](Section next) {
            // starts allows only v right after an o. same allows repeating a section, except
            // usemtl, so two usemtl lines in a row are reported. following allows the next
            // enumerator. For example, v then vn skips vt and is reported, while f after f passes.
            bool const starts = !section && next == Section::position;
            bool const same = section == next;
            bool const following = section && static_cast<int>(*section) + 1 == static_cast<int>(next);
            if (!starts && !(same && next != Section::material) && !following) {
                error(number, "out of order: " + std::string{keyword});
            }
            section = next;
        };

        // An element before any o line is reported and then given an empty object, so the back()
        // calls below always have an object to update.
        if (keyword != "o" && obj.objects.empty()) {
            error(number, "element before the first object line");
            obj.objects.emplace_back();
        }
        if (keyword == "o") {
            // An o that comes while the previous object is still short of its faces is reported.
            if (section && section != Section::face) {
                error(number, "previous object has no faces");
            }
            if (tokens.size() != 2) {
                error(number, "object line needs one name");
            }
            Object o;
            o.name = tokens.size() > 1 ? std::string{tokens[1]} : std::string{};
            // The new object's ranges start empty at the current totals. For example, after 10
            // positions both ends are 10, and each v line below moves the end.
            o.positions_begin = o.positions_end = obj.positions.size();
            o.texcoords_begin = o.texcoords_end = obj.texcoords.size();
            o.normals_begin = o.normals_end = obj.normals.size();
            obj.objects.push_back(std::move(o));
            // Clearing the section means the next element line must be a v.
            section = std::nullopt;
        } else if (keyword == "v") {
            enter(Section::position);
            auto const v = read_numbers(3);
            obj.positions.push_back({v[0], v[1], v[2]});
            obj.objects.back().positions_end = obj.positions.size();
        } else if (keyword == "vt") {
            enter(Section::texcoord);
            auto const v = read_numbers(2);
            obj.texcoords.push_back({v[0], v[1]});
            obj.objects.back().texcoords_end = obj.texcoords.size();
        } else if (keyword == "vn") {
            enter(Section::normal);
            auto const v = read_numbers(3);
            obj.normals.push_back({v[0], v[1], v[2]});
            obj.objects.back().normals_end = obj.normals.size();
        } else if (keyword == "usemtl") {
            enter(Section::material);
            if (tokens.size() != 2) {
                error(number, "material line needs one name");
            }
            obj.objects.back().material = tokens.size() > 1 ? std::string{tokens[1]} : std::string{};
        } else if (keyword == "f") {
            enter(Section::face);
            Object& o = obj.objects.back();
            if (tokens.size() != 5) {
                error(number, "face is not a quad");
                // A face without exactly four corners is reported and dropped, so its object keeps
                // one face fewer than the file lists.
                continue;
            }
            Face face{{}, number};
            for (std::size_t c = 0; c < 4; ++c) {
                auto const parts = split(tokens[c + 1], '/');
                std::array<std::optional<std::size_t>, 3> index{};
                // Anything but exactly three slash-separated parts leaves all three indices empty,
                // and each is then reported. "1//2" does have three parts, but its empty middle
                // fails to parse.
                if (parts.size() == 3) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        index[k] = parse<std::size_t>(parts[k]);
                    }
                }
                // Indices count across the file, so they must fall inside
                // the elements this object itself defined.
                auto resolve = [&](std::optional<std::size_t> one_based, std::size_t begin,
                                   std::size_t end) -> std::size_t {
                    // OBJ indices are one-based, while begin and end count elements from zero, so
                    // the accepted range is (begin, end]. An object holding elements 10 to 13
                    // (begin 10, end 14) accepts 11 to 14 and maps 11 to element 10.
                    if (!one_based || *one_based <= begin || *one_based > end) {
                        error(number, "corner " + std::string{tokens[c + 1]} +
                                          " is not p/t/n within its object");
                        // The tests use faces only after asserting that errors is empty, so an
                        // index returned here never reaches the geometry checks.
                        return begin;
                    }
                    return *one_based - 1;
                };
                face.corners[c] = {resolve(index[0], o.positions_begin, o.positions_end),
                                   resolve(index[1], o.texcoords_begin, o.texcoords_end),
                                   resolve(index[2], o.normals_begin, o.normals_end)};
            }
            o.faces.push_back(face);
        } else {
            error(number, "unexpected line: " + std::string{lines[i]});
        }
    }
    // The last object must end in its faces. A body with no lines leaves section unset and is
    // reported too; lines.size() is the last line's one-based number.
    if (section != Section::face) {
        error(lines.size(), "last object has no faces");
    }
    return obj;
}

// Problems with the faces' orientation; empty when every normal has unit
// length, matches its face's counter-clockwise winding and points out.
// Outward is shown per object: its quads close up with every edge walked
// once in each direction (consistent winding), and the volume they enclose
// is positive (so the consistent winding is the outward one).
std::vector<std::string> orientation_problems(Obj const& obj) {
    std::vector<std::string> problems;
    for (std::size_t index = 0; index < obj.objects.size(); ++index) {
        Object const& o = obj.objects[index];
        std::string const where = "object " + std::to_string(index + 1);
        // Each directed edge, as a pair of position indices, is counted. A closed, consistently
        // wound surface has each (a, b) once and its (b, a) once.
        std::map<std::pair<std::size_t, std::size_t>, int> edges;
        double volume = 0.0;
        for (Face const& face : o.faces) {
            std::string const at = where + " line " + std::to_string(face.line);
            std::array<Vec3, 4> p{};
            for (std::size_t c = 0; c < 4; ++c) {
                p[c] = obj.positions[face.corners[c].position];
                // Corner c's edge runs to the next corner, wrapping from corner 3 back to corner
                // 0.
                ++edges[{face.corners[c].position, face.corners[(c + 1) % 4].position}];
            }
            // Only the first corner's normal is tested; the check just below reports faces whose
            // corners name different normals.
            std::size_t const normal_index = face.corners[0].normal;
            if (std::ranges::any_of(face.corners,
                                    [&](Corner const& c) { return c.normal != normal_index; })) {
                problems.push_back(at + ": corners name different normals");
            }
            Vec3 const n = obj.normals[normal_index];
            if (std::abs(length(n) - 1.0) > 1e-5) {
                problems.push_back(at + ": normal is not unit length");
            }
            // Summed over the fan the reader builds, (0,1,2) and (0,2,3).
            Vec3 const area = [&] {
                // The two triangles' cross products add to twice the quad's vector area, which
                // points along its counter-clockwise normal. For cube face 1 4 3 2 at z = -0.5,
                // each gives (0,0,-1), so the sum (0,0,-2) agrees with the normal (0,0,-1).
                Vec3 const a = cross(p[1] - p[0], p[2] - p[0]);
                Vec3 const b = cross(p[2] - p[0], p[3] - p[0]);
                return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
            }();
            // The normal must lie within about 8 degrees of the area vector, since 0.99 is the
            // cosine of roughly 8.1 degrees. A flipped normal gives a cosine of -1 and is
            // reported.
            if (dot(area, n) < 0.99 * length(area) * length(n)) {
                problems.push_back(at + ": normal disagrees with the corner order");
            }
            // Each term a·(b×c) is six times the signed volume of the tetrahedron from the origin
            // to that triangle. Over a closed surface they add to six times the enclosed volume,
            // whatever the origin: 6 for the unit cube wound outward, -6 wound inward.
            volume += dot(p[0], cross(p[1], p[2])) + dot(p[0], cross(p[2], p[3]));
        }
        // An edge used twice in the same direction (a face wound against its neighbours) or with
        // no reverse (a hole) is reported. Positions are printed one-based, as in the file.
        for (auto const& [edge, count] : edges) {
            auto const reverse = edges.find({edge.second, edge.first});
            if (count != 1 || reverse == edges.end() || reverse->second != 1) {
                problems.push_back(where + ": edge " + std::to_string(edge.first + 1) + "-" +
                                   std::to_string(edge.second + 1) +
                                   " is not shared once each way");
            }
        }
        // This is the only check that catches an inside-out closed surface, whose faces each agree
        // with their own normals.
        if (volume <= 0.0) {
            problems.push_back(where + ": faces enclose no positive volume");
        }
    }
    return problems;
}


struct Png {
    spng_ihdr header{};
    std::vector<std::uint8_t> rgba;

    // Decoded rows are row-major RGBA8, with row 0 at the image's top. Texel (column 2, row 1) of
    // a 128-wide image starts at byte (1*128+2)*4 = 520.
    std::array<std::uint8_t, 4> texel(std::size_t column, std::size_t row) const {
        std::size_t const at = (row * header.width + column) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

std::optional<Png> decode_png(std::string const& bytes) {
    // The unique_ptr frees the spng context on every return path.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> const ctx{spng_ctx_new(0), &spng_ctx_free};
    Png png;
    std::size_t size = 0;
    // The chain stops at the first failing step. Decoding to SPNG_FMT_RGBA8 gives four bytes per
    // pixel whatever the stored format, so a 128-square image needs 65536 bytes.
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_get_ihdr(ctx.get(), &png.header) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) {
        return std::nullopt;
    }
    png.rgba.resize(size);
    if (spng_decode_image(ctx.get(), png.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) {
        return std::nullopt;
    }
    return png;
}

// The shared, read-once views of the committed files.
std::string const& committed_obj_text() {
    // Function-local statics read each file once per test run and share it across tests. A failed
    // read is reported against whichever test asks first.
    static std::string const text = read_asset("assets/flamingo.obj");
    return text;
}

Obj const& committed_obj() {
    static Obj const obj = read_obj(committed_obj_text());
    return obj;
}

Png const& committed_png() {
    static Png const png = [] {
        auto decoded = decode_png(read_asset("assets/flamingo.png"));
        if (!decoded) {
            ADD_FAILURE() << "assets/flamingo.png does not decode";
            // An image that does not decode leaves width 0 and no bytes, so the size assertions in
            // the PNG tests fail rather than index into nothing.
            return Png{};
        }
        return *std::move(decoded);
    }();
    return png;
}

// The RGB that must be the atlas's most common opaque colour.
constexpr std::array<std::uint8_t, 3> plumage_pink{220, 126, 168};

// Readable names for the cases of the parameterised suites below, in test
// names and in failure messages.
template <class Case>
std::string case_name(testing::TestParamInfo<Case> const& c) {
    // gtest accepts only letters, digits and underscores in parameter names, which is why the case
    // names are written like one_face_clockwise.
    return std::string{c.param.name};
}

template <class Case>
    requires requires(Case c) { c.name; }
// gtest finds this through argument-dependent lookup, since the case types share its namespace, so
// failure messages show a case's name instead of its bytes.
void PrintTo(Case const& c, std::ostream* out) {
    *out << c.name;
}

// ================================================================ OBJ text

TEST(FlamingoObjText, UsesLineFeedsOnlyAndEndsOnTheLastFace) {
    std::string const& text = committed_obj_text();
    ASSERT_FALSE(text.empty());
    // split_lines would turn a final line feed into an empty last line, which read_obj reports as
    // an unexpected line.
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
    // Header, then per object: o, v..., vt..., vn..., usemtl, f...
    EXPECT_EQ(split_lines(committed_obj_text()).size(), 3u + 14u + 208u + 720u + 180u + 14u + 180u);
}

struct KeywordCount {
    std::string_view name;  // the keyword
    std::size_t count;
};

class FlamingoObjKeywords : public testing::TestWithParam<KeywordCount> {};

TEST_P(FlamingoObjKeywords, AppearsTheExpectedNumberOfTimes) {
    std::size_t seen = 0;
    for (std::string_view const line : split_lines(committed_obj_text())) {
        // Only the first space-separated token is compared, so vt and vn lines are not counted as
        // v.
        if (split(line, ' ').front() == GetParam().name) ++seen;
    }
    EXPECT_EQ(seen, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Counts, FlamingoObjKeywords,
                         testing::Values(KeywordCount{"o", 14}, KeywordCount{"v", 208},
                                         KeywordCount{"vt", 720}, KeywordCount{"vn", 180},
                                         KeywordCount{"usemtl", 14}, KeywordCount{"f", 180},
                                         KeywordCount{"mtllib", 1}),
                         case_name<KeywordCount>);

TEST(FlamingoObjText, NamesTwelveMeshesAndTwoBodiesWithOneSharedMaterial) {
    Obj const& obj = committed_obj();
    ASSERT_EQ(obj.objects.size(), 14u);
    std::map<std::string, int> names;
    std::set<std::string> materials;
    for (Object const& o : obj.objects) {
        ++names[o.name];
        materials.insert(o.material);
    }
    // The two names' counts, 2 and 12, add up to the 14 objects asserted above.
    EXPECT_EQ(names, (std::map<std::string, int>{{"body", 2}, {"mesh", 12}}));
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_FALSE(materials.begin()->empty());
}

// ================================================================ OBJ geometry

struct AxisRange {
    std::string_view name;
    // A pointer to member picks the axis, so one test body serves x, y and z.
    double Vec3::*axis;
    double lowest, highest;    // every position lies within these
    double reach_low, reach_high;  // and the model extends at least this far
};

class FlamingoObjExtent : public testing::TestWithParam<AxisRange> {};

TEST_P(FlamingoObjExtent, StaysInsideItsBoxAndFillsIt) {
    AxisRange const& r = GetParam();
    auto const& positions = committed_obj().positions;
    ASSERT_FALSE(positions.empty());
    auto const [low, high] = std::ranges::minmax(positions | std::views::transform([&](Vec3 const& p) {
                                                     return p.*r.axis;
                                                 }));
    EXPECT_GE(low, r.lowest);
    EXPECT_LE(high, r.highest);
    // The reach bounds fail the test if the model shrinks. On y, lowest and reach_low are both
    // -2.0, so the lowest point must be exactly -2.0.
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
            // A face adds one normal use and four texcoord uses. So 180 faces need exactly the 180
            // normals and all 720 texcoords, and give 720 distinct corners.
            ++normal_uses[f.corners[0].normal];
            for (Corner const& c : f.corners) {
                ++texcoord_uses[c.texcoord];
                distinct.insert(c);
            }
        }
    }
    EXPECT_EQ(faces, 180u);
    // Equal sizes plus every count being one means each texcoord belongs to exactly one corner; an
    // unused texcoord would make the sizes differ.
    EXPECT_EQ(texcoord_uses.size(), obj.texcoords.size());
    EXPECT_TRUE(std::ranges::all_of(texcoord_uses, [](auto const& u) { return u.second == 1; }));
    EXPECT_EQ(normal_uses.size(), obj.normals.size());
    EXPECT_TRUE(std::ranges::all_of(normal_uses, [](auto const& u) { return u.second == 1; }));
    // The demo's reader makes one vertex per distinct corner.
    EXPECT_EQ(distinct.size(), 720u);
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

// Entry f here pairs with entry f of cube_faces, because cube_obj writes normal index f + 1 on
// face f.
constexpr std::array<std::string_view, 6> cube_normals{"0 0 -1", "0 0 1", "0 -1 0",
                                                       "0 1 0",  "-1 0 0", "1 0 0"};
// Positions are one-based indices into the eight vertices cube_obj writes. Face 1 4 3 2 runs
// counter-clockwise seen from -z.
constexpr std::array<std::string_view, 6> cube_faces{"1 4 3 2", "5 6 7 8", "1 2 6 5",
                                                     "4 8 7 3", "1 5 8 4", "2 3 7 6"};

std::string cube_obj(CubeCase const& c) {
    // Three header lines come first, because read_obj starts reading at the fourth line, o mesh.
    std::string text = "# cube\nmtllib flamingo.mtl\n\no mesh\n";
    for (std::string_view const v : {"-0.5 -0.5 -0.5", "0.5 -0.5 -0.5", "0.5 0.5 -0.5",
                                     "-0.5 0.5 -0.5", "-0.5 -0.5 0.5", "0.5 -0.5 0.5",
                                     "0.5 0.5 0.5", "-0.5 0.5 0.5"}) {
        text += "v " + std::string{v} + "\n";
    }
    // One shared texcoord is enough: every corner names it as /1/, which the object's range (begin
    // 0, end 1) accepts.
    text += "vt 0.5 0.5\n";
    for (std::string_view const n : c.normals) {
        text += "vn " + std::string{n} + "\n";
    }
    text += "usemtl m\n";
    for (std::size_t f = 0; f < c.faces.size(); ++f) {
        // An empty entry leaves that face out, which opens a hole for the open case. f still
        // advances, so later faces keep their own normals.
        if (c.faces[f].empty()) {
            continue;
        }
        text += "f";
        for (std::string_view const p : split(c.faces[f], ' ')) {
            text += " " + std::string{p} + "/1/" + std::to_string(f + 1);
        }
        text += "\n";
    }
    // Drops the last line feed, which read_obj would otherwise see as an empty, unexpected line.
    text.pop_back();
    return text;
}

class OrientationCheck : public testing::TestWithParam<CubeCase> {};

TEST_P(OrientationCheck, TellsSoundCubesFromFaultyOnes) {
    Obj const obj = read_obj(cube_obj(GetParam()));
    ASSERT_TRUE(obj.errors.empty()) << obj.errors.front();
    EXPECT_EQ(orientation_problems(obj).empty(), GetParam().sound);
}

// one_face_clockwise reverses the +x face, so its area opposes its normal and its edges run the
// same way as its neighbours'. one_normal_flipped and normal_not_unit change only that face's
// normal, to -x and to a length of 2. open drops the face, leaving four edges without a reverse.
INSTANTIATE_TEST_SUITE_P(
    Cubes, OrientationCheck,
    testing::Values(
        CubeCase{"sound", cube_normals, cube_faces, true},
        CubeCase{"one_face_clockwise",
                 cube_normals,
                 {"1 4 3 2", "5 6 7 8", "1 2 6 5", "4 8 7 3", "1 5 8 4", "6 7 3 2"},
                 false},
        CubeCase{"one_normal_flipped",
                 {"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "-1 0 0"},
                 cube_faces,
                 false},
        CubeCase{"normal_not_unit",
                 {"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "2 0 0"},
                 cube_faces,
                 false},
        // Every face turned inwards together: each face agrees with its
        // own normal, only the enclosed volume gives it away.
        CubeCase{"inside_out",
                 {"0 0 1", "0 0 -1", "0 1 0", "0 -1 0", "1 0 0", "-1 0 0"},
                 {"2 3 4 1", "8 7 6 5", "5 6 2 1", "3 7 8 4", "4 8 5 1", "6 7 3 2"},
                 false},
        CubeCase{"open",
                 cube_normals,
                 {"1 4 3 2", "5 6 7 8", "1 2 6 5", "4 8 7 3", "1 5 8 4", ""},
                 false}),
    case_name<CubeCase>);

// ================================================================ texture on the model

TEST(FlamingoTexcoords, LieInsideTheAtlasArea) {
    auto const& texcoords = committed_obj().texcoords;
    ASSERT_FALSE(texcoords.empty());
    // With a projection, minmax returns whole elements, hence the .u and .v below.
    auto const [u_low, u_high] = std::ranges::minmax(texcoords, {}, &Texcoord::u);
    auto const [v_low, v_high] = std::ranges::minmax(texcoords, {}, &Texcoord::v);
    EXPECT_GE(u_low.u, 0.0);
    EXPECT_LE(u_high.u, 0.6531);
    EXPECT_GE(v_low.v, 0.1875);
    EXPECT_LE(v_high.v, 1.0);
}

// Not only the corners: the reader splits each quad into the fan (0,1,2),
// (0,2,3), and texturing interpolates across each triangle, so points spread
// over both triangles must all land on opaque texels too.
TEST(FlamingoTexcoords, MapEveryFaceOntoOpaqueTexels) {
    Obj const& obj = committed_obj();
    ASSERT_TRUE(obj.errors.empty()) << "the layout is broken; HasTheAssetLayoutThroughout says how";
    Png const& png = committed_png();
    ASSERT_EQ(png.header.width, 128u);
    ASSERT_EQ(png.header.height, 128u);
    // Maps u to a column and flips v, because v = 1 is the image's top row 0. For example, (0.5,
    // 0.25) lands on column 64, row 96.
    auto opaque = [&](double u, double v) {
        double const column = std::floor(u * 128.0);
        double const row = std::floor((1.0 - v) * 128.0);
        // v = 0 gives row 128 and u = 1 gives column 128, both just outside the image, so both
        // count as not opaque.
        if (column < 0.0 || column > 127.0 || row < 0.0 || row > 127.0) {
            return false;
        }
        return png.texel(static_cast<std::size_t>(column), static_cast<std::size_t>(row))[3] == 255;
    };
    // With four steps each triangle gets 15 sample points (5 + 4 + 3 + 2 + 1). The barycentric
    // weights go in quarters, and i + j <= steps keeps w0 from going negative.
    constexpr int steps = 4;
    for (Object const& o : obj.objects) {
        for (Face const& f : o.faces) {
            // Both fan triangles start at corner 0, as the reader splits them.
            for (auto const& [b, c] : {std::pair{1, 2}, std::pair{2, 3}}) {
                Texcoord const t0 = obj.texcoords[f.corners[0].texcoord];
                Texcoord const t1 = obj.texcoords[f.corners[static_cast<std::size_t>(b)].texcoord];
                Texcoord const t2 = obj.texcoords[f.corners[static_cast<std::size_t>(c)].texcoord];
                for (int i = 0; i <= steps; ++i) {
                    for (int j = 0; i + j <= steps; ++j) {
                        double const w1 = static_cast<double>(i) / steps;
                        double const w2 = static_cast<double>(j) / steps;
                        double const w0 = 1.0 - w1 - w2;
                        double const u = w0 * t0.u + w1 * t1.u + w2 * t2.u;
                        double const v = w0 * t0.v + w1 * t1.v + w2 * t2.v;
                        EXPECT_TRUE(opaque(u, v)) << "face on line " << f.line << " at (" << u
                                                  << ", " << v << ")";
                    }
                }
            }
        }
    }
}

// ================================================================ PNG

TEST(FlamingoPng, IsA128SquareEightBitRgbaImageWithoutInterlace) {
    Png const& png = committed_png();
    EXPECT_EQ(png.header.width, 128u);
    EXPECT_EQ(png.header.height, 128u);
    EXPECT_EQ(png.header.bit_depth, 8);
    EXPECT_EQ(png.header.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    EXPECT_EQ(png.header.interlace_method, SPNG_INTERLACE_NONE);
    EXPECT_EQ(png.rgba.size(), 128u * 128u * 4u);
}

TEST(FlamingoPng, IsOpaqueOrTransparentBlackAndOpaqueOnlyInItsCorner) {
    Png const& png = committed_png();
    ASSERT_EQ(png.rgba.size(), 128u * 128u * 4u);
    std::size_t opaque = 0;
    for (std::size_t row = 0; row < 128; ++row) {
        for (std::size_t column = 0; column < 128; ++column) {
            auto const [r, g, b, a] = png.texel(column, row);
            SCOPED_TRACE(testing::Message() << "texel column " << column << " row " << row);
            // Alpha is only 0 or 255, so blending never shows partly covered texels, and the
            // transparent ones must be black. The ASSERTs stop at the first bad texel, and
            // SCOPED_TRACE names it.
            ASSERT_TRUE(a == 0 || a == 255) << int{a};
            if (a == 0) {
                ASSERT_EQ(r | g | b, 0);
            } else {
                ++opaque;
                // Opaque texels lie within columns 0 to 83 and rows 0 to 103, an 84 by 104 corner.
                // More than half of that corner, over 4368 texels, must be opaque.
                ASSERT_LE(column, 83u);
                ASSERT_LE(row, 103u);
            }
        }
    }
    EXPECT_GT(opaque, 84u * 104u / 2);
}

TEST(FlamingoPng, IsMostlyPlumagePinkWithShadingDetail) {
    Png const& png = committed_png();
    std::map<std::array<std::uint8_t, 3>, std::size_t> colours;
    // Steps one texel of four bytes at a time, and counts only opaque texels by their RGB.
    for (std::size_t at = 0; at + 3 < png.rgba.size(); at += 4) {
        if (png.rgba[at + 3] == 255) {
            ++colours[{png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]}];
        }
    }
    ASSERT_FALSE(colours.empty());
    auto const pink = colours.find(plumage_pink);
    ASSERT_NE(pink, colours.end());
    // Pink must be strictly more common than every other opaque colour.
    for (auto const& [colour, count] : colours) {
        if (colour != plumage_pink) {
            EXPECT_LT(count, pink->second) << int{colour[0]} << "," << int{colour[1]} << ","
                                           << int{colour[2]};
        }
    }
    // Between 200 and 250 distinct colours shows shading without turning into noise.
    EXPECT_GE(colours.size(), 200u);
    EXPECT_LE(colours.size(), 250u);
}

// ================================================================ shaders

struct ShaderFile {
    std::string_view name;
    std::string_view path;
    std::size_t bytes;
};

class ShaderFiles : public testing::TestWithParam<ShaderFile> {};

TEST_P(ShaderFiles, HaveTheirExactLengthAndPlainLineFeedText) {
    std::string const text = read_asset(GetParam().path);
    // The exact byte counts, 800 and 440, mean any edit to a shader, even to whitespace, fails
    // until it is matched here.
    EXPECT_EQ(text.size(), GetParam().bytes);
    EXPECT_TRUE(text.starts_with("#version 400 core\n\n"));
    EXPECT_TRUE(text.ends_with("\n}\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, ShaderFiles,
    testing::Values(ShaderFile{"vertex", "assets/shaders/flamingo.vert", 800},
                    ShaderFile{"fragment", "assets/shaders/flamingo.frag", 440}),
    case_name<ShaderFile>);

struct ShaderLine {
    std::string_view name;
    std::string_view path;
    std::string_view line;
};

class ShaderLines : public testing::TestWithParam<ShaderLine> {};

TEST_P(ShaderLines, AppearAsAWholeLine) {
    std::string const text = read_asset(GetParam().path);
    auto const lines = split_lines(text);
    // A count of exactly one requires the whole line with its exact spacing and trailing comment,
    // and a second copy fails as well.
    EXPECT_EQ(std::ranges::count(lines, GetParam().line), 1) << GetParam().line;
}

constexpr std::string_view vert = "assets/shaders/flamingo.vert";
constexpr std::string_view frag = "assets/shaders/flamingo.frag";

INSTANTIATE_TEST_SUITE_P(
    Assets, ShaderLines,
    testing::Values(
        ShaderLine{"model_matrix", vert, "in mat4 a_ModelMatrix; // per instance"},
        ShaderLine{"frame_block", vert, "layout(std140) uniform FrameData {"},
        ShaderLine{"time_member", vert, "    vec4 u_Time;"},
        ShaderLine{"position", vert,
                   "    gl_Position = u_ViewProjection * a_ModelMatrix * vec4(a_Position, 1.0);"},
        ShaderLine{"normal", vert, "    v_Normal = (a_ModelMatrix * vec4(a_Normal, 0.0)).xyz;"},
        ShaderLine{"texcoord", vert,
                   "    v_Texcoord = a_Texcoord0;// + sin(u_Time.x + (gl_Position.x + "
                   "gl_Position.y));"},
        ShaderLine{"fade", vert,
                   "    v_ColorMul = clamp(u_Time.z, 0.0, 1.0) * clamp((208.0 - u_Time.z) * "
                   "0.125, 0.0, 1.0);"},
        ShaderLine{"albedo", frag, "uniform sampler2D u_Albedo;"},
        ShaderLine{"output", frag, "out vec4 color;"},
        ShaderLine{"sample", frag, "    color *= texture(u_Albedo, v_Texcoord);"},
        ShaderLine{"lambert", frag,
                   "    color *= clamp(dot(normalize(v_Normal), normalize(v_SunDirection.xyz)), "
                   "0.0, 1.0);"},
        ShaderLine{"fade_applied", frag, "    color *= v_ColorMul;"}),
    case_name<ShaderLine>);

}  // namespace
