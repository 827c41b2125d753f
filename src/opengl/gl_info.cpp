/*
 * Reads two texture-unit limits with glGetIntegerv and formats them as a named record for
 * printing.
 */
#include "opengl/gl_info.hpp"

#include "core/text_form.hpp"
#include "opengl/gl.hpp"

namespace orvel::opengl {

GlInfo GlInfo::query() {
    GlInfo info;
    gl().GetIntegerv(gl_enum::MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.max_global_textures);
    // This is the fragment-stage limit; the line above is the limit summed across all stages.
    gl().GetIntegerv(gl_enum::MAX_TEXTURE_IMAGE_UNITS, &info.max_shader_textures);
    return info;
}

std::string describe(const GlInfo& info) {
    return text_form::Record("GlInfo")
        .field("max_global_textures", info.max_global_textures)
        .field("max_shader_textures", info.max_shader_textures)
        .finish();
}

} // namespace orvel::opengl
