#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace orvel::testing {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A rectangle of the screen read in one request, rows top to bottom.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    // (x, y) from the rectangle's top left.
    [[nodiscard]] const Rgb& at(int x, int y) const {
        return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    }
};

// A connection to the test's X server, for what a user would see or do.
class XDesktop {
public:
    XDesktop(); // DISPLAY must name a server
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // A top-level window whose name is `title`, if one is mapped.
    [[nodiscard]] std::optional<unsigned long> find_window(const std::string& title) const;

    // Polls for that window until it is mapped or the timeout passes.
    [[nodiscard]] std::optional<unsigned long> wait_for_window(const std::string& title,
                                                               std::chrono::milliseconds timeout) const;

    // What a window manager sends when the user closes a window.
    void request_close(unsigned long window) const;

    // The colour on the screen at (x, y).
    [[nodiscard]] Rgb pixel(int x, int y) const;

    // The `width` x `height` rectangle whose top left is (x, y), as one
    // snapshot: for statistics over many pixels of the same frame.
    [[nodiscard]] ScreenImage grab(int x, int y, int width, int height) const;

private:
    _XDisplay* display_ = nullptr;
};

// `name` inside the virtual desktop's scratch directory (ORVEL_VDESK_DIR),
// or inside /tmp outside it.
[[nodiscard]] std::string scratch_path(const std::string& name);

} // namespace orvel::testing
