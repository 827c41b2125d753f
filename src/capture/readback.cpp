#include "capture/readback.hpp"

#include "opengl/buffer_mapping.hpp"

#include <fmt/format.h>

namespace orvel::capture {

namespace {

namespace gl_enum = opengl::gl_enum;

// A software rasterizer may take seconds for one large frame; waiting is
// retried, so this only bounds one call.
constexpr opengl::GLuint64 wait_nanoseconds = 1'000'000'000;
constexpr int max_waits = 120;

void unbind_pack() { gl().BindBuffer(opengl::gl_enum_of(opengl::BufferTarget::PixelPack), 0); }

struct PackUnbinder {
    PackUnbinder() = default;
    PackUnbinder(const PackUnbinder&) = delete;
    PackUnbinder& operator=(const PackUnbinder&) = delete;
    ~PackUnbinder() { unbind_pack(); }
};

} // namespace

Readback::Readback(std::uint32_t width, std::uint32_t height, std::size_t depth)
    : width_(width), height_(height), bytes_(std::size_t{width} * height * 4) {
    slots_.reserve(depth);
    for (std::size_t i = 0; i < depth; ++i) {
        Slot slot{opengl::BufferObject(opengl::BufferTarget::PixelPack), nullptr, nullptr};
        slot.buffer.allocate(bytes_, opengl::BufferUsage::StreamRead);
        slots_.push_back(std::move(slot));
    }
    unbind_pack();
}

Readback::~Readback() {
    for (Slot& slot : slots_) {
        if (slot.fence != nullptr) gl().DeleteSync(slot.fence);
    }
}

std::expected<void, std::string> Readback::push(const PlannedFrame& frame, const Sink& sink) {
    Slot& slot = slots_[next_];
    if (slot.fence != nullptr) {
        if (auto finished = finish(slot, sink); !finished) return finished;
    }
    const auto& api = gl();
    slot.buffer.bind();
    api.PixelStorei(gl_enum::PACK_ALIGNMENT, 1);
    // With a pack buffer bound the pointer is an offset into it: GL copies
    // on its own time and this call returns at once.
    api.ReadPixels(0, 0, static_cast<opengl::GLsizei>(width_), static_cast<opengl::GLsizei>(height_), gl_enum::RGBA,
                   gl_enum::UNSIGNED_BYTE, nullptr);
    slot.fence = api.FenceSync(gl_enum::SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.frame = &frame;
    unbind_pack();
    next_ = (next_ + 1) % slots_.size();
    return {};
}

std::expected<void, std::string> Readback::drain(const Sink& sink) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[(next_ + i) % slots_.size()];
        if (slot.fence == nullptr) continue;
        if (auto finished = finish(slot, sink); !finished) return finished;
    }
    return {};
}

std::expected<void, std::string> Readback::finish(Slot& slot, const Sink& sink) {
    const auto& api = gl();
    opengl::GLenum waited = gl_enum::WAIT_FAILED;
    for (int attempt = 0; attempt < max_waits; ++attempt) {
        waited = api.ClientWaitSync(slot.fence, gl_enum::SYNC_FLUSH_COMMANDS_BIT, wait_nanoseconds);
        if (waited == gl_enum::ALREADY_SIGNALED || waited == gl_enum::CONDITION_SATISFIED ||
            waited == gl_enum::WAIT_FAILED)
            break;
    }
    api.DeleteSync(slot.fence);
    slot.fence = nullptr;
    if (waited != gl_enum::ALREADY_SIGNALED && waited != gl_enum::CONDITION_SATISFIED) {
        return std::unexpected(
            fmt::format("frame {} never finished on the GPU (wait status 0x{:04X})", slot.frame->index, waited));
    }

    // Declared first, so the pack target is unbound after the unmapping, also
    // when the sink throws.
    const PackUnbinder unbinder;
    auto mapping = opengl::BufferMapping::map(slot.buffer, opengl::MapAccess::ReadOnly);
    if (!mapping) return std::unexpected(fmt::format("frame {} could not be mapped for reading", slot.frame->index));
    sink(*slot.frame, mapping->bytes());
    // The sink has already passed the bytes on; the capture fails rather
    // than keep a frame whose store was lost.
    if (auto unmapped = mapping->unmap(); !unmapped) {
        return std::unexpected(
            fmt::format("frame {} cannot be trusted: {}", slot.frame->index, describe(unmapped.error())));
    }
    return {};
}

} // namespace orvel::capture
