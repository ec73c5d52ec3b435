// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/reportlines.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fit/constants.h"

namespace platograph {

namespace {

// Writes one line of the report. The caller's unit is printed as given, with "-" standing for a
// figure without one.
void Line(std::string& out, const char* name, double value, const char* unit) {
    char number[40];
    // Negative zero compares equal to 0.0, so the literal replaces it and no sign is printed.
    std::snprintf(number, sizeof number, "%.9g", value == 0.0 ? 0.0 : value);  // no "-0"
    // the C locale's point, whatever the program's locale says
    if (char* comma = std::strchr(number, ',')) *comma = '.';
    out += std::string(name) + " " + number + " " + unit + "\n";
}

}  // namespace

std::string FitReportLines(const FitReport& r) {
    std::string out;
    // The count passes through double, and nine significant digits print it whole up to 999999999.
    Line(out, "points", r.Points, "-");
    Line(out, "rms", r.RmsMa, "mA");
    Line(out, "max", r.MaxMa, "mA");
    for (const ModelConstant& c : kModelConstants) Line(out, c.Name, r.Model.*c.Member, c.Unit);
    std::string names;
    // The comma goes before each name but the first, so two names give "MuExponent,DiodeRatio"
    // with none trailing.
    for (const std::string& name : r.AtBound) names += (names.empty() ? "" : ",") + name;
    out += "at_bound " + (names.empty() ? std::string("none") : names) + " -\n";
    return out;
}

// The line order is part of the output: each figure is written for both tubes in turn, then the
// two distances.
std::string MatchReportLines(const MatchReport& r) {
    std::string out;
    Line(out, "vg_a", r.A.GridV, "V");
    Line(out, "vg_b", r.B.GridV, "V");
    Line(out, "gm_a", r.A.GmMaPerV, "mA/V");
    Line(out, "gm_b", r.B.GmMaPerV, "mA/V");
    Line(out, "mu_a", r.A.Mu, "-");
    Line(out, "mu_b", r.B.Mu, "-");
    Line(out, "rp_a", r.A.RpOhm, "ohm");
    Line(out, "rp_b", r.B.RpOhm, "ohm");
    Line(out, "dvg_rms", r.Distance.RmsV, "V");
    Line(out, "dvg_rms_offset_removed", r.Distance.RmsOffsetRemovedV, "V");
    return out;
}

}  // namespace platograph
