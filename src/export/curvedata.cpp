// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/curvedata.h"

#include "model/arith.h"
#include "model/plotwalks.h"

namespace platograph {

// Gathers the points by giving callbacks to the plot's walks, which decide where to sample. Each
// callback appends to the same vector, so the order of the blocks here is the row order of the
// table. The walks report current in amperes, hence the factor 1000, while the load-line ends
// already come in mA.
std::vector<CurvePoint> CurveDataPoints(const CurveDataSettings& s) {
    std::vector<CurvePoint> points;
    WalkPlateCurves(
        s.Model, s.GridLineCount, s.StepV, s.EndV, s.EndI, [] {},
        [&](double eg, std::int32_t v, double ip) {
            points.push_back({CurvePointKind::Curve, eg, static_cast<double>(v), ip * 1000});
        },
        [](double, CurveEnd) {});
    if (s.LoadLine) {
        const LoadLineEnds ends = LoadLineSegment(s.Bplus, s.Ra, s.EndI);
        points.push_back({CurvePointKind::Load, std::nullopt, ends.enterV, ends.enterMa});
        points.push_back({CurvePointKind::Load, std::nullopt, ends.endV, 0.0});
    }
    // The grid voltage follows from the current through Rk: with Rk = 590 and ip = 0.01 A the row
    // holds grid_v -5.9 and plate_ma 10.
    if (s.BiasLine)
        WalkBiasLine(s.Model, s.Rk, s.EndV, s.EndI, [&](double volts, double ip, bool onLine) {
            // Where the plot holds the line along its top edge, no row.
            if (onLine) points.push_back({CurvePointKind::Bias, -CheckFinite(s.Rk * ip), volts, ip * 1000});
        });
    return points;
}

std::string CurveDataCsv(const CurveDataSettings& settings) { return CurvePointsCsv(CurveDataPoints(settings)); }

}  // namespace platograph
