// Measured samples in the window: "Open measurements…" (Ctrl+O, also in the
// plot's context menu) and files dropped onto the window each open as a
// sample named after its file, drawn over the curves as a measured-points
// item; "Close measurements" takes them all away again. With no sample open
// the window is as it always was.
#pragma once

#include <QObject>
#include <QString>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

#include "measure/sample.h"
#include "plot/plotitem.h"

class QAction;
class QMenu;
class QWidget;

namespace platograph {

// Asks for the files to open; an empty list when the user cancels.
using OpenFileNamesProvider = std::function<QStringList(QWidget* owner)>;

// Replaces the open dialog (tests); an empty function restores Qt's own.
void SetOpenFileNamesProvider(OpenFileNamesProvider provider);

class Measurements : public QObject {
public:
    // changed is called after every change of the samples (the window redraws).
    Measurements(QWidget& window, std::function<void()> changed);

    // Opens each file as a sample, all or none: a file that cannot be read
    // raises MeasureError naming it, and no file of the list is added.
    void Open(const QStringList& files);
    // Asks for files (the open dialog) and opens them.
    void AskAndOpen();
    void CloseAll();

    const std::vector<Sample>& Samples() const { return samples_; }
    // One item per sample, in the order they were opened.
    PlotItems Items() const;

    // Adds the two actions to the menu ("Open measurements…" is the window's
    // too, for Ctrl+O anywhere in it).
    void AddTo(QMenu& menu);
    QAction* OpenAction() const { return open_; }
    QAction* CloseAction() const { return close_; }

private:
    QWidget& window_;
    std::function<void()> changed_;
    std::vector<Sample> samples_;
    PlotItems items_;
    QAction* open_ = nullptr;
    QAction* close_ = nullptr;
};

// The local files of a drop's URLs (the rest left out).
QStringList DroppedFiles(const QList<QUrl>& urls);

}  // namespace platograph
