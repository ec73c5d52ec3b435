// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/bitmapexport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "model/arith.h"
#include "plot/textcell.h"
#include "output/filesave.h"

namespace platograph {

namespace {

// Margins of the picture around the plot, pixels.
constexpr std::int32_t kPictureLeft = 40;
constexpr std::int32_t kPictureTop = 5;
constexpr std::int32_t kPictureExtraWidth = 50;
constexpr std::int32_t kPictureExtraHeight = 30;
constexpr std::int32_t kSqueezeColumns = 10;

constexpr int kDotsPerMeter96 = 3780;  // 96 pixels per inch: 8 points are 11 pixels high

std::int32_t CurrentLabelTop(int tenths, std::int32_t plotHeight) {
    // nearest(tenths * H / 10), a real division
    return RoundPixel(static_cast<double>(tenths) * static_cast<double>(plotHeight) / 10.0);
}

QVector<QRgb> MakeHalftonePalette() {
    static constexpr QRgb kLowStatic[10] = {
        qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),     qRgb(128, 128, 0),
        qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128),   qRgb(192, 192, 192),
        qRgb(192, 220, 192), qRgb(166, 202, 240)};
    static constexpr QRgb kHighStatic[10] = {
        qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),
        qRgb(0, 255, 0),     qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),
        qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    QVector<QRgb> palette;
    palette.reserve(256);
    for (QRgb c : kLowStatic) palette.push_back(c);
    auto isStatic = [](QRgb c) {
        for (QRgb s : kLowStatic)
            if (s == c) return true;
        for (QRgb s : kHighStatic)
            if (s == c) return true;
        return false;
    };
    // The 6x6x6 cube in steps of 51, leaving out the eight corners that are
    // static colours already.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const QRgb c = qRgb(r * 51, g * 51, b * 51);
                if (!isStatic(c)) palette.push_back(c);
            }
    // Greys between the cube's greys fill the table up to the high statics.
    const int greys = 256 - 10 - palette.size();
    for (int i = 1; i <= greys; ++i) {
        const int v = (i * 255 + (greys + 1) / 2) / (greys + 1);
        palette.push_back(qRgb(v, v, v));
    }
    for (QRgb c : kHighStatic) palette.push_back(c);
    return palette;
}

uchar NearestIndex(const QVector<QRgb>& palette, QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uchar>(best);
}

// The texts' font: the original's 8-point default, no smoothing.
QFont PictureFont() {
    QFont font = EightPointDefaultFont();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Each text on a white cell of its advance and the font's height, in order.
// Only texts that can reach rows [firstRow, endRow) are laid out: the others
// would be clipped whole (a margin of two text heights covers any glyph that
// reaches out of its cell).
void PaintTexts(QPainter& painter, const QFontMetrics& metrics, const std::array<PlacedText, 16>& places,
                std::int64_t firstRow = std::numeric_limits<std::int32_t>::min(),
                std::int64_t endRow = std::numeric_limits<std::int32_t>::max()) {
    painter.setPen(Qt::black);
    const std::int64_t margin = 2 * std::int64_t{metrics.height()};
    for (const PlacedText& place : places) {
        if (place.y + metrics.height() + margin <= firstRow || place.y - margin >= endRow) continue;
        const QString text = QString::fromStdString(place.text);
        TextOnWhiteCell(painter, place.x, place.y, text, metrics.horizontalAdvance(text), metrics.height(),
                        metrics.ascent());
    }
}

// A text's cell as PaintTexts puts it down, drawn once into a transparent
// image with room for glyphs that reach out of the cell: the texts have no
// smoothing, so each pixel is either left alone or set to opaque white or
// black, and stamping the image puts down the very pixels painting would.
struct TextStamp {
    QImage image;             // ARGB32 premultiplied; alpha 0: pixel left alone
    std::int32_t margin = 0;  // pixels of room on every side of the cell
    QRect used;               // the pixels that are not left alone, within image
};

const TextStamp& StampFor(const QString& text, const QFont& font, const QFontMetrics& metrics) {
    // The label texts of this thread's pictures; a picture has sixteen, and
    // they change with the settings, so the store is emptied when it grows.
    thread_local QHash<QString, TextStamp> stamps;
    // The font by its key: a QFont kept to the thread's end would outlive the
    // application's font caches.
    thread_local QString stampFontKey;
    const QString fontKey = font.key();
    if (fontKey != stampFontKey || stamps.size() > 256) {
        stamps.clear();
        stampFontKey = fontKey;
    }
    auto it = stamps.constFind(text);
    if (it != stamps.constEnd()) return *it;
    TextStamp stamp;
    const std::int32_t height = metrics.height();
    const std::int32_t advance = metrics.horizontalAdvance(text);
    stamp.margin = 2 * height;
    stamp.image = QImage(CheckedAdd(advance, 2 * stamp.margin), 5 * height, QImage::Format_ARGB32_Premultiplied);
    if (stamp.image.isNull()) throw SaveError("Out of system resources");
    stamp.image.setDotsPerMeterX(kDotsPerMeter96);
    stamp.image.setDotsPerMeterY(kDotsPerMeter96);
    stamp.image.fill(Qt::transparent);
    {
        QPainter painter(&stamp.image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        TextOnWhiteCell(painter, stamp.margin, stamp.margin, text, advance, height, metrics.ascent());
    }
    // Only the pixels put down are walked when stamping.
    std::int32_t x0 = stamp.image.width(), y0 = stamp.image.height(), x1 = -1, y1 = -1;
    for (std::int32_t y = 0; y < stamp.image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(stamp.image.constScanLine(y));
        for (std::int32_t x = 0; x < stamp.image.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    stamp.used = x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
    return *stamps.insert(text, std::move(stamp));
}

// The stamp of a text whose cell has its top-left corner at (x, y) of the
// picture, into dst, whose first row is the picture's row top.
void Stamp(const TextStamp& stamp, QImage& dst, std::int64_t x, std::int64_t y, std::int64_t top) {
    const std::int64_t left = x - stamp.margin;
    const std::int64_t upper = y - stamp.margin - top;
    if (stamp.used.isEmpty()) return;
    const std::int64_t firstRow = std::max<std::int64_t>(stamp.used.top(), -upper);
    const std::int64_t endRow = std::min<std::int64_t>(stamp.used.bottom() + 1, dst.height() - upper);
    const std::int64_t firstCol = std::max<std::int64_t>(stamp.used.left(), -left);
    const std::int64_t endCol = std::min<std::int64_t>(stamp.used.right() + 1, dst.width() - left);
    for (std::int64_t sy = firstRow; sy < endRow; ++sy) {
        const QRgb* in = reinterpret_cast<const QRgb*>(stamp.image.constScanLine(static_cast<int>(sy)));
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(static_cast<int>(upper + sy)));
        for (std::int64_t sx = firstCol; sx < endCol; ++sx)
            if (qAlpha(in[sx]) != 0) out[left + sx] = in[sx];
    }
}

// PaintTexts's pixels by stamps, into dst whose first row is the picture's row top.
void StampTexts(QImage& dst, std::int64_t top, const QFont& font, const QFontMetrics& metrics,
                const std::array<PlacedText, 16>& places) {
    const std::int64_t margin = 2 * std::int64_t{metrics.height()};
    const std::int64_t endRow = top + dst.height();
    for (const PlacedText& place : places) {
        if (place.y + metrics.height() + margin <= top || place.y - margin >= endRow) continue;
        Stamp(StampFor(QString::fromStdString(place.text), font, metrics), dst, place.x, place.y, top);
    }
}

// Maps rows of RGB32 pixels to palette indices; a plot holds few colours, so
// each is looked up once, and then found again in a small table indexed by a
// hash of the colour before the hash map is asked.
class HalftoneMapper {
public:
    explicit HalftoneMapper(const QVector<QRgb>& palette) : palette_(palette) { cache_.fill(Slot{}); }
    // restrict: the byte stores may otherwise alias everything, and the loop
    // reloads its state from memory after each.
    // A plot's rows repeat the row above but where a curve or a line
    // crosses: eight pixels as the row above (aboveIn, mapped to aboveOut;
    // null for none) are tested as four pairs and their indices copied. The
    // other pixels go one by one through the small table, with no branch on
    // the colour changing (the minor grid changes it every few pixels): only
    // a colour not in the table, a few per picture, branches away.
    void MapRow(const QRgb* __restrict in, uchar* __restrict out, int width, const QRgb* __restrict aboveIn,
                const uchar* __restrict aboveOut) {
        Slot* const cache = cache_.data();
        auto one = [&](int x) {
            const QRgb c = in[x] | 0xff000000u;
            Slot& slot = cache[(c * 2654435761u) >> 22];
            out[x] = slot.colour == c ? slot.index : Miss(c, slot);
        };
        int x = 0;
        if (aboveIn != nullptr) {
            for (; x + 8 <= width; x += 8) {
                std::uint64_t pairs[4], above[4];
                std::memcpy(pairs, in + x, sizeof pairs);
                std::memcpy(above, aboveIn + x, sizeof above);
                constexpr std::uint64_t kColour = 0x00ffffff00ffffffu;
                const std::uint64_t differ = ((pairs[0] ^ above[0]) | (pairs[1] ^ above[1]) |
                                              (pairs[2] ^ above[2]) | (pairs[3] ^ above[3])) & kColour;
                if (differ == 0) {
                    std::memcpy(out + x, aboveOut + x, 8);
                } else {
                    for (int k = 0; k < 8; ++k) one(x + k);
                }
            }
        }
        for (; x < width; ++x) one(x);
    }

private:
    struct Slot {
        QRgb colour = 0;  // 0: empty (every looked-up colour is opaque)
        uchar index = 0;
    };
    uchar Lookup(QRgb c) {
        Slot& slot = cache_[(c * 2654435761u) >> 22];
        return slot.colour == c ? slot.index : Miss(c, slot);
    }
    // Out of line: the row loop keeps its registers.
    [[gnu::noinline]] uchar Miss(QRgb c, Slot& slot) {
        // The nearest colours found stay known for the next picture of this
        // thread (a plot's few dozen colours, the label edges' shades among them).
        thread_local QHash<QRgb, uchar> known;
        thread_local const QVector<QRgb>* knownFor = nullptr;
        if (knownFor != &palette_ || known.size() > 65536) {
            known.clear();
            knownFor = &palette_;
        }
        auto it = known.constFind(c);
        if (it == known.constEnd()) it = known.insert(c, NearestIndex(palette_, c));
        slot = Slot{c, *it};
        return *it;
    }

    const QVector<QRgb>& palette_;
    std::array<Slot, 1024> cache_;
};

}  // namespace

AxisLabelCaptions WindowLabelCaptions(const std::array<std::string, 5>& currentTexts,
                                      const std::array<std::string, 10>& voltageTexts) {
    InstallFontSubstitutions();
    AxisLabelCaptions captions;
    const QFontMetrics metrics(AxisLabelFont());
    for (std::size_t i = 0; i < currentTexts.size(); ++i) {
        captions.currentTexts[i] = currentTexts[i];
        captions.currentLefts[i] =
            CheckedSub(kCurrentLabelsRight, metrics.horizontalAdvance(QString::fromStdString(currentTexts[i])));
    }
    captions.voltageTexts = voltageTexts;
    return captions;
}

std::array<PlacedText, 16> PictureTextPlaces(std::int32_t plotWidth, std::int32_t plotHeight,
                                             const AxisLabelCaptions& labels) {
    std::array<PlacedText, 16> places;
    const std::int32_t textRow = CheckedAdd(plotHeight, 6);
    // Current axis, top down: Lbl5I at the top, then Lbl4I .. Lbl1I at 2/10 .. 8/10 of H.
    for (int k = 5; k >= 1; --k) {
        PlacedText& p = places[static_cast<std::size_t>(5 - k)];
        p.x = CheckedAdd(labels.currentLefts[static_cast<std::size_t>(k - 1)], 1);
        p.y = k == 5 ? 3 : CurrentLabelTop(2 * (5 - k), plotHeight);
        p.text = labels.currentTexts[static_cast<std::size_t>(k - 1)];
    }
    places[5] = PlacedText{30, textRow, labels.zeroText};
    for (int k = 1; k <= 9; ++k) {
        const double x = static_cast<double>(k) * static_cast<double>(plotWidth) / 10.0 + 25.0;
        places[static_cast<std::size_t>(5 + k)] =
            PlacedText{RoundPixel(x), textRow, labels.voltageTexts[static_cast<std::size_t>(k - 1)]};
    }
    places[15] = PlacedText{CheckedAdd(plotWidth, 20), textRow, labels.voltageTexts[9]};
    return places;
}

void SqueezeColumnsAnd(const QImage& src, QImage& dst, std::int32_t left, std::int32_t top,
                       std::int32_t dstWidth) {
    if (dstWidth < 1 || src.isNull() || dst.isNull()) return;
    Q_ASSERT(src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32);
    Q_ASSERT(dst.format() == QImage::Format_RGB32 || dst.format() == QImage::Format_ARGB32);
    const std::int64_t srcWidth = src.width();
    const std::int64_t width = dstWidth;
    const std::int64_t dstImageWidth = dst.width();
    // The column map, once: for each destination column inside the picture,
    // the run of source columns that meet in it (neighbours, since the map
    // only grows). runs[i] = {destination column, first source, end source}.
    struct Run {
        std::int32_t dx, first, end;
    };
    std::vector<Run> runs;
    runs.reserve(static_cast<std::size_t>(std::min<std::int64_t>(width, srcWidth)));
    for (std::int64_t sx = 0; sx < srcWidth; ++sx) {
        const std::int64_t dx = left + sx * width / srcWidth;
        if (dx < 0 || dx >= dstImageWidth) continue;
        if (!runs.empty() && runs.back().dx == dx) {
            runs.back().end = static_cast<std::int32_t>(sx + 1);
        } else {
            runs.push_back(Run{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(sx),
                               static_cast<std::int32_t>(sx + 1)});
        }
    }
    // Neighbouring runs of one column each that keep their offset are one
    // copy: a picture squeezed by a few columns is a few copies and merges a row.
    struct Piece {
        std::int32_t dx, first, count;  // a copy of count columns, or (count 0) the run first..dx's end
        std::int32_t end;
    };
    std::vector<Piece> pieces;
    pieces.reserve(runs.size());
    for (const Run& run : runs) {
        if (run.end - run.first == 1) {
            if (!pieces.empty() && pieces.back().count > 0 &&
                pieces.back().dx + pieces.back().count == run.dx &&
                pieces.back().first + pieces.back().count == run.first) {
                ++pieces.back().count;
            } else {
                pieces.push_back(Piece{run.dx, run.first, 1, run.end});
            }
        } else {
            pieces.push_back(Piece{run.dx, run.first, 0, run.end});
        }
    }
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{top});
    const std::int64_t endRow = std::min<std::int64_t>(src.height(), std::int64_t{dst.height()} - top);
    for (std::int64_t sy = firstRow; sy < endRow; ++sy) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(static_cast<int>(sy)));
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(static_cast<int>(top + sy)));
        for (const Piece& piece : pieces) {
            if (piece.count > 0) {
                std::memcpy(out + piece.dx, in + piece.first, static_cast<std::size_t>(piece.count) * sizeof(QRgb));
                continue;
            }
            QRgb merged = in[piece.first];
            for (std::int32_t sx = piece.first + 1; sx < piece.end; ++sx) merged &= in[sx];
            out[piece.dx] = merged;
        }
    }
}

QImage ComposePicture(const QImage& plot, const AxisLabelCaptions& labels) {
    const std::int32_t w = plot.width();
    const std::int32_t h = plot.height();
    QImage picture(CheckedAdd(w, kPictureExtraWidth), CheckedAdd(h, kPictureExtraHeight),
                   QImage::Format_RGB32);
    if (picture.isNull()) throw SaveError("Out of system resources");
    picture.setDotsPerMeterX(kDotsPerMeter96);
    picture.setDotsPerMeterY(kDotsPerMeter96);
    picture.fill(Qt::white);

    if (!plot.isNull()) {
        const QImage source = plot.format() == QImage::Format_RGB32
                                  ? plot
                                  : plot.convertToFormat(QImage::Format_RGB32);
        SqueezeColumnsAnd(source, picture, kPictureLeft, kPictureTop, w - kSqueezeColumns);
    }

    const QFont font = PictureFont();
    QPainter painter(&picture);
    painter.setFont(font);
    PaintTexts(painter, QFontMetrics(font, &picture), PictureTextPlaces(w, h, labels));
    painter.end();
    return picture;
}

const QVector<QRgb>& HalftonePalette() {
    static const QVector<QRgb> palette = MakeHalftonePalette();
    return palette;
}

namespace {

// The bytes after a row's last pixel (rows are whole words) are written to the
// BMP file as they are: zero, not what the memory held before.
void ZeroRowPadding(QImage& indexed8, int y, int width) {
    std::memset(indexed8.scanLine(y) + width, 0, static_cast<std::size_t>(indexed8.bytesPerLine() - width));
}

}  // namespace

QImage ReduceToHalftone(const QImage& picture) {
    const QVector<QRgb>& palette = HalftonePalette();
    const QImage source = picture.format() == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size(), QImage::Format_Indexed8);
    if (result.isNull() && !source.isNull()) throw SaveError("Out of system resources");
    result.setColorTable(palette);
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());
    HalftoneMapper mapper(palette);
    for (int y = 0; y < source.height(); ++y) {
        mapper.MapRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)), result.scanLine(y), source.width(),
                      y > 0 ? reinterpret_cast<const QRgb*>(source.constScanLine(y - 1)) : nullptr,
                      y > 0 ? result.constScanLine(y - 1) : nullptr);
        ZeroRowPadding(result, y, source.width());
    }
    return result;
}

QImage BuildSavePicture(const QImage& plot, const AxisLabelCaptions& labels) {
    // ComposePicture and ReduceToHalftone a band of rows at a time, so that
    // the full-colour picture never exists whole: beyond the plot, the
    // picture costs its 8-bit pixels and one band.
    const std::int32_t w = plot.width();
    const std::int32_t h = plot.height();
    const std::int32_t width = CheckedAdd(w, kPictureExtraWidth);
    const std::int32_t height = CheckedAdd(h, kPictureExtraHeight);
    // At least 64 rows, or as many as fit in 1 MB: the design-size picture is
    // one band, and its texts are laid out once.
    const int kBandRows = std::max(64, static_cast<int>((std::int64_t{1} << 20) / (std::int64_t{width} * 4 + 1)));
    QImage result(width, height, QImage::Format_Indexed8);
    QImage band(width, std::min(kBandRows, height), QImage::Format_RGB32);
    if (result.isNull() || band.isNull()) throw SaveError("Out of system resources");
    const QVector<QRgb>& palette = HalftonePalette();
    result.setColorTable(palette);
    for (QImage* image : {&result, &band}) {
        image->setDotsPerMeterX(kDotsPerMeter96);
        image->setDotsPerMeterY(kDotsPerMeter96);
    }
    const QImage source = plot.isNull() || plot.format() == QImage::Format_RGB32
                              ? plot
                              : plot.convertToFormat(QImage::Format_RGB32);
    const QFont font = PictureFont();
    const QFontMetrics metrics(font, &band);
    const std::array<PlacedText, 16> places = PictureTextPlaces(w, h, labels);
    HalftoneMapper mapper(palette);
    for (int top = 0; top < height; top += kBandRows) {
        band.fill(Qt::white);
        if (!source.isNull()) SqueezeColumnsAnd(source, band, kPictureLeft, kPictureTop - top, w - kSqueezeColumns);
        StampTexts(band, top, font, metrics, places);
        for (int y = top; y < std::min(top + kBandRows, height); ++y) {
            mapper.MapRow(reinterpret_cast<const QRgb*>(band.constScanLine(y - top)), result.scanLine(y), width,
                          y > top ? reinterpret_cast<const QRgb*>(band.constScanLine(y - top - 1)) : nullptr,
                          y > top ? result.constScanLine(y - 1) : nullptr);
            ZeroRowPadding(result, y, width);
        }
    }
    return result;
}

QByteArray EncodeBmp8(const QImage& indexed8) {
    QByteArray bytes;
    if (indexed8.isNull() || indexed8.format() != QImage::Format_Indexed8) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!indexed8.save(&buffer, "BMP")) bytes.clear();
    return bytes;
}

void SaveBmpFile(const QImage& indexed8, const QString& fileName) {
    try {
        CheckSaveTarget(fileName);
        const QByteArray bytes = EncodeBmp8(indexed8);
        if (bytes.isEmpty()) throw SaveError("Stream write error");
        SaveBytesWhole(fileName, bytes);
    } catch (const SaveError& error) {
        throw SaveError(error.Brief());
    }
}

}  // namespace platograph
