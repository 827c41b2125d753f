#pragma once

#include <span>
#include <string>
#include <vector>

namespace orvel::capture {

// A child's environment: `inherited` (NAME=VALUE entries, null-terminated
// like environ) with each of `defaults` added whose name is not set there
// already, so a setting the user made on purpose is kept.
[[nodiscard]] std::vector<std::string> child_environment(const char* const* inherited,
                                                         std::span<const std::string> defaults);

} // namespace orvel::capture
