// SPDX-License-Identifier: GPL-3.0-or-later
// The window's measured samples and the tube the plot is drawn for. Opens
// tracer files (Ctrl+O, the plot's "Open measurements…", or a file dropped
// onto the window), each one a sample named after its file and drawn over the
// curves as a plot item per sample; adds the nearest measured point to the readout; opens
// the fit (Ctrl+Shift+F) and matching (Ctrl+Shift+M) dialogs; switches the
// plot between the typical 6H30 and a fitted tube, and saves and opens fitted
// tubes as JSON files. With no sample open and the typical tube in use the
// window is as it always was.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fit/tubefile.h"
#include "measure/sample.h"
#include "plot/plotitem.h"
#include "ui/opendesign.h"

class QAction;
class QWidget;

namespace platograph {

class FitDialog;
class MatchDialog;

inline constexpr int kNearPointPixels = 5;  // the readout's reach around a marker, logical pixels

class Measurements : public QObject {  // objectName "Measurements", a child of the window
    Q_OBJECT
public:
    // Adds the actions to the window and its plot menu.
    explicit Measurements(OpenDesign& design);
    ~Measurements() override;

    // Opens each file as a sample, all or none: a file that cannot be read
    // raises MeasureError naming it, and no file of the list is added. A
    // sample of the same file name as an open one replaces it. Redraws.
    void Open(const QStringList& files);
    // Files dropped on the window: fitted tubes (.json) are opened as tubes,
    // the rest as samples.
    void OpenDropped(const QStringList& files);
    // Asks for files (the open dialog, or the window's hook) and opens them.
    void AskAndOpen();
    // Removes every sample, then redraws.
    void CloseAll();
    // Replaces the open samples with these (a design's), then redraws.
    void SetSamples(std::vector<Sample> samples);
    const std::vector<Sample>& Samples() const { return samples_; }
    // One item per sample, in the order they were opened.
    PlotItems Items() const { return items_; }
    QAction* OpenAction() const { return open_; }
    QAction* CloseAction() const { return close_; }

    // The measured point whose marker is nearest device pixel (x, y) of the
    // plot, within kNearPointPixels each way, and its sample.
    std::optional<std::pair<const Sample*, MeasuredPoint>> NearestPoint(int x, int y) const;
    // The long part the readout gains at device pixel (x, y) of the plot: the
    // nearest measured point's sample and values, or empty. The values also
    // show in a tip beside the pointer, since the status bar of a window of
    // the design size has no room left after the readout.
    QString ReadoutOfPoint(int x, int y);

    // Draws everything for tube from now on: plot, readout, stage designer
    // and exports; redraws. The typical 6H30 when none.
    void UseTube(const std::optional<TubeFile>& tube);
    // The fitted tube in use, none while the typical 6H30 is.
    const std::optional<TubeFile>& TubeInUse() const { return inUse_; }
    // The fitted tube last made or opened (offered by "Use fitted tube").
    const std::optional<TubeFile>& LastFitted() const { return lastFitted_; }
    void SetLastFitted(const TubeFile& tube);

    // Saves the tube as JSON through the export dialogs' file name hook;
    // raises SaveError or TubeFileError.
    void SaveTube(const TubeFile& tube);
    // Opens a tube file, makes it the last fitted one and uses it; raises
    // TubeFileError for a file that cannot be used (nothing changes).
    void OpenTubeFile(const QString& path);
    void OpenTubeWithDialog();

    FitDialog* ShowFitDialog();
    MatchDialog* ShowMatchDialog();

    OpenDesign& Design() const { return design_; }

signals:
    void SamplesChanged();
    void TubeChanged();

private:
    void Rebuild();  // the plot items from the samples, then a redraw
    void UpdateActions();

    OpenDesign& design_;
    std::vector<Sample> samples_;
    PlotItems items_;
    QAction* open_ = nullptr;
    QAction* close_ = nullptr;
    std::optional<TubeFile> inUse_, lastFitted_;
    QAction* useFitted_ = nullptr;
    QAction* useTypical_ = nullptr;
    QAction* saveTube_ = nullptr;
    QPointer<FitDialog> fitDialog_;
    QPointer<MatchDialog> matchDialog_;
    bool tipShown_ = false;  // the point's tip is up
};

// The local files of a drop's URLs (the rest left out).
QStringList DroppedFiles(const QList<QUrl>& urls);

}  // namespace platograph
