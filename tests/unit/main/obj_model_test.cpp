#include "mesh/obj.hpp"

#include "main/assets.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using orvel::mesh::Mesh;

// The embedded model: 208 positions, 720 texture coordinates, 180 normals
// and 180 quads whose corners are all distinct, around mtllib, o and usemtl
// lines and a comment.
TEST(ObjModel, EmbeddedModelGives720VerticesAnd1080Indices) {
    const auto mesh = Mesh::from_obj(orvel::main::assets::model());
    ASSERT_TRUE(mesh.has_value()) << describe(mesh.error());
    EXPECT_EQ(mesh->vertices.size(), 720U);
    EXPECT_EQ(mesh->indices.size(), 1080U);
    for (const auto& vertex : mesh->vertices) {
        ASSERT_EQ(vertex.color, (std::array<float, 4>{1, 1, 1, 1}));
    }
    // The first face is "f 1/1/1 2/2/1 10/3/1 9/4/1".
    ASSERT_GE(mesh->vertices.size(), 4U);
    EXPECT_EQ(mesh->vertices[0].position, (std::array<float, 3>{0.12F, 0.019706F, -0.76F}));
    EXPECT_EQ(mesh->vertices[0].texcoord, (std::array<float, 2>{0.003906F, 0.996094F}));
    EXPECT_EQ(mesh->vertices[1].position, (std::array<float, 3>{0.049706F, 0.09F, -0.76F}));
    EXPECT_EQ(mesh->vertices[0].normal, mesh->vertices[3].normal);
    EXPECT_EQ((std::vector<std::uint16_t>(mesh->indices.begin(), mesh->indices.begin() + 6)),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->indices.back(), 719U);
}

} // namespace
