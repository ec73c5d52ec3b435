// SPDX-License-Identifier: GPL-3.0-or-later
// The fit's and the matching's figures as the command prints them: one
// `name value unit` line each, numbers with 9 significant digits, '.' as the
// decimal point whatever the locale.
#pragma once

#include <string>

#include "fit/fit.h"
#include "fit/match.h"

namespace platograph {

// points N -, rms X mA, max X mA, then each constant in the table's order
// with its unit, then at_bound with the constants the fit left on a bound,
// comma-separated ("at_bound MuExponent,DiodeRatio -"), or "at_bound none -".
std::string FitReportLines(const FitReport& report);

// vg_a V, vg_b V, gm_a mA/V, gm_b mA/V, mu_a -, mu_b -, rp_a ohm, rp_b ohm,
// dvg_rms V, dvg_rms_offset_removed V.
std::string MatchReportLines(const MatchReport& report);

}  // namespace platograph
