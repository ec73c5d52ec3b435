// SPDX-License-Identifier: GPL-3.0-or-later
// The curve-data export's settings taken from the plot: the settings the last
// redraw converted and the overlays that are on, so that the table holds the
// points of the plot on the screen.
#pragma once

#include "export/curvedata.h"
#include "plot/plotstate.h"
#include "plot/overlays.h"

namespace platograph {

CurveDataSettings CurveDataSettingsOf(const PlotState& state, const Overlays& overlays);

}  // namespace platograph
