// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's small plot of distortion against drive: HD2..HD5 in dB
// relative to the fundamental, against the input peak on a log axis from
// 10 mV to the headroom, with the panel's drive marked. Painted with QPainter.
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
    // Nothing to show; `note` is written in the middle instead.
    void Clear(const QString& note);
    const std::vector<Harmonics>& Sweep() const { return sweep_; }

    QSize sizeHint() const override { return {300, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Harmonics> sweep_;
    double drive_ = 0;  // V peak
    QString note_;
};

}  // namespace platograph
