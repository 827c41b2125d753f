#pragma once

#include <cstdint>
#include <string>

namespace orvel::opengl {

// Two texture-unit limits of the current context, printed once at start-up.
struct GlInfo {
    std::int32_t max_global_textures = 0;
    std::int32_t max_shader_textures = 0;

    // Needs a current context.
    [[nodiscard]] static GlInfo query();
};

[[nodiscard]] std::string describe(const GlInfo& info);

} // namespace orvel::opengl
