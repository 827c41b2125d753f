#pragma once

// orvel-capture's exit statuses.
namespace orvel::capture {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

} // namespace orvel::capture
