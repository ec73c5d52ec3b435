// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dropdowns.h"

namespace platograph {

namespace {

// Builds the choices of the entry boxes as decimal strings. ItemsFor maps a box to its builder,
// and each builder returns a new vector, so callers may change what they get. The even lists come
// from AppendRange, the uneven Step V list from its own table, and the Ra and Rk lists scale this
// one decade by powers of ten. The decade is not strictly rising, since 246 stands before 245, so
// a binary search over it would be wrong.
constexpr std::array<int, 192> kDecade = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123, 124,
    126, 127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152, 154, 156,
    158, 160, 162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189, 191, 196, 198,
    200, 203, 205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234, 237, 240, 243, 246, 245,
    249, 252, 255, 258, 261, 264, 267, 271, 274, 277, 280, 284, 287, 291, 294, 298, 301, 305, 309,
    312, 316, 320, 324, 328, 332, 336, 340, 344, 348, 352, 357, 361, 365, 370, 374, 379, 383, 388,
    392, 397, 402, 407, 412, 417, 422, 427, 432, 437, 442, 448, 453, 459, 464, 470, 475, 481, 487,
    493, 499, 505, 511, 517, 523, 530, 536, 542, 549, 556, 562, 569, 576, 583, 590, 597, 604, 612,
    619, 626, 634, 642, 649, 657, 665, 673, 681, 690, 698, 706, 715, 723, 732, 741, 750, 759, 768,
    777, 787, 796, 805, 816, 825, 835, 845, 856, 866, 876, 887, 898, 909, 920, 931, 942, 953, 965,
    976, 988};

// Both ends are included when the step lands on them: 5 to 100 by 5 appends 20 items. The step
// must be positive, or the loop does not end.
void AppendRange(std::vector<std::string>& items, int from, int to, int step) {
    for (int v = from; v <= to; v += step) items.push_back(std::to_string(v));
}

// A decade value divided by ten: "10", "10.1", ..., "98.8".
std::string Tenth(int value) {
    // Whole-number arithmetic keeps the text exact: 105 gives "10" and ".5", while 110 gives "11"
    // with no ".0". The value must not be negative, or the remainder would give a character that
    // is no digit.
    std::string text = std::to_string(value / 10);
    if (value % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + value % 10);
    }
    return text;
}

}  // namespace

const std::array<int, 192>& ResistorDecade() { return kDecade; }

std::vector<std::string> EndIItems() {
    std::vector<std::string> items;
    AppendRange(items, 5, 100, 5);
    AppendRange(items, 150, 500, 50);
    return items;
}

std::vector<std::string> StepVItems() {
    static constexpr int kSteps[] = {1,  2,  3,  4,  5,   6,   7,   8,   9,   10,  12,  15,
                                     20, 25, 30, 35, 40,  45,  50,  60,  70,  80,  90,  100,
                                     150, 200, 250, 300, 350, 400, 450, 500, 600, 700};
    std::vector<std::string> items;
    items.reserve(std::size(kSteps));
    for (int v : kSteps) items.push_back(std::to_string(v));
    return items;
}

std::vector<std::string> GridLinesItems() {
    std::vector<std::string> items;
    AppendRange(items, 1, 20, 1);
    return items;
}

std::vector<std::string> EndVItems() {
    std::vector<std::string> items;
    AppendRange(items, 50, 1000, 50);
    AppendRange(items, 1100, 2000, 100);
    return items;
}

std::vector<std::string> RaItems() {
    std::vector<std::string> items;
    // 4 * 192 + 1 = 769, the exact count, so the vector does not grow while it is filled.
    items.reserve(4 * kDecade.size() + 1);
    for (int factor : {1, 10, 100, 1000})
        for (int v : kDecade) items.push_back(std::to_string(v * factor));
    // The last decade ends at 988 * 1000 = 988000, so the round million is added by hand.
    items.push_back("1000000");
    return items;
}

std::vector<std::string> RkItems() {
    std::vector<std::string> items;
    items.reserve(520);
    items.push_back("0");
    for (int v : kDecade) items.push_back(Tenth(v));
    for (int v : kDecade) items.push_back(std::to_string(v));
    for (int v : kDecade) {
        // 499 * 10 = 4990 is kept and 505 * 10 = 5050 ends the loop, which gives 135 items here
        // and 1 + 192 + 192 + 135 = 520 in all. Stopping early is right because no smaller value
        // follows 505.
        if (v * 10 > 4990) break;
        items.push_back(std::to_string(v * 10));
    }
    return items;
}

std::vector<std::string> ItemsFor(Entry box) {
    switch (box) {
        case Entry::EndI: return EndIItems();
        case Entry::StepV: return StepVItems();
        case Entry::GridLines: return GridLinesItems();
        case Entry::EndV:
        case Entry::Bplus: return EndVItems();
        case Entry::Ra: return RaItems();
        case Entry::Rk: return RkItems();
    }
    // Reached when box matches none of the cases; the caller then gets an empty list.
    return {};
}

}  // namespace platograph
