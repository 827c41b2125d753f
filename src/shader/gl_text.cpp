/*
 * Copies a view into an owned string whose c_str GL can read.
 */
#include "shader/gl_text.hpp"

namespace orvel::shader {

std::string gl_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return {};
    return std::string(text);
}

} // namespace orvel::shader
