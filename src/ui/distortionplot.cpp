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
constexpr double kFloorDb = -160;  // dB: lower harmonics are not drawn

double Db(double fraction) { return fraction > 0 ? 20.0 * std::log10(fraction) : -HUGE_VAL; }

// Drive from the sweep's first to its last, dB in whole tens.
LogAxes AxesOf(const std::vector<Harmonics>& sweep, const QRect& area) {
    LogAxes axes;
    axes.area = area;
    axes.x0 = std::log10(sweep.front().Drive);
    axes.x1 = std::max(std::log10(sweep.back().Drive), axes.x0 + 1e-9);
    double top = kFloorDb, bottom = 0;
    for (const Harmonics& h : sweep)
        for (double f : h.Hd) {
            const double db = Db(f);
            if (db < kFloorDb) continue;
            top = std::max(top, db);
            bottom = std::min(bottom, db);
        }
    top = std::min(0.0, std::ceil(top / 20) * 20);
    bottom = std::max(std::floor(bottom / 20) * 20, top - 120);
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

// The curves, broken where a harmonic vanishes.
void DrawCurves(QPainter& p, const LogAxes& axes, const std::vector<Harmonics>& sweep) {
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<std::pair<double, std::optional<double>>> points;
        for (const Harmonics& h : sweep) {
            const double db = Db(h.Hd[k]);
            points.emplace_back(h.Drive, db < kFloorDb ? std::nullopt : std::optional(std::max(db, axes.bottom - 10)));
        }
        DrawTrace(p, axes, points, QPen(kHarmonicColours[k], 1.5));
    }
}

}  // namespace

DistortionPlot::DistortionPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StageDistortion"));
    setMinimumSize(220, 150);
}

void DistortionPlot::SetSweep(std::vector<Harmonics> sweep, double drive) {
    sweep_ = std::move(sweep);
    drive_ = drive;
    note_ = sweep_.empty() ? QStringLiteral("The headroom is below 10 mV") : QString();
    update();
}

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
    const QRect area(44, 8, std::max(1, width() - 54), std::max(1, height() - 8 - 2 * fm.height() - 6));
    p.setPen(Qt::black);
    p.drawRect(area.adjusted(0, 0, -1, -1));
    if (sweep_.empty()) {
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }

    const LogAxes axes = AxesOf(sweep_, area);
    DrawGrid(p, fm, axes);
    // The drive of the panel.
    if (drive_ >= sweep_.front().Drive && drive_ <= sweep_.back().Drive) {
        p.setPen(QPen(QColor(255, 102, 0), 1, Qt::DashLine));
        p.drawLine(QPointF(axes.X(drive_), area.top()), QPointF(axes.X(drive_), area.bottom()));
    }
    DrawCurves(p, axes, sweep_);
    DrawLegend(p, fm, area, {{QStringLiteral("HD2"), kHarmonicColours[0]}, {QStringLiteral("HD3"), kHarmonicColours[1]},
                             {QStringLiteral("HD4"), kHarmonicColours[2]}, {QStringLiteral("HD5"), kHarmonicColours[3]}});
}

}  // namespace platograph
