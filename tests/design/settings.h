// The designer's settings for the tests: a circuit with B+, Ra, Rk, RL, the
// bypass and the sections spelled out.
#pragma once

#include "design/circuit.h"

namespace platograph {

inline StageSettings Settings(const char* topology, double bplus, double ra, double rk, double rl = kNoLoad,
                              bool bypassed = true, int sections = 1) {
    StageSettings s;
    s.Topology = topology;
    s.Bplus = bplus;
    s.Ra = ra;
    s.Rk = rk;
    s.RL = rl;
    s.Bypassed = bypassed;
    s.Sections = sections;
    return s;
}

}  // namespace platograph
