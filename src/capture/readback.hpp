#pragma once

#include "capture/frame_plan.hpp"
#include "opengl/buffer.hpp"
#include "opengl/gl.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvel::capture {

// Copies drawn frames out of the bound framebuffer without stalling on each:
// frame n is read into the next of several pixel-pack buffers behind a
// fence, and its bytes are handed out only when the ring comes round to its
// buffer again, by which time the GPU has long finished it and is drawing
// frame n + depth - 1.
class Readback {
public:
    // A planned frame and its RGBA8 pixels, rows bottom to top as GL stores
    // them.
    using Sink = std::function<void(const PlannedFrame& frame, std::span<const std::byte> pixels)>;

    Readback(std::uint32_t width, std::uint32_t height, std::size_t depth);
    Readback(const Readback&) = delete;
    Readback& operator=(const Readback&) = delete;
    ~Readback();

    // Starts reading the bound framebuffer as `frame`, which must outlive the
    // read-back. When every buffer is in flight, the oldest is finished and
    // handed to `sink` first. An error names the frame by its index.
    [[nodiscard]] std::expected<void, std::string> push(const PlannedFrame& frame, const Sink& sink);

    // Finishes every frame in flight, oldest first.
    [[nodiscard]] std::expected<void, std::string> drain(const Sink& sink);

private:
    struct Slot {
        opengl::BufferObject buffer;
        opengl::GLsync fence = nullptr;
        const PlannedFrame* frame = nullptr;
    };

    [[nodiscard]] std::expected<void, std::string> finish(Slot& slot, const Sink& sink);

    std::uint32_t width_;
    std::uint32_t height_;
    std::size_t bytes_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
};

} // namespace orvel::capture
