// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/logplot.h"

#include <QPainterPath>
#include <cmath>

namespace platograph {

// The value must be above zero and x1 must differ from x0. With left 40, width 401, x0 1 and x1 5,
// 1000 gives 40 + 2/4 * 400 = 240; the -1 puts x1 on the last pixel column.
double LogAxes::X(double across) const { return area.left() + (std::log10(across) - x0) / (x1 - x0) * (area.width() - 1); }

// Pixels grow downwards, hence top - up.
double LogAxes::Y(double up) const { return area.top() + (top - up) / (top - bottom) * (area.height() - 1); }

void DrawLogGrid(QPainter& p, const QFontMetrics& fm, const LogAxes& axes, const LogGridLabels& labels) {
    const QRect& area = axes.area;
    // The 1e-9 keeps a decade that rounding pushed just past the edge: 1.0000000001 still starts
    // at 1, while 1.3 starts at 2.
    const int first = static_cast<int>(std::ceil(axes.x0 - 1e-9));
    p.setPen(QColor(210, 210, 210));
    // The step must be positive, or the loop never ends.
    for (double up = axes.top; up >= axes.bottom; up -= labels.step)
        p.drawLine(QPointF(area.left(), axes.Y(up)), QPointF(area.right(), axes.Y(up)));
    for (int decade = first; decade <= axes.x1 + 1e-9; ++decade)
        p.drawLine(QPointF(axes.X(std::pow(10.0, decade)), area.top()),
                   QPointF(axes.X(std::pow(10.0, decade)), area.bottom()));
    p.setPen(Qt::black);
    for (double up = axes.top; up >= axes.bottom; up -= labels.step)
        p.drawText(QRectF(0, axes.Y(up) - fm.height() / 2.0, area.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, labels.up(up));
    const int labelTop = area.bottom() + 3;
    for (int decade = first; decade <= axes.x1 + 1e-9; ++decade)
        p.drawText(QRectF(axes.X(std::pow(10.0, decade)) - 30, labelTop, 60, fm.height()), Qt::AlignHCenter,
                   labels.decade(decade));
    // The caller must leave room for two text lines below the area.
    p.drawText(QRect(area.left(), labelTop + fm.height(), area.width(), fm.height()), Qt::AlignRight,
               labels.acrossTitle);
}

void DrawTrace(QPainter& p, const LogAxes& axes, const std::vector<std::pair<double, std::optional<double>>>& points,
               const QPen& pen) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(axes.area);
    QPainterPath path;
    // False at the start and after a gap, so the next point begins a new stroke; a lone point
    // between gaps draws no line.
    bool open = false;
    for (const auto& [across, up] : points) {
        if (!up) {
            open = false;
            continue;
        }
        const QPointF at(axes.X(across), axes.Y(*up));
        if (open) path.lineTo(at);
        else path.moveTo(at);
        open = true;
    }
    p.setPen(pen);
    p.drawPath(path);
    // This switches clipping off altogether, including a clip the caller had set.
    p.setClipping(false);
}

void DrawLegend(QPainter& p, const QFontMetrics& fm, const QRect& area,
                const std::vector<std::pair<QString, QColor>>& entries) {
    p.setRenderHint(QPainter::Antialiasing, false);
    int x = area.left() + 6;
    for (const auto& [name, colour] : entries) {
        p.setPen(QPen(colour, 2));
        p.drawLine(x, area.top() + 8, x + 10, area.top() + 8);
        p.setPen(Qt::black);
        p.drawText(x + 13, area.top() + 4 + fm.ascent() / 2 + 2, name);
        // 10 for the line, 3 before the name and 5 after it: a 30 pixel name moves the next entry
        // by 48.
        x += 18 + fm.horizontalAdvance(name);
    }
}

}  // namespace platograph
