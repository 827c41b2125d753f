/*
 * Constructs a node from its name; all other members keep their defaults.
 */
#include "scene/node.hpp"

#include <utility>

namespace orvel::scene {

Node::Node(std::string name) : name_(std::move(name)) {}

} // namespace orvel::scene
