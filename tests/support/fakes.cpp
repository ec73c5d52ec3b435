// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fakes.h"

namespace platograph::testing {

FakeEntryBoxes::FakeEntryBoxes() {
    // Goes through Set, not SetText, so `writes` is still empty when a test begins.
    for (Entry box : kAllEntries) Set(box, std::string(DefaultEntryText(box)));
}

void FakeEntryBoxes::SetText(Entry box, const std::string& text) {
    TextEntryBoxes::SetText(box, text);
    caret_[Index(box)] = -1;  // a written text puts the caret at its start until moved
    writes.push_back(box);
}

FakeEntryBoxes& FakeEntryBoxes::Set(Entry box, const std::string& text) {
    // The base's version by name: the override would log this typed text in `writes`.
    TextEntryBoxes::SetText(box, text);
    // Rounded down, "300" gives 1: short of the end for any text but an empty one, so CaretAtEnd
    // shows whether CaretToEnd ran.
    caret_[Index(box)] = static_cast<int>(text.size() / 2);
    return *this;
}

FakeAxisLabels::FakeAxisLabels() {
    // Stays visible in any label that a redraw ending early never set.
    voltage.fill("design");
    current.fill("design");
}

void FakeAxisLabels::SetVoltageLabel(int k, const std::string& text) {
    AxisLabelTexts::SetVoltageLabel(k, text);
    order.push_back(std::string(1, 'V').append(std::to_string(k)));
}

void FakeAxisLabels::SetCurrentLabel(int k, const std::string& text) {
    AxisLabelTexts::SetCurrentLabel(k, text);
    order.push_back(std::string(1, 'I').append(std::to_string(k)));
}

}  // namespace platograph::testing
