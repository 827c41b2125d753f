#pragma once

// Music playback: open the default output, play the track on it, read the
// position once per frame, release the player and then the output.
#include "audio/error.hpp"
#include "audio/music_player.hpp"
#include "audio/output.hpp"
