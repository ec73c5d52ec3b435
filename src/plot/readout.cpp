// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/readout.h"

#include <cmath>

#include "format/formats.h"
#include "model/arith.h"
#include "model/tubemath.h"
#include "plot/pixelmap.h"

namespace platograph {

std::string CursorReadout(PlotState& state, std::int32_t x, std::int32_t y, std::int32_t plotHeight) {
    // the cursor as a point of the plot, through the scale factors of the last redraw
    const PixelMap map(state, plotHeight);
    const double Ip = map.Amperes(y);
    const double Ep = map.Volts(x);

    const TubeModel& model = state.Tube.Model;
    // the kept rp is a finite resistance of 0 and up (see below); any other
    // value the state was handed starts the search as rp = 0 does
    const double rp = std::isfinite(state.CursorRp) && state.CursorRp >= 0.0 ? state.CursorRp : 0.0;
    const double Eg = GridVoltage(Ip, Ep, rp, model);  // never raises
    try {
        // each value is stored as soon as it is known: a later fault keeps the rest
        state.CursorMu =
            CheckFinite((PlateVoltage(Eg - 1, Ip, model) - PlateVoltage(Eg + 1, Ip, model)) / 2);
        // both currents at one plate voltage: its diode term's power once
        const double diodePower = DiodePower(Ep, model);
        state.CursorGm = CheckFinite(
            (PlateCurrent(Eg + 1, Ep, diodePower, model) - PlateCurrent(Eg - 1, Ep, diodePower, model)) / 2);
        if (state.CursorGm != 0.0) {
            const double pointRp = CheckedDivide(state.CursorMu, state.CursorGm);
            if (pointRp >= 0.0) {
                state.CursorRp = pointRp;
            } else {
                // mu and gm of opposite signs: the grid voltage found does not
                // explain the point (a tube past the range its model resolves);
                // shown as a point no grid voltage explains, and rp stays
                state.CursorMu = 0.0;
                state.CursorGm = 0.0;
            }
        }
    } catch (const ArithmeticError&) {
        // an extreme point: the readout shows the values it still has
    }

    std::string text;
    text.reserve(128);
    text += "| Vp= ";
    text += FormatVoltsReadout(std::nearbyint(Ep));
    text += "    Vg= ";
    text += FormatVoltsReadout(Eg);
    text += "    Ip= ";
    text += FormatAmpsReadout(Ip);
    text += "    P= ";
    text += FormatWatts(CheckFinite(Ip * Ep));
    text += "    mu=  ";
    text += FormatNumberReadout(state.CursorMu);
    text += "    gm= ";
    text += FormatNumberReadout(CheckFinite(state.CursorGm * 1000));
    text += " ma/v";
    text += "    rp= ";
    text += FormatOhms(state.CursorRp);
    return text;
}

std::string CursorReadoutLine(PlotState& state, std::int32_t x, std::int32_t y, std::int32_t plotHeight) {
    const std::string hint = CursorReadout(state, x, y, plotHeight);
    return hint.substr(hint.find('|') + 1);
}

}  // namespace platograph
