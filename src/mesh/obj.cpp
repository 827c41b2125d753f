/*
 * Reads OBJ text into a Mesh in a single pass. Positions, optional per-position colours, texture
 * coordinates and normals collect in block arrays. Each face corner is scanned and resolved
 * against the element counts seen so far, then turned into a vertex: first through a per-position
 * cache of the last vertex used, otherwise through the corner map. Each face is fanned into 16-bit
 * triangle indices. The first refused line ends the read with its line number; parse_corner offers
 * the same resolution for a single token.
 */
#include "mesh/obj.hpp"

#include "mesh/block_array.hpp"
#include "mesh/corner_map.hpp"
#include "mesh/obj_corner.hpp"
#include "mesh/obj_number.hpp"
#include "mesh/obj_text.hpp"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace orvel::mesh {

// The whole token must scan as one corner. The texture coordinate and normal come back from
// resolve shifted up by one, with 0 meaning absent.
std::expected<CornerKey, ObjErrorKind> parse_corner(std::string_view token, std::size_t positions,
                                                    std::size_t texcoords, std::size_t normals) {
    const char* const end = token.data() + token.size();
    obj_corner::Written written;
    if (token.empty() || obj_corner::scan(token.data(), end, written) != end) {
        return std::unexpected(ObjErrorKind::InvalidFaceCorner{std::string(token)});
    }
    PackedCorner key;
    std::int64_t out_of_range = 0;
    if (!obj_corner::resolve(written, {positions, texcoords, normals}, key, out_of_range)) {
        return std::unexpected(ObjErrorKind::IndexOutOfRange{out_of_range});
    }
    // Example: a packed texcoord of 3 becomes texcoord 2, and a packed normal of 0 stays nullopt.
    CornerKey corner{.position = key.position, .texcoord = std::nullopt, .normal = std::nullopt};
    if (key.texcoord != 0) corner.texcoord = key.texcoord - 1;
    if (key.normal != 0) corner.normal = key.normal - 1;
    return corner;
}

namespace {

using obj_text::at_content_end;
using obj_text::skip_separators;
using obj_text::token_end;

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

constexpr Vec3 white{1.0F, 1.0F, 1.0F};

// One pass over the text with a cursor; each line is dispatched on its
// keyword as soon as the keyword is read, and the rest of a line that does
// not matter is skipped with memchr.
class ObjReader {
public:
    explicit ObjReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // line_ advances only in next_line, so a refused line is reported with its own number.
    std::expected<Mesh, ObjError> read() {
        while (p_ != end_) {
            p_ = skip_separators(p_, end_);
            if (!at_content_end(p_, end_) && !read_element()) return failure();
            next_line();
        }
        return std::move(mesh_);
    }

private:
    // False when the line is refused; `failure_` then says why.
    bool read_element() {
        const char* const keyword = p_;
        p_ = token_end(p_, end_);
        const auto length = p_ - keyword;
        // read() has already checked that at least one character of content is here. Only the
        // exact keywords v, vt, vn and f are read; every other line is accepted and skipped.
        if (keyword[0] == 'v') {
            if (length == 1) return read_position();
            if (length == 2 && keyword[1] == 't') return read_texcoord();
            if (length == 2 && keyword[1] == 'n') return read_normal();
        } else if (keyword[0] == 'f' && length == 1) {
            return read_face();
        }
        return true;
    }

    // When the text has no final newline, the last line ends at end_ without counting another
    // line.
    void next_line() {
        if (p_ == end_) return;
        if (*p_ == '\n') {
            ++p_;
            ++line_;
            return;
        }
        const auto* const feed = static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        if (feed == nullptr) {
            p_ = end_;
        } else {
            p_ = feed + 1;
            ++line_;
        }
    }

    // Fills up to N slots with the numbers that follow, stopping at the
    // first token that is not one; returns how many were filled.
    template <std::size_t N>
    std::size_t read_numbers(std::array<float, N>& slots) {
        std::size_t filled = 0;
        p_ = skip_separators(p_, end_);
        while (filled < N && !at_content_end(p_, end_)) {
            float value = 0.0F;
            const char* const after = obj_number::scan_float(p_, end_, value);
            if (after == nullptr) break;
            // A number must end its token: whitespace or the end of the content
            // follows. A token that only starts like one leaves its slot empty.
            const char* const next = skip_separators(after, end_);
            // If no separator follows the number, the token only started like one. For example,
            // "1.5x" stops at 'x' and its slot stays unfilled.
            if (next == after && !at_content_end(after, end_)) break;
            slots[filled] = value;
            p_ = next;
            ++filled;
        }
        return filled;
    }

    bool read_position() {
        // Six slots let "v x y z r g b" fit. Four or five numbers are refused, and any numbers
        // after a sixth are left for next_line to skip.
        std::array<float, 6> slots{};
        const std::size_t filled = read_numbers(slots);
        if (filled == 3) {
            positions_.push_back({slots[0], slots[1], slots[2]});
            // Once colours are being kept, every position gets one, so colours_ stays indexed by
            // position.
            if (!colors_.empty()) colors_.push_back(white);
        } else if (filled == 6) {
            // Colours are kept only once a coloured position exists; the
            // positions before it are white.
            while (colors_.size() < positions_.size()) colors_.push_back(white);
            // Example: two plain positions followed by a coloured third pad colors_ with two
            // whites, and the third colour then lands at index 2.
            positions_.push_back({slots[0], slots[1], slots[2]});
            colors_.push_back({slots[3], slots[4], slots[5]});
        } else {
            return fail(ObjErrorKind::InvalidVector{});
        }
        return true;
    }

    bool read_texcoord() {
        Vec2 slots{};
        // One number is enough here; a missing second coordinate stays 0.
        if (read_numbers(slots) == 0) return fail(ObjErrorKind::InvalidVector{});
        texcoords_.push_back(slots);
        return true;
    }

    bool read_normal() {
        Vec3 slots{};
        if (read_numbers(slots) != 3) return fail(ObjErrorKind::InvalidVector{});
        normals_.push_back(slots);
        return true;
    }

    bool read_face() {
        face_.clear();
        // The counts are taken before any corner is read, so a face can refer only to elements
        // defined above it.
        const obj_corner::Counts counts{positions_.size(), texcoords_.size(), normals_.size()};
        // New cache slots are 0, meaning no vertex has been used with that position yet.
        if (recent_.size() < positions_.size()) recent_.resize(positions_.size());
        while (true) {
            p_ = skip_separators(p_, end_);
            if (at_content_end(p_, end_)) break;
            obj_corner::Written written;
            const char* const after = obj_corner::scan(p_, end_, written);
            if (after == nullptr) {
                return fail(ObjErrorKind::InvalidFaceCorner{std::string(p_, token_end(p_, end_))});
            }
            PackedCorner key;
            std::int64_t out_of_range = 0;
            if (!obj_corner::resolve(written, counts, key, out_of_range)) {
                return fail(ObjErrorKind::IndexOutOfRange{out_of_range});
            }
            // The whole key is compared because one position with a different texcoord or normal
            // is a different vertex. On a mismatch the map is consulted and the cache is
            // overwritten.
            std::uint32_t& recent = recent_[key.position];
            if (recent != 0 && corners_.corner(static_cast<std::uint16_t>(recent - 1)) == key) {
                face_.push_back(static_cast<std::uint16_t>(recent - 1));
            } else {
                const auto entry = corners_.find_or_insert(key);
                if (!entry) return fail(ObjErrorKind::TooManyVertices{});
                // The map assigns vertices in order of first insertion, so a new vertex's index
                // equals mesh_.vertices.size().
                if (entry->inserted) mesh_.vertices.push_back(vertex_of(key));
                face_.push_back(entry->vertex);
                recent = entry->vertex + 1U;
            }
            p_ = after;
        }
        // A face with fewer than three corners is refused.
        if (face_.size() < 3) return fail(ObjErrorKind::DegenerateFace{});
        // Fan triangulation: corners a b c d give (a, b, c) and (a, c, d).
        for (std::size_t i = 1; i + 1 < face_.size(); ++i) {
            mesh_.indices.push_back(face_[0]);
            mesh_.indices.push_back(face_[i]);
            mesh_.indices.push_back(face_[i + 1]);
        }
        return true;
    }

    // An absent normal or texcoord keeps the Vertex default. With no colours at all, every vertex
    // is opaque white.
    [[nodiscard]] Vertex vertex_of(const PackedCorner& key) const {
        Vertex vertex;
        vertex.position = positions_[key.position];
        if (key.normal != 0) vertex.normal = normals_[key.normal - 1];
        if (key.texcoord != 0) vertex.texcoord = texcoords_[key.texcoord - 1];
        const Vec3& color = colors_.empty() ? white : colors_[key.position];
        vertex.color = {color[0], color[1], color[2], 1.0F};
        return vertex;
    }

    bool fail(ObjErrorKind kind) {
        failure_.emplace(std::move(kind));
        return false;
    }

    [[gnu::cold, gnu::noinline]] std::unexpected<ObjError> failure() {
        return std::unexpected(ObjError{line_, std::move(*failure_)});
    }

    const char* p_;
    const char* end_;
    std::uint64_t line_ = 1;
    BlockArray<Vec3> positions_;
    BlockArray<Vec3> colors_; // empty, or one per position
    BlockArray<Vec2> texcoords_;
    BlockArray<Vec3> normals_;
    CornerMap corners_;
    // Per position, 1 + the vertex last used with it: neighbouring faces
    // share corners, so most corners are found here without a hash probe.
    std::vector<std::uint32_t> recent_;
    std::vector<std::uint16_t> face_; // reused from face to face
    Mesh mesh_;
    std::optional<ObjErrorKind> failure_;
};

} // namespace

// Builds one reader per call and reads the text once.
template <typename V>
std::expected<BasicMesh<V>, ObjError> BasicMesh<V>::from_obj(std::string_view text)
    requires std::same_as<V, Vertex>
{
    return ObjReader(text).read();
}

// Explicit instantiation, so the definition in this file serves every caller of mesh.hpp.
template std::expected<Mesh, ObjError> BasicMesh<Vertex>::from_obj(std::string_view text);

} // namespace orvel::mesh
