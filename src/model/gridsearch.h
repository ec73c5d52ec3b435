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

GridSearch SearchGridVoltage(double Ip, double Ep, double rp, const TubeModel& model);

}  // namespace platograph
