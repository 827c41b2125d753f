/*
 * Checks that CornerMap numbers each distinct packed corner with the next vertex index, in order
 * of first insertion. The same corner always gets the same index back, and corner() maps an index
 * back to its corner. find_or_insert gives an empty optional only when max_vertices corners are
 * stored and a new one arrives.
 */
#include "mesh/corner_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using orvel::mesh::CornerMap;
using orvel::mesh::PackedCorner;

// Keys of mixed shapes, many sharing a position or a texture coordinate.
PackedCorner key(std::uint64_t k) { return {k / 3, (k % 3 == 0) ? 0 : k % 5 + 1, k % 2}; }

// key gives distinct corners for distinct k: the three values of k that share a position differ in
// their second field, so k itself is the expected vertex index.
TEST(CornerMap, HandsOutVerticesInOrderAndFindsThemAfterGrowing) {
    CornerMap map;
    for (std::uint64_t k = 0; k < CornerMap::max_vertices; ++k) {
        const auto entry = map.find_or_insert(key(k));
        ASSERT_TRUE(entry.has_value()) << k;
        ASSERT_TRUE(entry->inserted) << k;
        ASSERT_EQ(entry->vertex, k);
    }
    EXPECT_EQ(map.size(), CornerMap::max_vertices);
    for (std::uint64_t k = CornerMap::max_vertices; k-- > 0;) {
        const auto entry = map.find_or_insert(key(k));
        ASSERT_TRUE(entry.has_value()) << k;
        ASSERT_FALSE(entry->inserted) << k;
        ASSERT_EQ(entry->vertex, k);
        ASSERT_EQ(map.corner(entry->vertex), key(k));
    }
}

// Needs max_vertices above 1234, so that key(1234) is already stored when the map is full.
TEST(CornerMap, AFullMapRefusesOnlyNewCorners) {
    CornerMap map;
    for (std::uint64_t k = 0; k < CornerMap::max_vertices; ++k) ASSERT_TRUE(map.find_or_insert(key(k)));
    EXPECT_EQ(map.find_or_insert(key(CornerMap::max_vertices)), std::nullopt);
    const auto old = map.find_or_insert(key(1234));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->vertex, 1234);
    EXPECT_EQ(map.size(), CornerMap::max_vertices);
}

TEST(CornerMap, AnAbsentElementDiffersFromEveryPresentOne) {
    CornerMap map;
    const PackedCorner plain{7, 0, 0};
    const PackedCorner textured{7, 1, 0};
    const PackedCorner with_normal{7, 0, 1};
    EXPECT_EQ(map.find_or_insert(plain)->vertex, 0);
    EXPECT_EQ(map.find_or_insert(textured)->vertex, 1);
    EXPECT_EQ(map.find_or_insert(with_normal)->vertex, 2);
    EXPECT_EQ(map.find_or_insert(plain)->vertex, 0);
}

} // namespace
