// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/slopes.h"

#include "model/curvecurrent.h"

namespace platograph {

PlateSlopes PlateCurrentSlopes(double Eg, double Ep, const TubeModel& m) {
    // Callers that clamp a held grid to 0, as Stacked's SampleSlopes does, land exactly on this
    // case.
    if (Eg == 0.0) Eg = -kGridSideOffset;
    const CurveCurrent::Slopes d = CurveCurrent(Eg, m).SlopesAt(Ep);
    return {d.Gm, d.Ga};
}

}  // namespace platograph
