// SPDX-License-Identifier: GPL-3.0-or-later
// The points of the plot as numbers: every point of every plate curve as the
// redraw samples it, the end points of the drawn load-line segment and the Rk
// bias line at each whole volt, worked out from the settings of the last
// redraw by the redraw's own walks (model/plotwalks.h), without pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "export/csv.h"
#include "model/tubemath.h"

namespace platograph {

// The settings a completed redraw converted, and which overlays are on.
struct CurveDataSettings {
    TubeModel Model;
    std::int32_t GridLineCount = 8;  // curves after the 0 V curve
    double StepV = 2.0;              // V between curves (the curves lie at 0, -StepV, -2·StepV, ...)
    std::int32_t EndV = 0;           // V, right edge of the plot
    std::int32_t EndI = 0;           // mA, top edge of the plot
    double Ra = 5000;                // ohm, load resistance
    double Rk = 590;                 // ohm, cathode resistance
    double Bplus = 0;                // V, supply voltage
    bool LoadLine = false;           // the load-line overlay is on
    bool BiasLine = false;           // the Rk bias-line overlay is on
};

// The points in the order of the table: every curve from the 0 V curve down,
// each from 0 V volt by volt until it passes 95 % of End I or of End V (or End V
// itself); then, when on, the two load-line end points (where the line enters
// the plot, then B+ at 0 mA); then, when on, the bias line at 0, 1, ... End V
// volts with grid_v = -Rk·Ip, only where the line lies in the plot (where the
// plot holds it along the top edge at End I there is no row). Raises
// ArithmeticError where the redraw would.
// The walks are those of model/plotwalks.h, which the redraw draws.
std::vector<CurvePoint> CurveDataPoints(const CurveDataSettings& settings);

// CurvePointsCsv(CurveDataPoints(settings)): the text of the CSV export.
std::string CurveDataCsv(const CurveDataSettings& settings);

}  // namespace platograph
