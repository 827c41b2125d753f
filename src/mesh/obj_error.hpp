#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace orvel::mesh {

// Why OBJ text was refused.
struct ObjErrorKind {
    // A "v", "vt" or "vn" line without the numbers it needs, or a "v" line
    // with an incomplete colour.
    struct InvalidVector {
        friend bool operator==(InvalidVector, InvalidVector) = default;
    };
    // A face corner that is not p, p/t, p//n or p/t/n with integer parts.
    struct InvalidFaceCorner {
        std::string token;
        friend bool operator==(const InvalidFaceCorner&, const InvalidFaceCorner&) = default;
    };
    // A face with fewer than three corners.
    struct DegenerateFace {
        friend bool operator==(DegenerateFace, DegenerateFace) = default;
    };
    // A corner index of 0 or one naming an element not defined on an earlier
    // line, as written in the text.
    struct IndexOutOfRange {
        std::int64_t index = 0;
        friend bool operator==(IndexOutOfRange, IndexOutOfRange) = default;
    };
    // A new vertex would need an index above 65535.
    struct TooManyVertices {
        friend bool operator==(TooManyVertices, TooManyVertices) = default;
    };

    using Alternatives =
        std::variant<InvalidVector, InvalidFaceCorner, DegenerateFace, IndexOutOfRange, TooManyVertices>;

    template <typename Alternative>
        requires std::constructible_from<Alternatives, Alternative&&>
    // Implicit, so that a kind is written as its alternative: `return ObjErrorKind::DegenerateFace{};`.
    ObjErrorKind(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

    Alternatives value;

    friend bool operator==(const ObjErrorKind&, const ObjErrorKind&) = default;
};

struct ObjError {
    std::uint64_t line = 0; // 1-based; blank and comment lines count
    ObjErrorKind kind;

    friend bool operator==(const ObjError&, const ObjError&) = default;
};

[[nodiscard]] std::string describe(const ObjErrorKind& kind);
[[nodiscard]] std::string describe(const ObjError& error);

} // namespace orvel::mesh
