// SPDX-License-Identifier: GPL-3.0-or-later
// The mu-follower: two positions stacked (src/design/stacked.h), the upper
// cathode through Rk2 (empty: equal to Rk) to node X and Rm from X to P, the
// lower plate; the upper grid biased from X through a large resistor and
// coupled to P by a capacitor. For the signal an SRPP whose upper cathode
// resistor is Rk2 + Rm, while only Rk2 sets the upper bias.
#include "design/stacked.h"

namespace platograph {

namespace {

std::shared_ptr<const CircuitSolution> SolveMuFollower(const StageSettings& s, const Tube& tube) {
    return SolveStacked(s, StackedParts{s.Rk2.value_or(s.Rk), s.Rm, true}, tube);
}

}  // namespace

const Circuit& CircuitFile_mufollower() {
    static const Circuit circuit{"mu-follower", "Mu-follower", 40, 2, false,
                                 {"sections", "rk2", "rm", "rl", "unbypassed", "drive", "vh", "thd-limit"}, SolveMuFollower};
    return circuit;
}

}  // namespace platograph
