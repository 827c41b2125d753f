#pragma once

#include <string>
#include <string_view>

namespace orvel::shader {

// The NUL-terminated copy handed to GL for one call. A text with a NUL byte
// inside becomes the empty string, so GL never reads a silently cut prefix.
[[nodiscard]] std::string gl_text(std::string_view text);

} // namespace orvel::shader
