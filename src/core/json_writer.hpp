#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// JSON text written as it is built. The caller names keys and values in
// order; the commas, the quoting and the nesting are done here, so a document
// cannot lose a comma or an escape. Compact, without whitespace.
namespace orvel::json {

// `text` as a JSON string literal, quotes included.
[[nodiscard]] std::string quoted(std::string_view text);

class Writer {
public:
    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    // The name of the object member whose value comes next.
    Writer& key(std::string_view name);

    Writer& value(std::string_view text);
    Writer& value(const char* text) { return value(std::string_view(text)); }
    Writer& value(bool flag);
    template <std::integral Number>
        requires(!std::same_as<Number, bool>)
    Writer& value(Number number) {
        return std::signed_integral<Number> ? whole(static_cast<std::int64_t>(number))
                                            : whole(static_cast<std::uint64_t>(number));
    }
    // The shortest decimals that read back as the same number; null for a
    // number JSON cannot hold (infinite or NaN).
    Writer& value(double number);
    Writer& value(float number);
    // Exactly `decimals` digits after the point, for figures set side by side.
    Writer& fixed(double number, int decimals);

    // The text written since the last clear().
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    // Forgets the text written so far but not where the document stands, so
    // a long one can be written out in pieces.
    void clear() noexcept { text_.clear(); }

private:
    struct Open {
        char closing;
        bool empty;
    };

    void before_value();
    Writer& close(char closing);
    Writer& whole(std::int64_t number);
    Writer& whole(std::uint64_t number);

    std::string text_;
    std::vector<Open> open_;
    bool after_key_ = false;
};

} // namespace orvel::json
