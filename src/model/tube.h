// SPDX-License-Identifier: GPL-3.0-or-later
// One tube as the program knows it: its name, the constants of its model and
// its limits, in volts, amperes and watts. The typical 6H30 is one such value
// (the default), a fitted sample another. The constants have a table of their
// names, units and sane bounds that the SPICE export writes and a fit walks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/tubemath.h"

namespace platograph {

// The limits of the tube's data sheet.
struct TubeLimits {
    double Vmax = 250;    // plate to cathode, V
    double Imax = 0.050;  // plate current, A
    double Wp = 4;        // plate dissipation, W
    // Heater to cathode, either polarity, V. The 6N30P-DR's (6H30-DR) data
    // sheet and the Sovtek/Electro-Harmonix 6H30Pi sheets give 100 V.
    double Vhk = 100;
};

struct Tube {
    std::string Name = "6H30";  // as the window and the pictures show it ("6H30 · B1"): see TubeNameProblem
    TubeModel Model;            // the typical 6H30's constants unless set
    TubeLimits Limits;          // the 6H30's limits unless set
};

// The typical 6H30: the default of every Tube, of the window and of the command.
const Tube& Typical6H30();

// The typical 6H30's name and limits with another model's constants.
inline Tube WithModel(const TubeModel& model) {
    Tube tube;
    tube.Model = model;
    return tube;
}

// One constant of TubeModel: its name (the field's, and the SPICE parameter's),
// unit, the field itself and its sane bounds. The bounds hold every value a
// real sample may be fitted to: measured 6H30s land far from the typical tube
// in two of them (DiodeRatio 2.5 to 5 against 960, MuExponent 0.06 to 0.4
// against 0.001). Both are above 0, so a fit may work on their logarithms.
// The model itself accepts any finite value.
struct TubeConstant {
    const char* Name;
    const char* Unit;  // "-" for a pure number
    double TubeModel::*Member;
    double Lower;  // inclusive, in Unit
    double Upper;  // inclusive, in Unit
    const char* Meaning;
};

// In the order of TubeModel's fields.
inline constexpr std::array<TubeConstant, 7> kTubeConstants{{
    {"MuExponent", "-", &TubeModel::MuExponent, 1e-5, 1.0,
     "exponent of |Eg| in the amplification factor MuBase - |Eg|^MuExponent"},
    {"ExponentVolts", "V", &TubeModel::ExponentVolts, 1.0, 500.0,
     "grid volts that lower the power law's exponent by one"},
    {"DecadeVolts", "V", &TubeModel::DecadeVolts, 0.5, 100.0, "grid volts per decade of the grid factor"},
    {"DiodeRatio", "-", &TubeModel::DiodeRatio, 0.3, 1e5, "scale of the diode term over CurrentScale"},
    {"MuBase", "-", &TubeModel::MuBase, 2.0, 200.0, "amplification factor at a grid voltage of 0"},
    {"CurrentScale", "A/V^n", &TubeModel::CurrentScale, 1e-8, 1.0,
     "current at Eg = 0 per volt of plate voltage to the power n"},
    {"LawExponent", "-", &TubeModel::LawExponent, 0.5, 4.0, "exponent n of the power law at a grid voltage of 0"},
}};

// Every constant of TubeModel is in the table: a field added to one and not
// the other does not compile.
static_assert(sizeof(TubeModel) == kTubeConstants.size() * sizeof(double));

// A tube's name is any printable text: UTF-8 without control characters, 1 to
// kTubeNameMaxChars characters. The pictures show it as it is; the SPICE
// export derives a subcircuit name of its own from it (SpiceSubcircuitName).
inline constexpr std::size_t kTubeNameMaxChars = 64;

// Why the text is no tube name (empty, too long, invalid UTF-8, a control
// character); empty when it is one.
std::string TubeNameProblem(std::string_view name);

// The text made a usable name: each invalid byte and control character
// replaced by U+FFFD, and a text longer than kTubeNameMaxChars cut to one
// character less and ended by "…". Empty text stays empty.
std::string UsableTubeName(std::string_view text);

// Why the tube is no usable tube: its name (TubeNameProblem), a constant
// outside its bounds, or a limit that is not a finite number above 0; empty
// when it is usable.
std::string TubeProblem(const Tube& tube);

}  // namespace platograph
