// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's plot settings, scale factors, the tube drawn and cursor values.
#pragma once

#include <cstdint>

#include "model/tube.h"

namespace platograph {

// The settings the last redraw converted, its scale factors, the tube the plot
// is drawn for and the values of the cursor readout.
struct PlotState {
    std::int32_t EndI = 0;           // mA
    std::int32_t EndV = 0;           // V
    std::int32_t GridLineCount = 8;  // curves
    double StepV = 2.0;              // V
    double Ra = 5000;                // ohm
    double Rk = 590;                 // ohm
    double Bplus = 0;                // V
    double VoltsPerPixel = 0;
    double PixelsPerMilliamp = 0;
    double CursorMu = 0;
    double CursorGm = 0;  // A/V
    double CursorRp = 0;  // ohm
    // Its name, model and limits (V, A, W), drawn from the next redraw on; by
    // default the typical 6H30.
    platograph::Tube Tube;
};

}  // namespace platograph
