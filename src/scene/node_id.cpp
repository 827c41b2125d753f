/*
 * Formats a NodeId as one line; the doubled braces print literal braces.
 */
#include "scene/node_id.hpp"

#include <fmt/format.h>

namespace orvel::scene {

std::string describe(NodeId id) {
    return fmt::format("NodeId {{ index: {}, generation: {} }}", id.index(), id.generation());
}

} // namespace orvel::scene
