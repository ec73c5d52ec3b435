// SPDX-License-Identifier: GPL-3.0-or-later
// The matching dialog: two samples fitted off the GUI thread (with a progress
// bar and a cancel, as the fit dialog) and compared at
// an operating point (150 V and 30 mA unless set) by each one's grid voltage,
// gm, mu and rp, and over the region where both were measured by the RMS of
// their grid voltages' difference at equal plate voltage and current, with
// and without the mean difference (the bias offset) removed.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "fit/match.h"
#include "ui/workcontrols.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace platograph {

class Measurements;

class MatchDialog : public QDialog {  // objectName "MatchDialog"
    Q_OBJECT
public:
    explicit MatchDialog(Measurements& measurements);

    // The two samples (indices into Measurements::Samples()) and the operating point.
    void Choose(int a, int b, const MatchPoint& at = {});
    // Fits both samples and compares them (nothing while a match runs).
    void StartMatch();
    // Asks the running match to stop; it ends as cancelled and the figures shown stay.
    void Cancel() { work_.Cancel(); }
    bool Running() const { return work_.Running(); }
    const std::optional<MatchReport>& Report() const { return report_; }
    QString StatusText() const;
    // The figures as the command prints them, one "name value unit" line each.
    QString FiguresText() const;

signals:
    void MatchFinished();

private:
    void FillSamples();
    void ShowReport();
    void UpdateButtons();

    Measurements& measurements_;
    QComboBox* a_ = nullptr;
    QComboBox* b_ = nullptr;
    QDoubleSpinBox* plateV_ = nullptr;
    QDoubleSpinBox* plateMa_ = nullptr;
    WorkControls work_;  // Match, Cancel, the progress bar and the status line
    QLabel* figures_ = nullptr;
    std::optional<MatchReport> report_;
    QString names_[2];  // the samples' names of the report
};

}  // namespace platograph
