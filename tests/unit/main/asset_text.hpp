#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Reading the committed files in assets/ as text, for the tests that check
// them byte by byte.
namespace orvel::testing::asset_text {

inline std::string read_asset(std::string_view relative) {
    std::filesystem::path const path = std::filesystem::path{ORVEL_SOURCE_DIR} / relative;
    std::ifstream in{path, std::ios::binary};
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// Splits at every line feed; a final line feed yields a last, empty line.
inline std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

inline std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

template <class T>
inline std::optional<T> parse(std::string_view text) {
    T value{};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Readable names for the cases of the parameterised suites, in test
// names and in failure messages.
template <class Case>
std::string case_name(::testing::TestParamInfo<Case> const& c) {
    return std::string{c.param.name};
}

template <class Case>
    requires requires(Case c) { c.name; }
void PrintTo(Case const& c, std::ostream* out) {
    *out << c.name;
}

} // namespace orvel::testing::asset_text
