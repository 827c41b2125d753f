#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>

// The multi-line text form in which start-up prints its records:
//
//   GlInfo {
//       max_global_textures: 192,
//       max_shader_textures: 32,
//   }
//
// Records print their fields by name, wrappers their unnamed fields, lists
// their elements, each on a line of its own ending in a comma and indented by
// four spaces per level. A type takes part by offering, found by argument-
// dependent lookup, either `std::string describe(const T&)` (records and
// wrappers, built with `Record` and `Wrapper`) or `std::string_view
// text_name(E)` (enumerations, printed by name).
namespace orvel::text_form {

[[nodiscard]] std::string quoted(std::string_view text);
[[nodiscard]] std::string number(double value);
[[nodiscard]] std::string number(float value);

// Appends `value` (possibly several lines) after `prefix`, indenting every
// continuation line by four spaces, and ends the entry with ",\n".
void append_entry(std::string& out, std::string_view prefix, std::string_view value);

template <typename T>
[[nodiscard]] std::string render(const T& value);

class Record {
public:
    explicit Record(std::string_view type_name) : text_(type_name) { text_ += " {\n"; }

    template <typename T>
    Record& field(std::string_view name, const T& value) {
        std::string prefix = "    ";
        prefix += name;
        prefix += ": ";
        append_entry(text_, prefix, render(value));
        return *this;
    }

    [[nodiscard]] std::string finish() const { return text_ + "}"; }

private:
    std::string text_;
};

class Wrapper {
public:
    explicit Wrapper(std::string_view type_name) : text_(type_name) { text_ += "(\n"; }

    template <typename T>
    Wrapper& field(const T& value) {
        append_entry(text_, "    ", render(value));
        return *this;
    }

    [[nodiscard]] std::string finish() const { return text_ + ")"; }

private:
    std::string text_;
};

namespace detail {

template <typename T>
concept StringLike = std::convertible_to<const T&, std::string_view>;

template <typename T>
concept Named = std::is_enum_v<T> && requires(T value) {
    { text_name(value) } -> std::convertible_to<std::string_view>;
};

template <typename T>
concept Described = requires(const T& value) {
    { describe(value) } -> std::convertible_to<std::string>;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

} // namespace detail

template <typename T>
std::string render(const T& value) {
    if constexpr (std::same_as<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::integral<T>) {
        return std::to_string(value);
    } else if constexpr (std::floating_point<T>) {
        return number(value);
    } else if constexpr (detail::StringLike<T>) {
        return quoted(std::string_view(value));
    } else if constexpr (detail::IsOptional<T>::value) {
        if (!value.has_value()) return "None";
        return Wrapper("Some").field(*value).finish();
    } else if constexpr (detail::Named<T>) {
        return std::string(text_name(value));
    } else if constexpr (detail::Described<T>) {
        return describe(value);
    } else if constexpr (std::ranges::input_range<T>) {
        std::string text = "[";
        bool empty = true;
        for (const auto& element : value) {
            if (empty) text += "\n";
            empty = false;
            append_entry(text, "    ", render(element));
        }
        return text + "]";
    } else {
        static_assert(sizeof(T) == 0, "type has no text form: give it describe() or text_name()");
    }
}

} // namespace orvel::text_form
