// SPDX-License-Identifier: GPL-3.0-or-later
// The SRPP: two positions stacked (src/design/stacked.h), the upper cathode
// through Rk2 (empty: equal to Rk) to node A, the lower plate, and the upper
// grid tied to A. Output at the upper cathode into RL.
#include "design/stacked.h"

namespace platograph {

namespace {

std::shared_ptr<const CircuitSolution> SolveSrpp(const StageSettings& s, const Tube& tube) {
    return SolveStacked(s, StackedParts{s.Rk2.value_or(s.Rk), 0.0, false}, tube);
}

}  // namespace

const Circuit& CircuitFile_srpp() {
    static const Circuit circuit{"srpp", "SRPP", 30, 2, false, {"sections", "rk2", "rl", "unbypassed", "drive", "vh", "thd-limit"},
                                 SolveSrpp};
    return circuit;
}

}  // namespace platograph
