// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/distortionplot.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "ui/logplot.h"

namespace platograph {

namespace {

// HD2..HD5.
const std::array<QColor, 4> kHarmonicColours = {QColor(0, 0, 255), QColor(220, 0, 0), QColor(0, 150, 0),
                                                QColor(150, 0, 150)};
// Has no entry in kHarmonicColours, so DrawCurves and the legend take it separately as the fifth
// curve.
const QColor kThdColour(0, 0, 0);
const QColor kLimitColour(204, 119, 0);  // the THD limit and the clean output's drive: amber
constexpr double kFloorDb = -160;  // dB: lower harmonics are not drawn

// A fraction of 0.01 gives 20 * log10(0.01) = -40 dB. Zero, negative and NaN fractions give
// -HUGE_VAL, which lies under kFloorDb, so the callers drop them.
double Db(double fraction) { return fraction > 0 ? 20.0 * std::log10(fraction) : -HUGE_VAL; }

// Drive from the sweep's first to its last (or to `reach` beyond it), dB in
// whole tens over the harmonics, THD and the level `level` (-HUGE_VAL: none).
LogAxes AxesOf(const std::vector<Harmonics>& sweep, const QRect& area, double reach, double level) {
    // The sweep must not be empty and its first drive must be above 0, since front() and log10 are
    // used unchecked.
    LogAxes axes;
    axes.area = area;
    axes.x0 = std::log10(sweep.front().Drive);
    // A sweep of one drive would give an axis of no width; the 1e-9 keeps x1 above x0. A reach of
    // 0 leaves the sweep's last drive as the end.
    axes.x1 = std::max(std::log10(std::max(sweep.back().Drive, reach)), axes.x0 + 1e-9);
    // The range starts inside out, so the first value taken sets both ends.
    double top = kFloorDb, bottom = 0;
    const auto take = [&](double db) {
        if (db < kFloorDb) return;
        top = std::max(top, db);
        bottom = std::min(bottom, db);
    };
    for (const Harmonics& h : sweep) {
        for (double f : h.Hd) take(Db(f));
        take(Db(h.Thd));
    }
    take(level);
    // Values from -93 to -37 dB give a top of -20 and a bottom of -100. The top stops at 0 dB, and
    // the axis spans at most 120 dB.
    top = std::min(0.0, std::ceil(top / 20) * 20);
    bottom = std::max(std::floor(bottom / 20) * 20, top - 120);
    // Values all at -40 dB round to the same top and bottom, so the axis gets one step of 20 dB,
    // down to -60. With no value taken it runs from -160 to -180.
    if (bottom >= top) bottom = top - 20;
    axes.top = top;
    axes.bottom = bottom;
    return axes;
}

// Grid and labels: every 20 dB, every decade of volts.
void DrawGrid(QPainter& p, const QFontMetrics& fm, const LogAxes& axes) {
    DrawLogGrid(p, fm, axes,
                {20, [](double db) { return QStringLiteral("%1 dB").arg(db, 0, 'f', 0); },
                 [](int decade) { return QString::number(std::pow(10.0, decade), 'g', 3) + QStringLiteral(" V"); },
                 QStringLiteral("drive, V peak (log)")});
}

// The curves (HD2..HD5, then THD dotted), broken where one vanishes.
void DrawCurves(QPainter& p, const LogAxes& axes, const std::vector<Harmonics>& sweep) {
    for (std::size_t k = 0; k < 5; ++k) {
        std::vector<std::pair<double, std::optional<double>>> points;
        for (const Harmonics& h : sweep) {
            const double db = Db(k < 4 ? h.Hd[k] : h.Thd);
            // Below the floor the point is empty and breaks the trace. Above it, but under a
            // bottom raised by the 120 dB cap, the value is held 10 dB below the axis and the
            // trace goes on: with a bottom of -120, -155 becomes -130.
            points.emplace_back(h.Drive, db < kFloorDb ? std::nullopt : std::optional(std::max(db, axes.bottom - 10)));
        }
        DrawTrace(p, axes, points, k < 4 ? QPen(kHarmonicColours[k], 1.5) : QPen(kThdColour, 1.5, Qt::DotLine));
    }
}

}  // namespace

DistortionPlot::DistortionPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StageDistortion"));
    setMinimumSize(220, 150);
}

// An empty sweep sets the note that paintEvent writes in place of the plot. The limits from
// SetLimit stay as they are.
void DistortionPlot::SetSweep(std::vector<Harmonics> sweep, double drive) {
    sweep_ = std::move(sweep);
    drive_ = drive;
    note_ = sweep_.empty() ? QStringLiteral("The headroom is below 10 mV") : QString();
    update();
}

void DistortionPlot::SetLimit(double thdLimit, double cleanDrive) {
    // NaN fails the comparison and infinity fails isfinite, so both become 0, the value for not
    // marked. An infinite drive would otherwise stretch the axis without end.
    thdLimit_ = thdLimit > 0 && std::isfinite(thdLimit) ? thdLimit : 0;
    cleanDrive_ = cleanDrive > 0 && std::isfinite(cleanDrive) ? cleanDrive : 0;
    update();
}

// The drive and the limits are kept; paintEvent returns before it uses them while the sweep is
// empty.
void DistortionPlot::Clear(const QString& note) {
    sweep_.clear();
    note_ = note;
    update();
}

void DistortionPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    const QFontMetrics fm(small);
    // The plot keeps at least one pixel each way in a tiny widget. The margins leave room for the
    // dB labels on the left and two lines of text below.
    const QRect area(44, 8, std::max(1, width() - 54), std::max(1, height() - 8 - 2 * fm.height() - 6));
    p.setPen(Qt::black);
    p.drawRect(area.adjusted(0, 0, -1, -1));
    // Everything after this block relies on a first and a last drive in the sweep.
    if (sweep_.empty()) {
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }

    // The level goes into AxesOf as well, so that the axis stretches to take in the limit line.
    const double level = thdLimit_ > 0 ? Db(thdLimit_) : -HUGE_VAL;
    const LogAxes axes = AxesOf(sweep_, area, cleanDrive_, level);
    DrawGrid(p, fm, axes);
    // The THD limit across, the clean output's drive up, with their words.
    p.setPen(QPen(kLimitColour, 1, Qt::DashLine));
    if (thdLimit_ > 0) {
        const double y = axes.Y(level);
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.drawText(QRectF(area.left() + 4, y - fm.height() - 1, area.width() - 8, fm.height()),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("THD limit"));
    }
    // An unset drive of 0 fails this test, as the sweep's drives are above 0. A drive past the
    // sweep still fits, because AxesOf got it as its reach.
    if (cleanDrive_ >= sweep_.front().Drive) {
        const double x = axes.X(cleanDrive_);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.drawText(QRectF(area.left(), area.bottom() - fm.height() - 2, x - area.left() - 3, fm.height()),
                   Qt::AlignRight | Qt::AlignBottom, QStringLiteral("clean"));
    }
    // The drive of the panel.
    if (drive_ >= sweep_.front().Drive && drive_ <= sweep_.back().Drive) {
        // The test uses the sweep's range, not the axis's, so a drive between the last one and the
        // clean output's gets no line.
        p.setPen(QPen(QColor(255, 102, 0), 1, Qt::DashLine));
        p.drawLine(QPointF(axes.X(drive_), area.top()), QPointF(axes.X(drive_), area.bottom()));
    }
    // Drawn after the marks, so the curves lie on top of them.
    DrawCurves(p, axes, sweep_);
    DrawLegend(p, fm, area, {{QStringLiteral("HD2"), kHarmonicColours[0]}, {QStringLiteral("HD3"), kHarmonicColours[1]},
                             {QStringLiteral("HD4"), kHarmonicColours[2]}, {QStringLiteral("HD5"), kHarmonicColours[3]},
                             {QStringLiteral("THD"), kThdColour}});
}

}  // namespace platograph
