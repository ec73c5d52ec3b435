// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's small plot of distortion against drive: HD2..HD5 and THD
// in dB relative to the fundamental, against the input peak on a log axis
// from 10 mV to the headroom (on to the clean output's drive where that lies
// beyond), with the panel's drive, the THD limit and the drive of the clean
// output marked. Painted with QPainter.
#pragma once

#include <QWidget>
#include <vector>

#include "design/stage.h"

namespace platograph {

class DistortionPlot : public QWidget {  // objectName "StageDistortion"
public:
    explicit DistortionPlot(QWidget* parent = nullptr);

    // The sweep to show (drives rising) and the drive to mark, V peak.
    void SetSweep(std::vector<Harmonics> sweep, double drive);
    // The THD limit (a fraction of the fundamental) as a level and the drive
    // of the clean output (V peak) as an upright; 0 for either: not marked.
    void SetLimit(double thdLimit, double cleanDrive);
    double ThdLimit() const { return thdLimit_; }
    double CleanDrive() const { return cleanDrive_; }
    // Nothing to show; `note` is written in the middle instead.
    void Clear(const QString& note);
    const std::vector<Harmonics>& Sweep() const { return sweep_; }

    QSize sizeHint() const override { return {300, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Harmonics> sweep_;
    double drive_ = 0;       // V peak
    double thdLimit_ = 0;    // fraction
    double cleanDrive_ = 0;  // V peak
    QString note_;
};

}  // namespace platograph
