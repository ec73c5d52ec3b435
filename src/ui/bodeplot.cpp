// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/bodeplot.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "ui/logplot.h"
#include "ui/stagepanelfigures.h"

namespace platograph {

namespace {

// Draws a frequency response as gain, phase and PSRR curves in one frame. SetResponse and Clear
// store either data or a note and request a repaint; Paint then works from that state alone. The
// screen, PNG and SVG routes all end in Paint, so they share one layout. Paint fits a dB scale to
// the data, lays a fixed phase scale over the same area, and draws the grid and marks before the
// curves, with the legend last.
const QColor kGainColour(0, 0, 255);
const QColor kPhaseColour(0, 150, 0);
const QColor kPsrrColour(220, 0, 0);
const QColor kMarkColour(255, 102, 0);
constexpr double kLowestHz = 1, kHighestHz = 1e7;
constexpr int kLeft = 44, kRight = 34, kTop = 8;  // pixels around the frame

using Trace = std::vector<std::pair<double, std::optional<double>>>;

// Frequency across 1 Hz..10 MHz; dB up in whole steps over the gain and the PSRR.
LogAxes AxesOf(const BodeResponse& response, const QRect& area, double& step) {
    LogAxes axes;
    axes.area = area;
    axes.x0 = std::log10(kLowestHz);
    axes.x1 = std::log10(kHighestHz);
    double top = -HUGE_VAL, bottom = HUGE_VAL;
    for (const AcRow& point : response.Points)
        for (const double db : {point.GainDb, point.PsrrDb}) {
            // Values at or below kNoRipple count as missing; letting them in would stretch the dB
            // scale.
            if (db <= kNoRipple) continue;
            top = std::max(top, db);
            bottom = std::min(bottom, db);
        }
    // With no usable value top is still minus infinity here. Zeros instead give a frame from 20
    // down to -20 dB.
    if (top < bottom) top = bottom = 0;
    step = top - bottom > 110 ? 40 : 20;
    // The small addend lifts a peak lying exactly on a step to the next one, so the curve keeps
    // clear of the frame's top: 40 dB with step 20 gives 60. Values from 35 down to -30 dB give
    // step 20, top 40 and bottom -40.
    axes.top = std::ceil(top / step + 1e-9) * step;
    // Two steps at least, six at most: a fall past the corners is cut at the bottom.
    axes.bottom = std::clamp(std::floor(bottom / step) * step, axes.top - 6 * step, axes.top - 2 * step);
    return axes;
}

QString DecadeLabel(int decade) {
    static const char* const names[] = {"1", "10", "100", "1k", "10k", "100k", "1M", "10M"};
    // Decades outside the table are written as plain numbers, which also keeps the index in range.
    return decade >= 0 && decade < 8 ? QString::fromLatin1(names[decade]) : QString::number(std::pow(10.0, decade));
}

// The phase's frame: the same across, -180° at the bottom and 180° at the top.
LogAxes PhaseAxes(LogAxes axes) {
    // Works on a by-value copy, so the caller keeps its dB range while both scales share the same
    // area and decades.
    axes.top = 180;
    axes.bottom = -180;
    return axes;
}

// The phase's labels on the right, every 90°.
void DrawPhaseLabels(QPainter& p, const QFontMetrics& fm, const LogAxes& phase) {
    p.setPen(kPhaseColour);
    for (int degrees = 180; degrees >= -180; degrees -= 90)
        p.drawText(QRectF(phase.area.right() + 4, phase.Y(degrees) - fm.height() / 2.0, kRight - 4, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(degrees) + QChar(0x00b0));
}

// A dashed line at each half-power point inside the range, with its frequency.
void DrawHalfPowerMarks(QPainter& p, const QFontMetrics& fm, const LogAxes& axes, const BodeResponse& response) {
    p.setRenderHint(QPainter::Antialiasing, false);
    // Half power lies about 3.01 dB under the reference: 30 dB puts the circles at 26.99 dB.
    const double level = response.ReferenceDb - 10 * std::log10(2.0);
    for (const double f : {response.FLowHz, response.FHighHz}) {
        // Written as a negated range test so that NaN is skipped too, along with the 0 that means
        // no such point.
        if (!(f >= kLowestHz && f <= kHighestHz)) continue;
        const double x = axes.X(f);
        p.setPen(QPen(kMarkColour, 1, Qt::DashLine));
        p.drawLine(QPointF(x, axes.area.top()), QPointF(x, axes.area.bottom()));
        p.setPen(QPen(kMarkColour, 1.5));
        const double y = axes.Y(level);
        if (y >= axes.area.top() && y <= axes.area.bottom()) p.drawEllipse(QPointF(x, y), 3, 3);
        const QString text = ScaledValue(f, "Hz");
        const double width = fm.horizontalAdvance(text) + 4;
        // Only the upper point's label moves to the left of its line, when it would otherwise run
        // past the frame's right edge.
        const bool left = f == response.FHighHz && x + width > axes.area.right();
        p.setPen(kMarkColour);
        p.drawText(QRectF(left ? x - width - 2 : x + 3, axes.area.bottom() - fm.height() - 2, width, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

}  // namespace

BodePlot::BodePlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StageBode"));
    setMinimumSize(250, 170);
    note_ = QStringLiteral("No stage");
}

void BodePlot::SetResponse(BodeResponse response) {
    response_ = std::move(response);
    // The note explains an empty plot; Paint shows it only when there are no points.
    note_ = response_.Points.empty() ? QStringLiteral("No response") : QString();
    update();
}

void BodePlot::Clear(const QString& note) {
    response_ = {};
    note_ = note;
    update();
}

void BodePlot::Paint(QPainter& p, QSize size) const {
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    const QFontMetrics fm(small);
    // Leaves room below for two text lines plus 6 pixels, and never shrinks under one pixel, so
    // the axes always have an area to scale into.
    const QRect area(kLeft, kTop, std::max(1, size.width() - kLeft - kRight),
                     std::max(1, size.height() - kTop - 2 * fm.height() - 6));
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle's right and bottom edges one pixel outside it, hence the
    // adjustment.
    p.drawRect(area.adjusted(0, 0, -1, -1));
    if (response_.Points.empty()) {
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    double step = 20;
    const LogAxes axes = AxesOf(response_, area, step);
    DrawLogGrid(p, fm, axes,
                {step, [](double db) { return QStringLiteral("%1 dB").arg(db, 0, 'f', 0); }, DecadeLabel,
                 QStringLiteral("frequency, Hz (log)")});
    DrawPhaseLabels(p, fm, PhaseAxes(axes));
    DrawHalfPowerMarks(p, fm, axes, response_);
    Trace gain, phase, psrr;
    const double below = axes.bottom - 10;  // lower values run off the frame's bottom
    for (const AcRow& point : response_.Points) {
        gain.emplace_back(point.FreqHz, std::max(point.GainDb, below));
        // Broken where the angle wraps round from -180° to 180°.
        if (!phase.empty() && phase.back().second && std::fabs(point.PhaseDeg - *phase.back().second) > 180)
            phase.emplace_back(point.FreqHz, std::nullopt);
        // The point is added after a break as well, so the last entry again holds an angle for the
        // next comparison. Going from -179 to 179 differs by 358, which gives an empty entry and
        // then 179 at the same frequency.
        phase.emplace_back(point.FreqHz, point.PhaseDeg);
        // A missing PSRR value becomes an empty entry instead of a very low point, unlike low
        // values, which are held just under the frame.
        psrr.emplace_back(point.FreqHz, point.PsrrDb <= kNoRipple ? std::nullopt : std::optional(std::max(point.PsrrDb, below)));
    }
    // Gain is drawn last of the three, so it stays visible where curves cross.
    DrawTrace(p, PhaseAxes(axes), phase, QPen(kPhaseColour, 1.2, Qt::DashLine));
    DrawTrace(p, axes, psrr, QPen(kPsrrColour, 1.5));
    DrawTrace(p, axes, gain, QPen(kGainColour, 1.5));
    DrawLegend(p, fm, area,
               {{QStringLiteral("gain"), kGainColour}, {QStringLiteral("phase"), kPhaseColour},
                {QStringLiteral("PSRR"), kPsrrColour}});
}

void BodePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, size());
}

QByteArray BodePlot::Png() const {
    // The new image's pixels are uninitialised; the white fill at the start of Paint covers them
    // all.
    QImage image(size(), QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter p(&image);
        Paint(p, size());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray BodePlot::Svg() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size());
    svg.setViewBox(QRect(QPoint(0, 0), size()));
    svg.setTitle(QStringLiteral("Bode plot"));
    {
        // The painter must end before bytes is returned, because the generator completes the SVG
        // document only then.
        QPainter p(&svg);
        Paint(p, size());
    }
    return bytes;
}

}  // namespace platograph
