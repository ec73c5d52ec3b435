// The main window: the plot with its axis labels, the seven entry boxes, the
// toolbar, the status bar, and the wiring that redraws on every change.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "plot/plotstate.h"

namespace platograph {

class TSchematicForm : public QWidget {  // objectName "SchematicForm"
    Q_OBJECT
public:
    explicit TSchematicForm(QWidget* parent = nullptr);
    ~TSchematicForm() override;

    void DrawGridLines();                   // the full redraw, run inside Guarded()
    void PaintBox1MouseMove(int x, int y);  // the cursor readout into PaintBox1's hint and the status bar
    void SpeedButton1Click();               // About box, then redraw
    void SpeedButton2Click();               // Save BMP (defined in savebmp.cpp)
    const QImage& PlotImage() const;        // the retained plot surface, PaintBox1's size
    QString StatusText() const;             // the status bar's simple text
    PlotState& State();
    bool Guarded(const std::function<void()>& body);  // the single error wrapper; false when body threw
    // Replaces QMessageBox::critical; an empty function restores it.
    static void SetErrorBoxForTests(std::function<void(const QString& message)> box);

    // The long part of a hint goes to the status bar.
    void ShowHint(const QString& longHint);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormResize();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platograph
