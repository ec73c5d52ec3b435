// SPDX-License-Identifier: GPL-3.0-or-later
// The exact partial derivatives of the model's plate current, from its
// formula: transconductance gm = dIp/dEg (A/V) and plate conductance
// 1/rp = dIp/dEp (A/V) at a grid voltage Eg and plate voltage Ep, both in
// volts from the cathode.
#pragma once

#include "model/tubemath.h"

namespace platograph {

struct PlateSlopes {
    double Gm = 0;  // dIp/dEg, A/V
    double Ga = 0;  // dIp/dEp, A/V (the plate resistance is 1/Ga)
};

// Where the tube conducts: the derivative of A·B/(A + B) with A the
// grid-controlled term and B the diode term. In cut-off and beyond the
// positive-grid limit both slopes are 0. Eg = 0 exactly is taken as the
// limit from below (see GridSideVoltage). Raises ArithmeticError as PlateCurrent does.
PlateSlopes PlateCurrentSlopes(double Eg, double Ep, const TubeModel& model);

// The grid voltage the slopes use for Eg: Eg itself when it is negative, and
// one microvolt below zero at Eg = 0. There the factor MuBase - |Eg|^MuExponent
// of the model is MuBase itself, while a microvolt below it is about
// MuBase - 0.986, the value the curves show: its approach to MuBase is so slow
// that no usable step sees it, so the slopes take the grid side.
inline constexpr double kGridSideOffset = 1e-6;  // V

}  // namespace platograph
