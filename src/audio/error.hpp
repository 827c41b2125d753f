#pragma once

#include <string>
#include <string_view>

namespace orvel::audio {

// Why the music cannot be heard: there is no audio output to play on, the
// track cannot be played on it, or the output stopped working while it
// played. The text is a complete sentence for the
// user, ending in the system's own reason.
class AudioError {
public:
    enum class Kind { NoOutput, CannotPlay, OutputLost };

    // "no audio output: <detail>"
    [[nodiscard]] static AudioError no_output(std::string_view detail);
    // "cannot play music: <detail>"
    [[nodiscard]] static AudioError cannot_play(std::string_view detail);
    // "audio output lost: <detail>"
    [[nodiscard]] static AudioError output_lost(std::string_view detail);

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::string& text() const noexcept { return text_; }

private:
    AudioError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

} // namespace orvel::audio
