/*
 * Turns a list of parts into Wavefront OBJ text held in one string. Each part emits its positions,
 * then four texture coordinates per quad, then one normal per quad, then its faces. Faces index
 * those three lists through running per-kind offsets, so indices stay correct across parts. Every
 * number goes through append_number, so repeated runs produce identical text.
 */
#include "obj_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>

namespace flamingo {

namespace {

// Fixed six decimals through to_chars: locale-free, so every run and every
// machine writes the same bytes, and never "-0.000000".
void append_number(std::string& out, double value) {
    // Rounding to the six printed decimals first lets the zero test below also catch tiny
    // negatives such as -1e-9, which would otherwise print with a minus sign.
    double rounded = std::round(value * 1e6) / 1e6;
    // Negative zero compares equal to 0.0, so this assignment replaces it with positive zero.
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    std::array<char, 64> buffer{};
    auto const [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded, std::chars_format::fixed, 6);
    // A value too long for 64 characters in fixed notation ends the whole write with this
    // exception.
    if (error != std::errc{}) {
        throw std::runtime_error("number does not fit");
    }
    out.append(buffer.data(), end);
}

void append_numbers(std::string& out, std::string_view keyword, std::initializer_list<double> values) {
    out += keyword;
    for (double const v : values) {
        out += ' ';
        append_number(out, v);
    }
    out += '\n';
}

} // namespace

std::string write_obj(std::span<Part const> parts, std::string_view generator_name, std::string_view material_name) {
    std::string out;
    out += "# ";
    out += generator_name;
    out += "\nmtllib flamingo.mtl\n\n";

    // OBJ indices are 1-based and count across the whole file.
    std::size_t positions_before = 0;
    std::size_t texcoords_before = 0;
    std::size_t normals_before = 0;
    for (Part const& part : parts) {
        out += "o ";
        out += part.object_name;
        out += '\n';
        for (Vec3 const p : part.positions) {
            append_numbers(out, "v", {p.x, p.y, p.z});
        }
        for (Quad const& q : part.quads) {
            for (Vec2 const uv : q.texcoords) {
                append_numbers(out, "vt", {uv.u, uv.v});
            }
        }
        for (Quad const& q : part.quads) {
            append_numbers(out, "vn", {q.normal.x, q.normal.y, q.normal.z});
        }
        out += "usemtl ";
        out += material_name;
        out += '\n';
        for (std::size_t f = 0; f < part.quads.size(); ++f) {
            Quad const& q = part.quads[f];
            out += 'f';
            for (std::size_t c = 0; c < 4; ++c) {
                out += ' ';
                out += std::to_string(positions_before + q.corners[c] + 1);
                out += '/';
                // Texture coordinate c of face f is entry f * 4 + c of this part, matching the
                // order written above; for example, face 2, corner 3 with 40 coordinates before
                // this part gives 40 + 8 + 3 + 1 = 52.
                out += std::to_string(texcoords_before + f * 4 + c + 1);
                out += '/';
                out += std::to_string(normals_before + f + 1);
            }
            out += '\n';
        }
        positions_before += part.positions.size();
        texcoords_before += part.quads.size() * 4;
        normals_before += part.quads.size();
    }
    if (!out.empty() && out.back() == '\n') {
        out.pop_back(); // the last face line ends the text without a line feed
    }
    return out;
}

} // namespace flamingo
