// The main window: the plot with its axis labels, the seven entry boxes, the
// toolbar, the status bar, and the wiring that redraws on every change.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "plot/bitmapexport.h"
#include "plot/plotstate.h"
#include "plot/redraw.h"

class QMenu;

namespace platograph {

class TSchematicForm : public QWidget {  // objectName "SchematicForm"
    Q_OBJECT
public:
    explicit TSchematicForm(QWidget* parent = nullptr);
    ~TSchematicForm() override;

    // The handlers raise their errors; only where an event enters the program
    // (a signal, show, resize, a pointer move) does Guarded() catch them.
    void DrawGridLines();                   // the full redraw
    void PaintBox1MouseMove(int x, int y);  // the cursor readout into PaintBox1's hint and the status bar
    void SpeedButton1Click();               // About box, then redraw
    void SpeedButton2Click();               // Save BMP
    const QImage& PlotImage() const;        // the retained plot surface, PaintBox1's size
    QString StatusText() const;             // the status bar's simple text
    PlotState& State();
    // The sixteen axis labels as the window shows them: captions, and the left
    // edges of the current-axis labels in window coordinates.
    AxisLabelCaptions LabelCaptions() const;
    // The seven entry boxes' texts, indexed by Entry, and the overlay toggles.
    std::array<std::string, 7> EntryTexts() const;
    Overlays OverlayStates() const;
    // The plot's context menu (exports, print, copy readout); others may add to it.
    QMenu* PlotMenu() const;
    // The readout line last shown for the pointer over the plot, to the
    // clipboard as text; nothing before the pointer has been over the plot.
    void CopyReadout();

    // Where events enter: runs body and returns true, or shows the error box
    // for what it threw and returns false.
    bool Guarded(const std::function<void()>& body);
    // Replaces QMessageBox::critical; an empty function restores it.
    static void SetErrorBoxForTests(std::function<void(const QString& message)> box);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void Wire();
    void FormResize();
    void ShowHint();  // the application's current hint (its long part) into the status bar

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platograph
