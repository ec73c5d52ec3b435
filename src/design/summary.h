// SPDX-License-Identifier: GPL-3.0-or-later
// The stage's figures as the text summary that the command prints and the
// panel copies: one "name value unit" line each, in a fixed order, values
// with six significant digits and '.' as the decimal point whatever the locale.
#pragma once

#include <string>
#include <vector>

#include "design/stage.h"

namespace platograph {

// Iq mA, Vp V, Vk V, Vpk V, Vgk V, Pa W, mu -, gm mA/V, rp ohm, gain -,
// gain_db dB, zout ohm, headroom Vpk, swing Vpk, hd2 % ... hd5 %, thd %;
// for two positions then Vp2 V, Vk2 V, Vpk2 V, Vgk2 V, Pa2 W; then max_out
// Vrms, max_out_drive Vpk, max_out_dbv dBV, max_out_mw mW (only with RL),
// clip_pos Vpk, clip_neg Vpk, out_pos Vpk, out_neg Vpk, peak_vpk V, peak_ip
// mA, peak_pa W, vhk V, limits - (the broken limits' names, comma-separated,
// or none). A figure with a text ("none") prints it in place of the number.
// (The design's Figures.)
std::vector<StageFigure> StageSummaryLines(const StageDesign& design);

// v with `digits` significant digits in the shortest of plain and exponent
// notation (as printf's %g), '.' decimal, -0 written as 0. Raises StageError
// for a value that is not finite.
std::string FormatSignificant(double v, int digits = 6);

// The lines joined, each ended by '\n'.
std::string FormatStageSummary(const StageDesign& design);

}  // namespace platograph
