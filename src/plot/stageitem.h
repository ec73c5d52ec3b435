// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's marks as an item on the plot: each section's operating
// point on its curve (Q, or 1 and 2 where there are two), the input section's
// AC load line through its Q, drawn solid over the stretch the drive sweeps
// (its ends the cycle's extremes, marked) and dashed beyond, a small legend
// naming the marks, and a note when the swing leaves the plotted area.
// Everything is in the curves' frame (plate to cathode volts across, plate
// current up), where Q sits at Vpk; the drawn load and bias lines cross at Vp
// instead, Iq·Rk further right.
#pragma once

#include <string>
#include <utility>

#include "design/stage.h"
#include "plot/plotitem.h"

namespace platograph {

// Colours apart from the window's own lines: the curves (black), the limits
// (red), the Rk bias line (maroon) and the Ra load line (blue).
inline constexpr Rgb kAcLineColour{0, 153, 0};      // green: the AC load line, dashed, solid over the swing
inline constexpr Rgb kSwingEndColour{204, 119, 0};  // amber: the swing's two extremes
inline constexpr Rgb kQPointColour{255, 0, 255};    // fuchsia
inline constexpr Rgb kLegendColour{0, 0, 0};        // the legend's words
inline constexpr int kQMarkReach = 4;               // pixels from Q to the ends of its cross
inline constexpr int kSwingEndReach = 3;            // pixels from an extreme to the sides of its square
inline constexpr int kAcDash = 5, kAcGap = 3;       // pixels of the AC load line's dashes and gaps

// The words of the note for a swing that leaves the frame (V0..V1 volts,
// I0..I1 amperes): "swing leaves the plot: Vpk to 436.4 V" naming the
// coordinates of the extremes beyond it; empty while both lie inside.
std::string SwingBeyondNote(const StagePoint& low, const StagePoint& high, double v0, double v1, double i0,
                            double i1);

// Draws the marks of a solved stage (StageDesign::Marks), clipped to the
// plot: the input section's AC load line (1 pixel, green, dashed) across the
// plot and solid (3 pixels) over the swing, a square at each of the swing's
// extremes (amber), a cross at each section's Q (2 pixels, fuchsia) with its
// label beside it: Q, or 1 and 2 where there are two positions ("1,2" once
// where both fall on one pixel). With an AC load line the legend stands at
// the plot's top left, with the note beneath it when the swing leaves the plot.
class StageItem : public PlotItem {
public:
    explicit StageItem(StageDesign design) : design_(std::move(design)) {}
    void Draw(const PlotView& view, Canvas& canvas) const override;
    const StageDesign& Design() const { return design_; }

private:
    void DrawLegend(const PlotView& view, Canvas& canvas, const StageMark* swing) const;
    StageDesign design_;
};

}  // namespace platograph
