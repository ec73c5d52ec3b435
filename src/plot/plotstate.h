// The main window's plot settings, scale factors, tube limits and cursor values.
#pragma once

#include <cstdint>

#include "model/tubemath.h"

namespace platograph {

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
    double Imax = 50;  // mA
    double Vmax = 250; // V
    double Wp = 4;     // W
    double CursorMu = 0;
    double CursorGm = 0;  // A/V
    double CursorRp = 0;  // ohm
    TubeModel Model;
};

}  // namespace platograph
