// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/paintercanvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>

#include "plot/clip.h"
#include "plot/textcell.h"

namespace platograph {

namespace {

QColor ToColour(Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter, std::int32_t width, std::int32_t height)
    : painter_(painter), width_(std::max<std::int32_t>(width, 0)), height_(std::max<std::int32_t>(height, 0)) {
    painter_.save();
    base_ = painter_.worldTransform();
    // Devices whose painting keeps no clip (the SVG generator) rely on the
    // lines being cut to the plot area below; texts are clipped here.
    painter_.setClipRect(QRectF(0, 0, width_, height_), Qt::IntersectClip);
}

PainterCanvas::~PainterCanvas() {
    Finish();
    painter_.restore();
}

void PainterCanvas::Finish() {
    FlushRun();
    PaintPendingClear();
}

QFont PainterCanvas::PlotFont(const std::string& name, int pointSize) {
    InstallFontSubstitutions();
    QFont font(QString::fromStdString(name));
    // Points on a 96-dpi surface: 9 pt is 12 pixels.
    font.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
    // The resolved family, so that an SVG or PDF reader finds the same face.
    font.setFamilies({QFontInfo(font).family()});
    return font;
}

void PainterCanvas::UseTransform(const QTransform& transform) {
    if (painter_.worldTransform() != transform) painter_.setWorldTransform(transform);
}

void PainterCanvas::PaintPendingClear() {
    if (!clearPending_) return;
    clearPending_ = false;
    if (width_ <= 0 || height_ <= 0) return;
    UseTransform(base_);
    // White with a one-pixel black outline: black all over, white inside.
    painter_.fillRect(QRectF(0, 0, width_, height_), ToColour(kBlack));
    if (width_ > 2 && height_ > 2) painter_.fillRect(QRectF(1, 1, width_ - 2, height_ - 2), ToColour(kWhite));
}

void PainterCanvas::FlushRun() {
    if (run_.isEmpty()) {
        runAtPen_ = false;
        return;
    }
    PaintPendingClear();
    // The raster canvas puts a line's pixels at and (for a wider pen) below or
    // right of its coordinates: the stroke's middle lies half the pen width
    // down and right, and square caps cover the end pixels. The painter's
    // state changes only where it must, so that an SVG keeps the runs of one
    // pen in one group.
    const double half = penWidth_ / 2.0;
    UseTransform(QTransform::fromTranslate(half, half) * base_);
    const QPen pen(ToColour(penColour_), penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    if (painter_.pen() != pen) painter_.setPen(pen);
    if (painter_.brush().style() != Qt::NoBrush) painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(run_);
    run_ = QPainterPath();
    runAtPen_ = false;
}

void PainterCanvas::Clear() {
    // What is still held back would be covered anyway.
    run_ = QPainterPath();
    runAtPen_ = false;
    clearPending_ = true;
}

void PainterCanvas::SetPen(Rgb colour, int width) {
    width = std::max(width, 1);
    if (colour == penColour_ && width == penWidth_) return;
    FlushRun();
    penColour_ = colour;
    penWidth_ = width;
}

void PainterCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    FlushRun();
    penX_ = x;
    penY_ = y;
}

void PainterCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const double x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    penX_ = x;
    penY_ = y;
    if (width_ <= 0 || height_ <= 0) return;
    // The pixels that show on the raster canvas: a line's own pixel lies in the
    // area, or (for a wider pen) one of its companions below or to the right.
    const double reach = penWidth_ - 1;
    double t0 = 0, t1 = 1;
    if (!ClipParameters(x0, y0, x1, y1, -reach, -reach, width_ - 1.0, height_ - 1.0, t0, t1)) {
        runAtPen_ = false;
        return;
    }
    const QPointF from(t0 == 0 ? x0 : x0 + t0 * (x1 - x0), t0 == 0 ? y0 : y0 + t0 * (y1 - y0));
    const QPointF to(t1 == 1 ? x1 : x0 + t1 * (x1 - x0), t1 == 1 ? y1 : y0 + t1 * (y1 - y0));
    if (!runAtPen_ || t0 != 0) run_.moveTo(from);
    run_.lineTo(to);
    runAtPen_ = t1 == 1;
}

void PainterCanvas::SetFont(const std::string& name, int pointSize, Rgb colour) {
    fontColour_ = ToColour(colour);
    if (font_ && name == fontName_ && pointSize == fontPoints_) return;
    fontName_ = name;
    fontPoints_ = pointSize;
    font_ = PlotFont(name, pointSize);
}

void PainterCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (!font_) SetFont("ariel", 9, kBlack);
    FlushRun();
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(*font_);
    const std::int64_t advance = metrics.horizontalAdvance(s);
    const std::int64_t height = metrics.height();
    // A text wholly outside the area is left out.
    if (x >= width_ || y >= height_ || std::int64_t{x} + advance <= 0 || std::int64_t{y} + height <= 0) return;
    PaintPendingClear();
    UseTransform(base_);
    painter_.setFont(*font_);
    painter_.setPen(fontColour_);
    TextOnWhiteCell(painter_, x, y, s, static_cast<int>(advance), static_cast<int>(height), metrics.ascent());
}

}  // namespace platograph
