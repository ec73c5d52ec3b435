// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas that draws through a QPainter on any paint device (an image, an
// SVG generator, a PDF writer, a printer): the same calls as the raster canvas,
// but every run of lines drawn with one pen becomes one polyline in plot
// coordinates and every text stays text. The painter's transform when the
// canvas is made maps plot pixels to the device, so one canvas serves a PNG at
// R times the pixels, a PDF in points and an SVG in pixels alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <string>

#include "plot/canvas.h"

class QPainter;

namespace platograph {

class PainterCanvas : public Canvas {
public:
    // Draws the plot area 0..width x 0..height (plot pixels) of the painter's
    // current coordinates. The painter must stay active while the canvas lives;
    // its state is saved here and restored by the destructor.
    PainterCanvas(QPainter& painter, std::int32_t width, std::int32_t height);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    // Draws what is still held back: a pending clear and the open polyline.
    // The destructor does it too; call it before reading the device.
    void Finish();

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    void Clear() override;
    void SetPen(Rgb colour, int width) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void SetFont(const std::string& name, int pointSize, Rgb colour) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override;

    // The font the raster canvas uses for a font name and point size: the
    // family as the font database resolves it ("ariel" and "Arial" become
    // Liberation Sans), points on a 96-dpi surface (9 pt is 12 pixels).
    static QFont PlotFont(const std::string& name, int pointSize);

private:
    void UseTransform(const QTransform& transform);
    void PaintPendingClear();
    void FlushRun();

    QPainter& painter_;
    QTransform base_;  // plot pixels to the device, as the painter had it
    std::int32_t width_;   // pixels
    std::int32_t height_;  // pixels
    bool clearPending_ = false;

    Rgb penColour_ = kBlack;
    int penWidth_ = 1;  // pixels
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;

    // The polyline of the current pen run, in plot coordinates; a part of a
    // line that cannot show is left out, so the path may hold several pieces.
    QPainterPath run_;
    bool runAtPen_ = false;  // the path's last point is the pen position

    std::optional<QFont> font_;
    std::string fontName_;
    int fontPoints_ = 0;
    QColor fontColour_{Qt::black};
};

}  // namespace platograph
