/*
 * Checks the JSON writer from outside: string escaping through both quoted and Writer::value,
 * commas in nested containers, how numbers are spelled, the nesting state kept across clear(), and
 * fatal stops on misuse. Each test builds a fresh Writer, chains calls and compares text() with a
 * literal.
 */
#include "core/json_writer.hpp"
#include "support/expect_fatal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using orvel::json::quoted;
using orvel::json::Writer;

TEST(JsonWriter, StringsAreEscaped) {
    const struct {
        std::string_view text;
        std::string_view json;
    } cases[] = {
        {"plain::name", R"("plain::name")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nfeed\ttab\rreturn", R"("line\nfeed\ttab\rreturn")"},
        {std::string_view("\x01\x1f\b\f", 4), R"("\u0001\u001f\b\f")"},
        {std::string_view("nul\0", 4), R"("nul\u0000")"},
        {"\x7f caf\xc3\xa9 /", "\"\x7f caf\xc3\xa9 /\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted(c.text), c.json) << c.json;
        Writer json;
        json.begin_array().value(c.text).end_array();
        EXPECT_EQ(json.text(), "[" + std::string(c.json) + "]") << c.json;
    }
}

// Commas go between members and elements at every depth, and nowhere else.
TEST(JsonWriter, NestsWithCommasOnlyBetweenItems) {
    Writer json;
    json.begin_object().key("empty").begin_object().end_object().key("list").begin_array();
    json.begin_array().end_array().value(1).begin_object().key("a").value(true).key("b").value(false).end_object();
    json.end_array().key("k\"ey").value("v").end_object();
    EXPECT_EQ(json.text(), R"({"empty":{},"list":[[],1,{"a":true,"b":false}],"k\"ey":"v"})");
}

// Whole doubles print without a point (105), floats print at float precision (20.571428, not a
// longer double expansion), fixed() rounds to the given places (0.6667), and infinity and NaN both
// become null.
TEST(JsonWriter, NumbersAsFiguresAreWritten) {
    const struct {
        const char* name;
        void (*write)(Writer&);
        std::string_view json;
    } cases[] = {
        {"a negative whole number", [](Writer& w) { w.value(std::int64_t{-42}); }, "-42"},
        {"the largest unsigned", [](Writer& w) { w.value(std::numeric_limits<std::uint64_t>::max()); },
         "18446744073709551615"},
        {"a whole double", [](Writer& w) { w.value(105.0); }, "105"},
        {"the shortest double", [](Writer& w) { w.value(0.1); }, "0.1"},
        {"a float as a float reads", [](Writer& w) { w.value(20.571428F); }, "20.571428"},
        {"fixed decimals", [](Writer& w) { w.fixed(2.0 / 3.0, 4); }, "0.6667"},
        {"infinity", [](Writer& w) { w.value(std::numeric_limits<double>::infinity()); }, "null"},
        {"not a number", [](Writer& w) { w.fixed(std::numeric_limits<double>::quiet_NaN(), 2); }, "null"},
    };
    for (const auto& c : cases) {
        Writer json;
        c.write(json);
        EXPECT_EQ(json.text(), c.json) << c.name;
    }
}

// Written out in pieces, the pieces make the whole document.
TEST(JsonWriter, ClearingKeepsThePlaceInTheDocument) {
    Writer json;
    std::string whole;
    json.begin_array().value(1);
    whole += json.text();
    // text() gave "[1", yet the writer still knows an array element is open, so value(2) adds ",2"
    // and end_array closes it with "]".
    json.clear();
    json.value(2).end_array();
    whole += json.text();
    EXPECT_EQ(whole, "[1,2]");
}

// The misuses are a value straight inside an object, a key inside an array, and a '}' that meets
// an open array or a key still awaiting its value.
TEST(JsonWriter, MisuseIsAFatalStop) {
    ORVEL_EXPECT_FATAL(Writer().begin_object().value(1), "json::Writer: an object member without a key");
    ORVEL_EXPECT_FATAL(Writer().begin_array().key("a"), "json::Writer: a key outside an object");
    ORVEL_EXPECT_FATAL(Writer().begin_array().end_object(), "json::Writer: '}' does not match what is open");
    ORVEL_EXPECT_FATAL(Writer().begin_object().key("a").end_object(), "json::Writer: '}' does not match what is open");
}

} // namespace
