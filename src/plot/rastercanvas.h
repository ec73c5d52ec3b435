// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas that paints into a retained image: the window shows it, Save BMP
// copies from it, and tests read its pixels.
#pragma once

#include <QImage>
#include <memory>
#include <stdexcept>

#include "plot/canvas.h"

class QPainter;

namespace platograph {

// The plot image cannot be had: "Out of system resources".
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RasterCanvas : public Canvas {
public:
    RasterCanvas(std::int32_t width = 0, std::int32_t height = 0);
    ~RasterCanvas() override;

    // New size; the image is cleared to the empty plot area. Raises
    // ResourceError when the image cannot be allocated; the canvas keeps its
    // size and picture then.
    void Resize(std::int32_t width, std::int32_t height);
    // The plot as drawn so far (RGB32). Valid until the next drawing call.
    const QImage& Image() const;
    // Device pixels per logical pixel, 1..8 (see Canvas::Scale); the size is
    // set in device pixels by Resize. Pen widths and font sizes set afterwards
    // are drawn that much larger, and the outline of Clear() is Px(1) wide.
    void SetScale(double scale);
    double Scale() const override;

    std::int32_t Width() const override;
    std::int32_t Height() const override;
    void Clear() override;
    void SetPen(Rgb colour, int width) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polyline(std::span<const PixelPoint> points) override;
    void SetFont(const std::string& name, int pointSize, Rgb colour) override;
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platograph
