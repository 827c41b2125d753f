/*
 * Checks the text_form renderer's indented layout: records as Name { field: value, }, wrappers as
 * Name( value, ), optionals as Some( ) or None, lists in brackets, and scalars and strings on
 * their own. The sample types build their describe output from Record and Wrapper. The tests
 * render those types, a GlInfo and plain values, and compare whole strings.
 */
#include "core/text_form.hpp"
#include "opengl/gl_info.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sample {

enum class Kind { Float, Vec4 };

// Any value other than Float reads as Vec4.
std::string_view text_name(Kind kind) { return kind == Kind::Float ? "Float" : "Vec4"; }

struct Entry {
    std::string name;
    Kind kind;
    std::optional<int> location;
};

std::string describe(const Entry& entry) {
    return orvel::text_form::Record("Entry")
        .field("name", entry.name)
        .field("kind", entry.kind)
        .field("location", entry.location)
        .finish();
}

struct Handle {
    unsigned value;
};

// A Wrapper field has no name and prints between parentheses, one level deeper than the wrapper.
std::string describe(const Handle& handle) { return orvel::text_form::Wrapper("Handle").field(handle.value).finish(); }

struct Holder {
    Handle handle;
    std::vector<Entry> entries;
    std::vector<int> none;
};

std::string describe(const Holder& holder) {
    return orvel::text_form::Record("Holder")
        .field("handle", holder.handle)
        .field("entries", holder.entries)
        .field("none", holder.none)
        .finish();
}

} // namespace sample

namespace {

using orvel::text_form::render;

TEST(TextForm, GlInfoPrintsOneFieldPerLine) {
    EXPECT_EQ(render(orvel::opengl::GlInfo{192, 32}), "GlInfo {\n"
                                                      "    max_global_textures: 192,\n"
                                                      "    max_shader_textures: 32,\n"
                                                      "}");
}

// Each level indents four more spaces, and every field and element ends with a comma, the last one
// included. An empty list stays on one line as [].
TEST(TextForm, NestingIndentsEachLevelByFourSpaces) {
    const sample::Holder holder{
        {7}, {{"u_Albedo", sample::Kind::Vec4, 3}, {"u_Time", sample::Kind::Float, std::nullopt}}, {}};
    EXPECT_EQ(render(holder), "Holder {\n"
                              "    handle: Handle(\n"
                              "        7,\n"
                              "    ),\n"
                              "    entries: [\n"
                              "        Entry {\n"
                              "            name: \"u_Albedo\",\n"
                              "            kind: Vec4,\n"
                              "            location: Some(\n"
                              "                3,\n"
                              "            ),\n"
                              "        },\n"
                              "        Entry {\n"
                              "            name: \"u_Time\",\n"
                              "            kind: Float,\n"
                              "            location: None,\n"
                              "        },\n"
                              "    ],\n"
                              "    none: [],\n"
                              "}");
}

TEST(TextForm, ScalarsAndStrings) {
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"most negative integer", render(-2147483647 - 1), "-2147483648"},
        {"unsigned", render(4294967295U), "4294967295"},
        {"bool", render(true), "true"},
        {"whole float keeps its point", render(1.0F), "1.0"},
        {"fraction", render(0.25), "0.25"},
        {"plain string", render(std::string("a_Position")), "\"a_Position\""},
        {"escapes", render(std::string_view("q\"b\\n\nt\tr\rz\0", 12)), "\"q\\\"b\\\\n\\nt\\tr\\rz\\0\""},
        {"control character", render(std::string("\x01")), "\"\\u{1}\""},
        {"list of ints", render(std::vector<int>{1, 2}), "[\n    1,\n    2,\n]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

} // namespace
