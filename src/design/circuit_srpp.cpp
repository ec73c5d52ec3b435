// SPDX-License-Identifier: GPL-3.0-or-later
// The SRPP: two positions stacked (src/design/stacked.h), the upper cathode
// through Rk2 (empty: equal to Rk) to node A, the lower plate, and the upper
// grid tied to A. Output at the upper cathode into RL.
#include "design/acnetlist.h"
#include "design/stacked.h"

namespace platograph {

namespace {

std::shared_ptr<const CircuitSolution> SolveSrpp(const StageSettings& s, const Tube& tube) {
    return SolveStacked(s, StackedParts{s.Rk2.value_or(s.Rk), 0.0, false}, tube);
}

// For the signal: the lower section from A to its cathode (Rk, Ck where
// bypassed), the upper from B+ to the output C with its grid at A and Rk2
// from C to A.
void SrppAc(const CircuitSolution& sol, AcNetlist& net) {
    const StageSettings& s = sol.Settings();
    const int g = net.AddNode(), k = net.AddNode(), a = net.AddNode(), c = net.AddNode();
    net.Resistor(k, AcNetlist::kGround, s.Rk);
    if (s.Bypassed) net.Capacitor(k, AcNetlist::kGround, s.Ac.Ck);
    net.Triode(AcTriodeOf(sol, 0, a, g, k));
    net.Triode(AcTriodeOf(sol, 1, AcNetlist::kSupply, a, c));
    net.Resistor(c, a, s.Rk2.value_or(s.Rk));
    net.Grid = g;
    net.Output = c;
}

}  // namespace

const Circuit& CircuitFile_srpp() {
    static const Circuit circuit{"srpp", "SRPP", 30, 2, false, {"sections", "rk2", "rl", "unbypassed", "drive", "vh", "thd-limit", "rs", "cin", "rg", "ck", "cout", "cl", "cgk", "cgp", "cpk"},
                                 SolveSrpp, SrppAc};
    return circuit;
}

}  // namespace platograph
