// SPDX-License-Identifier: GPL-3.0-or-later
// The full redraw of the plot: entry texts to settings, axis labels, scale
// factors, then the grid and the curve family with their labels, each overlay
// that is on in its layer (plot/overlays.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/plotwalks.h"  // BiasLineSearch
#include "plot/canvas.h"
#include "plot/entries.h"
#include "plot/overlays.h"
#include "plot/plotstate.h"

namespace platograph {

// The sixteen axis labels around the plot, as the redraw sees them.
class AxisLabelSink {
public:
    virtual ~AxisLabelSink() = default;
    virtual void SetVoltageLabel(int k, const std::string& text) = 0;  // k = 1..10: Lbl{k}V
    virtual void SetCurrentLabel(int k, const std::string& text) = 0;  // k = 1..5: Lbl{k}I
};

// Whether the redraw stops, quietly and drawing nothing, because a box holds
// a number still being typed: the first such box in the redraw's order, or
// none. A box holds one while its text is a null entry (IsNullEntry: "", "-",
// ".", "0", "0." ...), except Rk: its null texts that read as zero ("0", "0.",
// ".0") are a cathode resistor of 0 ohm, and its others ("", " ", "-", "-.",
// ".") are refused here as its conversion refuses them (EntryConvertError).
// Texts as the redraw reads them, decimal commas made points. The window, its
// stage designer and platograph-render ask this; nobody else decides it.
std::optional<Entry> BoxStillBeingTyped(const EntryBoxes& boxes);

// Errors leave the redraw as exceptions derived from std::exception
// (EntryConvertError naming the box, ArithmeticError, ...); what was drawn
// before stays. Returns true when the redraw got through to the end, false
// when it ended quietly on a box still being typed (BoxStillBeingTyped says
// which). The plot's items (plot/plotitem.h) go over it after.
bool Redraw(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels, Canvas& canvas, const Overlays& overlays);

// The ten voltage-axis labels from End V's text (Lbl10V first); a null entry
// leaves them as they are.
void LabelVoltageAxis(EntryBoxes& boxes, AxisLabelSink& labels);
// End I's text into state.EndI (mA) and the five current-axis labels (Lbl5I
// first); a null entry leaves both as they are.
void ApplyEndIAndLabelCurrentAxis(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels);

}  // namespace platograph
