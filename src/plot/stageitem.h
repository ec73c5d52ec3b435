// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's marks as an item on the plot: each section's operating
// point on its curve (Q, or 1 and 2 where there are two), the input section's
// AC load line through its Q and the stretch of that line the drive sweeps.
// Everything is in the curves' frame (plate to cathode volts across, plate
// current up), where Q sits at Vpk; the drawn load and bias lines cross at Vp
// instead, Iq·Rk further right.
#pragma once

#include <utility>

#include "design/stage.h"
#include "plot/plotitem.h"

namespace platograph {

inline constexpr Rgb kAcLineColour{0, 153, 0};    // green
inline constexpr Rgb kSwingColour{255, 102, 0};   // orange
inline constexpr Rgb kQPointColour{255, 0, 255};  // fuchsia
inline constexpr int kQMarkReach = 4;             // pixels from Q to the ends of its cross

// Draws the marks of a solved stage (StageDesign::Marks), clipped to the
// plot: the input section's AC load line (1 pixel, green), the swing from
// -drive to +drive along it (3 pixels, orange) and a cross at each section's
// Q (2 pixels, fuchsia) with its label beside it: Q, or 1 and 2 where there
// are two positions ("1,2" once where both fall on one pixel).
class StageItem : public PlotItem {
public:
    explicit StageItem(StageDesign design) : design_(std::move(design)) {}
    void Draw(const PlotView& view, Canvas& canvas) const override;
    const StageDesign& Design() const { return design_; }

private:
    StageDesign design_;
};

}  // namespace platograph
