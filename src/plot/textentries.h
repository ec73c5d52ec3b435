// SPDX-License-Identifier: GPL-3.0-or-later
// The redraw without a window: the seven entry boxes and the sixteen axis
// labels over plain strings, and a canvas that draws nothing. The exported
// pictures, platograph-render and the tests draw through these.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "plot/canvas.h"
#include "plot/entries.h"
#include "plot/redraw.h"

namespace platograph {

// The seven entry boxes as strings, indexed by Entry; the caret is not kept.
class TextEntryBoxes : public EntryBoxes {
public:
    // The texts the window starts with.
    TextEntryBoxes() : texts_(DefaultEntryTextArray()) {}
    explicit TextEntryBoxes(std::array<std::string, 7> texts) : texts_(std::move(texts)) {}
    std::string Text(Entry box) const override { return texts_[static_cast<std::size_t>(box)]; }
    void SetText(Entry box, const std::string& text) override { texts_[static_cast<std::size_t>(box)] = text; }
    void CaretToEnd(Entry) override {}
    const std::array<std::string, 7>& Texts() const { return texts_; }

private:
    std::array<std::string, 7> texts_;  // indexed by Entry
};

// The sixteen axis texts as the redraw sets them. A label number out of range
// raises std::out_of_range.
class AxisLabelTexts : public AxisLabelSink {
public:
    void SetVoltageLabel(int k, const std::string& text) override;
    void SetCurrentLabel(int k, const std::string& text) override;
    std::array<std::string, 10> voltage;  // index k-1: Lbl{k}V
    std::array<std::string, 5> current;   // index k-1: Lbl{k}I
};

// Keeps no text; a label number out of range raises std::out_of_range.
class DiscardingLabels : public AxisLabelSink {
public:
    void SetVoltageLabel(int k, const std::string& text) override;
    void SetCurrentLabel(int k, const std::string& text) override;
};

// A canvas of a size that draws nothing: a redraw run for its settings, its
// axis texts and its faults.
class NullCanvas : public Canvas {
public:
    NullCanvas(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    void Clear() override {}
    void SetPen(Rgb, int) override {}
    void MoveTo(std::int32_t, std::int32_t) override {}
    void LineTo(std::int32_t, std::int32_t) override {}
    void SetFont(const std::string&, int, Rgb) override {}
    void TextOut(std::int32_t, std::int32_t, const std::string&) override {}

private:
    std::int32_t width_, height_;
};

}  // namespace platograph
