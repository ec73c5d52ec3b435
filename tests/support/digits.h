// SPDX-License-Identifier: GPL-3.0-or-later
// Worked values compared to the digits they are given with.
#pragma once

#include <cstdio>
#include <string>

namespace platograph::testing {

// A value rendered to the given number of significant digits, so that a
// six-digit reference compares exactly instead of with a hand-picked tolerance.
inline std::string Sig(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    return buf;
}

}  // namespace platograph::testing
