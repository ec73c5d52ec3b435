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

}  // namespace

// Only the steps that can reach the buffer are walked, so end points billions
// of pixels away cost no more than a line across the buffer.
void WalkLine(const PixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint32_t pixel, int penWidth) {
    const std::int64_t width = buffer.width, height = buffer.height, stride = buffer.stride;
    std::uint32_t* const bits = buffer.bits;
    if (width <= 0 || height <= 0) return;
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    if (dx == 0 && dy == 0) return;

    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t a0 = xMajor ? x0 : y0;
    const std::int64_t b0 = xMajor ? y0 : x0;
    const std::int64_t da = xMajor ? dx : dy;
    const std::int64_t db = xMajor ? dy : dx;
    const std::int64_t sa = da < 0 ? -1 : 1;
    const std::int64_t sb = db < 0 ? -1 : 1;
    const std::int64_t adA = da < 0 ? -da : da;  // > 0
    const std::int64_t adB = db < 0 ? -db : db;  // <= adA
    const std::int64_t majorSize = xMajor ? width : height;
    const std::int64_t minorSize = xMajor ? height : width;
    const std::int64_t extra = penWidth > 1 ? penWidth - 1 : 0;
    const std::int64_t minorLo = -extra;  // a pixel this far out still shows its companions
    const std::int64_t minorHi = minorSize - 1;
    // A wide pen's round join: the start point's square of penWidth pixels, so
    // that a line meeting the previous one at a change between x-major and
    // y-major steps leaves no pixel out between their companions.
    if (extra > 0) FillRect(buffer, x0, y0, std::int64_t{x0} + extra + 1, std::int64_t{y0} + extra + 1, pixel);

    std::int64_t kStart = 0, kEnd = adA - 1, o = 0, r = adA;
    const auto inImage = [&](std::int64_t x, std::int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
    if (inImage(x0, y0) && inImage(x1, y1)) {
        // Every pixel between two points of the image lies in it: nothing to clip.
    } else {
        constexpr std::int64_t kNarrow = std::int64_t{1} << 28;  // products then fit 64 bits
        const auto narrow = [&](std::int64_t v) { return v > -kNarrow && v < kNarrow; };
        const bool fits = narrow(x0) && narrow(y0) && narrow(x1) && narrow(y1) && narrow(width) && narrow(height);
        const bool visible =
            fits ? ClipSteps<std::int64_t>(a0, b0, sa, sb, adA, adB, majorSize, minorLo, minorHi, kStart, kEnd, o, r)
                 : ClipSteps<Int128>(a0, b0, sa, sb, adA, adB, majorSize, minorLo, minorHi, kStart, kEnd, o, r);
        if (!visible) return;
    }

    if (adB == 0) {
        // Horizontal or vertical: one run per row (column) of the pen.
        const std::int64_t first = std::min(a0 + sa * kStart, a0 + sa * kEnd);
        const std::int64_t last = std::max(a0 + sa * kStart, a0 + sa * kEnd);
        const std::int64_t bFirst = std::max<std::int64_t>(b0, 0);
        const std::int64_t bLast = std::min<std::int64_t>(b0 + extra, minorHi);
        for (std::int64_t b = bFirst; b <= bLast; ++b) {
            if (xMajor) {
                std::uint32_t* row = bits + b * stride;
                std::fill(row + first, row + last + 1, pixel);
            } else {
                std::uint32_t* p = bits + first * stride + b;
                for (std::int64_t a = first; a <= last; ++a, p += stride) *p = pixel;
            }
        }
        return;
    }

    const std::int64_t twoA = 2 * adA;
    const std::int64_t twoB = 2 * adB;
    // Pointer steps: along the major axis, and one minor step.
    const std::int64_t stepA = xMajor ? sa : sa * stride;
    const std::int64_t stepB = xMajor ? sb * stride : sb;
    const std::int64_t companionStep = xMajor ? stride : 1;
    std::int64_t b = b0 + sb * o;
    std::int64_t a = a0 + sa * kStart;
    std::uint32_t* p = xMajor ? bits + b * stride + a : bits + a * stride + b;
    if (extra == 0) {
        // Every pixel of the walked steps lies in the image (ClipSteps saw to it).
        for (std::int64_t k = kStart; k <= kEnd; ++k) {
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
    for (std::int64_t k = kStart; k <= kEnd; ++k) {
        // The step's own pixel may lie just outside, with companions inside.
        for (std::int64_t e = 0; e <= extra; ++e)
            if (b + e >= 0 && b + e <= minorHi) p[e * companionStep] = pixel;
        p += stepA;
        r += twoB;
        if (r >= twoA) {
            r -= twoA;
            p += stepB;
            b += sb;
        }
    }
}

}  // namespace platograph
