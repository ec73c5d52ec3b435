// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/rastercanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "plot/labelstamps.h"
#include "plot/linewalker.h"
#include "plot/textcell.h"

namespace platograph {

namespace {

std::uint32_t ToPixel(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

// Which pixels of an image were drawn on, by chunks: each row is cut into
// kChunks chunks of `chunk` pixels (the last ones shorter or empty), one bit
// each. Marking is done per drawn segment or label, by its bounding box, so
// a mark may cover more than was drawn, never less.
struct DirtyChunks {
    static constexpr int kWords = 4;  // per row
    static constexpr int kChunks = 64 * kWords;
    std::vector<std::uint64_t> rows;  // kWords per row
    std::int32_t chunk = 1;           // pixels
    std::int32_t width = 0;           // pixels
    std::int32_t height = 0;          // pixels
    bool known = false;               // false: anything may have been drawn anywhere

    void Reset(std::int32_t w, std::int32_t h) {
        width = std::max<std::int32_t>(w, 0);
        height = std::max<std::int32_t>(h, 0);
        chunk = std::max<std::int32_t>(1, (width + kChunks - 1) / kChunks);
        rows.assign(static_cast<std::size_t>(height) * kWords, 0);
        known = true;
    }
    // [left, right) x [top, bottom) drawn on, in pixels; clipped to the image.
    void Mark(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        left = std::max<std::int64_t>(left, 0);
        top = std::max<std::int64_t>(top, 0);
        right = std::min<std::int64_t>(right, width);
        bottom = std::min<std::int64_t>(bottom, height);
        if (left >= right || top >= bottom) return;
        const auto first = static_cast<int>(left / chunk), last = static_cast<int>((right - 1) / chunk);
        std::uint64_t masks[kWords];
        for (int k = 0; k < kWords; ++k) {
            const int lo = std::max(first - 64 * k, 0), hi = std::min(last - 64 * k, 63);
            masks[k] = lo > hi ? 0 : (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
        }
        for (std::int64_t y = top; y < bottom; ++y) {
            std::uint64_t* row = rows.data() + y * kWords;
            for (int k = 0; k < kWords; ++k) row[k] |= masks[k];
        }
    }
    // The segment from (x0, y0) to (x1, y1) with a pen `pen` pixels wide,
    // which reaches pen - 1 pixels right of and below its line.
    void MarkLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int pen) {
        Mark(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + pen, std::max(y0, y1) + pen);
    }
    // run(left, right) for each run of marked chunks of row y, in pixels.
    template <class Run>
    void ForEachRun(std::int32_t y, Run&& run) const {
        const std::uint64_t* row = rows.data() + static_cast<std::size_t>(y) * kWords;
        int open = -1, end = -1;  // the run being joined, in chunks
        for (int k = 0; k < kWords; ++k) {
            std::uint64_t bits = row[k];
            while (bits != 0) {
                const int first = std::countr_zero(bits);
                const int count = std::countr_one(bits >> first);
                if (64 * k + first != end) {
                    if (open >= 0) run(std::min(width, open * chunk), std::min(width, end * chunk));
                    open = 64 * k + first;
                }
                end = 64 * k + first + count;
                bits = first + count >= 64 ? 0 : bits & (~std::uint64_t{0} << (first + count));
            }
        }
        if (open >= 0) run(std::min(width, open * chunk), std::min(width, end * chunk));
    }
};

}  // namespace

struct RasterCanvas::Impl {
    QImage image;
    std::int32_t width = 0;
    std::int32_t height = 0;

    double scale = 1.0;  // device pixels per logical pixel
    std::uint32_t penPixel = ToPixel(kBlack);
    int penWidth = 1;
    std::int32_t penX = 0;
    std::int32_t penY = 0;

    std::string fontName;
    int fontPoints = 0;
    QColor fontColour{Qt::black};
    std::optional<QFont> font;
    std::optional<QFontMetrics> metrics;
    int fontGeneration = 0;  // counts font changes; a stamp is valid for one font

    LabelStamps stamps;
    LabelStyle Style() const { return LabelStyle{*font, *metrics, fontColour, fontGeneration}; }

    // Clear() only notes that the image is to be emptied; the filling happens
    // before the next drawing or when the image is read, so the two clears at
    // the start of a redraw cost one.
    bool clearPending = false;
    // Lines through the full height drawn while the clear is pending (the
    // vertical grid lines): they go into the rows the clear copies, so that
    // clear and lines are one pass of prebuilt rows instead of a fill and
    // column walks. In drawing order, clipped to the image.
    struct ColumnRun {
        std::int32_t left, right;  // [left, right), pixels
        std::uint32_t pixel;
    };
    std::vector<ColumnRun> pendingColumns;
    std::vector<std::uint32_t> rowTemplate;
    // The pixels drawn since the last clear, by chunks of rows, and the rows
    // that clear copied: when the next clear's rows are the same, it copies
    // back only the chunks drawn on (a redraw of a 4K plot touches about a
    // tenth of its chunks), every other pixel still being the rows' own.
    DirtyChunks dirty;
    std::vector<std::uint32_t> lastTemplate;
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

    PixelBuffer Buffer() const { return PixelBuffer{bits, stride, width, height}; }
    void ClearImage();
};

void RasterCanvas::Impl::ClearImage() {
    if (width <= 0 || height <= 0) {
        pendingColumns.clear();
        return;
    }
    const std::uint32_t white = ToPixel(kWhite);
    const std::uint32_t black = ToPixel(kBlack);
    const std::int32_t t = scale == 1.0 ? 1 : static_cast<std::int32_t>(std::lround(scale));  // outline, pixels
    // Two rows: the outline's rows (black) and the others (white with the
    // outline's columns black), each with the pending lines drawn over it.
    const auto w = static_cast<std::size_t>(width);
    rowTemplate.assign(2 * w, white);
    std::uint32_t* frameRow = rowTemplate.data();
    std::uint32_t* innerRow = frameRow + w;
    std::fill(frameRow, frameRow + w, black);
    std::fill(innerRow, innerRow + std::min(t, width), black);
    std::fill(innerRow + std::max(width - t, 0), innerRow + w, black);
    for (const ColumnRun& run : pendingColumns) {
        std::fill(frameRow + run.left, frameRow + run.right, run.pixel);
        std::fill(innerRow + run.left, innerRow + run.right, run.pixel);
    }
    pendingColumns.clear();
    const bool known = dirty.known && rowTemplate == lastTemplate;
    if (std::getenv("RCDEBUG")) std::fprintf(stderr, "clear known=%d dk=%d same=%d\n", known, dirty.known, rowTemplate == lastTemplate);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* source = y < t || y >= height - t ? frameRow : innerRow;
        std::uint32_t* row = bits + y * stride;
        if (!known) {
            std::copy(source, source + w, row);
            continue;
        }
        dirty.ForEachRun(y, [&](std::int32_t left, std::int32_t right) {
            std::copy(source + left, source + right, row + left);
        });
    }
    lastTemplate = rowTemplate;
    dirty.Reset(width, height);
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
    impl_->dirty.known = false;  // a new image: every row is filled
    impl_->Flush();
}

const QImage& RasterCanvas::Image() const {
    impl_->Flush();
    impl_->handedOut = true;
    return impl_->image;
}

std::int32_t RasterCanvas::Width() const { return impl_->width; }

std::int32_t RasterCanvas::Height() const { return impl_->height; }

void RasterCanvas::Clear() {
    impl_->clearPending = true;
    impl_->pendingColumns.clear();
}

void RasterCanvas::SetScale(double scale) {
    scale = std::clamp(scale, 1.0, 8.0);
    if (scale == impl_->scale) return;
    impl_->scale = scale;
    impl_->font.reset();  // the next font is made at the new size
    impl_->clearPending = true;
}

double RasterCanvas::Scale() const { return impl_->scale; }

void RasterCanvas::SetPen(Rgb colour, int width) {
    impl_->penPixel = ToPixel(colour);
    width = std::max(width, 1);
    impl_->penWidth = impl_->scale == 1.0 ? width : std::max(1, static_cast<int>(std::lround(width * impl_->scale)));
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
    if (impl_->clearPending && x0 == x) {
        // A vertical line over every row on an image still to be cleared: into the clear's rows.
        const std::int32_t top = y > y0 ? y0 : y + 1, bottom = y > y0 ? y - 1 : y0;  // rows drawn
        if (top <= 0 && bottom >= impl_->height - 1) {
            const std::int64_t left = std::max<std::int64_t>(x, 0);
            const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + impl_->penWidth, impl_->width);
            if (left < right)
                impl_->pendingColumns.push_back(
                    {static_cast<std::int32_t>(left), static_cast<std::int32_t>(right), impl_->penPixel});
            return;
        }
    }
    impl_->Flush();
    impl_->dirty.MarkLine(x0, y0, x, y, impl_->penWidth);
    WalkLine(impl_->Buffer(), x0, y0, x, y, impl_->penPixel, impl_->penWidth);
}

namespace {

// LineTo from (x0, y0) to each of [p, end) in turn, into buffer, with a pen
// penWidth pixels wide (1 when kThin), leaving (x0, y0) at the last point.
// A curve of End V 2000 over a few hundred columns is mostly zero-length steps
// (nothing drawn, not even a wide pen's join) and steps of one or two pixels,
// drawn here without WalkLine's set-up: for a step of at most two pixels along
// its major axis, WalkLine's pixel k = 0 is the start point and k = 1 (two
// pixels) the start moved one pixel towards the end along each axis it moves
// on (o(1) = floor((|dMinor| + 1) / 2) is 1 unless the minor axis stays); a
// wide pen adds its join, the pen's square at the start, and the companions
// of k = 1. A clipped line has the pixels of the unclipped one, so these are
// simply clipped to the image. Measured at the heaviest drop-down settings:
// the curves' 11,000 points drawn in under 40 % of the time of a WalkLine each.
template <bool kThin>
void DrawSteps(const PixelBuffer& buffer, DirtyChunks& dirty, const PixelPoint* p, const PixelPoint* end,
               std::int32_t& x0, std::int32_t& y0, std::uint32_t pixel, int penWidth) {
    const std::int32_t width = buffer.width, height = buffer.height;
    const std::int32_t reach = 1 - penWidth;  // as in LineTo
    // One pixel when `draw` holds and it lies in the image.
    const auto plot = [&](std::int32_t px, std::int32_t py, bool draw) {
        if (draw && static_cast<std::uint32_t>(px) < static_cast<std::uint32_t>(width) &&
            static_cast<std::uint32_t>(py) < static_cast<std::uint32_t>(height))
            buffer.bits[std::int64_t{py} * buffer.stride + px] = pixel;
    };
    const auto sign = [](std::int64_t v) { return static_cast<std::int32_t>((v > 0) - (v < 0)); };
    std::int32_t px = x0, py = y0;
    for (; p != end; ++p) {
        const std::int32_t x = p->x, y = p->y;
        const std::int64_t dx = std::int64_t{x} - px, dy = std::int64_t{y} - py;
        if (static_cast<std::uint64_t>(dx + 2) <= 4 && static_cast<std::uint64_t>(dy + 2) <= 4) [[likely]] {
            const bool moves = (dx | dy) != 0;
            const bool two = ((dx & 3) == 2) | ((dy & 3) == 2);  // |dx| or |dy| is 2
            if (moves) dirty.MarkLine(px, py, x, y, penWidth);
            const std::int32_t x1 = px + sign(dx), y1 = py + sign(dy);  // pixel k = 1
            if constexpr (kThin) {
                plot(px, py, moves);
                plot(x1, y1, two);
            } else {
                if (moves) FillRect(buffer, px, py, std::int64_t{px} + penWidth, std::int64_t{py} + penWidth, pixel);
                if (two) {
                    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);  // companions below, else right
                    FillRect(buffer, x1, y1, std::int64_t{x1} + (xMajor ? 1 : penWidth),
                             std::int64_t{y1} + (xMajor ? penWidth : 1), pixel);
                }
            }
        } else if (std::max(px, x) >= reach && std::min(px, x) < width && std::max(py, y) >= reach &&
                   std::min(py, y) < height) {
            dirty.MarkLine(px, py, x, y, penWidth);
            WalkLine(buffer, px, py, x, y, pixel, penWidth);
        }
        px = x;
        py = y;
    }
    x0 = px;
    y0 = py;
}

}  // namespace

// The batch is drawn by DrawSteps: one Flush, no set-up per step for the many short ones.
void RasterCanvas::Polyline(std::span<const PixelPoint> points) {
    Impl& d = *impl_;
    std::size_t i = 0;
    // While the clear is pending, LineTo puts vertical lines into its rows.
    for (; i < points.size() && d.clearPending; ++i) LineTo(points[i].x, points[i].y);
    if (i == points.size()) return;
    d.Flush();
    const PixelPoint* first = points.data() + i;
    const PixelPoint* end = points.data() + points.size();
    if (d.penWidth == 1)
        DrawSteps<true>(d.Buffer(), d.dirty, first, end, d.penX, d.penY, d.penPixel, 1);
    else
        DrawSteps<false>(d.Buffer(), d.dirty, first, end, d.penX, d.penY, d.penPixel, d.penWidth);
}

void RasterCanvas::SetFont(const std::string& name, int pointSize, Rgb colour) {
    impl_->fontColour = QColor(colour.r, colour.g, colour.b);
    if (impl_->font && name == impl_->fontName && pointSize == impl_->fontPoints) return;
    InstallFontSubstitutions();
    impl_->fontName = name;
    impl_->fontPoints = pointSize;
    QFont font(QString::fromStdString(name));
    // Points on a 96-dpi surface: 9 pt is 12 pixels, times the scale.
    const double scale = impl_->scale;
    font.setPixelSize(scale == 1.0 ? std::max(1, (pointSize * 96 + 36) / 72)
                                   : std::max(1, static_cast<int>(std::lround(pointSize * 96 * scale / 72))));
    impl_->font = font;
    impl_->metrics.emplace(font, &impl_->image);
    ++impl_->fontGeneration;
}

void RasterCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (!impl_->font) SetFont("ariel", 9, kBlack);
    const std::int64_t left = x, top = y;
    // A label wholly outside the image costs no stamp.
    if (left >= impl_->width || top >= impl_->height || top + impl_->metrics->height() <= 0) return;
    if (left < 0 && left + impl_->metrics->horizontalAdvance(QString::fromStdString(text)) <= 0) return;
    const LabelStamp& stamp = impl_->stamps.Stamp(text, impl_->Style(), impl_->image);
    if (left >= impl_->width || top >= impl_->height || left + stamp.advance <= 0 || top + stamp.height <= 0) return;
    impl_->Flush();
    if (!stamp.insideCell) {
        // The label covers whatever lies under it; parts of it reach out of its cell.
        PaintLabel(impl_->image, x, y, QString::fromStdString(text), stamp.advance, stamp.height, impl_->Style());
        impl_->handedOut = true;  // take the pixel address afresh after the painter
        impl_->dirty.known = false;  // the painter may reach anywhere
        return;
    }
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + stamp.advance, impl_->width);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(top + stamp.height, impl_->height);
    impl_->dirty.Mark(x0, y0, x1, y1);
    for (std::int64_t py = y0; py < y1; ++py) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(stamp.cell.constScanLine(static_cast<int>(py - top)));
        std::copy(src + (x0 - left), src + (x1 - left), impl_->bits + py * impl_->stride + x0);
    }
}

}  // namespace platograph
