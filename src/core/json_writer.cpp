/*
 * Builds compact JSON into one string while keeping a stack of the open objects and arrays. Each
 * value call first runs before_value, which uses the stack top and the after-key flag to decide
 * whether a comma is due or the call is out of place; key does the same check for member names. A
 * misplaced key, value or closing bracket is a fatal stop rather than malformed output.
 */
#include "core/json_writer.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace orvel::json {

namespace {

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

std::string quoted(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

void Writer::before_value() {
    // A value right after its key needs no comma and clears the flag, and a value at top level,
    // with nothing open, needs none either.
    if (std::exchange(after_key_, false)) return;
    if (open_.empty()) return;
    if (open_.back().closing == '}') fatal("json::Writer: an object member without a key");
    // The first element of a container only marks it as no longer empty; every later one is
    // preceded by a comma.
    if (!std::exchange(open_.back().empty, false)) text_ += ',';
}

Writer& Writer::begin_object() {
    before_value();
    text_ += '{';
    open_.push_back({'}', true});
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    text_ += '[';
    open_.push_back({']', true});
    return *this;
}

Writer& Writer::end_object() { return close('}'); }

Writer& Writer::end_array() { return close(']'); }

Writer& Writer::close(char closing) {
    // Closing is refused when nothing is open, when the bracket is of the other kind, or between a
    // key and its value.
    if (open_.empty() || open_.back().closing != closing || after_key_) {
        fatal(fmt::format("json::Writer: '{}' does not match what is open", closing));
    }
    open_.pop_back();
    text_ += closing;
    return *this;
}

Writer& Writer::key(std::string_view name) {
    if (open_.empty() || open_.back().closing != '}' || after_key_) fatal("json::Writer: a key outside an object");
    if (!std::exchange(open_.back().empty, false)) text_ += ',';
    append_quoted(text_, name);
    text_ += ':';
    after_key_ = true;
    return *this;
}

Writer& Writer::value(std::string_view text) {
    before_value();
    append_quoted(text_, text);
    return *this;
}

Writer& Writer::value(bool flag) {
    before_value();
    text_ += flag ? "true" : "false";
    return *this;
}

Writer& Writer::whole(std::int64_t number) {
    before_value();
    fmt::format_to(std::back_inserter(text_), "{}", number);
    return *this;
}

Writer& Writer::whole(std::uint64_t number) {
    before_value();
    fmt::format_to(std::back_inserter(text_), "{}", number);
    return *this;
}

Writer& Writer::value(double number) {
    before_value();
    if (std::isfinite(number)) {
        fmt::format_to(std::back_inserter(text_), "{}", number);
    } else {
        text_ += "null";
    }
    return *this;
}

Writer& Writer::value(float number) {
    before_value();
    if (std::isfinite(number)) {
        fmt::format_to(std::back_inserter(text_), "{}", number);
    } else {
        text_ += "null";
    }
    return *this;
}

Writer& Writer::fixed(double number, int decimals) {
    before_value();
    if (std::isfinite(number)) {
        // For example, 2.5 with 3 decimals gives 2.500, while a non-finite number is written as
        // null.
        fmt::format_to(std::back_inserter(text_), "{:.{}f}", number, decimals);
    } else {
        text_ += "null";
    }
    return *this;
}

} // namespace orvel::json
