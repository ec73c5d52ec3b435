#include "support/fakes.h"

#include <cstdio>
#include <cstdlib>

namespace platograph::testing {

namespace {

// A label number the redraw must never use: a hard stop that every runner
// (test, benchmark, fuzzer) reports, not an exception the redraw could swallow.
void CheckLabelNumber(const char* axis, int k, int last) {
    if (k >= 1 && k <= last) return;
    std::fprintf(stderr, "%s axis label %d does not exist\n", axis, k);
    std::abort();
}

}  // namespace

FakeEntryBoxes::FakeEntryBoxes() {
    for (Entry box : kAllEntries) Set(box, std::string(DefaultEntryText(box)));
}

void FakeEntryBoxes::SetText(Entry box, const std::string& text) {
    texts_[Index(box)] = text;
    caret_[Index(box)] = -1;  // a written text puts the caret at its start until moved
    writes.push_back(box);
}

FakeEntryBoxes& FakeEntryBoxes::Set(Entry box, const std::string& text) {
    texts_[Index(box)] = text;
    caret_[Index(box)] = static_cast<int>(text.size() / 2);
    return *this;
}

FakeAxisLabels::FakeAxisLabels() {
    voltage.fill("design");
    current.fill("design");
}

void FakeAxisLabels::SetVoltageLabel(int k, const std::string& text) {
    CheckLabelNumber("voltage", k, 10);
    voltage[static_cast<std::size_t>(k - 1)] = text;
    order.push_back(std::string(1, 'V').append(std::to_string(k)));
}

void FakeAxisLabels::SetCurrentLabel(int k, const std::string& text) {
    CheckLabelNumber("current", k, 5);
    current[static_cast<std::size_t>(k - 1)] = text;
    order.push_back(std::string(1, 'I').append(std::to_string(k)));
}

void NullAxisLabels::SetVoltageLabel(int k, const std::string&) { CheckLabelNumber("voltage", k, 10); }

void NullAxisLabels::SetCurrentLabel(int k, const std::string&) { CheckLabelNumber("current", k, 5); }

}  // namespace platograph::testing
