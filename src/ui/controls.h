// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: the kinds of control it is built from, one row
// of data per control, the helper widgets behind the kinds, and the adapters
// through which the redraw reads the entry boxes and sets the axis labels.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <variant>

#include "plot/entries.h"
#include "plot/overlays.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "ui/artwork.h"

class QComboBox;
class QLabel;

namespace platograph {

QString ToQString(const std::string& text);

enum class ControlKind {
    PlotBackground,   // white with a black outline, under the plot
    BoxBevel,         // lowered frame
    TopLineBevel,     // lowered line along the top
    BottomLineBevel,  // lowered line along the bottom
    PlotArea,         // shows the plot and reports the pointer
    AxisLabel,        // navy 9-pixel text beside the plot
    HintArea,         // paints nothing; carries a hint
    ToolButton,       // flat toolbar button
    Toggle,           // flat toolbar button that stays down, with a glyph
    AboutButton,      // raised bold button
    Caption,          // bold caption of an entry box; its accelerator focuses the box
    EntryBox,         // editable drop-down
    StatusBar,
};

// Which axis label a row is.
struct VoltageLabel {
    int k;  // Lbl{k}V, 1..10
};
struct CurrentLabel {
    int k;  // Lbl{k}I, 1..5
};
struct ZeroLabel {};
// What a button does.
enum class Press { Redraw, About, SaveBmp };
// A row's part in the window: an axis label, a toggle's overlay, an entry box
// (or the box a caption names), a button's action.
using ControlRole =
    std::variant<std::monostate, VoltageLabel, CurrentLabel, ZeroLabel, const OverlayRow*, Entry, Press>;

// Labels that take the width of their text keep one edge where it is.
enum class Fit { None, KeepLeft, KeepRight };

struct ControlRow {
    const char* name;     // objectName
    ControlKind kind;
    QRect place;          // at the design window size, pixels
    unsigned anchors;     // Anchor bits
    const char* text;     // label or button text; nullptr: none
    Qt::Alignment align;  // labels
    Fit fit;              // labels
    ControlRole role;
    const char* hint;  // "short|long"; nullptr: none
    bool tips;         // the short part of the hint pops up
};

// A control of row's kind, with its text and look; name, place and hint are
// left to the window.
QWidget* MakeControl(const ControlRow& row, QWidget* parent);

// Gives a label the width of its text, keeping its left or right edge; true
// when it moved.
bool FitLabelWidth(QLabel* label, Fit fit);

// PaintBox1: owns the plot's raster canvas, shows it and reports the pointer.
// The canvas has the box's size in device pixels, so that the plot is drawn
// crisp on a high-resolution screen and shown pixel for pixel.
class PlotBox : public QWidget {
public:
    explicit PlotBox(QWidget* parent);
    RasterCanvas& Canvas() { return canvas_; }
    const RasterCanvas& Canvas() const { return canvas_; }
    // Called with the pointer's position in device pixels of the canvas whenever it moves.
    void OnPointerMove(std::function<void(int x, int y)> handler) { onMove_ = std::move(handler); }

    // Device pixels per logical pixel: the screen's ratio, or the one set here
    // (0 follows the screen again); 1..8.
    double Scale() const;
    void SetScale(double scale) { scaleOverride_ = scale; }
    // The box's size in device pixels: round(r W) x round(r H).
    QSize DeviceSize() const;
    // Gives the canvas the box's device size and scale; true when it has them
    // (an image that cannot be made leaves the canvas as it was and raises).
    bool CanvasFits() const;
    void FitCanvas();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    RasterCanvas canvas_;
    std::function<void(int, int)> onMove_;
    double scaleOverride_ = 0;
};

// The seven entry boxes as the redraw sees them. Writing a text emits no
// change signal.
class ComboEntries : public EntryBoxes {
public:
    explicit ComboEntries(const std::array<QComboBox*, 7>& boxes) : boxes_(boxes) {}
    std::string Text(Entry box) const override;
    void SetText(Entry box, const std::string& text) override;
    void CaretToEnd(Entry box) override;

private:
    const std::array<QComboBox*, 7>& boxes_;  // indexed by Entry
};

// The sixteen axis labels as the redraw sees them; a label whose width
// follows its text reports through fitted.
class LabelSink : public AxisLabelSink {
public:
    LabelSink(const std::array<QLabel*, 10>& voltage, const std::array<QLabel*, 5>& current,
              std::function<void(QLabel*, Fit)> fit)
        : voltage_(voltage), current_(current), fit_(std::move(fit)) {}
    void SetVoltageLabel(int k, const std::string& text) override;
    void SetCurrentLabel(int k, const std::string& text) override;

private:
    const std::array<QLabel*, 10>& voltage_;  // index k-1: Lbl{k}V
    const std::array<QLabel*, 5>& current_;   // index k-1: Lbl{k}I
    std::function<void(QLabel*, Fit)> fit_;
};

}  // namespace platograph
