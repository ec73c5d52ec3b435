#include "model/tubemath.h"

#include <cmath>

#include "model/gridsearch.h"

namespace platograph {

namespace {

// The model runs tens of thousands of times per redraw: the fault checks are
// plain compares inline, and only the throw itself lives out of line.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNonFinite(double v) {
    throw ArithmeticError(std::isnan(v) ? kInvalidOperation : kOverflow);
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseZeroDivisor(double dividend) {
    // 0/0 (and NaN/0) is an invalid operation, anything else over 0 a division by zero
    throw ArithmeticError(dividend == 0.0 || std::isnan(dividend) ? kInvalidOperation
                                                                   : kDivisionByZero);
}

inline double Finite(double v) {
    if (!std::isfinite(v)) [[unlikely]]
        RaiseNonFinite(v);
    return v;
}

inline double Div(double a, double b) {
    if (b == 0.0) [[unlikely]]
        RaiseZeroDivisor(a);
    return Finite(a / b);
}

inline double Power(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    if (base == 0.0) return 0.0;  // -0.0 compares equal too
    if (base > 0.0) return Finite(std::pow(base, exponent));
    return -Finite(std::pow(-base, exponent));
}

// SignedPower(x, e) from the already computed SignedPower(|x|, e): the odd
// extension needs no second pow.
inline double OddFromMagnitude(double magnitudePower, double x, double exponent) {
    if (exponent == 0.0) return 1.0;
    return x < 0.0 ? -magnitudePower : magnitudePower;
}

inline double ParallelOf(double a, double b) {
    const double s = Finite(a + b);
    if (s == 0.0) return 0.0;
    return Finite(Finite(a * b) / s);
}

// The conducting formula shared by PlateCurrent and SearchCurrent: terms A and
// B in parallel. muPower is SignedPower(|Eg|, MuExponent), shift Eg/ExponentVolts.
inline double Conducting(double Eg, double Ep, double muPower, double shift, const TubeModel& m) {
    const double mu = m.MuBase - muPower;
    const double n = m.LawExponent - shift;
    const double G = Div(m.CurrentScale, Power(10.0, Div(-Eg, m.DecadeVolts)));
    const double A = Finite(G * Power(Ep + Eg * mu, n));
    const double B = Finite(Power(Ep, m.LawExponent) * Finite(m.CurrentScale * m.DiodeRatio));
    return ParallelOf(A, B);
}

}  // namespace

double SignedPower(double base, double exponent) { return Power(base, exponent); }

double Parallel(double a, double b) { return ParallelOf(a, b); }

double PlateCurrent(double Eg, double Ep, const TubeModel& m) {
    const double muPower = Power(std::fabs(Eg), m.MuExponent);
    if (muPower >= m.MuBase) return 0.0;  // no positive amplification factor
    const double divisor = m.MuBase + OddFromMagnitude(muPower, Eg, m.MuExponent);
    if (-Eg >= Div(Ep, divisor)) return 0.0;  // cut-off
    const double shift = Div(Eg, m.ExponentVolts);
    if (shift >= m.LawExponent) return 0.0;  // positive-grid limit
    return Conducting(Eg, Ep, muPower, shift, m);
}

double PlateVoltage(double Eg, double Ip, const TubeModel& m) {
    const double shift = Div(Eg, m.ExponentVolts);
    if (shift >= m.LawExponent) return 0.0;
    // SignedPower(-Eg, ...) on purpose: for a positive grid the factor is MuBase + Eg^e
    const double T = Eg * (m.MuBase - Power(-Eg, m.MuExponent));
    const double G = Div(m.CurrentScale, Power(10.0, Div(-Eg, m.DecadeVolts)));
    const double n = m.LawExponent - shift;
    return Finite(Power(Div(Ip, G), Div(1.0, n)) - T);
}

double SearchCurrent(double Eg, double Ep, double previous, const TubeModel& m) {
    const double muPower = Power(std::fabs(Eg), m.MuExponent);
    if (muPower >= m.MuBase) return previous;
    const double divisor = m.MuBase + OddFromMagnitude(muPower, Eg, m.MuExponent);
    // only the exact cut-off is skipped; beyond it the odd power law runs negative
    if (-Eg == Div(Ep, divisor)) return previous;
    return Conducting(Eg, Ep, muPower, Div(Eg, m.ExponentVolts), m);
}

GridSearch SearchGridVoltage(double Ip, double Ep, double rp, const TubeModel& m) {
    GridSearch s;
    s.Start = -(Ep - rp * Ip) / m.MuBase;
    if (!std::isfinite(s.Start)) {
        // no usable start: the search ends before it begins, at grid voltage 0
        s.Faulted = true;
        return s;
    }
    double Eg = s.Start;
    double I = 0.0;
    // every evaluation after the first replaces a negative current by 0
    const auto evaluate = [&] {
        ++s.Evaluations;
        I = SearchCurrent(Eg, Ep, I, m);
        if (I < 0.0) I = 0.0;
    };
    try {
        ++s.Evaluations;
        I = SearchCurrent(Eg, Ep, 0.0, m);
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
