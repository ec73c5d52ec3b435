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

class QPainter;

namespace platograph {

// One frequency of the response.
struct BodePoint {
    double FreqHz = 0;    // Hz
    double GainDb = 0;    // 20·log10|Vout/Vs|, dB
    double PhaseDeg = 0;  // angle of Vout/Vs, degrees in (-180, 180]
    double PsrrDb = 0;    // 20·log10|Vout/Vripple|, dB; -400 where no ripple reaches the output
};

struct BodeResponse {
    std::vector<BodePoint> Points;  // frequencies rising
    double FLowHz = 0;   // the lower half-power point, Hz; 0 for none
    double FHighHz = 0;  // the upper half-power point, Hz; 0 for none
    double ReferenceDb = 0;  // the gain the half-power points are taken from (at 1 kHz), dB
};

// PSRR at or below this is "no ripple at all" and not drawn, dB.
inline constexpr double kNoRippleDb = -399;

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

    QSize sizeHint() const override { return {380, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BodeResponse response_;
    QString note_;
};

}  // namespace platograph
