#pragma once

namespace orvel::scene {

class Node;

// A per-node behaviour run once per frame by `Scene::process`, before
// `Scene::update`, so what it changes is drawn in the same frame. It sees only
// its own node and must not keep the reference beyond the call.
class Processor {
public:
    Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    virtual ~Processor() = default;

    virtual void process(Node& node, float time, float delta) = 0;
};

} // namespace orvel::scene
