// SPDX-License-Identifier: GPL-3.0-or-later
// The placement of the inner axis labels on the major grid lines.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "model/arith.h"
#include "plot/axisplacement.h"

namespace platograph {
namespace {

// Lefts are the left edge plus k steps less half the label width, so the first is 37 + 46 - 16 =
// 67. Tops are counted down from the top edge, so the first label is the lowest: 32 + 4 * 45 - 6 =
// 206.
TEST(PlaceAxisLabels, DesignSizePutsLabelsOnTheRoundedSteps) {
    const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, 224, 12, 32);
    // Lbl1I..Lbl4I
    EXPECT_EQ(p.currentTops, (std::array<std::int32_t, 4>{206, 161, 116, 71}));
    EXPECT_EQ(p.voltageLefts,
              (std::array<std::int32_t, 9>{67, 113, 159, 205, 251, 297, 343, 389, 435}));
}

struct StepCase {
    std::int32_t size;
    std::int32_t step;
};

// The step is rounded once and then multiplied, so errors add up along the axis: at width 454 the
// step is 45 and the ninth label lies 405 pixels along, not the 409 that rounding 9 * 45.4 would
// give.
TEST(PlaceAxisLabels, StepsRoundHalfToEven) {
    // Widths: a tenth of the width; 46.5 goes down to the even 46.
    const StepCase widths[] = {{462, 46}, {465, 46}, {475, 48}, {455, 46}, {454, 45}, {0, 0}};
    for (const auto& c : widths) {
        SCOPED_TRACE("width " + std::to_string(c.size));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, c.size, 224, 12, 32);
        for (std::int32_t k = 1; k <= 9; ++k) {
            EXPECT_EQ(p.voltageLefts[static_cast<std::size_t>(k - 1)], 37 + k * c.step - 16);
        }
    }
    // Heights: a fifth of the height (never a tie).
    const StepCase heights[] = {{224, 45}, {225, 45}, {227, 45}, {228, 46}, {5, 1}, {2, 0}};
    for (const auto& c : heights) {
        SCOPED_TRACE("height " + std::to_string(c.size));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, c.size, 12, 32);
        for (std::int32_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(p.currentTops[static_cast<std::size_t>(k - 1)], 32 + (5 - k) * c.step - 6);
        }
    }
}

// The fourth top and the first left both lie one step from their edge, so just the half size
// varies here. A label of size 0 starts exactly on its grid line.
TEST(PlaceAxisLabels, HalfSizesOfTheLabelsRoundHalfToEven) {
    struct Case {
        std::int32_t height, width, top4, left1;
    };
    // Half of 13 is 6.5 -> 6, of 15 is 7.5 -> 8, of 33 is 16.5 -> 16.
    const Case cases[] = {{13, 33, 32 + 45 - 6, 37 + 46 - 16}, {15, 15, 32 + 45 - 8, 37 + 46 - 8},
                          {0, 0, 32 + 45, 37 + 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, 224, c.height, c.width);
        EXPECT_EQ(p.currentTops[3], c.top4);
        EXPECT_EQ(p.voltageLefts[0], c.left1);
    }
}

// In turn: a large left edge plus several large steps, a top edge already at the maximum, a left
// edge with room for two steps of 46 but not three, and a step of 0 where subtracting the half
// width 16 passes the minimum.
TEST(PlaceAxisLabels, OverflowRaisesArithmeticError) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    EXPECT_THROW(PlaceAxisLabels(1000000000, 32, big, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(37, big, 462, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(big - 100, 32, 462, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(std::numeric_limits<std::int32_t>::min(), 32, 0, 224, 12, 32),
                 ArithmeticError);
    try {
        // The throw itself is already required above; this repeat checks the message.
        PlaceAxisLabels(1000000000, 32, big, 224, 12, 32);
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), kIntegerOverflow);
    }
}

}  // namespace
}  // namespace platograph
