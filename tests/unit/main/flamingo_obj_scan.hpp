#pragma once

#include "asset_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The flamingo model's text as a test reads it. Independent of the demo's OBJ
// reader on purpose: it checks the shipped file without trusting the code under test.
namespace orvel::testing::flamingo_obj {

using asset_text::parse;
using asset_text::read_asset;
using asset_text::split;
using asset_text::split_lines;

struct Vec3 {
    double x, y, z;
};

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }

struct Texcoord {
    double u, v;
};

// Zero-based indices into the whole file's element lists.
struct Corner {
    std::size_t position, texcoord, normal;
    auto operator<=>(Corner const&) const = default;
};

struct Face {
    std::array<Corner, 4> corners;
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
    std::vector<std::string> errors; // empty when the text has the asset's exact shape
};

enum class Section { position, texcoord, normal, material, face };

// Reads the body of the asset after its three header lines. Stricter than
// the demo's reader on purpose: it accepts only the layout the asset
// promises (objects of v, vt, vn, one usemtl, f lines; quads of p/t/n with
// absolute indices into the object's own elements) and reports the rest.
inline Obj read_obj(std::string_view text) {
    Obj obj;
    auto const lines = split_lines(text);
    auto error = [&](std::size_t line, std::string const& what) {
        obj.errors.push_back("line " + std::to_string(line) + ": " + what);
    };

    std::optional<Section> section;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        std::size_t const number = i + 1;
        auto const tokens = split(lines[i], ' ');
        std::string_view const keyword = tokens.front();

        auto read_numbers = [&](std::size_t count) {
            std::vector<double> values;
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
                values.push_back(value.value_or(0.0));
            }
            return values;
        };
        // Each object runs v, vt, vn, usemtl, f in that order, none missing.
        auto enter = [&](Section next) {
            bool const starts = !section && next == Section::position;
            bool const same = section == next;
            bool const following = section && static_cast<int>(*section) + 1 == static_cast<int>(next);
            if (!starts && !(same && next != Section::material) && !following) {
                error(number, "out of order: " + std::string{keyword});
            }
            section = next;
        };

        if (keyword != "o" && obj.objects.empty()) {
            error(number, "element before the first object line");
            obj.objects.emplace_back();
        }
        if (keyword == "o") {
            if (section && section != Section::face) {
                error(number, "previous object has no faces");
            }
            if (tokens.size() != 2) {
                error(number, "object line needs one name");
            }
            Object o;
            o.name = tokens.size() > 1 ? std::string{tokens[1]} : std::string{};
            o.positions_begin = o.positions_end = obj.positions.size();
            o.texcoords_begin = o.texcoords_end = obj.texcoords.size();
            o.normals_begin = o.normals_end = obj.normals.size();
            obj.objects.push_back(std::move(o));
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
                continue;
            }
            Face face{{}, number};
            for (std::size_t c = 0; c < 4; ++c) {
                auto const parts = split(tokens[c + 1], '/');
                std::array<std::optional<std::size_t>, 3> index{};
                if (parts.size() == 3) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        index[k] = parse<std::size_t>(parts[k]);
                    }
                }
                // Indices count across the file, so they must fall inside
                // the elements this object itself defined.
                auto resolve = [&](std::optional<std::size_t> one_based, std::size_t begin,
                                   std::size_t end) -> std::size_t {
                    if (!one_based || *one_based <= begin || *one_based > end) {
                        error(number, "corner " + std::string{tokens[c + 1]} + " is not p/t/n within its object");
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
inline std::vector<std::string> orientation_problems(Obj const& obj) {
    std::vector<std::string> problems;
    for (std::size_t index = 0; index < obj.objects.size(); ++index) {
        Object const& o = obj.objects[index];
        std::string const where = "object " + std::to_string(index + 1);
        std::map<std::pair<std::size_t, std::size_t>, int> edges;
        double volume = 0.0;
        for (Face const& face : o.faces) {
            std::string const at = where + " line " + std::to_string(face.line);
            std::array<Vec3, 4> p{};
            for (std::size_t c = 0; c < 4; ++c) {
                p[c] = obj.positions[face.corners[c].position];
                ++edges[{face.corners[c].position, face.corners[(c + 1) % 4].position}];
            }
            std::size_t const normal_index = face.corners[0].normal;
            if (std::ranges::any_of(face.corners, [&](Corner const& c) { return c.normal != normal_index; })) {
                problems.push_back(at + ": corners name different normals");
            }
            Vec3 const n = obj.normals[normal_index];
            if (std::abs(length(n) - 1.0) > 1e-5) {
                problems.push_back(at + ": normal is not unit length");
            }
            // Summed over the fan the reader builds, (0,1,2) and (0,2,3).
            Vec3 const area = [&] {
                Vec3 const a = cross(p[1] - p[0], p[2] - p[0]);
                Vec3 const b = cross(p[2] - p[0], p[3] - p[0]);
                return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
            }();
            if (dot(area, n) < 0.99 * length(area) * length(n)) {
                problems.push_back(at + ": normal disagrees with the corner order");
            }
            volume += dot(p[0], cross(p[1], p[2])) + dot(p[0], cross(p[2], p[3]));
        }
        for (auto const& [edge, count] : edges) {
            auto const reverse = edges.find({edge.second, edge.first});
            if (count != 1 || reverse == edges.end() || reverse->second != 1) {
                problems.push_back(where + ": edge " + std::to_string(edge.first + 1) + "-" +
                                   std::to_string(edge.second + 1) + " is not shared once each way");
            }
        }
        if (volume <= 0.0) {
            problems.push_back(where + ": faces enclose no positive volume");
        }
    }
    return problems;
}

// The committed model, read once.
inline std::string const& committed_obj_text() {
    static std::string const text = read_asset("assets/flamingo.obj");
    return text;
}

inline Obj const& committed_obj() {
    static Obj const obj = read_obj(committed_obj_text());
    return obj;
}

} // namespace orvel::testing::flamingo_obj
