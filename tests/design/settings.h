// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's settings for the tests: the window's start
// (StageSettingsOf) with RL, the bypass and the sections spelled out too.
#pragma once

#include "design/circuit.h"

namespace platograph {

inline StageSettings Settings(const char* topology, double bplus, double ra, double rk, double rl = kNoLoad,
                              bool bypassed = true, int sections = 1) {
    StageSettings s = StageSettingsOf(topology, bplus, ra, rk);
    s.RL = rl;
    s.Bypassed = bypassed;
    s.Sections = sections;
    return s;
}

}  // namespace platograph
