// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor readout over the plot: operating point and small-signal values.
#pragma once

#include <cstdint>
#include <string>

#include "plot/plotstate.h"

namespace platograph {

// Computes the readout for the plot pixel (x, y) of a plot area plotHeight
// pixels high, updates CursorMu, CursorGm and CursorRp, and returns the hint
// text ("| Vp=  150. v    Vg= ..."), whose long part goes to the status bar.
std::string CursorReadout(PlotState& state, std::int32_t x, std::int32_t y, std::int32_t plotHeight);

// The same readout as the status bar shows it: the hint's long part.
std::string CursorReadoutLine(PlotState& state, std::int32_t x, std::int32_t y, std::int32_t plotHeight);

}  // namespace platograph
