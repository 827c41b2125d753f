/*
 * Checks that a scene animated like the ring demo stops allocating once its buffers have grown.
 * Every replaceable global operator new and delete is routed through malloc and free, and the
 * allocating path bumps a thread-local counter while the counting flag is on. CountAllocations
 * turns that flag on for its own lifetime. RingShow builds sixteen array-modified nodes plus one
 * plain node and drives them one frame at a time. The test counts the first frame, lets the second
 * settle, then requires zero allocations in each of three more.
 */
#include "scene/scene.hpp"

#include "scene/array.hpp"
#include "scene/offset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

// Counts allocations of this thread, only while a CountAllocations is alive,
// so every other test in this executable allocates exactly as before.
namespace {
// constinit forces constant initialization, so both variables are ready before any dynamic
// initializer reaches operator new; thread_local keeps other threads' allocations out of the
// count.
constinit thread_local bool counting = false;
constinit thread_local std::size_t allocations = 0;
} // namespace

// Every replaceable form, so that whatever allocates through one form frees
// through its partner here, malloc and free underneath. Kept out of line:
// once inlined, GCC pairs malloc and free with the new and delete at the call
// sites and warns about a mismatch that is not there.
namespace {
// Counts the request before it can fail, so a failed allocation still counts. Zero becomes one so
// malloc is never asked for zero bytes, where it may return null. Alignments up to max_align_t
// take malloc's own guarantee; larger ones go to aligned_alloc, whose size must be a multiple of
// the alignment, hence the round-up: 40 bytes at alignment 64 gives (40 + 63) / 64 * 64 = 64.
[[gnu::noinline]] void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (counting) ++allocations;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
// Gives the throwing forms their contract: a null from allocate becomes std::bad_alloc, while the
// nothrow forms return the null itself.
void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    if (void* memory = allocate(size, alignment)) return memory;
    throw std::bad_alloc();
}
constexpr std::size_t plain = alignof(std::max_align_t);
constexpr std::size_t align(std::align_val_t a) { return static_cast<std::size_t>(a); }
} // namespace

void* operator new(std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new[](std::size_t n) { return allocate_or_throw(n, plain); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, align(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, align(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, plain); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(n, align(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate(n, align(a)); }
// Each delete form frees with std::free whatever size or alignment it is given, which suits blocks
// from both malloc and aligned_alloc; none of them touches the counter, so only allocations are
// measured.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Zeroes the count and starts counting on construction, and stops on destruction. Instances do not
// nest: a second live one resets the count, and its destructor ends counting for the outer one
// too.
class CountAllocations {
public:
    CountAllocations() noexcept {
        allocations = 0;
        counting = true;
    }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    ~CountAllocations() { counting = false; }
    [[nodiscard]] std::size_t count() const noexcept { return allocations; }
};

using orvel::renderer::Quat;
using orvel::renderer::quat_xyzw;
using orvel::renderer::Vec3;
using orvel::scene::Array;
using orvel::scene::ModifierHandle;
using orvel::scene::Node;
using orvel::scene::NodeId;
using orvel::scene::Offset;
using orvel::scene::Scene;

// Builds the quaternion for a turn of degrees about axis: h is half the angle, the vector part is
// axis times sin h and the scalar part is cos h. The result is unit length only when axis is
// already normalized.
Quat about(Vec3 axis, float degrees) {
    const float h = degrees * 0.017453292F * 0.5F;
    return quat_xyzw(axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h));
}

// Left-multiplies by onto rotation and renormalizes, so rounding over many frames does not pull
// the quaternion off unit length.
void turn(Quat& rotation, const Quat& by) { rotation = glm::normalize(by * rotation); }

struct Ring {
    ModifierHandle<Offset> radius;
    ModifierHandle<Offset> spin;
    NodeId node;
    Vec3 axis;
};

// The demo's sixteen rings of 8, 16, ... 128 instances, plus the turning
// start-up node, animated the way the timeline animates them every frame.
class RingShow {
public:
    // Ring k gets n = 8k instances and a scale of n / 8: 8 copies at scale 1 for k = 1, 128 at
    // scale 16 for k = 16. The Array's step is 360 / n degrees about z, so n steps close a full
    // circle, 45 degrees each for n = 8. The two Offset handles are kept for frame().
    RingShow() {
        for (std::uint32_t k = 1; k <= 16; ++k) {
            const std::uint32_t n = 8 * k;
            Node node("grid");
            node.transform_mut().scale = Vec3(static_cast<float>(n) * 0.125F);
            const NodeId id = scene_.spawn(std::move(node));
            auto& modifiers = scene_.node_mut(id).modifiers();
            orvel::renderer::Transform stand_up;
            stand_up.rotation = quat_xyzw(0.7071068F, 0.0F, 0.0F, 0.7071068F);
            const auto spin = modifiers.push(Offset(stand_up));
            orvel::renderer::Transform out;
            out.translation = {1.0F, 0.0F, 0.0F};
            const auto radius = modifiers.push(Offset(out));
            orvel::renderer::Transform step;
            step.rotation = glm::normalize(about({0, 0, 1}, 360.0F / static_cast<float>(n)));
            modifiers.push(Array(step, n));
            const Vec3 axis = glm::normalize(Vec3(0.3F, 0.5F + 0.01F * static_cast<float>(k), 0.7F));
            turn(scene_.node_mut(id).transform_mut().rotation, about(axis, 123.0F * static_cast<float>(k)));
            rings_.push_back(Ring{radius, spin, id, axis});
        }
        turning_ = scene_.spawn(Node("flamingo"));
    }

    // Time advances before it is read, so the first frame sees dt rather than zero. The radius
    // Offset of ring i sits at x = 2 * (i + 1) + sin(time / 2), so ring 0 sweeps between 1 and 3.
    // Every edit is made before process and update run.
    void frame() {
        time_ += dt;
        const float pulse = 9.5F;
        const float s = std::sin(time_ * 0.5F);
        turn(scene_.node_mut(turning_).transform_mut().rotation, about({0, 1, 0}, 20.0F * dt));
        for (std::size_t i = 0; i < rings_.size(); ++i) {
            const Ring& ring = rings_[i];
            const auto position = static_cast<float>(i + 1);
            Node& node = scene_.node_mut(ring.node);
            turn(node.modifiers().get_mut(ring.spin).transform.rotation, about(ring.axis, (position + 40.0F) * pulse * dt));
            turn(node.transform_mut().rotation, about(ring.axis, (position + 15.707964F) * pulse * dt));
            node.modifiers().get_mut(ring.radius).transform.translation = {2.0F * position + s, 0.0F, 0.0F};
        }
        scene_.process(time_, dt);
        scene_.update();
    }

    const Scene& scene() const { return scene_; }

private:
    static constexpr float dt = 1.0F / 60.0F;
    Scene scene_{orvel::renderer::Camera(orvel::renderer::Perspective{1.0471976F, 0.1F, 1000.0F}, 16.0F / 9.0F)};
    std::vector<Ring> rings_;
    NodeId turning_{0, 0};
    float time_ = 0.0F;
};

TEST(SceneAllocation, WarmRingFrameDoesNotAllocate) {
    RingShow show;
    {
        // The first frame grows the instance buffers: proof that allocations
        // are seen at all.
        const CountAllocations cold;
        show.frame();
        EXPECT_GT(cold.count(), 0U);
    }
    show.frame();  // the second buffer of each stack reaches full size

    // Each warm frame gets a fresh counter, so a failure names the frame that allocated.
    for (int frame = 0; frame < 3; ++frame) {
        const CountAllocations warm;
        show.frame();
        EXPECT_EQ(warm.count(), 0U) << "warm frame " << frame;
    }
    // The expected total is 8 * (1 + 2 + ... + 16) = 8 * 136 = 1088 ring instances, plus one for
    // the plain node.
    std::uint64_t instances = 0;
    for (const orvel::scene::Slot& slot : show.scene().slots()) instances += slot.node()->modifiers().instance_count();
    EXPECT_EQ(instances, 1088U + 1U);
    EXPECT_EQ(show.scene().node(NodeId(0, 0)).instances_tick(), show.scene().tick());
}

} // namespace
