/*
 * Draws texture serials from one process-wide atomic counter that starts at 1.
 */
#include "texture/texture.hpp"

#include <atomic>

namespace orvel::texture {

namespace {
std::atomic<std::uint64_t> next_serial{1};
}

Texture Texture::create(opengl::GLuint id) noexcept {
    return {next_serial.fetch_add(1, std::memory_order_seq_cst), id};
}

} // namespace orvel::texture
