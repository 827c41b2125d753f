/*
 * Wraps one Xlib connection for the end-to-end tests: finding a mapped top-level window by name,
 * asking it to close as a window manager would, and reading screen pixels. The constructor opens
 * the connection from DISPLAY and installs an error handler that ignores X errors, so later calls
 * report a vanished window through their results. wait_for_window polls find_window every 5 ms,
 * and pixel is a one-by-one grab.
 */
#include "e2e/x_desktop.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orvel::testing {

namespace {

// A window listed by XQueryTree can be gone by the next request (a demo that
// just ended): its BadWindow would reach Xlib's default handler, which ends
// the whole test program. The calls that fail say so by their results.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

} // namespace

XDesktop::XDesktop() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    // The handler is process-wide, so it covers every connection, and it is in place before the
    // first query can meet a closing window.
    XSetErrorHandler(ignore_x_error);
}

XDesktop::~XDesktop() { XCloseDisplay(display_); }

std::optional<unsigned long> XDesktop::wait_for_window(const std::string& title,
                                                       std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto window = find_window(title)) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

std::string scratch_path(const std::string& name) {
    const char* dir = std::getenv("ORVEL_VDESK_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

std::optional<unsigned long> XDesktop::find_window(const std::string& title) const {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::optional<unsigned long> found;
    // Only direct children of the root are looked at; a failed query yields an empty result rather
    // than an exception.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
            // A named window that is unmapped or not viewable does not count, so one still being
            // created or already withdrawn is not found.
            if (title == name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

void XDesktop::request_close(unsigned long window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the window itself with an empty event mask, the event goes to the client that
    // created the window, as a window manager's would.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

Rgb XDesktop::pixel(int x, int y) const { return grab(x, y, 1, 1).at(0, 0); }

ScreenImage XDesktop::grab(int x, int y, int width, int height) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("cannot read the screen");
    ScreenImage result{width, height, {}};
    result.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            // Red, green and blue are taken from bits 16 to 23, 8 to 15 and 0 to 7 of each pixel
            // value.
            result.pixels.push_back({static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                                     static_cast<int>(value & 0xff)});
        }
    }
    XDestroyImage(image);
    return result;
}

} // namespace orvel::testing
