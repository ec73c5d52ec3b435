// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the plot with its axis labels, the seven entry boxes, the
// toolbar, the status bar, and the wiring that redraws on every change. It is
// the open design (ui/opendesign.h) for the parts below it; only main() and
// the tests include this header.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "output/bitmapexport.h"
#include "plot/plotstate.h"
#include "plot/plotitem.h"
#include "plot/redraw.h"
#include "ui/opendesign.h"
#include "ui/redrawoutcome.h"
#include "ui/windowhooks.h"

class QMenu;

namespace platograph {

class StagePanel;
class Measurements;

class MainWindow : public QWidget, public OpenDesign {  // objectName "SchematicForm"
    Q_OBJECT
public:
    // hooks: the dialogs to ask; the default asks the real ones.
    explicit MainWindow(WindowHooks hooks = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    QWidget& Window() override { return *this; }
    // The dialogs the window and its parts ask; tests may replace them at any time.
    const WindowHooks& Hooks() const override;
    WindowHooks& Hooks();

    // The handlers raise their errors; only where an event enters the program
    // (a signal, show, resize, a pointer move) does Guarded() catch them.
    void Redraw() override;  // the full redraw
    // The cursor readout at device pixel (x, y) of the plot image into PaintBox1's hint and the status bar.
    void ShowReadoutAt(int x, int y);
    void ShowAbout() override;  // About box, then redraw
    void SaveBmp() override;    // Save BMP
    const QImage& PlotImage() const override;  // the retained plot surface, PaintBox1's size in device pixels
    // The plot at scale 1, PaintBox1's size in logical pixels: what Save BMP
    // pictures, the same on every screen. Raises what the redraw raises.
    QImage LogicalPlotImage();
    // PaintBox1's size in logical pixels, whatever the scale of its image.
    QSize LogicalPlotSize() const override;
    // Device pixels per logical pixel of the plot, 1..8; 0 follows the screen. Redraws.
    void SetPlotScale(double scale);
    QString StatusText() const;             // the status bar's simple text
    // Copies the latest cursor readout (the one under the pointer while it is
    // over the plot) to the clipboard as one line of text; nothing before the
    // first readout.
    void CopyReadout() override;
    PlotState& State() override;
    const PlotState& State() const override;
    // The sixteen axis labels as the window shows them: captions, and the left
    // edges of the current-axis labels in window coordinates.
    AxisLabelCaptions LabelCaptions() const;
    // The box whose text is a number still being typed ("", "-", "1e"), for
    // which the redraw draws nothing, or none.
    std::optional<Entry> BoxStillTyped() const override;
    // The seven entry boxes' texts, indexed by Entry, and the overlay toggles.
    std::array<std::string, 7> EntryTexts() const override;
    Overlays OverlayStates() const override;
    // The plot's context menu (exports, print, copy readout); others may add to it.
    QMenu* PlotMenu() const override;

    // Where events enter: runs body and returns true, or shows the error box
    // for what it threw and returns false.
    bool Guarded(const std::function<void()>& body) override;

    // The stage designer. Ctrl+D and the plot's "Stage designer…" open the
    // panel (or bring it forward); while it shows, its marks are drawn over
    // the plot at the end of every redraw. The panel is made on first use.
    void ShowStagePanel();
    // Ctrl+D: closes the panel while it shows, else opens it.
    void ToggleStagePanel();
    StagePanel* StagePanelWindow() const;  // nullptr until first opened
    // The panel, made now (hidden) if it was not: a design puts its inputs there.
    StagePanel& MadeStagePanel();
    // Puts texts into the seven boxes, indexed by Entry, and sets the overlay
    // toggles, as a design does: no user edit, no redraw (the caller redraws).
    void SetEntryTexts(const std::array<std::string, 7>& texts);
    void SetOverlayStates(const Overlays& overlays);
    // Told how every redraw ended, before the plot's items are drawn (the
    // stage designer's panel); an empty one is told nothing.
    void SetRedrawFollower(RedrawFollower follower);
    // Items drawn over the plot after every redraw that gets through, after
    // the stage designer's marks; none at first.
    void SetPlotItems(PlotItems items);
    // Everything drawn over the plot, in order: the stage designer's marks
    // while its panel shows them, then the items set. The exports carry these.
    PlotItems Items() const override;
    // The measured samples open in the window (drawn after the other items).
    const Measurements& MeasuredSamples() const;
    Measurements& MeasuredSamples();
    // A redraw for the designer's sake: what it raises goes to the follower
    // only, never to the error box.
    void RedrawQuietly();

signals:
    // The stage designer's panel was made (on first use): its inputs exist now.
    void StagePanelMade();

protected:
    void showEvent(QShowEvent* event) override;
    // A file dropped on the window opens as a measured sample.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void Wire();
    void LayOutPlot();
    void ShowHint();  // the application's current hint (its long part) into the status bar

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platograph
