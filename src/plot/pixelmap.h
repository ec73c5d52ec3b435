// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping between the plot's volts and amperes and its pixels, and its
// inverse: (0, 0) is the top-left corner, volts grow to the right and current
// grows upward from the bottom edge. Every conversion is checked arithmetic.
#pragma once

#include <cstdint>

#include "model/arith.h"
#include "plot/plotstate.h"

namespace platograph {

class PixelMap {
public:
    // The scale factors of the last redraw, for a plot area height pixels high.
    PixelMap(const PlotState& state, std::int32_t height)
        : voltsPerPixel_(state.VoltsPerPixel), pixelsPerMilliamp_(state.PixelsPerMilliamp), height_(height) {}

    // x = round(V / VoltsPerPixel), V in volts
    std::int32_t X(double volts) const { return RoundPixel(CheckedDivide(volts, voltsPerPixel_)); }
    // y = round(H - I * 1000 * PixelsPerMilliamp), I in amperes
    std::int32_t Y(double amperes) const {
        return RoundPixel(static_cast<double>(height_) - amperes * 1000 * pixelsPerMilliamp_);
    }
    // The row of a level line: H - round(I * PixelsPerMilliamp), I in mA.
    std::int32_t LevelY(double milliamps) const {
        return CheckedSub(height_, RoundPixel(milliamps * pixelsPerMilliamp_));
    }

    // The inverse: volts at column x, amperes at row y.
    double Volts(std::int32_t x) const { return CheckFinite(static_cast<double>(x) * voltsPerPixel_); }
    double Amperes(std::int32_t y) const {
        return CheckedDivide(static_cast<double>(CheckedSub(height_, y)), pixelsPerMilliamp_) / 1000.0;
    }

private:
    double voltsPerPixel_;      // V per pixel
    double pixelsPerMilliamp_;  // pixels per mA
    std::int32_t height_;       // pixels
};

}  // namespace platograph
