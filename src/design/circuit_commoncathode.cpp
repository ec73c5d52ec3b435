// SPDX-License-Identifier: GPL-3.0-or-later
// The common-cathode stage: the input on the grid, Rk (bypassed or not) from
// the cathode to ground, the plate loaded by Ra, or by a choke or output
// transformer of DC resistance Rdc whose AC load is RL alone; the output at
// the plate, through a coupling capacitor into RL.
//   DC:     Iq = N·PlateCurrent(-Iq·Rk, B+ - Iq·(Ra + Rk))   (Rdc for Ra with a choke)
//   signal: Rac = Ra ∥ RL (choke: RL, none: no load), Rku = Rk unbypassed, 0 bypassed;
//           gain = -mu·Rac/(Rac + rp + (mu + 1)·Rku), zout = Ra ∥ (rp + (mu + 1)·Rku)
//           (choke: gain -mu·RL/(RL + rp + (mu + 1)·Rku), zout = rp + (mu + 1)·Rku).
// Large signal, unknown X the plate current ip (with no AC load at all, the
// output's drop -vo: the current stays Iq):
//   ip = N·PlateCurrent(min(Vgk + v - (ip - Iq)·Rku, 0), Vpk - (ip - Iq)·(Rac + Rku)), output -(ip - Iq)·Rac.
#include <cmath>

#include "design/circuitsolution.h"

namespace platograph {

namespace {

class CommonCathode final : public CircuitSolution {
public:
    CommonCathode(const StageSettings& c, const Tube& tube) : CircuitSolution(c, tube) {
        RequireSupply(c);
        choke_ = c.Rdc.has_value();
        const double rdc = choke_ ? *c.Rdc : c.Ra;
        RequireFinite(rdc, choke_ ? "Rdc" : "Ra");
        RequireFinite(c.Rk, "Rk");
        if (rdc < 0) throw StageError(choke_ ? "No operating point: Rdc must not be negative"
                                             : "No operating point: Ra must not be negative");
        if (c.Rk < 0) throw StageError("No operating point: Rk must not be negative");
        if (!choke_ && !(c.Ra + c.Rk > 0)) throw StageError("No operating point: Ra + Rk must be above 0 ohm");
        SolveDc(c, rdc);
        SolveSmall(c);
    }

    SampleState Solve(double v, double guess, double width) const override {
        if (gac_ == 0) {
            const double y = SolveIncreasing([&](double y) { return iq_ - Current(vgk_ + v, vpk_ - y); }, guess,
                                             width, -kNoLoad, vpk_, kEps * vpk_);
            return {y, -y};
        }
        const double ip =
            SolveIncreasing([&](double ip) { return Residual(ip, v); }, guess, width, 0.0, top_, kCurrentFloor);
        return {ip, -(ip - iq_) * rac_};
    }

    std::unique_ptr<CircuitSolution> Fresh() const override { return std::make_unique<CommonCathode>(*this); }

    void Positions(double v, const SampleState& s, PositionState* out) const override {
        const double x = gac_ == 0 ? 0.0 : s.X - iq_;
        const double vgk = vgk_ + v - x * rku_;
        const double vpk = gac_ == 0 ? vpk_ - s.X : vpk_ - x * rsum_;
        out[0] = {Current(vgk, vpk), vgk, vpk, Points[0].Vk + x * rku_};
    }

    void PositionsFromUnknown(double v, const SampleState& s, PositionState* out) const override {
        const double x = gac_ == 0 ? 0.0 : s.X - iq_;
        const double vgk = vgk_ + v - x * rku_;
        const double vpk = gac_ == 0 ? vpk_ - s.X : vpk_ - x * rsum_;
        out[0] = {iq_ + x, vgk, vpk, Points[0].Vk + x * rku_};
    }

private:
    static constexpr double kEps = std::numeric_limits<double>::epsilon();

    double Residual(double ip, double v) const {
        return ip - Current(vgk_ + v - (ip - iq_) * rku_, vpk_ - (ip - iq_) * rsum_);
    }

    void SolveDc(const StageSettings& c, double rdc) {
        const double rsum = rdc + c.Rk;
        const int n = Sections();
        const auto f = [&](double i) { return i - n * PlateCurrent(-i * c.Rk, c.Bplus - i * rsum, model_); };
        const double f0 = f(0.0);
        if (!(f0 < 0)) throw StageError("No operating point: no plate current flows at this B+");
        // An ideal choke and no cathode resistor: the tube sits at B+ and 0 V.
        const double iq = rsum == 0 ? -f0 : BrentRoot(f, 0.0, CheckedDivide(c.Bplus, rsum), f0, f(c.Bplus / rsum)).Root;
        if (!(iq > 0)) throw StageError("No operating point: no plate current flows at this B+");
        Points = {Point(iq, c.Bplus - iq * rdc, iq * c.Rk, 0.0, c.Bplus - iq * rsum)};
        iq_ = iq;
        vgk_ = Points[0].Vgk;
        vpk_ = Points[0].Vpk;
        Nodes = {{"B+", c.Bplus, "V"}, {choke_ ? "Rdc" : "Ra", rdc, "ohm"}, {"Rk", c.Rk, "ohm"},
                 {"N", double(n), ""}, {"Vp", Points[0].Vp, "V"}, {"Vk", Points[0].Vk, "V"}, {"Vg", 0.0, "V"}};
        if (c.RL != kNoLoad) Nodes.push_back({"RL", c.RL, "ohm"});
    }

    void SolveSmall(const StageSettings& c) {
        if (!choke_ && !(c.Ra > 0)) throw StageError("No output: Ra must be above 0 ohm for a signal at the plate");
        RequireLoad(c.RL);
        const Slopes slopes = SlopesAt(Points[0], BiasText("Rk", c.Rk, "ohm"));
        rac_ = choke_ ? c.RL : (c.RL == kNoLoad ? c.Ra : Parallel(c.Ra, c.RL));
        rku_ = c.Bypassed ? 0.0 : c.Rk;
        gac_ = rac_ == kNoLoad ? 0.0 : 1.0;  // only whether there is an AC load
        Small.Rac = rac_;
        Small.Rku = rku_;
        Small.Rp = CheckedDivide(1.0, slopes.Ga);
        Small.Mu = CheckFinite(slopes.Gm * Small.Rp);
        const double inner = CheckFinite(Small.Rp + CheckFinite((Small.Mu + 1.0) * rku_));
        if (gac_ == 0) {
            Small.Gain = -Small.Mu;
            Small.Zout = inner;
            AcSlope = 0;
            Slope = Small.Mu;
            XAtQ = 0;
            OutputScale = vpk_;
        } else {
            rsum_ = rac_ + rku_;
            Small.Gain = CheckedDivide(-Small.Mu * rac_, CheckFinite(rac_ + inner));
            Small.Zout = choke_ ? inner : Parallel(c.Ra, inner);
            AcSlope = -CheckedDivide(1.0, rsum_);
            top_ = iq_ + CheckedDivide(vpk_, rsum_);
            Slope = -CheckedDivide(Small.Gain, rac_);
            XAtQ = iq_;
            OutputScale = iq_ * rac_;
        }
        SetInputFigures(slopes);
    }

    bool choke_ = false;
    double iq_ = 0, vgk_ = 0, vpk_ = 0;
    double rac_ = 0, rku_ = 0, rsum_ = 0, top_ = 0, gac_ = 0;
};

std::shared_ptr<const CircuitSolution> SolveCommonCathode(const StageSettings& s, const Tube& tube) {
    return std::make_shared<CommonCathode>(s, tube);
}

}  // namespace

const Circuit& CircuitFile_commoncathode() {
    static const Circuit circuit{"common-cathode", "Common cathode", 10, 1, true,
                                 {"sections", "choke", "rl", "unbypassed", "drive", "vh", "thd-limit"}, SolveCommonCathode};
    return circuit;
}

}  // namespace platograph
