// SPDX-License-Identifier: GPL-3.0-or-later
// Test doubles for the redraw: the program's own entry boxes and axis labels
// over plain strings (plot/textentries.h), with what the tests also want to
// see: where the caret was left, which boxes were written, in which order the
// labels were set. Shared by the tests, the benchmarks and the fuzz targets.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/textentries.h"

namespace platograph::testing {

class FakeEntryBoxes : public TextEntryBoxes {
public:
    // The texts the window starts with.
    FakeEntryBoxes();

    void SetText(Entry box, const std::string& text) override;
    void CaretToEnd(Entry box) override { caret_[Index(box)] = static_cast<int>(Text(box).size()); }

    // What the user types: the caret is left where typing left it (here: in the middle).
    FakeEntryBoxes& Set(Entry box, const std::string& text);
    // Caret position in characters; -1 right after a write, until moved.
    int Caret(Entry box) const { return caret_[Index(box)]; }
    bool CaretAtEnd(Entry box) const { return Caret(box) == static_cast<int>(Text(box).size()); }

    std::vector<Entry> writes;  // boxes written back, in order

private:
    static std::size_t Index(Entry box) { return static_cast<std::size_t>(box); }
    std::array<int, 7> caret_{};
};

// Keeps every label text (each starts as "design") and the order they were set in.
class FakeAxisLabels : public AxisLabelTexts {
public:
    FakeAxisLabels();
    void SetVoltageLabel(int k, const std::string& text) override;
    void SetCurrentLabel(int k, const std::string& text) override;

    std::vector<std::string> order;  // "V10", ..., "I1" as they were set
};

}  // namespace platograph::testing
