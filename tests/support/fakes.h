// Test doubles for the redraw: the seven entry boxes and the sixteen axis
// labels over plain strings. Shared by the tests, the benchmarks and the fuzz
// targets.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/entries.h"
#include "plot/redraw.h"

namespace platograph::testing {

class FakeEntryBoxes : public EntryBoxes {
public:
    // The texts the window starts with.
    FakeEntryBoxes();

    std::string Text(Entry box) const override { return texts_[Index(box)]; }
    void SetText(Entry box, const std::string& text) override;
    void CaretToEnd(Entry box) override { caret_[Index(box)] = static_cast<int>(texts_[Index(box)].size()); }

    // What the user types: the caret is left where typing left it (here: in the middle).
    FakeEntryBoxes& Set(Entry box, const std::string& text);
    // Caret position in characters; -1 right after a write, until moved.
    int Caret(Entry box) const { return caret_[Index(box)]; }
    bool CaretAtEnd(Entry box) const { return Caret(box) == static_cast<int>(texts_[Index(box)].size()); }

    std::vector<Entry> writes;  // boxes written back, in order

private:
    static std::size_t Index(Entry box) { return static_cast<std::size_t>(box); }
    std::array<std::string, 7> texts_;
    std::array<int, 7> caret_{};
};

// Keeps every label text and the order they were set in.
class FakeAxisLabels : public AxisLabelSink {
public:
    FakeAxisLabels();
    void SetVoltageLabel(int k, const std::string& text) override;
    void SetCurrentLabel(int k, const std::string& text) override;

    std::array<std::string, 10> voltage;  // index k-1: Lbl{k}V
    std::array<std::string, 5> current;   // index k-1: Lbl{k}I
    std::vector<std::string> order;       // "V10", ..., "I1" as they were set
};

// Keeps nothing (benchmarks, fuzzing); a label number out of range aborts.
class NullAxisLabels : public AxisLabelSink {
public:
    void SetVoltageLabel(int k, const std::string&) override;
    void SetCurrentLabel(int k, const std::string&) override;
};

}  // namespace platograph::testing
