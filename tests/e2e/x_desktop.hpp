#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct _XDisplay;

namespace orvel::testing {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A connection to the test's X server, for what a user would see or do.
class XDesktop {
public:
    XDesktop();  // DISPLAY must name a server
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // A top-level window whose name is `title`, if one is mapped.
    [[nodiscard]] std::optional<unsigned long> find_window(const std::string& title) const;

    // What a window manager sends when the user closes a window.
    void request_close(unsigned long window) const;

    // The colour on the screen at (x, y).
    [[nodiscard]] Rgb pixel(int x, int y) const;

private:
    _XDisplay* display_ = nullptr;
};

} // namespace orvel::testing
