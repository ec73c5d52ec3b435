// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/summary.h"

#include <charconv>
#include <cmath>

namespace platograph {

std::vector<StageFigure> StageSummaryLines(const StageDesign& d) { return d.Figures; }

std::string FormatSignificant(double v, int digits) {
    if (!std::isfinite(v)) throw StageError("A figure of the stage is not a finite number");
    if (v == 0.0) v = 0.0;  // no "-0"
    char buf[64];
    // to_chars ignores the locale and, in this form, drops trailing zeros: with six digits 1234567
    // becomes 1.23457e+06 and 0.5 stays 0.5. It writes no terminating NUL, so the string ends at
    // r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

std::string FormatStageSummary(const StageDesign& design) {
    std::string out;
    for (const StageFigure& line : StageSummaryLines(design)) {
        out += line.Name;
        out += ' ';
        // A figure's text replaces the number; its Value is then not checked for being finite.
        out += line.Text.empty() ? FormatSignificant(line.Value) : line.Text;
        out += ' ';
        out += line.Unit;
        out += '\n';
    }
    return out;
}

}  // namespace platograph
