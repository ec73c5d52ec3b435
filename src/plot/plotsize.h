// SPDX-License-Identifier: GPL-3.0-or-later
// The plot area's sizes: the window's at its design size, the largest plot any
// picture is drawn with, and how many device pixels a plot pixel may take.
#pragma once

#include <cstdint>

namespace platograph {

// PaintBox1 at the window's design size, pixels; also the command's default.
inline constexpr std::int32_t kDesignPlotWidth = 462;
inline constexpr std::int32_t kDesignPlotHeight = 224;
// The largest side of a plot image in device pixels: a print 13 inches wide at
// 600 dpi. A plot or picture larger than this is refused.
inline constexpr std::int32_t kLargestPlotSide = 8192;
// Device pixels per plot pixel: 1 (the design screen) to 8.
inline constexpr double kSmallestPlotScale = 1;
inline constexpr double kLargestPlotScale = 8;

}  // namespace platograph
