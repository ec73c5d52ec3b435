// Texts of the sixteen axis labels and the placement of the inner ones on the
// major grid lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platograph {

// Texts of Lbl1V..Lbl10V (index k-1 holds Lbl{k}V) for a voltage-axis end in volts.
std::array<std::string, 10> VoltageLabelTexts(double endV);
// Texts of Lbl1I..Lbl5I (index k-1 holds Lbl{k}I) for a current-axis end in mA.
std::array<std::string, 5> CurrentLabelTexts(double endImA);

struct AxisLabelPlacement {
    std::array<std::int32_t, 4> currentTops;   // index k-1: Top of Lbl{k}I, k = 1..4
    std::array<std::int32_t, 9> voltageLefts;  // index k-1: Left of Lbl{k}V, k = 1..9
};

// Where the window puts Lbl1I..Lbl4I and Lbl1V..Lbl9V for a plot area at
// (plotLeft, plotTop) of plotWidth x plotHeight, given the height of Lbl4I and
// the width of Lbl1V. Integer arithmetic raises ArithmeticError on overflow.
AxisLabelPlacement PlaceAxisLabels(std::int32_t plotLeft, std::int32_t plotTop,
                                   std::int32_t plotWidth, std::int32_t plotHeight,
                                   std::int32_t lbl4IHeight, std::int32_t lbl1VWidth);

}  // namespace platograph
