/*
 * Turns OBJ read errors into text. describe of a kind visits the variant with KindText, which
 * gives each alternative without fields its bare name and wraps the token or index of the others.
 * describe of an ObjError builds a record of its line and its kind.
 */
#include "mesh/obj_error.hpp"

#include "core/text_form.hpp"

namespace orvel::mesh {

namespace {

struct KindText {
    std::string operator()(const ObjErrorKind::InvalidVector&) const { return "InvalidVector"; }
    std::string operator()(const ObjErrorKind::InvalidFaceCorner& kind) const {
        return text_form::Wrapper("InvalidFaceCorner").field(kind.token).finish();
    }
    std::string operator()(const ObjErrorKind::DegenerateFace&) const { return "DegenerateFace"; }
    std::string operator()(const ObjErrorKind::IndexOutOfRange& kind) const {
        return text_form::Wrapper("IndexOutOfRange").field(kind.index).finish();
    }
    std::string operator()(const ObjErrorKind::TooManyVertices&) const { return "TooManyVertices"; }
};

} // namespace

// std::visit needs a KindText overload for every alternative of the variant, so a new alternative
// will not compile here until it has one.
std::string describe(const ObjErrorKind& kind) { return std::visit(KindText{}, kind.value); }

std::string describe(const ObjError& error) {
    return text_form::Record("ObjError").field("line", error.line).field("kind", error.kind).finish();
}

} // namespace orvel::mesh
