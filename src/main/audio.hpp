#pragma once

// Music playback: open the default output, play the track on it, read the
// position once per frame, release the player and then the output.
#include "main/audio_error.hpp"
#include "main/audio_output.hpp"
#include "main/music_player.hpp"
