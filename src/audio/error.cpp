/*
 * Builds each AudioError kind from its fixed prefix followed by the caller's detail.
 */
#include "audio/error.hpp"

#include <fmt/core.h>

namespace orvel::audio {

AudioError AudioError::no_output(std::string_view detail) {
    return {Kind::NoOutput, fmt::format("no audio output: {}", detail)};
}

AudioError AudioError::cannot_play(std::string_view detail) {
    return {Kind::CannotPlay, fmt::format("cannot play music: {}", detail)};
}

AudioError AudioError::output_lost(std::string_view detail) {
    return {Kind::OutputLost, fmt::format("audio output lost: {}", detail)};
}

} // namespace orvel::audio
