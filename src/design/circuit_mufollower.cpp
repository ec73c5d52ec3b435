// SPDX-License-Identifier: GPL-3.0-or-later
// The mu-follower: two positions stacked (src/design/stacked.h), the upper
// cathode through Rk2 (empty: equal to Rk) to node X and Rm from X to P, the
// lower plate; the upper grid biased from X through a large resistor and
// coupled to P by a capacitor. For the signal an SRPP whose upper cathode
// resistor is Rk2 + Rm, while only Rk2 sets the upper bias.
#include "design/acnetlist.h"
#include "design/stacked.h"

namespace platograph {

namespace {

std::shared_ptr<const CircuitSolution> SolveMuFollower(const StageSettings& s, const Tube& tube) {
    return SolveStacked(s, StackedParts{s.Rk2.value_or(s.Rk), s.Rm, true}, tube);
}

// For the signal: the lower section from P to its cathode (Rk, Ck where
// bypassed), the upper from B+ to the output C, Rk2 from C to X and Rm from
// X to P; the upper grid coupled to P by Cg and biased from X through Rb.
void MuFollowerAc(const CircuitSolution& sol, AcNetlist& net) {
    const StageSettings& s = sol.Settings();
    const int g = net.AddNode(), k = net.AddNode(), p = net.AddNode(), x = net.AddNode(), c = net.AddNode(),
              g2 = net.AddNode();
    net.Resistor(k, AcNetlist::kGround, s.Rk);
    if (s.Bypassed) net.Capacitor(k, AcNetlist::kGround, s.Ac.Ck);
    net.Triode(AcTriodeOf(sol, 0, p, g, k));
    net.Triode(AcTriodeOf(sol, 1, AcNetlist::kSupply, g2, c));
    net.Resistor(c, x, s.Rk2.value_or(s.Rk));
    net.Resistor(x, p, s.Rm);
    net.Capacitor(p, g2, s.Ac.Cg);
    net.Resistor(x, g2, s.Ac.Rb);
    net.Grid = g;
    net.Output = c;
}

}  // namespace

const Circuit& CircuitFile_mufollower() {
    static const Circuit circuit{"mu-follower", "Mu-follower", 40, 2, false,
                                 {"sections", "rk2", "rm", "rl", "unbypassed", "drive", "vh", "thd-limit", "rs", "cin", "rg", "ck", "cout", "cl", "cg", "rb", "cgk", "cgp", "cpk"}, SolveMuFollower, MuFollowerAc};
    return circuit;
}

}  // namespace platograph
