// Mesh::from_obj on arbitrary bytes: it must return a mesh or an error,
// within bounds, and what it returns must hold together.

#include "mesh/obj.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool same_bytes(const orvel::mesh::Mesh& a, const orvel::mesh::Mesh& b) {
    // Bytes, not floats: a NaN read twice must still compare equal.
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof a.vertices[0]) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto mesh = orvel::mesh::Mesh::from_obj(text);

    if (mesh) {
        check(mesh->vertices.size() <= 65536);
        check(mesh->indices.size() % 3 == 0);
        for (const std::uint16_t index : mesh->indices) check(index < mesh->vertices.size());
    } else {
        const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
        check(mesh.error().line >= 1 && mesh.error().line <= feeds + 1);
        check(!describe(mesh.error()).empty());
    }

    // CRLF line endings must read exactly like LF ones.
    std::string crlf;
    crlf.reserve(size + size / 4);
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const auto again = orvel::mesh::Mesh::from_obj(crlf);
    check(mesh.has_value() == again.has_value());
    if (mesh) {
        check(same_bytes(*mesh, *again));
    } else {
        check(mesh.error() == again.error());
    }
    return 0;
}
