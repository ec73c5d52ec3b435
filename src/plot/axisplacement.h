// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window puts the inner axis labels: on the major grid lines of the
// plot area, in window pixels.
#pragma once

#include <array>
#include <cstdint>

namespace platograph {

struct AxisLabelPlacement {
    std::array<std::int32_t, 4> currentTops;   // index k-1: Top of Lbl{k}I, k = 1..4, pixels
    std::array<std::int32_t, 9> voltageLefts;  // index k-1: Left of Lbl{k}V, k = 1..9, pixels
};

// Where the window puts Lbl1I..Lbl4I and Lbl1V..Lbl9V for a plot area at
// (plotLeft, plotTop) of plotWidth x plotHeight, given the height of Lbl4I and
// the width of Lbl1V. Integer arithmetic raises ArithmeticError on overflow.
AxisLabelPlacement PlaceAxisLabels(std::int32_t plotLeft, std::int32_t plotTop,
                                   std::int32_t plotWidth, std::int32_t plotHeight,
                                   std::int32_t lbl4IHeight, std::int32_t lbl1VWidth);

}  // namespace platograph
