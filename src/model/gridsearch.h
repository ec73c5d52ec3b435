// SPDX-License-Identifier: GPL-3.0-or-later
// The grid-voltage search in detail: besides the grid voltage found, which
// start it took, which of its two stage sequences ran and whether an
// arithmetic fault ended it early. GridVoltage returns only the grid voltage.
#pragma once

#include "model/tubemath.h"

namespace platograph {

enum class SearchSequence {
    None,     // the first evaluation failed, no stage ran
    Rising,   // the current at the start was below the wanted one
    Falling,  // the current at the start was at or above the wanted one
};

struct GridSearch {
    double Eg = 0;        // the working grid voltage at the end of the search
    double Start = 0;     // the start estimate (rp·Ip − Ep) / MuBase
    SearchSequence Sequence = SearchSequence::None;
    bool Faulted = false; // an arithmetic fault ended the search
    int Evaluations = 0;  // calls of SearchCurrent, the failing one included
};

// The start of a search lies within this many volts of 0, or the search ends
// at once, faulted, on the start (V). Below -31 kV the power of ten in the
// grid factor overflows and above +33 kV it underflows for every tube within
// its bounds (DecadeVolts at most 100 V), so no such start evaluates (the
// current is only passed on where the amplification factor is not positive
// or at an exact cut-off, where a walk would find nothing either); within
// the limit stage 1 takes at most 4010 steps and each later stage at most 12.
inline constexpr double kSearchStartLimitV = 4e4;

GridSearch SearchGridVoltage(double Ip, double Ep, double rp, const TubeModel& model);

}  // namespace platograph
