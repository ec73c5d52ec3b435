// SPDX-License-Identifier: GPL-3.0-or-later
// Lines and rectangles walked pixel by pixel into a plain 32-bit pixel buffer:
// no Qt, no clipping rectangle but the buffer's own edges. End points may lie
// billions of pixels away; only the steps that can reach the buffer are walked.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platograph {

// Pixels row by row, (0, 0) the top-left corner.
struct PixelBuffer {
    std::uint32_t* bits = nullptr;
    std::int64_t stride = 0;  // pixels from one row to the next
    std::int32_t width = 0;   // pixels
    std::int32_t height = 0;  // pixels
};

// Fills the half-open [left, right) x [top, bottom), clipped to the buffer.
// Inline: a wide pen's join is a few pixels, drawn for most steps of its lines.
inline void FillRect(const PixelBuffer& buffer, std::int64_t left, std::int64_t top, std::int64_t right,
                     std::int64_t bottom, std::uint32_t pixel) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, buffer.width);
    bottom = std::min<std::int64_t>(bottom, buffer.height);
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint32_t* row = buffer.bits + y * buffer.stride;
        for (std::int64_t x = left; x < right; ++x) row[x] = pixel;
    }
}

// One line from (x0, y0) towards (x1, y1), the end point left out. Along the
// major axis every column (or row) gets one pixel; the minor offset is
// k * dMinor / dMajor rounded, ties away from the start. A pen penWidth pixels
// wide adds the next pixels below (x-major) or to the right (y-major). A
// clipped line has exactly the pixels of the unclipped one.
void WalkLine(const PixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t pixel, int penWidth);

}  // namespace platograph
