#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// How OBJ text falls into lines and tokens. Lines end at "\n"; their content
// ends at the first "#"; tokens are separated by runs of Unicode White_Space.
// The text is UTF-8, but only the encodings of the White_Space characters are
// ever recognised: every other byte, including bytes of invalid UTF-8, belongs
// to a token. A White_Space encoding starts with a lead byte, which can never
// be part of the sequence before it, so this reads whitespace exactly where a
// decoder that replaces invalid sequences would see it.
namespace orvel::mesh::obj_text {

enum class ByteClass : std::uint8_t {
    Token,
    Space, // tab, vertical tab, form feed, carriage return, space
    LineFeed,
    Comment,  // "#"
    WideLead, // first byte of a multi-byte White_Space encoding, or of something else
};

inline constexpr std::array<ByteClass, 256> byte_classes = [] {
    std::array<ByteClass, 256> classes{};
    classes.fill(ByteClass::Token);
    for (const unsigned c : {0x09U, 0x0BU, 0x0CU, 0x0DU, 0x20U}) classes[c] = ByteClass::Space;
    classes['\n'] = ByteClass::LineFeed;
    classes['#'] = ByteClass::Comment;
    for (const unsigned c : {0xC2U, 0xE1U, 0xE2U, 0xE3U}) classes[c] = ByteClass::WideLead;
    return classes;
}();

[[nodiscard]] inline ByteClass byte_class(char c) noexcept { return byte_classes[static_cast<unsigned char>(c)]; }

// Byte length of the multi-byte White_Space character at `p` (U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), else 0.
[[nodiscard]] inline std::size_t wide_space_length(const char* p, const char* end) noexcept {
    const auto at = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const auto left = static_cast<std::size_t>(end - p);
    if (left >= 2 && at(0) == 0xC2) return (at(1) == 0x85 || at(1) == 0xA0) ? 2 : 0;
    if (left < 3) return 0;
    switch (at(0)) {
    case 0xE1: return (at(1) == 0x9A && at(2) == 0x80) ? 3 : 0;
    case 0xE2:
        if (at(1) == 0x80) {
            const unsigned third = at(2);
            const bool space = (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF;
            return space ? 3 : 0;
        }
        return (at(1) == 0x81 && at(2) == 0x9F) ? 3 : 0;
    case 0xE3: return (at(1) == 0x80 && at(2) == 0x80) ? 3 : 0;
    default: return 0;
    }
}

// The first byte at or after `p` that is not whitespace: a token byte, a line
// feed, a "#", or `end`.
[[nodiscard]] inline const char* skip_separators(const char* p, const char* end) noexcept {
    while (p != end) {
        const ByteClass c = byte_class(*p);
        if (c == ByteClass::Space) {
            ++p;
        } else if (c == ByteClass::WideLead) {
            const std::size_t length = wide_space_length(p, end);
            if (length == 0) break;
            p += length;
        } else {
            break;
        }
    }
    return p;
}

// The end of the token that starts at `p`.
[[nodiscard]] inline const char* token_end(const char* p, const char* end) noexcept {
    while (p != end) {
        const ByteClass c = byte_class(*p);
        if (c == ByteClass::Token || (c == ByteClass::WideLead && wide_space_length(p, end) == 0)) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

// True when a token may end just before `p`.
[[nodiscard]] inline bool at_token_boundary(const char* p, const char* end) noexcept {
    if (p == end) return true;
    const ByteClass c = byte_class(*p);
    return c != ByteClass::Token && (c != ByteClass::WideLead || wide_space_length(p, end) != 0);
}

// True when the line's content ends at `p` (a line feed, a comment or the
// end of the text); `p` must not be on whitespace.
[[nodiscard]] inline bool at_content_end(const char* p, const char* end) noexcept {
    return p == end || *p == '\n' || *p == '#';
}

} // namespace orvel::mesh::obj_text
