#pragma once

#include "capture/options.hpp"

#include <string>

namespace orvel::capture {

// Why a capture ended without its outputs: one line, without the program's
// name, and the exit status. Every part of the capture that can fail says so
// with this, and the session hands it on as it is.
struct CaptureFailure {
    std::string message;
    int status = exit_failure;
    bool after_progress_line = false; // an updating progress line is still open on the terminal
};

} // namespace orvel::capture
