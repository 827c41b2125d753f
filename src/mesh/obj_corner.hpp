#pragma once

#include "mesh/corner_map.hpp"
#include "mesh/obj_number.hpp"
#include "mesh/obj_text.hpp"

#include <cstdint>

// The steps of reading a face corner, shared by parse_corner and the reader's
// hot loop: the syntax first, then the resolution of each index.
namespace orvel::mesh::obj_corner {

// The integer parts of a corner as written.
struct Written {
    std::int64_t position = 0;
    std::int64_t texcoord = 0;
    std::int64_t normal = 0;
    bool has_texcoord = false;
    bool has_normal = false;
};

struct Counts {
    std::uint64_t positions = 0;
    std::uint64_t texcoords = 0;
    std::uint64_t normals = 0;
};

// Reads the corner that starts at `p`: p, p/t, p//n or p/t/n, where an empty
// second or third part is absent. Returns the token boundary after it, or
// nullptr when the token is not such a corner.
[[nodiscard, gnu::always_inline]] inline const char* scan(const char* p, const char* end, Written& corner) noexcept {
    using obj_text::at_token_boundary;
    p = obj_number::scan_integer(p, end, corner.position);
    if (p == nullptr) return nullptr;
    corner.has_texcoord = false;
    corner.has_normal = false;
    if (p == end || *p != '/') return at_token_boundary(p, end) ? p : nullptr;
    ++p;
    if (p != end && *p != '/' && !at_token_boundary(p, end)) {
        p = obj_number::scan_integer(p, end, corner.texcoord);
        if (p == nullptr) return nullptr;
        corner.has_texcoord = true;
    }
    if (p == end || *p != '/') return at_token_boundary(p, end) ? p : nullptr;
    ++p;
    if (!at_token_boundary(p, end)) {
        p = obj_number::scan_integer(p, end, corner.normal);
        if (p == nullptr) return nullptr;
        corner.has_normal = true;
    }
    // A further "/" would open a fourth part.
    return at_token_boundary(p, end) ? p : nullptr;
}

// The zero-based index that `written` names among `count` elements: from the
// front when positive, from the back when negative; 0 names nothing.
[[nodiscard]] inline bool resolve_index(std::int64_t written, std::uint64_t count, std::uint64_t& index) noexcept {
    if (written > 0) {
        const auto ordinal = static_cast<std::uint64_t>(written);
        index = ordinal - 1;
        return ordinal <= count;
    }
    if (written < 0) {
        // -(written + 1) cannot overflow, even for the most negative value.
        const std::uint64_t back = static_cast<std::uint64_t>(-(written + 1)) + 1;
        index = count - back;
        return back <= count;
    }
    return false;
}

// Resolves position, texture coordinate and normal in this order; on failure
// `out_of_range` holds the first index that names nothing.
[[nodiscard]] inline bool resolve(const Written& corner, const Counts& counts, PackedCorner& key,
                                  std::int64_t& out_of_range) noexcept {
    if (!resolve_index(corner.position, counts.positions, key.position)) {
        out_of_range = corner.position;
        return false;
    }
    key.texcoord = 0;
    if (corner.has_texcoord) {
        if (!resolve_index(corner.texcoord, counts.texcoords, key.texcoord)) {
            out_of_range = corner.texcoord;
            return false;
        }
        ++key.texcoord;
    }
    key.normal = 0;
    if (corner.has_normal) {
        if (!resolve_index(corner.normal, counts.normals, key.normal)) {
            out_of_range = corner.normal;
            return false;
        }
        ++key.normal;
    }
    return true;
}

} // namespace orvel::mesh::obj_corner
