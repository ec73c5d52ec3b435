// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/curvedatasettings.h"

namespace platograph {

// Gathers the export's settings from the plot state and the overlays, leaving both unchanged.
CurveDataSettings CurveDataSettingsOf(const PlotState& state, const Overlays& overlays) {
    CurveDataSettings settings;
    settings.Model = state.Tube.Model;
    settings.GridLineCount = state.GridLineCount;
    settings.StepV = state.StepV;
    settings.EndV = state.EndV;
    settings.EndI = state.EndI;
    // Copied whether or not the overlays are on.
    settings.Ra = state.Ra;
    settings.Rk = state.Rk;
    settings.Bplus = state.Bplus;
    settings.LoadLine = overlays.LoadLine;
    // The overlay named RkLine here is the export's BiasLine.
    settings.BiasLine = overlays.RkLine;
    return settings;
}

}  // namespace platograph
