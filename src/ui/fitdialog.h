// SPDX-License-Identifier: GPL-3.0-or-later
// The fit dialog: the model's seven constants fitted to a chosen sample off
// the GUI thread, with a progress bar and a cancel; then the points used, the
// RMS and largest error, the fitted constants and, per grid voltage, the RMS
// error as a small residual plot. "Use fitted tube" makes the window draw for
// the fitted tube; a fit that fails or is cancelled says so and changes nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "fit/fit.h"
#include "ui/workcontrols.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace platograph {

class Measurements;

// The per grid voltage RMS errors as bars, grid voltage across (objectName "FitResiduals").
class ResidualPlot : public QWidget {
public:
    explicit ResidualPlot(QWidget* parent = nullptr);
    void SetFits(std::vector<GridVoltageFit> fits);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GridVoltageFit> fits_;
};

class FitDialog : public QDialog {  // objectName "FitDialog"
    Q_OBJECT
public:
    explicit FitDialog(Measurements& measurements);
    ~FitDialog() override;

    void SelectSample(int index);  // index into Measurements::Samples()
    // Starts fitting the chosen sample (nothing while a fit runs or no sample is open).
    void StartFit();
    // Asks the running fit to stop; it ends as cancelled.
    void Cancel() { work_.Cancel(); }
    bool Running() const { return work_.Running(); }
    // The latest fit that converged, none before one or after a failed one.
    const std::optional<FitReport>& Report() const { return report_; }
    QString StatusText() const;
    // Makes the window use the fitted tube of Report().
    void UseFittedTube();

signals:
    void FitFinished();

private:
    void FillSamples();
    void Finished(const std::optional<FitReport>& report, const QString& status);
    void ShowReport();
    void UpdateButtons();

    Measurements& measurements_;
    QComboBox* sample_ = nullptr;
    WorkControls work_;  // Fit, Cancel, the progress bar and the status line
    QLabel* figures_ = nullptr;
    QLabel* constants_ = nullptr;
    ResidualPlot* residuals_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* save_ = nullptr;
    std::optional<FitReport> report_;
    QString reportFile_;  // the fitted sample's file name
};

}  // namespace platograph
