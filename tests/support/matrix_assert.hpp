/*
 * Gives tests gtest assertions that compare GLM matrices and vectors entry by entry within a
 * tolerance, and print both whole values on a mismatch. It also has helpers that apply a matrix to
 * a point or a direction.
 */
#pragma once

#include "math/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// Readable comparisons of GLM values for the scene and renderer tests.
namespace orvel::testing {

inline std::string text(const math::Mat4& m) {
    std::ostringstream out;
    // GLM indexes column first, so m[column] is a whole column and each printed line is one
    // column, not one row.
    for (int column = 0; column < 4; ++column) {
        out << "\n  column " << column << ": (" << m[column].x << ", " << m[column].y << ", " << m[column].z << ", "
            << m[column].w << ")";
    }
    return out.str();
}

inline std::string text(const math::Vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// Stops at the first entry outside the tolerance and names its column and row, then prints both
// matrices in full.
inline ::testing::AssertionResult near(const math::Mat4& actual, const math::Mat4& expected, float tolerance = 1e-5F) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // The negated <= makes a NaN entry fail, since every comparison with NaN is false.
            if (!(std::abs(actual[column][row] - expected[column][row]) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "entry (column " << column << ", row " << row << ") differs; actual:" << text(actual)
                       << "\nexpected:" << text(expected);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const math::Vec3& actual, const math::Vec3& expected, float tolerance = 1e-5F) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "actual " << text(actual) << ", expected " << text(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

// Where a matrix takes the point p (w = 1).
inline math::Vec3 point(const math::Mat4& m, const math::Vec3& p) { return math::Vec3(m * math::Vec4(p, 1.0F)); }

// Where a matrix takes the direction d (w = 0).
inline math::Vec3 direction(const math::Mat4& m, const math::Vec3& d) { return math::Vec3(m * math::Vec4(d, 0.0F)); }

} // namespace orvel::testing
