/*
 * Fills the process-wide GL function table. It either resolves every entry listed in
 * gl_functions.inc through a loader, or swaps in a whole table supplied by the caller.
 */
#include "opengl/gl.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <utility>

namespace orvel::opengl {

namespace detail {
GlFunctions table;
}

void load_functions(ProcLoader loader) {
    // The table is built locally, so the global one changes only after every entry has resolved.
    GlFunctions loaded;
#define ORVEL_GL_FUNCTION(ret, name, params)                                                                           \
    {                                                                                                                  \
        void* address = loader("gl" #name);                                                                            \
        if (address == nullptr) fatal(fmt::format("failed to load OpenGL function gl{}", #name));                      \
        loaded.name = reinterpret_cast<decltype(loaded.name)>(address);                                                \
    }
#include "opengl/gl_functions.inc"
#undef ORVEL_GL_FUNCTION
    detail::table = loaded;
}

// The previous table is returned so the caller can restore it afterwards.
GlFunctions install_functions(const GlFunctions& functions) noexcept { return std::exchange(detail::table, functions); }

} // namespace orvel::opengl
