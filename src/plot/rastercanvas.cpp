#include "plot/rastercanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platograph {

namespace {

__extension__ typedef __int128 Int128;

std::uint32_t ToPixel(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

void InstallFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("ariel"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    });
}

}  // namespace

struct RasterCanvas::Impl {
    QImage image;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::uint32_t penPixel = ToPixel(kBlack);
    int penWidth = 1;
    std::int32_t penX = 0;
    std::int32_t penY = 0;

    std::string fontName;
    int fontPoints = 0;
    QColor fontColor{Qt::black};
    std::optional<QFont> font;
    std::optional<QFontMetrics> metrics;
    int fontGeneration = 0;  // counts font changes; a stamp is valid for one font

    // Finished text cells, so that a label drawn again is a copy of rows. A
    // stamp is kept only when the text stays inside its cell; then the cell
    // alone holds everything the painter would have changed.
    struct TextStamp {
        std::string text;
        int fontGeneration = 0;
        QRgb color = 0;
        std::int32_t advance = 0;
        std::int32_t height = 0;
        bool insideCell = false;
        bool built = false;  // a text seen once is painted directly; the cell is made when it comes back
        QImage cell;
    };
    std::vector<TextStamp> stamps;
    const TextStamp& Stamp(const std::string& text);
    void BuildStamp(TextStamp& stamp);
    void PaintText(QImage& target, std::int32_t x, std::int32_t y, const QString& text, std::int32_t advance,
                   std::int32_t height);

    // Clear() only notes that the image is to be emptied; the filling happens
    // before the next drawing or when the image is read, so the two clears at
    // the start of a redraw cost one.
    bool clearPending = false;
    // The pixels, written directly. Image() hands the image out, and a copy
    // taken from it then shares these pixels, so the next drawing detaches first.
    std::uint32_t* bits = nullptr;
    std::int64_t stride = 0;  // in pixels
    bool handedOut = true;
    void Flush() {
        if (handedOut) {
            handedOut = false;
            bits = reinterpret_cast<std::uint32_t*>(image.bits());
            stride = image.bytesPerLine() / 4;
        }
        if (clearPending) {
            clearPending = false;
            ClearImage();
        }
    }

    void ClearImage();
    void DrawSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void FillRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::uint32_t pixel);
};

void RasterCanvas::Impl::FillRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                                  std::uint32_t pixel) {
    // Half-open [left, right) x [top, bottom), clipped to the image.
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, width);
    bottom = std::min<std::int64_t>(bottom, height);
    if (left >= right || top >= bottom) return;
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint32_t* row = bits + y * stride;
        std::fill(row + left, row + right, pixel);
    }
}

void RasterCanvas::Impl::ClearImage() {
    if (width <= 0 || height <= 0) return;
    const std::uint32_t white = ToPixel(kWhite);
    const std::uint32_t black = ToPixel(kBlack);
    FillRect(0, 0, width, height, white);
    FillRect(0, 0, width, 1, black);
    FillRect(0, height - 1, width, height, black);
    FillRect(0, 0, 1, height, black);
    FillRect(width - 1, 0, width, height, black);
}

namespace {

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

// One-pixel-wide line from (x0, y0) towards (x1, y1), the end point left out.
// Along the major axis every column (or row) gets one pixel; the minor offset
// is k * dMinor / dMajor rounded, ties away from the start. A wider pen adds
// the next pixels below (x-major) or to the right (y-major). Only the steps
// that can reach the image are walked, so end points billions of pixels away
// cost no more than a line across the image, and a clipped line has exactly
// the pixels of the unclipped one.
void RasterCanvas::Impl::DrawSegment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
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

    const std::uint32_t pixel = penPixel;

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

RasterCanvas::RasterCanvas(std::int32_t width, std::int32_t height) : impl_(std::make_unique<Impl>()) {
    Resize(width, height);
}

RasterCanvas::~RasterCanvas() = default;

void RasterCanvas::Resize(std::int32_t width, std::int32_t height) {
    const std::int32_t w = std::max<std::int32_t>(width, 0), h = std::max<std::int32_t>(height, 0);
    QImage image(w, h, QImage::Format_RGB32);
    // A failed allocation leaves the canvas as it was.
    if (image.isNull() && w > 0 && h > 0) throw ResourceError("Out of system resources");
    impl_->width = w;
    impl_->height = h;
    impl_->image = std::move(image);
    // 96 dots per inch, so that point sizes mean what they do on the design screen.
    impl_->image.setDotsPerMeterX(3780);
    impl_->image.setDotsPerMeterY(3780);
    impl_->handedOut = true;
    impl_->clearPending = true;
    impl_->Flush();
}

const QImage& RasterCanvas::Image() const {
    impl_->Flush();
    impl_->handedOut = true;
    return impl_->image;
}

std::int32_t RasterCanvas::Width() const { return impl_->width; }

std::int32_t RasterCanvas::Height() const { return impl_->height; }

void RasterCanvas::Clear() { impl_->clearPending = true; }

void RasterCanvas::SetPen(Rgb color, int width) {
    impl_->penPixel = ToPixel(color);
    impl_->penWidth = std::max(width, 1);
}

void RasterCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    impl_->penX = x;
    impl_->penY = y;
}

void RasterCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const std::int32_t x0 = impl_->penX;
    const std::int32_t y0 = impl_->penY;
    impl_->penX = x;
    impl_->penY = y;
    // Wholly above, below, left or right of the image: nothing to draw. A wide
    // pen reaches penWidth - 1 pixels down or right of its line.
    const std::int32_t reach = 1 - impl_->penWidth;
    if (std::max(x0, x) < reach || std::min(x0, x) >= impl_->width || std::max(y0, y) < reach ||
        std::min(y0, y) >= impl_->height)
        return;
    impl_->Flush();
    impl_->DrawSegment(x0, y0, x, y);
}

void RasterCanvas::SetFont(const std::string& name, int pointSize, Rgb color) {
    impl_->fontColor = QColor(color.r, color.g, color.b);
    if (impl_->font && name == impl_->fontName && pointSize == impl_->fontPoints) return;
    InstallFontSubstitutions();
    impl_->fontName = name;
    impl_->fontPoints = pointSize;
    QFont font(QString::fromStdString(name));
    // Points on a 96-dpi surface: 9 pt is 12 pixels.
    font.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
    impl_->font = font;
    impl_->metrics.emplace(font, &impl_->image);
    ++impl_->fontGeneration;
}

// The text cell, advance width x font height, filled white, then the characters.
void RasterCanvas::Impl::PaintText(QImage& target, std::int32_t x, std::int32_t y, const QString& text,
                                   std::int32_t advance, std::int32_t height) {
    QPainter painter(&target);
    painter.fillRect(QRect(x, y, advance, height), Qt::white);
    painter.setFont(*font);
    painter.setPen(fontColor);
    painter.drawText(QPoint(x, y + metrics->ascent()), text);
}

const RasterCanvas::Impl::TextStamp& RasterCanvas::Impl::Stamp(const std::string& text) {
    const QRgb color = fontColor.rgb();
    for (TextStamp& stamp : stamps)
        if (stamp.fontGeneration == fontGeneration && stamp.color == color && stamp.text == text) {
            if (!stamp.built) BuildStamp(stamp);
            return stamp;
        }
    if (stamps.size() >= 256) stamps.clear();

    // The first time a text is seen it only gets its size: a label drawn once
    // (the grid voltages of an unusual step, say) is cheaper to paint directly
    // than to stamp, and only a text that comes back is worth its cell.
    TextStamp stamp;
    stamp.text = text;
    stamp.fontGeneration = fontGeneration;
    stamp.color = color;
    stamp.advance = metrics->horizontalAdvance(QString::fromStdString(text));
    stamp.height = metrics->height();
    stamps.push_back(std::move(stamp));
    return stamps.back();
}

void RasterCanvas::Impl::BuildStamp(TextStamp& stamp) {
    stamp.built = true;
    const QString s = QString::fromStdString(stamp.text);
    if (stamp.advance > 0 && stamp.height > 0) {
        // Paint the text on a black and on a white ground with room around the
        // cell; the stamp serves only when neither ground changed outside it.
        const std::int32_t margin = stamp.height + 8;
        const QRect cellRect(margin, margin, stamp.advance, stamp.height);
        stamp.insideCell = true;
        for (const QColor ground : {QColor(Qt::white), QColor(Qt::black)}) {
            QImage scratch(stamp.advance + 2 * margin, stamp.height + 2 * margin, QImage::Format_RGB32);
            scratch.setDotsPerMeterX(image.dotsPerMeterX());
            scratch.setDotsPerMeterY(image.dotsPerMeterY());
            scratch.fill(ground);
            PaintText(scratch, margin, margin, s, stamp.advance, stamp.height);
            // Only the margin around the cell is looked at: rows above and below
            // it in full, beside it the columns left and right of it.
            const QRgb groundPixel = ground.rgb();
            const auto differs = [&](int py, int from, int to) {
                const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(py));
                return std::any_of(row + from, row + to, [&](QRgb p) { return p != groundPixel; });
            };
            for (int py = 0; py < scratch.height() && stamp.insideCell; ++py) {
                const bool besideCell = py >= cellRect.top() && py <= cellRect.bottom();
                if (besideCell ? differs(py, 0, cellRect.left()) ||
                                     differs(py, cellRect.right() + 1, scratch.width())
                               : differs(py, 0, scratch.width()))
                    stamp.insideCell = false;
            }
            if (stamp.insideCell) stamp.cell = scratch.copy(cellRect);
        }
    }
}

void RasterCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (!impl_->font) SetFont("ariel", 9, kBlack);
    const std::int64_t left = x, top = y;
    // A label wholly outside the image costs no stamp.
    if (left >= impl_->width || top >= impl_->height || top + impl_->metrics->height() <= 0) return;
    if (left < 0 && left + impl_->metrics->horizontalAdvance(QString::fromStdString(text)) <= 0) return;
    const Impl::TextStamp& stamp = impl_->Stamp(text);
    if (left >= impl_->width || top >= impl_->height || left + stamp.advance <= 0 || top + stamp.height <= 0) return;
    impl_->Flush();
    if (!stamp.insideCell) {
        // The label covers whatever lies under it; parts of it reach out of its cell.
        impl_->PaintText(impl_->image, x, y, QString::fromStdString(text), stamp.advance, stamp.height);
        impl_->handedOut = true;  // take the pixel address afresh after the painter
        return;
    }
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + stamp.advance, impl_->width);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(top + stamp.height, impl_->height);
    for (std::int64_t py = y0; py < y1; ++py) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(stamp.cell.constScanLine(static_cast<int>(py - top)));
        std::copy(src + (x0 - left), src + (x1 - left), impl_->bits + py * impl_->stride + x0);
    }
}

}  // namespace platograph
