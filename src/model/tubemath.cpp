// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tubemath.h"

#include <cmath>

#include "model/curvecurrent.h"
#include "model/gridsearch.h"

namespace platograph {

double PlateCurrent(double Eg, double Ep, const TubeModel& m) { return CurveCurrent(Eg, m)(Ep); }

double PlateCurrent(double Eg, double Ep, double diodePower, const TubeModel& m) {
    return CurveCurrent(Eg, m)(Ep, diodePower);
}

double PlateVoltage(double Eg, double Ip, const TubeModel& m) {
    const double shift = CheckedDivide(Eg, m.ExponentVolts);
    if (shift >= m.LawExponent) return 0.0;
    // SignedPower(-Eg, ...) on purpose: for a positive grid the factor is MuBase + Eg^e
    const double T = Eg * (m.MuBase - SignedPower(-Eg, m.MuExponent));
    const double G = GridFactor(Eg, m);
    const double n = m.LawExponent - shift;
    return CheckFinite(SignedPower(CheckedDivide(Ip, G), CheckedDivide(1.0, n)) - T);
}

double SearchCurrent(double Eg, double Ep, double previous, const TubeModel& m) {
    return CurveCurrent(Eg, m).SearchValue(Ep, previous, DiodePower(Ep, m));
}

GridSearch SearchGridVoltage(double Ip, double Ep, double rp, const TubeModel& m) {
    GridSearch s;
    s.Start = -(Ep - rp * Ip) / m.MuBase;
    if (!std::isfinite(s.Start)) {
        // no usable start: the search ends before it begins, at grid voltage 0
        s.Faulted = true;
        return s;
    }
    if (std::fabs(s.Start) > kSearchStartLimitV) {
        // beyond the limit no tube within its bounds evaluates (see
        // kSearchStartLimitV): the search ends on the start without walking
        // the 10 V steps towards the bound
        s.Faulted = true;
        s.Eg = s.Start;
        return s;
    }
    double Eg = s.Start;
    double I = 0.0;
    const double diodePower = DiodePower(Ep, m);
    // every evaluation after the first replaces a negative current by 0
    const auto evaluate = [&] {
        ++s.Evaluations;
        I = CurveCurrent(Eg, m).SearchValue(Ep, I, diodePower);
        if (I < 0.0) I = 0.0;
    };
    try {
        ++s.Evaluations;
        I = CurveCurrent(Eg, m).SearchValue(Ep, 0.0, diodePower);
        double M;
        if (I >= Ip) {
            s.Sequence = SearchSequence::Falling;
            while (I > Ip && Eg > -100.0) { Eg -= 10.0; evaluate(); }
            M = Eg;
            while (I < Ip && Eg < M + 10.0) { Eg += 1.0; evaluate(); }
            M = Eg;
            while (I > Ip && Eg > M - 1.0) { Eg -= 0.1; evaluate(); }
            M = Eg;
            while (I < Ip && Eg < M + 0.1) { Eg += 0.01; evaluate(); }
        } else {
            s.Sequence = SearchSequence::Rising;
            while (I < Ip && Eg < 100.0) { Eg += 10.0; evaluate(); }
            M = Eg;
            while (I > Ip && Eg > M - 10.0) { Eg -= 1.0; evaluate(); }
            M = Eg;
            while (I < Ip && Eg < M + 1.0) { Eg += 0.1; evaluate(); }
            M = Eg;
            while (I > Ip && Eg > M - 0.1) { Eg -= 0.01; evaluate(); }
        }
    } catch (const ArithmeticError&) {
        s.Faulted = true;  // ends at once on the grid voltage just stepped to
    }
    s.Eg = Eg;
    return s;
}

double GridVoltage(double Ip, double Ep, double rp, const TubeModel& model) {
    return SearchGridVoltage(Ip, Ep, rp, model).Eg;
}

}  // namespace platograph
