// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel rounding: halves to the even neighbour on both sides of the range
// where the quick rounding gives way to the full check, and the faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/arith.h"

namespace platograph {
namespace {

TEST(RoundPixelTest, RoundsAsTheDefaultRoundingModeDoes) {
    const double kCases[] = {0.0,    -0.0,          0.5,         1.5,          2.5,         -0.5,
                             -1.5,   -2.5,          0.49999999999999994, 231.4999, 231.5, 232.5,
                             -231.5, 999999999.5,   1e9 - 0.5,   1e9,          1e9 + 0.5,   -1e9 - 0.5,
                             2147483646.5, -2147483647.5, 2147483647.4, 1234567.25, -7654321.75};
    for (const double v : kCases)
        EXPECT_EQ(RoundPixel(v), static_cast<std::int32_t>(std::nearbyint(v))) << v;
}

TEST(RoundPixelTest, RaisesOutsideTheIntegersAndForNonFiniteValues) {
    const double kCases[] = {2147483647.5, -2147483648.6, 1e12, -1e12, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (const double v : kCases) EXPECT_THROW(RoundPixel(v), ArithmeticError) << v;
}

}  // namespace
}  // namespace platograph
