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

// The application title: the caption of the error box.
inline constexpr const char* kApplicationTitle = "Platograph for 6H30";
// The main window's caption.
inline constexpr const char* kMainWindowCaption = " Platograph for the 6H30            HalvoRex";

class TSchematicForm : public QWidget {  // objectName "SchematicForm"
    Q_OBJECT
public:
    explicit TSchematicForm(QWidget* parent = nullptr);
    ~TSchematicForm() override;

    // The full redraw, run inside Guarded(): called on its own it shows its
    // error in the error box; called from within another guarded handler the
    // error ends that handler too.
    void DrawGridLines();
    void PaintBox1MouseMove(int x, int y);  // the cursor readout into PaintBox1's hint and the status bar
    void SpeedButton1Click();               // About box, then redraw
    void SpeedButton2Click();               // Save BMP (defined in savebmp.cpp)
    const QImage& PlotImage() const;        // the retained plot surface, PaintBox1's size
    QString StatusText() const;             // the status bar's simple text
    PlotState& State();
    // The single error wrapper: runs body and returns true, or shows the error
    // box for what it threw and returns false. Inside another Guarded() call
    // the error passes on to the outer one, which ends its handler.
    bool Guarded(const std::function<void()>& body);
    // Replaces QMessageBox::critical; an empty function restores it.
    static void SetErrorBoxForTests(std::function<void(const QString& message)> box);

    // Copies the application's current hint (its long part) into the status bar.
    void ShowHint();
    // Centres the window on its screen.
    void CentreOnScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platograph
