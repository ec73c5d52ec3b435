#include "design/slopes.h"

#include <cmath>
#include <numbers>

namespace platograph {

PlateSlopes PlateCurrentSlopes(double Eg, double Ep, const TubeModel& m) {
    if (Eg == 0.0) Eg = -kGridSideOffset;
    PlateSlopes s;
    if (PlateCurrent(Eg, Ep, m) == 0.0) return s;  // cut-off, or past a limit of the formula
    const double x = SignedPower(std::fabs(Eg), m.MuExponent);  // |Eg|^e
    const double mu = m.MuBase - x;
    const double n = m.LawExponent - CheckedDivide(Eg, m.ExponentVolts);
    const double G = CheckedDivide(m.CurrentScale, SignedPower(10.0, CheckedDivide(-Eg, m.DecadeVolts)));
    const double u = CheckFinite(Ep + Eg * mu);  // > 0 where the tube conducts
    const double A = CheckFinite(G * SignedPower(u, n));
    const double B = CheckFinite(SignedPower(Ep, m.LawExponent) * m.CurrentScale * m.DiodeRatio);
    // d(Eg·(MuBase - |Eg|^e))/dEg = MuBase - (1 + e)·|Eg|^e (for e = 0, |Eg|^0 = 1 and this is mu)
    const double du = m.MuBase - (1.0 + m.MuExponent) * x;
    const double dAdEg =
        A * (std::numbers::ln10 / m.DecadeVolts - std::log(u) / m.ExponentVolts + n * CheckedDivide(du, u));
    const double dAdEp = A * CheckedDivide(n, u);
    const double dBdEp = m.LawExponent * CheckedDivide(B, Ep);
    const double sum = CheckFinite(A + B);
    const double wa = CheckedDivide(B, sum), wb = CheckedDivide(A, sum);  // dIp/dA = wa², dIp/dB = wb²
    s.Gm = CheckFinite(wa * wa * dAdEg);
    s.Ga = CheckFinite(wa * wa * dAdEp + wb * wb * dBdEp);
    return s;
}

}  // namespace platograph
