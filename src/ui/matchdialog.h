// The matching dialog: two samples fitted off the GUI thread and compared at
// an operating point (150 V and 30 mA unless set) by each one's grid voltage,
// gm, mu and rp, and over the region where both were measured by the RMS of
// their grid voltages' difference at equal plate voltage and current, with
// and without the mean difference (the bias offset) removed.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "fit/match.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;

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
    bool Running() const { return running_; }
    const std::optional<MatchReport>& Report() const { return report_; }
    QString StatusText() const;
    // The figures as the command prints them, one "name value unit" line each.
    QString FiguresText() const;

signals:
    void MatchFinished();

private:
    void FillSamples();
    void ShowReport();

    Measurements& measurements_;
    QComboBox* a_ = nullptr;
    QComboBox* b_ = nullptr;
    QDoubleSpinBox* plateV_ = nullptr;
    QDoubleSpinBox* plateMa_ = nullptr;
    QPushButton* match_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* figures_ = nullptr;
    bool running_ = false;
    std::optional<MatchReport> report_;
    QString names_[2];  // the samples' names of the report
};

}  // namespace platograph
