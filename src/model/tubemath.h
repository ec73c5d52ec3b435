// SPDX-License-Identifier: GPL-3.0-or-later
// The empirical model of the triode: plate current from grid and plate
// voltage, and its two inversions. Volts, amperes and ohms throughout. The
// constants default to the typical 6H30's; model/tube.h has their table.
// The formula itself is written once, in the curve evaluator
// (model/curvecurrent.h), out of the terms below.
#pragma once

#include "model/arith.h"

namespace platograph {

struct TubeModel {
    double MuExponent = 0.001;       // -
    double ExponentVolts = 14.3;     // V
    double DecadeVolts = 5.84;       // V
    double DiodeRatio = 960;         // -
    double MuBase = 13.0;            // -
    double CurrentScale = 0.000232;  // A/V^n
    double LawExponent = 1.34;       // -
};

// a·b/(a + b), or 0 when a + b is exactly 0.
inline double Parallel(double a, double b) {
    const double s = CheckFinite(a + b);
    if (s == 0.0) return 0.0;
    return CheckFinite(CheckFinite(a * b) / s);
}

// CurrentScale / 10^(-Eg / DecadeVolts): the grid's control of the current.
inline double GridFactor(double Eg, const TubeModel& m) {
    return CheckedDivide(m.CurrentScale, SignedPower(10.0, CheckedDivide(-Eg, m.DecadeVolts)));
}

// The power law of the diode term, Ep^LawExponent, unchecked: it depends on the
// plate voltage alone, so callers that evaluate many grid voltages at one
// plate voltage work it out once and hand it to ConductingCurrent, which
// checks it where the formula uses it.
inline double DiodePower(double Ep, const TubeModel& m) { return SignedPowerUnchecked(Ep, m.LawExponent); }

// The two terms of the conducting current: the grid-controlled term
// A = G·u^n with u = Ep + Eg·mu, and the diode term
// B = Ep^LawExponent·CurrentScale·DiodeRatio. G, mu and n are those of the
// grid voltage Eg; diodePower is DiodePower(Ep). A is worked out (and may
// fault) first.
struct ConductingTerms {
    double U = 0;  // Ep + Eg·mu, V
    double A = 0;  // A
    double B = 0;  // A
};
inline ConductingTerms ConductingTermsAt(double Eg, double Ep, double G, double mu, double n, double diodePower,
                                         const TubeModel& m) {
    ConductingTerms t;
    t.U = Ep + Eg * mu;
    t.A = CheckFinite(G * SignedPower(t.U, n));
    t.B = CheckFinite(CheckFinite(diodePower) * CheckFinite(m.CurrentScale * m.DiodeRatio));
    return t;
}

// The conducting current: A in parallel with B.
inline double ConductingCurrent(double Eg, double Ep, double G, double mu, double n, double diodePower,
                                const TubeModel& m) {
    const ConductingTerms t = ConductingTermsAt(Eg, Ep, G, mu, n, diodePower, m);
    return Parallel(t.A, t.B);
}

// Plate current in amperes: CurveCurrent(Eg, model)(Ep). Raises
// ArithmeticError on overflow, division by zero or an invalid operation (only
// far outside 0..2000 V).
double PlateCurrent(double Eg, double Ep, const TubeModel& model);
// The same with diodePower = DiodePower(Ep, model) worked out by the caller
// (shared by evaluations at one plate voltage): the same bits and faults.
double PlateCurrent(double Eg, double Ep, double diodePower, const TubeModel& model);
// Plate voltage at which the grid-controlled term carries Ip. Raises ArithmeticError.
double PlateVoltage(double Eg, double Ip, const TubeModel& model);
// The current evaluation inside GridVoltage.
double SearchCurrent(double Eg, double Ep, double previous, const TubeModel& model);
// Grid voltage at which the model carries Ip at Ep; never raises.
double GridVoltage(double Ip, double Ep, double rp, const TubeModel& model);

}  // namespace platograph
