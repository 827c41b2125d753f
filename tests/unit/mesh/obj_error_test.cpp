/*
 * Tests the text form and the equality of ObjError, which pairs a source line number with an
 * ObjErrorKind variant. text_form::render and describe must give the same multi-line text. Kinds
 * without a payload print as a bare name, and kinds with one print it on its own indented line
 * with a trailing comma. Strings are quoted, with inner quotes and backslashes escaped.
 */
#include "mesh/obj_error.hpp"

#include "core/text_form.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvel::mesh::ObjError;
using orvel::mesh::ObjErrorKind;

TEST(ObjError, TextFormNamesTheLineThenTheKindWithItsPayload) {
    const struct {
        const char* name;
        ObjError error;
        const char* text;
    } cases[] = {
        {"no payload",
         {3, ObjErrorKind::InvalidVector{}},
         "ObjError {\n"
         "    line: 3,\n"
         "    kind: InvalidVector,\n"
         "}"},
        {"quoted token",
         {12, ObjErrorKind::InvalidFaceCorner{"1/\"x\"\\"}},
         "ObjError {\n"
         "    line: 12,\n"
         "    kind: InvalidFaceCorner(\n"
         "        \"1/\\\"x\\\"\\\\\",\n"
         "    ),\n"
         "}"},
        {"negative index",
         {1, ObjErrorKind::IndexOutOfRange{-4}},
         "ObjError {\n"
         "    line: 1,\n"
         "    kind: IndexOutOfRange(\n"
         "        -4,\n"
         "    ),\n"
         "}"},
        {"degenerate",
         {7, ObjErrorKind::DegenerateFace{}},
         "ObjError {\n"
         "    line: 7,\n"
         "    kind: DegenerateFace,\n"
         "}"},
        {"too many",
         {65540, ObjErrorKind::TooManyVertices{}},
         "ObjError {\n"
         "    line: 65540,\n"
         "    kind: TooManyVertices,\n"
         "}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvel::text_form::render(c.error), c.text) << c.name;
        // Both paths are checked, so the two renderings cannot drift apart.
        EXPECT_EQ(describe(c.error), c.text) << c.name;
    }
}

// Two kinds are equal only when both the alternative and its payload match, and errors on
// different lines differ even when their kinds are equal.
TEST(ObjError, KindsCompareByAlternativeAndPayload) {
    EXPECT_EQ(ObjErrorKind{ObjErrorKind::IndexOutOfRange{4}}, ObjErrorKind{ObjErrorKind::IndexOutOfRange{4}});
    EXPECT_NE(ObjErrorKind{ObjErrorKind::IndexOutOfRange{4}}, ObjErrorKind{ObjErrorKind::IndexOutOfRange{-4}});
    EXPECT_NE(ObjErrorKind{ObjErrorKind::InvalidFaceCorner{"a"}}, ObjErrorKind{ObjErrorKind::InvalidFaceCorner{"b"}});
    EXPECT_NE(ObjErrorKind{ObjErrorKind::InvalidVector{}}, ObjErrorKind{ObjErrorKind::DegenerateFace{}});
    EXPECT_NE((ObjError{1, ObjErrorKind::InvalidVector{}}), (ObjError{2, ObjErrorKind::InvalidVector{}}));
}

} // namespace
