// The main window's plot settings, scale factors, tube limits and cursor values.
#pragma once

#include <cstdint>
#include <string>

#include "model/tube.h"
#include "model/tubemath.h"

namespace platograph {

// The tube the plot is drawn for is carried by Model, Imax, Vmax, Wp and
// TubeName; TubeOf and SetTube convert to and from the one Tube value (whose
// limits are in amperes). By default, the typical 6H30.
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
    double Imax = TubeLimits{}.Imax * 1000;  // mA
    double Vmax = TubeLimits{}.Vmax;         // V
    double Wp = TubeLimits{}.Wp;             // W
    double CursorMu = 0;
    double CursorGm = 0;  // A/V
    double CursorRp = 0;  // ohm
    TubeModel Model;
    std::string TubeName = Typical6H30().Name;
};

// The tube of the state: its name, model and limits.
inline Tube TubeOf(const PlotState& state) {
    return Tube{state.TubeName, state.Model, TubeLimits{state.Vmax, state.Imax / 1000, state.Wp}};
}

// Draws the plot for another tube from the next redraw on.
inline void SetTube(PlotState& state, const Tube& tube) {
    state.TubeName = tube.Name;
    state.Model = tube.Model;
    state.Imax = tube.Limits.Imax * 1000;
    state.Vmax = tube.Limits.Vmax;
    state.Wp = tube.Limits.Wp;
}

}  // namespace platograph
