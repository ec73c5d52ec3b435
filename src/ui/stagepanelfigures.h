// SPDX-License-Identifier: GPL-3.0-or-later
// The stage's figures as a designer reads them in the panel: four significant
// digits, the unit scaled to the value (mA, V, kΩ), the harmonics in % and in
// dB, and each figure in its group: operating point, small signal, large
// signal, output (the clean output, the clip limits and what sets each, the
// peaks over the swing and every broken limit by its name). The machine-readable summary lines ("Iq 9.57532 mA") are the input;
// they stay what the command prints and Ctrl+C copies.
#pragma once

#include <QString>
#include <array>
#include <string_view>
#include <vector>

namespace platograph {

enum class FigureGroup { OperatingPoint, SmallSignal, LargeSignal, Output };
inline constexpr std::array<FigureGroup, 4> kFigureGroups = {FigureGroup::OperatingPoint, FigureGroup::SmallSignal,
                                                             FigureGroup::LargeSignal, FigureGroup::Output};

// One line of a group: e.g. {"Zout", "1.565 kΩ", ""} or {"HD2", "0.5586 %", "-45.06 dB"}.
struct DesignerFigure {
    QString Name;     // as a designer writes it: Iq, Vpk2, gm, Zout, HD2, THD
    QString Value;    // the number and its scaled unit
    QString Db;       // the same in dB (gain, harmonics), "total" or "per section", else empty
    bool Broken = false;  // a limit broken: shown in red
    FigureGroup Group = FigureGroup::OperatingPoint;
    QString Detail;   // what sets it, on a line of its own beneath ("grid of section 1"), else empty
};

// One summary line: its name, value and unit as the command prints them,
// and whether the panel shows it in red.
struct MachineFigure {
    std::string_view Name;  // e.g. "Iq", "Vp2", "gain_db", "hd2"
    double Value = 0;       // in Unit
    std::string_view Unit;  // "mA", "V", "Vpk", "W", "-", "mA/V", "ohm", "dB", "%", "Vrms", "dBV", "mW"
    bool Flagged = false;
    std::string_view Text = {};    // shown instead of the value when not empty ("none", "Vmax,Wp_peak")
    std::string_view Detail = {};  // what sets it ("cut-off of section 2"), or empty
};

// v with four significant digits, trailing zeros kept ("9.575", "104.2",
// "50.00"), 0 as "0", values below 0.001 in exponent form ("1.127e-5");
// "-" for a value that is not finite. `trim` drops the trailing zeros (the
// part values a designer writes: "10", "4.7").
QString FourDigits(double v, bool trim = false);

// A value in a unit the command prints, in the prefix that puts its number
// between 1 and 1000 where the unit has one (A: µA, mA, A; V: mV, V, kV;
// W: mW, W; ohm: Ω, kΩ, MΩ; Hz: mHz .. MHz; F: pF .. F; H: mH, H); gm stays in mA/V, % and dB stay as they are.
QString ScaledValue(double value, std::string_view unit, bool trim = false);

// The summary's lines as the panel's figures, in their order within each
// group: gain_db joins gain as its dB, max_out_dbv the clean output as its
// dBV; each harmonic gets its dB. With two sections at every position Iq
// says "total" and Pa "per section" in that column. The line "limits" is
// "limits none", or one red "broken" line for each limit it names.
std::vector<DesignerFigure> DesignerFigures(const std::vector<MachineFigure>& lines, int sections = 1);

QString GroupTitle(FigureGroup group);

}  // namespace platograph
