// Test doubles for the redraw: the seven entry boxes and the sixteen axis
// labels over plain strings, and the offscreen QGuiApplication that text
// drawing needs.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/entries.h"
#include "plot/plotstate.h"
#include "plot/redraw.h"

namespace platograph::testing {

class FakeEntryBoxes : public EntryBoxes {
public:
    // The texts the window starts with.
    FakeEntryBoxes() {
        Set(Entry::EndI, "80");
        Set(Entry::GridV, "2");
        Set(Entry::GridLines, "8");
        Set(Entry::EndV, "300");
        Set(Entry::Ra, "10000");
        Set(Entry::Bplus, "200");
        Set(Entry::Rk, "590");
    }

    std::string Text(Entry box) const override { return texts_[Index(box)]; }
    void SetText(Entry box, const std::string& text) override {
        texts_[Index(box)] = text;
        caret_[Index(box)] = -1;  // a written text puts the caret at its start until moved
        writes.push_back(box);
    }
    void CaretToEnd(Entry box) override { caret_[Index(box)] = static_cast<int>(texts_[Index(box)].size()); }

    // What the user types: the caret is left where typing left it (here: in the middle).
    FakeEntryBoxes& Set(Entry box, const std::string& text) {
        texts_[Index(box)] = text;
        caret_[Index(box)] = static_cast<int>(text.size() / 2);
        return *this;
    }
    int Caret(Entry box) const { return caret_[Index(box)]; }

    std::vector<Entry> writes;  // boxes written back, in order

private:
    static std::size_t Index(Entry box) { return static_cast<std::size_t>(box); }
    std::array<std::string, 7> texts_;
    std::array<int, 7> caret_{};
};

class FakeAxisLabels : public AxisLabelSink {
public:
    FakeAxisLabels() {
        for (auto& t : voltage) t = "design";
        for (auto& t : current) t = "design";
    }
    void SetVoltageLabel(int k, const std::string& text) override {
        voltage.at(static_cast<std::size_t>(k - 1)) = text;
        order.push_back(std::string(1, 'V').append(std::to_string(k)));
    }
    void SetCurrentLabel(int k, const std::string& text) override {
        current.at(static_cast<std::size_t>(k - 1)) = text;
        order.push_back(std::string(1, 'I').append(std::to_string(k)));
    }

    std::array<std::string, 10> voltage;  // index k-1: Lbl{k}V
    std::array<std::string, 5> current;   // index k-1: Lbl{k}I
    std::vector<std::string> order;       // "V10", ..., "I1" as they were set
};

// Text drawing needs a QGuiApplication; the offscreen platform needs no display.
inline void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "plot_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace platograph::testing
