/*
 * Checks at compile time that each GL-owning class is move-only with non-throwing moves, then runs
 * three typed tests over every raw name owner against the fake GL. Each owner adopts a name given
 * as a number, so the fake records no creation call and its call log holds only deletions. The
 * tests follow a name through move construction, move assignment, self-move and name zero, using
 * the ledger to see which name went and the call count to prove no name is deleted twice and zero
 * never is.
 */
#include "mesh/vertex_array.hpp"
#include "opengl/buffer.hpp"
#include "opengl/framebuffer.hpp"
#include "opengl/name.hpp"
#include "shader/program.hpp"
#include "shader/shader.hpp"
#include "support/fake_gl.hpp"
#include "texture/texture2d.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

namespace opengl = orvel::opengl;
using orvel::testing::FakeGl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every class that owns GL names stays move-only, and its moves cannot throw
// (containers would copy otherwise, and a copy would delete a name twice).
template <typename T>
constexpr bool move_only = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                           std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;
// The classes built on top of the raw owners; each raw owner is checked in the fixture when it is
// instantiated.
static_assert(move_only<opengl::BufferObject>);
static_assert(move_only<orvel::mesh::VertexArrayObject>);
static_assert(move_only<orvel::texture::Texture2D>);
static_assert(move_only<orvel::shader::Shader>);
static_assert(move_only<orvel::shader::Program>);
static_assert(move_only<opengl::Framebuffer>);

// Each kind of name, with the kind the fake's ledger gives its deletions.
struct BufferKind {
    using Owner = opengl::BufferName;
    // Must match the fake ledger's spelling exactly, since deleted() builds the expected entry
    // from it, for example "-vertex array 7".
    static constexpr std::string_view kind = "buffer";
};
struct VertexArrayKind {
    using Owner = opengl::VertexArrayName;
    static constexpr std::string_view kind = "vertex array";
};
struct TextureKind {
    using Owner = opengl::TextureName;
    static constexpr std::string_view kind = "texture";
};
struct ShaderKind {
    using Owner = opengl::ShaderName;
    static constexpr std::string_view kind = "shader";
};
struct ProgramKind {
    using Owner = opengl::ProgramName;
    static constexpr std::string_view kind = "program";
};
struct FramebufferKind {
    using Owner = opengl::FramebufferName;
    static constexpr std::string_view kind = "framebuffer";
};
struct RenderbufferKind {
    using Owner = opengl::RenderbufferName;
    static constexpr std::string_view kind = "renderbuffer";
};

template <typename K>
class OwnedName : public ::testing::Test {
protected:
    using Owner = typename K::Owner;
    static_assert(move_only<Owner>);

    // "-kind name", as the fake's ledger writes a deletion.
    static std::string deleted(opengl::GLuint name) { return "-" + std::string(K::kind) + " " + std::to_string(name); }

    // Constructed per test, so the ledger and call log start empty for each kind.
    FakeGl fake;
};

using Kinds = ::testing::Types<BufferKind, VertexArrayKind, TextureKind, ShaderKind, ProgramKind, FramebufferKind,
                               RenderbufferKind>;
TYPED_TEST_SUITE(OwnedName, Kinds);

TYPED_TEST(OwnedName, MoveConstructionHandsTheNameOverAndItIsDeletedOnce) {
    {
        // Adopting 7 makes no GL call.
        typename TestFixture::Owner first(7);
        typename TestFixture::Owner second(std::move(first));
        EXPECT_EQ(first.id(), 0U); // NOLINT(bugprone-use-after-move): moved-from owns nothing
        EXPECT_EQ(second.id(), 7U);
        EXPECT_THAT(this->fake.name_ledger, IsEmpty());
    }
    EXPECT_THAT(this->fake.name_ledger, ElementsAre(this->deleted(7)));
    // One call in all: the moved-from owner, holding 0, issued none at its destruction.
    EXPECT_EQ(this->fake.calls.size(), 1U);
}

// Assigning over a live owner deletes its old name at the assignment, not at scope end; a
// self-move must neither delete 7 nor clear it.
TYPED_TEST(OwnedName, MoveAssignmentDeletesTheHeldNameFirstAndSelfMoveKeepsIt) {
    {
        typename TestFixture::Owner source(7);
        typename TestFixture::Owner target(9);
        target = std::move(source);
        // 9 is gone at the assignment, while 7 is still alive.
        EXPECT_THAT(this->fake.name_ledger, ElementsAre(this->deleted(9)));
        EXPECT_EQ(source.id(), 0U); // NOLINT(bugprone-use-after-move): moved-from owns nothing
        EXPECT_EQ(target.id(), 7U);

        auto& same = target;
        target = std::move(same);
        EXPECT_EQ(target.id(), 7U);
        EXPECT_THAT(this->fake.name_ledger, ElementsAre(this->deleted(9)));
    }
    EXPECT_THAT(this->fake.name_ledger, ElementsAre(this->deleted(9), this->deleted(7)));
    // Two calls: one for 9 at the assignment and one for 7 at scope end, none for the emptied
    // source.
    EXPECT_EQ(this->fake.calls.size(), 2U);
}

// A default-constructed owner, one holding 0 and one moved from either, including assigning 0 over
// 0, must issue no GL call at all.
TYPED_TEST(OwnedName, NameZeroIsNeverDeleted) {
    {
        typename TestFixture::Owner empty;
        typename TestFixture::Owner zero(0);
        typename TestFixture::Owner taken(std::move(empty));
        zero = std::move(taken);
        EXPECT_EQ(zero.id(), 0U);
    }
    EXPECT_THAT(this->fake.calls, IsEmpty());
}

} // namespace
