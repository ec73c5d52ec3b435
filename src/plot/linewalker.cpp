// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/linewalker.h"

#include <algorithm>

namespace platograph {

namespace {

__extension__ typedef __int128 Int128;

// The part of a line that can show. Step k = 0 .. adA-1 along the major axis
// puts a pixel at major coordinate a0 + sa*k and minor coordinate b0 + sb*o(k),
// o(k) = floor((2 k adB + adA) / (2 adA)). Finds the steps whose pixel (or a
// companion of a wide pen) lies in the image, and o and the remainder of its
// numerator at the first of them. Int is wide enough for (2 |coordinate| + 1) * adA.
template <typename Int>
bool ClipSteps(std::int64_t a0, std::int64_t b0, std::int64_t sa, std::int64_t sb, std::int64_t adA,
               std::int64_t adB, std::int64_t majorSize, std::int64_t minorLo, std::int64_t minorHi,
               std::int64_t& kStart, std::int64_t& kEnd, std::int64_t& o, std::int64_t& r) {
    auto ceilDiv = [](Int n, Int d) {  // d > 0
        Int q = n / d;
        if (q * d < n) ++q;
        return q;
    };
    Int kLo = 0, kHi = adA - 1;
    if (sa > 0) {
        kLo = std::max<Int>(kLo, -a0);
        kHi = std::min<Int>(kHi, majorSize - 1 - a0);
    } else {
        kLo = std::max<Int>(kLo, a0 - (majorSize - 1));
        kHi = std::min<Int>(kHi, a0);
    }
    if (kLo > kHi) return false;

    // o(k) is non-decreasing: keep the k where b0 + sb*o(k) lies in [minorLo, minorHi].
    const Int oMin = sb > 0 ? Int{minorLo} - b0 : Int{b0} - minorHi;
    const Int oMax = sb > 0 ? Int{minorHi} - b0 : Int{b0} - minorLo;
    if (oMax < 0 || oMin > oMax) return false;
    if (adB == 0) {
        if (oMin > 0) return false;
    } else {
        // o(k) >= m  <=>  k >= ceil((2m - 1) adA / (2 adB))
        if (oMin > 0) kLo = std::max(kLo, ceilDiv((2 * oMin - 1) * adA, 2 * Int{adB}));
        // o(k) <= M  <=>  k <= ceil((2M + 1) adA / (2 adB)) - 1
        kHi = std::min(kHi, ceilDiv((2 * oMax + 1) * adA, 2 * Int{adB}) - 1);
    }
    if (kLo > kHi) return false;

    kStart = static_cast<std::int64_t>(kLo);
    kEnd = static_cast<std::int64_t>(kHi);
    const Int num = 2 * Int{kStart} * adB + adA;
    o = static_cast<std::int64_t>(num / (2 * Int{adA}));
    r = static_cast<std::int64_t>(num % (2 * Int{adA}));
    return true;
}

// A line as steps along its major axis: step k = 0 .. adA-1 puts a pixel at
// major coordinate a0 + sa*k and minor coordinate b0 + sb*o(k); the steps
// kStart .. kEnd are walked, o and r being o(k) and the remainder of its
// numerator at kStart.
struct LineSteps {
    bool xMajor = true;
    std::int64_t a0 = 0, b0 = 0;  // start point, major and minor
    std::int64_t sa = 1, sb = 1;  // directions, +1 or -1
    std::int64_t adA = 1, adB = 0;  // lengths along the major and minor axis, adB <= adA
    std::int64_t extra = 0;  // a wide pen's pixels beyond the first, below (x-major) or right (y-major)
    std::int64_t kStart = 0, kEnd = 0, o = 0, r = 0;
};

// The steps of the line from (x0, y0) to (x1, y1), all of them (none clipped
// yet); the two points differ.
LineSteps StepsOf(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int penWidth) {
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    LineSteps line;
    line.xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    line.a0 = line.xMajor ? x0 : y0;
    line.b0 = line.xMajor ? y0 : x0;
    const std::int64_t da = line.xMajor ? dx : dy;
    const std::int64_t db = line.xMajor ? dy : dx;
    line.sa = da < 0 ? -1 : 1;
    line.sb = db < 0 ? -1 : 1;
    line.adA = da < 0 ? -da : da;  // > 0
    line.adB = db < 0 ? -db : db;  // <= adA
    line.extra = penWidth > 1 ? penWidth - 1 : 0;
    line.kStart = 0;
    line.kEnd = line.adA - 1;
    line.o = 0;
    line.r = line.adA;
    return line;
}

// Narrows line's steps to those whose pixel (or a companion of a wide pen)
// lies in the buffer; false when none does. Both ends in the buffer need no
// clipping; otherwise the arithmetic is 64-bit where the coordinates allow it.
bool ClipToBuffer(const PixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  LineSteps& line) {
    const std::int64_t width = buffer.width, height = buffer.height;
    const auto inImage = [&](std::int64_t x, std::int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
    // Every pixel between two points of the image lies in it: nothing to clip.
    if (inImage(x0, y0) && inImage(x1, y1)) return true;
    const std::int64_t majorSize = line.xMajor ? width : height;
    const std::int64_t minorLo = -line.extra;  // a pixel this far out still shows its companions
    const std::int64_t minorHi = (line.xMajor ? height : width) - 1;
    constexpr std::int64_t kNarrow = std::int64_t{1} << 28;  // products then fit 64 bits
    const auto narrow = [&](std::int64_t v) { return v > -kNarrow && v < kNarrow; };
    const bool fits = narrow(x0) && narrow(y0) && narrow(x1) && narrow(y1) && narrow(width) && narrow(height);
    return fits ? ClipSteps<std::int64_t>(line.a0, line.b0, line.sa, line.sb, line.adA, line.adB, majorSize, minorLo,
                                          minorHi, line.kStart, line.kEnd, line.o, line.r)
                : ClipSteps<Int128>(line.a0, line.b0, line.sa, line.sb, line.adA, line.adB, majorSize, minorLo,
                                    minorHi, line.kStart, line.kEnd, line.o, line.r);
}

// A horizontal or vertical line: one run per row (column) of the pen.
void FillStraight(const PixelBuffer& buffer, const LineSteps& line, std::uint32_t pixel) {
    const std::int64_t minorHi = (line.xMajor ? buffer.height : buffer.width) - 1;
    const std::int64_t first = std::min(line.a0 + line.sa * line.kStart, line.a0 + line.sa * line.kEnd);
    const std::int64_t last = std::max(line.a0 + line.sa * line.kStart, line.a0 + line.sa * line.kEnd);
    const std::int64_t bFirst = std::max<std::int64_t>(line.b0, 0);
    const std::int64_t bLast = std::min<std::int64_t>(line.b0 + line.extra, minorHi);
    for (std::int64_t b = bFirst; b <= bLast; ++b) {
        if (line.xMajor) {
            std::uint32_t* row = buffer.bits + b * buffer.stride;
            std::fill(row + first, row + last + 1, pixel);
        } else {
            std::uint32_t* p = buffer.bits + first * buffer.stride + b;
            for (std::int64_t a = first; a <= last; ++a, p += buffer.stride) *p = pixel;
        }
    }
}

// A slanted line, step by step: the pointer moves along the major axis every
// step and one minor step whenever the remainder passes 2 adA. A one-pixel
// pen's pixels all lie in the buffer (ClipSteps saw to it); a wide pen's step
// may lie just outside with companions inside, so each of them is checked.
void WalkSlanted(const PixelBuffer& buffer, const LineSteps& line, std::uint32_t pixel) {
    const std::int64_t stride = buffer.stride;
    const std::int64_t twoA = 2 * line.adA;
    const std::int64_t twoB = 2 * line.adB;
    // Pointer steps: along the major axis, and one minor step.
    const std::int64_t stepA = line.xMajor ? line.sa : line.sa * stride;
    const std::int64_t stepB = line.xMajor ? line.sb * stride : line.sb;
    std::int64_t b = line.b0 + line.sb * line.o;
    const std::int64_t a = line.a0 + line.sa * line.kStart;
    std::uint32_t* p = line.xMajor ? buffer.bits + b * stride + a : buffer.bits + a * stride + b;
    std::int64_t r = line.r;
    if (line.extra == 0) {
        for (std::int64_t k = line.kStart; k <= line.kEnd; ++k) {
            *p = pixel;
            p += stepA;
            r += twoB;
            if (r >= twoA) {
                r -= twoA;
                p += stepB;
            }
        }
        return;
    }
    const std::int64_t minorHi = (line.xMajor ? buffer.height : buffer.width) - 1;
    const std::int64_t companionStep = line.xMajor ? stride : 1;
    for (std::int64_t k = line.kStart; k <= line.kEnd; ++k) {
        for (std::int64_t e = 0; e <= line.extra; ++e)
            if (b + e >= 0 && b + e <= minorHi) p[e * companionStep] = pixel;
        p += stepA;
        r += twoB;
        if (r >= twoA) {
            r -= twoA;
            p += stepB;
            b += line.sb;
        }
    }
}

}  // namespace

// Only the steps that can reach the buffer are walked, so end points billions
// of pixels away cost no more than a line across the buffer.
void WalkLine(const PixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t pixel, int penWidth) {
    if (buffer.width <= 0 || buffer.height <= 0) return;
    if (x0 == x1 && y0 == y1) return;
    LineSteps line = StepsOf(x0, y0, x1, y1, penWidth);
    // A wide pen's round join: the start point's square of penWidth pixels, so
    // that a line meeting the previous one at a change between x-major and
    // y-major steps leaves no pixel out between their companions.
    if (line.extra > 0)
        FillRect(buffer, x0, y0, std::int64_t{x0} + line.extra + 1, std::int64_t{y0} + line.extra + 1, pixel);
    if (!ClipToBuffer(buffer, x0, y0, x1, y1, line)) return;
    if (line.adB == 0)
        FillStraight(buffer, line, pixel);
    else
        WalkSlanted(buffer, line, pixel);
}

}  // namespace platograph
