// SPDX-License-Identifier: GPL-3.0-or-later
// The item lists of the seven entry boxes' drop-downs.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plot/entries.h"

namespace platograph {

// One decade of preferred resistor values, 100 to 988, as the boxes offer it:
// the E192 series without 193, with 245 after 246 and 805 in place of 806.
const std::array<int, 192>& ResistorDecade();

std::vector<std::string> EndIItems();       // 28 items: 5..100 by 5, 150..500 by 50
std::vector<std::string> StepVItems();      // 34 items: 1 .. 700
std::vector<std::string> GridLinesItems();  // 20 items: 1..20
std::vector<std::string> EndVItems();       // 30 items: 50..1000 by 50, 1100..2000 by 100 (also B+)
std::vector<std::string> RaItems();         // 769 items: the decade x1, x10, x100, x1000, then 1000000
std::vector<std::string> RkItems();         // 520 items: 0, the decade /10, x1, x10 up to 4990

// The list of a box: B+ offers the End V list.
std::vector<std::string> ItemsFor(Entry box);

}  // namespace platograph
