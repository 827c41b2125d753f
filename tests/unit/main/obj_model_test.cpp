#include "mesh/obj.hpp"

#include "flamingo_obj_scan.hpp"
#include "main/assets.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using orvel::mesh::Mesh;
namespace flamingo = orvel::testing::flamingo_obj;

// The demo's reader on the embedded model agrees with an independent scan of
// the same file: every corner of this model is distinct (each has its own
// texture coordinate), so vertex k is the k-th corner of the file, each quad
// becomes two triangles, and every vertex is white.
TEST(ObjModel, EmbeddedModelGivesOneVertexPerCornerAndTwoTrianglesPerQuad) {
    const auto mesh = Mesh::from_obj(orvel::main::assets::model());
    ASSERT_TRUE(mesh.has_value()) << describe(mesh.error());
    const flamingo::Obj& obj = flamingo::committed_obj();
    ASSERT_TRUE(obj.errors.empty()) << obj.errors.front();

    std::vector<flamingo::Corner> corners;
    for (const flamingo::Object& object : obj.objects) {
        for (const flamingo::Face& face : object.faces)
            corners.insert(corners.end(), face.corners.begin(), face.corners.end());
    }
    ASSERT_EQ(mesh->vertices.size(), corners.size());
    ASSERT_EQ(mesh->indices.size(), corners.size() / 4 * 6);

    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto& vertex = mesh->vertices[k];
        const flamingo::Vec3 position = obj.positions[corners[k].position];
        const flamingo::Texcoord texcoord = obj.texcoords[corners[k].texcoord];
        const flamingo::Vec3 normal = obj.normals[corners[k].normal];
        EXPECT_FLOAT_EQ(vertex.position[0], static_cast<float>(position.x)) << k;
        EXPECT_FLOAT_EQ(vertex.position[1], static_cast<float>(position.y)) << k;
        EXPECT_FLOAT_EQ(vertex.position[2], static_cast<float>(position.z)) << k;
        EXPECT_FLOAT_EQ(vertex.texcoord[0], static_cast<float>(texcoord.u)) << k;
        EXPECT_FLOAT_EQ(vertex.texcoord[1], static_cast<float>(texcoord.v)) << k;
        EXPECT_FLOAT_EQ(vertex.normal[0], static_cast<float>(normal.x)) << k;
        EXPECT_FLOAT_EQ(vertex.normal[1], static_cast<float>(normal.y)) << k;
        EXPECT_FLOAT_EQ(vertex.normal[2], static_cast<float>(normal.z)) << k;
        EXPECT_EQ(vertex.color, (std::array<float, 4>{1, 1, 1, 1})) << k;
    }
    std::vector<std::uint16_t> quads;
    for (std::size_t first = 0; first < corners.size(); first += 4) {
        for (const std::size_t k : {0U, 1U, 2U, 0U, 2U, 3U}) quads.push_back(static_cast<std::uint16_t>(first + k));
    }
    EXPECT_EQ(mesh->indices, quads);
}

} // namespace
