// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's Bode plot: the stage's gain in dB and its phase in
// degrees against frequency on a log axis from 1 Hz to 10 MHz, the supply
// rejection (PSRR) in dB as a second trace, the half-power (-3 dB) points
// marked by dashed lines. Painted with QPainter, on screen and into the PNG
// and SVG exports.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

#include "design/acanalysis.h"

class QPainter;

namespace platograph {

struct BodeResponse {
    std::vector<AcRow> Points;  // frequencies rising (the sweep of src/design/acanalysis.h)
    double FLowHz = 0;   // the lower half-power point, Hz; 0 for none
    double FHighHz = 0;  // the upper half-power point, Hz; 0 for none
    double ReferenceDb = 0;  // the gain the half-power points are taken from (at 1 kHz), dB
};

class BodePlot : public QWidget {  // objectName "StageBode"
public:
    explicit BodePlot(QWidget* parent = nullptr);

    void SetResponse(BodeResponse response);
    // Nothing to show; `note` is written in the middle instead.
    void Clear(const QString& note);
    const BodeResponse& Response() const { return response_; }
    const QString& Note() const { return note_; }

    // The plot at `size` (logical pixels) as the widget paints it.
    void Paint(QPainter& p, QSize size) const;
    // The plot at the widget's size as a PNG file's bytes, and as an SVG file's.
    QByteArray Png() const;
    QByteArray Svg() const;

    QSize sizeHint() const override { return {290, 230}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BodeResponse response_;
    QString note_;
};

}  // namespace platograph
