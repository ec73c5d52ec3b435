// SPDX-License-Identifier: GPL-3.0-or-later
// Two triode positions stacked between B+ and ground, the SRPP and the
// mu-follower: the lower takes the input at its grid, its cathode through Rk
// (bypassed or not) to ground, its plate at node A. The upper's plate is at
// B+, its cathode C is the output (through a coupling capacitor into RL) and
// joins A through Rt for the signal; its grid is biased Iq·Rk2 below C at DC
// and, for the signal, sits at A plus a constant. Both carry Iq at DC.
//   SRPP:         Rt = Rk2, the upper grid at A.
//   mu-follower:  Rt = Rk2 + Rm, the upper grid at X (DC) and following A (signal).
// Unknowns: the lower current i1 and the output vo; for a given i1 the upper
// position's equation gives vo (one tube, a linear load), and i1 solves the
// lower's: two nested safeguarded solves.
//   upper:  i1 + vo/RL = N·PlateCurrent(min(Iq·(Rt - Rk2) - i1·Rt, 0), Vpk2 - vo)
//   lower:  i1 = N·PlateCurrent(min(Vgk1 + v - (i1 - Iq)·Rku, 0), Vpk1 + vo - (i1 - Iq)·(Rt + Rku))
// Small signal (g, a: gm and 1/rp of a position; GL = 1/RL, 0 for none):
//   K = (1 + g2·Rt)/(GL + a2), D = 1 + g1·Rku + a1·(Rt + Rku),
//   gain = -g1·K/(D + a1·K), zout = 1/(a2 + a1·(1 + g2·Rt)/D).
#pragma once

#include <memory>

#include "design/circuitsolution.h"

namespace platograph {

struct StackedParts {
    double Rk2 = 0;         // upper cathode to the upper grid's DC bias point, ohm
    double Rm = 0;          // mu-follower: X to the lower plate, ohm (0 for the SRPP)
    bool GridAtX = false;   // the schematic has node X (the mu-follower)
};

std::shared_ptr<const CircuitSolution> SolveStacked(const StageSettings& settings, const StackedParts& parts,
                                                    const Tube& tube);

}  // namespace platograph
