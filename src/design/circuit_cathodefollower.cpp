// SPDX-License-Identifier: GPL-3.0-or-later
// The cathode follower: the plate straight to B+, the cathode through Rk to
// ground, the grid held at Vg to ground (0 V: the self-biased follower; near
// half B+ when it is coupled to a previous plate), the input added to Vg; the
// output at the cathode, through a coupling capacitor into RL.
//   DC:     Iq = N·PlateCurrent(Vg - Iq·Rk, B+ - Iq·Rk)
//   signal: Rl = Rk ∥ RL; gain = mu·Rl/(rp + (mu + 1)·Rl), zout = Rk ∥ rp/(mu + 1).
// Large signal, unknown X the output vo (the cathode less its DC voltage):
//   Iq + vo/Rl = N·PlateCurrent(min(Vgk + v - vo, 0), Vpk - vo).
#include <cmath>

#include "design/circuitsolution.h"

namespace platograph {

namespace {

class CathodeFollower final : public CircuitSolution {
public:
    CathodeFollower(const StageSettings& c, const Tube& tube) : CircuitSolution(c, tube) {
        RequireSupply(c);
        RequireFinite(c.Rk, "Rk");
        RequireFinite(c.Vg, "Vg");
        if (!(c.Rk > 0)) throw StageError("No output: Rk must be above 0 ohm for a signal at the cathode");
        RequireLoad(c.RL);
        SolveDc(c);
        SolveSmall(c);
    }

    SampleState Solve(double v, double guess, double width) const override {
        const double x = SolveIncreasing([&](double x) { return iq_ + x * gk_ - Current(vgk_ + v - x, vpk_ - x); },
                                         guess, width, -iq_ / gk_, vpk_, kEps * OutputScale);
        return {x, x};
    }

    std::unique_ptr<CircuitSolution> Fresh() const override { return std::make_unique<CathodeFollower>(*this); }

    void Positions(double v, const SampleState& s, PositionState* out) const override {
        const double vgk = vgk_ + v - s.X, vpk = vpk_ - s.X;
        out[0] = {Current(vgk, vpk), vgk, vpk, Points[0].Vk + s.X};
    }

    void PositionsFromUnknown(double v, const SampleState& s, PositionState* out) const override {
        const double vgk = vgk_ + v - s.X, vpk = vpk_ - s.X;
        out[0] = {std::max(iq_ + s.X * gk_, 0.0), vgk, vpk, Points[0].Vk + s.X};
    }

private:
    static constexpr double kEps = std::numeric_limits<double>::epsilon();

    void SolveDc(const StageSettings& c) {
        const std::string bias = BiasText("Vg", c.Vg, "V") + " and " + BiasText("Rk", c.Rk, "ohm");
        const auto f = [&](double i) { return i - Current(c.Vg - i * c.Rk, c.Bplus - i * c.Rk); };
        const double top = CheckedDivide(c.Bplus, c.Rk);
        const double f0 = f(0.0);
        if (!(f0 < 0)) throw StageError("No operating point: the tube is cut off at this bias, set by " + bias);
        const double iq = BrentRoot(f, 0.0, top, f0, f(top)).Root;
        if (c.Vg - iq * c.Rk > 0)
            throw StageError("No operating point: the grid would sit above its cathode (grid current is not "
                             "modelled), set by " + bias);
        Points = {Point(iq, c.Bplus, iq * c.Rk, c.Vg, c.Bplus - iq * c.Rk)};
        iq_ = iq;
        vgk_ = Points[0].Vgk;
        vpk_ = Points[0].Vpk;
        Nodes = {{"B+", c.Bplus, "V"},      {"Rk", c.Rk, "ohm"},          {"N", double(Sections()), ""},
                 {"Vp", c.Bplus, "V"},      {"Vk", Points[0].Vk, "V"}, {"Vg", c.Vg, "V"}};
        if (c.RL != kNoLoad) Nodes.push_back({"RL", c.RL, "ohm"});
        bias_ = bias;
    }

    void SolveSmall(const StageSettings& c) {
        const Slopes s = SlopesAt(Points[0], bias_);
        const double rl = c.RL == kNoLoad ? c.Rk : Parallel(c.Rk, c.RL);
        gk_ = CheckedDivide(1.0, rl);
        Small.Rac = rl;
        Small.Rku = 0;
        Small.Gain = CheckedDivide(s.Gm, CheckFinite(s.Gm + s.Ga + gk_));
        Small.Zout = CheckedDivide(1.0, CheckFinite(s.Gm + s.Ga + 1.0 / c.Rk));
        SetInputFigures(s);
        AcSlope = -gk_;
        Slope = Small.Gain;
        XAtQ = 0;
        OutputScale = c.Bplus;
    }

    std::string bias_;
    double iq_ = 0, vgk_ = 0, vpk_ = 0, gk_ = 0;
};

std::shared_ptr<const CircuitSolution> SolveCathodeFollower(const StageSettings& s, const Tube& tube) {
    return std::make_shared<CathodeFollower>(s, tube);
}

}  // namespace

const Circuit& CircuitFile_cathodefollower() {
    static const Circuit circuit{"cathode-follower", "Cathode follower", 20, 1, false,
                                 {"sections", "vg", "rl", "drive", "vh", "thd-limit"}, SolveCathodeFollower};
    return circuit;
}

}  // namespace platograph
