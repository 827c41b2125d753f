/*
 * Holds the non-template pieces of the text form: string quoting, float formatting and the entry
 * writer that Record, Wrapper and render all go through.
 */
#include "core/text_form.hpp"

#include <fmt/format.h>

namespace orvel::text_form {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

namespace {
// Floats always show that they are floats: 1 prints as "1.0".
std::string with_point(std::string text) {
    // A point, an exponent or the letters of inf and nan already mark a float, so only plain
    // digits such as 1 get .0.
    if (text.find_first_of(".eEna") == std::string::npos) text += ".0";
    return text;
}
} // namespace

std::string number(double value) { return with_point(fmt::format("{}", value)); }
std::string number(float value) { return with_point(fmt::format("{}", value)); }

void append_entry(std::string& out, std::string_view prefix, std::string_view value) {
    out += prefix;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = value.find('\n', start);
        out += value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) break;
        // Every line break in the value resumes four spaces further in, so each nesting depth adds
        // one level.
        out += "\n    ";
        start = end + 1;
    }
    out += ",\n";
}

} // namespace orvel::text_form
