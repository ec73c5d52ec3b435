// SPDX-License-Identifier: GPL-3.0-or-later
// The stage's figures as a designer reads them in the panel: four significant
// digits, the unit scaled to the value (mA, V, kΩ), the harmonics in % and in
// dB, and each figure in its group: operating point, small signal, large
// signal. The machine-readable summary lines ("Iq 9.57532 mA") are the input;
// they stay what the command prints and Ctrl+C copies.
#pragma once

#include <QString>
#include <array>
#include <string_view>
#include <vector>

namespace platograph {

enum class FigureGroup { OperatingPoint, SmallSignal, LargeSignal };
inline constexpr std::array<FigureGroup, 3> kFigureGroups = {FigureGroup::OperatingPoint, FigureGroup::SmallSignal,
                                                             FigureGroup::LargeSignal};

// One line of a group: e.g. {"Zout", "1.565 kΩ", ""} or {"HD2", "0.5586 %", "-45.06 dB"}.
struct DesignerFigure {
    QString Name;     // as a designer writes it: Iq, Vpk2, gm, Zout, HD2, THD
    QString Value;    // the number and its scaled unit
    QString Db;       // the same in dB (gain, harmonics), "total" or "per section", else empty
    bool Broken = false;  // a limit broken: shown in red
    FigureGroup Group = FigureGroup::OperatingPoint;
};

// One summary line: its name, value and unit as the command prints them,
// and whether the panel shows it in red.
struct MachineFigure {
    std::string_view Name;  // e.g. "Iq", "Vp2", "gain_db", "hd2"
    double Value = 0;       // in Unit
    std::string_view Unit;  // "mA", "V", "Vpk", "W", "-", "mA/V", "ohm", "dB", "%"
    bool Flagged = false;
};

// v with four significant digits, trailing zeros kept ("9.575", "104.2",
// "50.00"), 0 as "0", values below 0.001 in exponent form ("1.127e-5");
// "-" for a value that is not finite. `trim` drops the trailing zeros (the
// part values a designer writes: "10", "4.7").
QString FourDigits(double v, bool trim = false);

// A value in a unit the command prints, in the prefix that puts its number
// between 1 and 1000 where the unit has one (A: µA, mA, A; V: mV, V, kV;
// W: mW, W; ohm: Ω, kΩ, MΩ); gm stays in mA/V, % and dB stay as they are.
QString ScaledValue(double value, std::string_view unit, bool trim = false);

// The summary's lines as the panel's figures, in their order within each
// group: gain_db joins gain as its dB; each harmonic gets its dB. With two
// sections at every position Iq says "total" and Pa "per section" in that
// column.
std::vector<DesignerFigure> DesignerFigures(const std::vector<MachineFigure>& lines, int sections = 1);

QString GroupTitle(FigureGroup group);

}  // namespace platograph
