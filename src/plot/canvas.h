// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface of the plot, as the redraw sees it.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace platograph {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kSilver{192, 192, 192};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kMaroon{128, 0, 0};

// A point of the canvas, in device pixels.
struct PixelPoint {
    std::int32_t x, y;  // pixels; left uninitialised so that large buffers of them cost no fill
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Pixel (0, 0) is the top-left corner, y grows downward; everything drawn is
// clipped to 0..Width()-1 x 0..Height()-1.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The empty plot area: white with a one-pixel black outline.
    virtual void Clear() = 0;
    virtual void SetPen(Rgb colour, int width) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line from the pen position to (x, y), the end point itself not drawn;
    // the pen stays at (x, y).
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // LineTo to each point in turn: the same pixels, the pen at the last point.
    // A canvas may draw the batch faster (the raster canvas skips the set-up of
    // a line for each of the many zero-length and one-pixel steps of a curve).
    virtual void Polyline(std::span<const PixelPoint> points) {
        for (const PixelPoint& p : points) LineTo(p.x, p.y);
    }
    virtual void SetFont(const std::string& name, int pointSize, Rgb colour) = 0;
    // Text with its top-left corner at (x, y), on an opaque white cell.
    virtual void TextOut(std::int32_t x, std::int32_t y, const std::string& text) = 0;
    // Device pixels per logical pixel of the surface (1 on the design screen, 2
    // on a high-resolution one): pen widths and font sizes given to the canvas
    // are logical and grow with it; offsets in the drawing go through Px().
    virtual double Scale() const { return 1.0; }
};

// A distance of n logical pixels on canvas, in its device pixels, rounded (n at scale 1).
// The canvas's scale lies in 1..8, so small distances cannot overflow.
inline std::int32_t Px(const Canvas& canvas, int n) {
    const double scale = canvas.Scale();
    return scale == 1.0 ? n : static_cast<std::int32_t>(std::lround(n * scale));
}

}  // namespace platograph
