// SPDX-License-Identifier: GPL-3.0-or-later
// What the stage panel's small plots share: a frame with a log axis across
// (decades of drive or frequency) and a linear axis up (dB, degrees), its
// grid and labels, traces broken where they have no value, and a legend of
// coloured names. Painted with QPainter, on a widget or into an export.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platograph {

// The plot's frame in pixels: log10 of the quantity across, a linear value up.
struct LogAxes {
    QRect area;
    double x0 = 0, x1 = 0;        // log10 of the quantity at the left and right edges
    double top = 0, bottom = 0;  // the value up at the top and bottom edges

    double X(double across) const;
    double Y(double up) const;
};

// The labels of a grid: one per line up (every `step` from top to bottom,
// written left of the area) and one per decade across (below the area), and
// the title of the axis across, right-aligned under the labels.
struct LogGridLabels {
    double step = 20;
    std::function<QString(double up)> up;
    std::function<QString(int decade)> decade;
    QString acrossTitle;
};

// Grey grid lines every step up and every decade across, and their labels in black.
void DrawLogGrid(QPainter& p, const QFontMetrics& fm, const LogAxes& axes, const LogGridLabels& labels);

// A trace through the points (log10 taken of the first of each), clipped to
// the area and broken where a point has no value (std::nullopt).
void DrawTrace(QPainter& p, const LogAxes& axes, const std::vector<std::pair<double, std::optional<double>>>& points,
               const QPen& pen);

// A row of short coloured lines with their names, top left inside the area.
void DrawLegend(QPainter& p, const QFontMetrics& fm, const QRect& area,
                const std::vector<std::pair<QString, QColor>>& entries);

}  // namespace platograph
