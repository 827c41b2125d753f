#include "mesh/vertex.hpp"

#include "mesh/instance_matrix.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using orvel::mesh::InstanceMatrix;
using orvel::mesh::Vertex;

// The mesh buffer and the instance buffer hand these records to GL as raw
// bytes; the attribute offsets are right only if the bytes are the floats in
// this order.
TEST(Vertex, BytesAreTheTwelveFloatsInAttributeOrder) {
    const Vertex vertex{{1, 2, 3}, {4, 5, 6}, {7, 8}, {9, 10, 11, 12}};
    std::array<float, 12> floats{};
    static_assert(sizeof floats == sizeof vertex);
    std::memcpy(floats.data(), &vertex, sizeof vertex);
    EXPECT_EQ(floats, (std::array<float, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(Vertex, DefaultIsAllZero) {
    const Vertex vertex;
    std::array<float, 12> floats{};
    std::memcpy(floats.data(), &vertex, sizeof vertex);
    EXPECT_EQ(floats, (std::array<float, 12>{}));
}

TEST(InstanceMatrix, ColumnKStartsAtByte16K) {
    InstanceMatrix matrix(0.0F);
    for (int i = 0; i < 16; ++i) matrix[i / 4][i % 4] = static_cast<float>(i);
    std::array<unsigned char, 64> bytes{};
    std::memcpy(bytes.data(), &matrix, sizeof matrix);
    for (std::size_t column = 0; column < 4; ++column) {
        float first = -1;
        std::memcpy(&first, bytes.data() + 16 * column, sizeof first);
        EXPECT_EQ(first, static_cast<float>(4 * column)) << "column " << column;
    }
}

} // namespace
