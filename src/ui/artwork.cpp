// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace platograph {

namespace {

QPixmap ProgramIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawEllipse(QRectF(1, 1, 30, 30));

    QPen pen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Plate with its lead to the top.
    p.drawLine(QPointF(16, 2), QPointF(16, 9));
    p.drawLine(QPointF(10, 9), QPointF(22, 9));
    // Grid: a dashed line with its lead to the left.
    p.drawLine(QPointF(3, 16), QPointF(8, 16));
    for (double x = 8; x < 24; x += 4) p.drawLine(QPointF(x, 16), QPointF(x + 2, 16));
    // Cathode, bent down at its left end.
    p.drawPolyline(QPolygonF({QPointF(10, 25), QPointF(10, 22), QPointF(22, 22)}));
    // Heater below.
    pen.setWidthF(1.5);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(12, 30), QPointF(16, 25.5), QPointF(20, 30)}));
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramIconPixmap(size));
    return icon;
}

QPixmap ToolbarGlyph(std::span<const GlyphPoint> stroke) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Three plate curves: each rises from the bottom edge and bends over.
    p.setPen(QPen(Qt::black, 1));
    for (int start : {0, 4, 8}) {
        QPolygon curve;
        for (int i = 0; i <= 10; ++i) curve << QPoint(start + i, 15 - (i * i) / 7);
        p.drawPolyline(curve);
    }

    p.setPen(QPen(Qt::red, 1));
    if (stroke.size() == 2) {
        p.drawLine(stroke[0].x, stroke[0].y, stroke[1].x, stroke[1].y);
    } else {
        QPolygon line;
        for (const GlyphPoint& point : stroke) line << QPoint(point.x, point.y);
        p.drawPolyline(line);
    }
    return pixmap;
}

}  // namespace platograph
