// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/picture.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>
#include <QStringList>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "model/arith.h"
#include "plot/overlays.h"
#include "plot/paintercanvas.h"
#include "plot/plotstate.h"
#include "plot/textentries.h"

namespace platograph {

namespace {

const QColor kLabelColour(0, 0, 128);  // the window's axis labels: navy

constexpr int kPad = 8;                    // white border around everything, pixels
constexpr int kLabelGap = 3;               // plot edge to the axis texts, pixels
constexpr int kCaptionGap = 6;             // voltage texts to the caption, pixels
constexpr int kVoltageEndLabelInset = 13;  // Lbl10V starts this far left of the plot's right edge

QFont WindowFont(int pixels) {
    // The plot's font mapping, in pixels rather than points.
    QFont font = PainterCanvas::PlotFont("Arial", 9);
    font.setPixelSize(pixels);
    return font;
}

std::string ScaleText(double scale) { return std::to_string(static_cast<int>(scale)); }

QString Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The tube's name as the pictures show it: a control character or a line or
// paragraph separator (a tube read from a file holds none; a name made in code
// might) as U+FFFD, as UsableTubeName does, so that the caption stays one line.
QString ShownName(const Tube& tube) {
    QString name = QString::fromStdString(tube.Name);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = QChar(QChar::ReplacementCharacter);
    }
    return name;
}

// A text as XML character data: '&', '<', '>' and the quotes as references,
// and every character XML 1.0 does not allow (the control characters but
// tab and line feed, an unpaired surrogate, U+FFFE, U+FFFF) as U+FFFD. The
// SVG writer puts the title and the description in as they are given; the
// texts drawn it escapes itself.
QString XmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (u == '&') {
            out += QStringLiteral("&amp;");
        } else if (u == '<') {
            out += QStringLiteral("&lt;");
        } else if (u == '>') {
            out += QStringLiteral("&gt;");
        } else if (u == '"') {
            out += QStringLiteral("&quot;");
        } else if (u == '\'') {
            out += QStringLiteral("&apos;");
        } else if ((u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

void CheckPlotSize(const PictureSettings& settings) {
    const auto inRange = [](std::int32_t side) { return side >= 1 && side <= kLargestPlotSide; };
    if (!inRange(settings.plotWidth) || !inRange(settings.plotHeight))
        throw PictureError("The plot size must lie between 1 and " + std::to_string(kLargestPlotSide) +
                           " pixels each way");
}

}  // namespace

QString PictureTitle(const Tube& tube) {
    return QStringLiteral("Plate curves of the ") + ShownName(tube);
}

QString TubeFileNamePart(const Tube& tube) {
    QString name = QString::fromStdString(tube.Name);
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name;
}

QString PlotFileName(const Tube& tube) { return QStringLiteral("Plate curves for ") + TubeFileNamePart(tube); }

QFont Picture::LabelFont() { return WindowFont(9); }

QFont Picture::CaptionFont() { return WindowFont(11); }

QString PictureCaption(const std::array<std::string, 7>& texts, const Overlays& overlays, const Tube& tube) {
    // A text longer than a number needs is shortened in its middle, its start
    // and end kept ("100000000000…000000000001"), so that a caption never
    // makes a picture wider than a few hundred pixels per entry.
    constexpr qsizetype kLongest = 25;  // characters of a text in the caption
    constexpr qsizetype kKept = 12;     // characters kept each side of the ellipsis
    const auto text = [&](Entry box) {
        QString shown = Trimmed(texts[static_cast<std::size_t>(box)]);
        if (shown.size() <= kLongest) return shown;
        qsizetype head = kKept, tail = kKept;
        if (shown.at(head - 1).isHighSurrogate()) --head;  // no character cut in two
        if (shown.at(shown.size() - tail).isLowSurrogate()) --tail;
        return shown.left(head) + QChar(0x2026) + shown.right(tail);
    };
    const TubeLimits& limits = tube.Limits;
    QStringList parts;
    parts << ShownName(tube) << QStringLiteral("End V %1 V").arg(text(Entry::EndV))
          << QStringLiteral("End I %1 mA").arg(text(Entry::EndI))
          << QStringLiteral("Step V %1 V").arg(text(Entry::StepV))
          << QStringLiteral("B+ %1 V").arg(text(Entry::Bplus))
          << QStringLiteral("Ra %1 \u03A9").arg(text(Entry::Ra))
          << QStringLiteral("Rk %1 \u03A9").arg(text(Entry::Rk));
    QStringList on;
    // Six significant digits: a fitted tube's 35 mA is not 35.00000000000001.
    const auto value = [](double v) { return QString::number(v, 'g', 6); };
    for (const OverlayRow& row : OverlayRows()) {
        if (!(overlays.*row.on)) continue;
        const QString words = QString::fromUtf8(row.caption);
        on << (row.limit ? QString(words).replace(QStringLiteral("{}"), value(row.limit(limits))) : words);
    }
    if (!on.isEmpty()) parts << on.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" \u00B7 "));
}

Picture::Picture(const PictureSettings& settings) : settings_(settings) {
    CheckPlotSize(settings_);
    const std::int32_t w = settings_.plotWidth;
    const std::int32_t h = settings_.plotHeight;

    PlotState state;
    state.Tube = settings_.tube;
    TextEntryBoxes boxes(settings_.texts);
    AxisLabelTexts texts;
    NullCanvas canvas(w, h);
    Redraw(state, boxes, texts, canvas, settings_.overlays);
    // The texts as the redraw left them (decimal commas made points).
    settings_.texts = boxes.Texts();

    // Everything placed around a plot at (0, 0) first, then moved in.
    const QFontMetrics label(LabelFont());
    const int lh = label.height();
    std::vector<Label> placed;
    const auto add = [&](int left, int top, const std::string& text) {
        if (!text.empty()) placed.push_back({QPoint(left, top), QString::fromStdString(text), false});
    };
    const auto advance = [&](const std::string& text) { return label.horizontalAdvance(QString::fromStdString(text)); };
    // The current texts right-aligned left of the plot: Lbl5I at the top edge,
    // Lbl4I..Lbl1I centred on the major lines one to four fifths down.
    add(-kLabelGap - advance(texts.current[4]), -1, texts.current[4]);
    for (int k = 4; k >= 1; --k) {
        const std::string& text = texts.current[static_cast<std::size_t>(k - 1)];
        const std::int32_t line = RoundPixel((5 - k) * (h / 5.0));
        add(-kLabelGap - advance(text), line - lh / 2, text);
    }
    // The voltage texts beneath: "0" at the corner, Lbl1V..Lbl9V centred on the
    // major lines, Lbl10V at the right end.
    const int below = h + kLabelGap;
    add(-1 - advance("0"), below, "0");
    for (int k = 1; k <= 9; ++k) {
        const std::string& text = texts.voltage[static_cast<std::size_t>(k - 1)];
        const std::int32_t line = RoundPixel(k * (w / 10.0));
        add(line - advance(text) / 2, below, text);
    }
    add(w - kVoltageEndLabelInset, below, texts.voltage[9]);

    QRect bounds(0, 0, w, h);
    for (const Label& l : placed) bounds |= QRect(l.topLeft, QSize(label.horizontalAdvance(l.text), lh));
    if (settings_.caption) {
        caption_ = PictureCaption(settings_.texts, settings_.overlays, settings_.tube);
        const QFontMetrics metrics(CaptionFont());
        const Label line{QPoint(0, below + lh + kCaptionGap), caption_, true};
        bounds |= QRect(line.topLeft, QSize(metrics.horizontalAdvance(caption_), metrics.height()));
        placed.push_back(line);
    }

    plotOrigin_ = QPoint(kPad - bounds.left(), kPad - bounds.top());
    size_ = QSize(bounds.width() + 2 * kPad, bounds.height() + 2 * kPad);
    for (Label& l : placed) l.topLeft += plotOrigin_;
    labels_ = std::move(placed);
}

void Picture::Paint(QPainter& painter) const {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size_), Qt::white);

    const std::int32_t w = settings_.plotWidth;
    const std::int32_t h = settings_.plotHeight;
    painter.save();
    painter.translate(plotOrigin_);
    {
        PlotState state;
        state.Tube = settings_.tube;
        TextEntryBoxes boxes(settings_.texts);
        DiscardingLabels labels;
        PainterCanvas canvas(painter, w, h);
        if (Redraw(state, boxes, labels, canvas, settings_.overlays))
            DrawPlotItems(settings_.items, state, canvas);
        canvas.Finish();
    }
    painter.restore();

    // The margins white again, for devices that keep no clip (a curve label
    // may reach over the plot's edge).
    const int x0 = plotOrigin_.x(), y0 = plotOrigin_.y();
    painter.fillRect(QRect(0, 0, size_.width(), y0), Qt::white);
    painter.fillRect(QRect(0, y0 + h, size_.width(), size_.height() - y0 - h), Qt::white);
    painter.fillRect(QRect(0, y0, x0, h), Qt::white);
    painter.fillRect(QRect(x0 + w, y0, size_.width() - x0 - w, h), Qt::white);

    const QFont labelFont = LabelFont();
    const QFont captionFont = CaptionFont();
    for (const Label& l : labels_) {
        const QFont& font = l.isCaption ? captionFont : labelFont;
        painter.setFont(font);
        painter.setPen(l.isCaption ? QColor(Qt::black) : kLabelColour);
        painter.drawText(QPointF(l.topLeft.x(), l.topLeft.y() + QFontMetrics(font).ascent()), l.text);
    }
    painter.restore();
}

QByteArray PictureSvg(const PictureSettings& settings) {
    const Picture picture(settings);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(picture.Size());
    svg.setViewBox(QRect(QPoint(0, 0), picture.Size()));
    svg.setResolution(96);
    svg.setTitle(XmlText(PictureTitle(settings.tube)));
    svg.setDescription(XmlText(picture.Caption()));
    QPainter painter;
    if (!painter.begin(&svg)) throw PictureError("The SVG picture cannot be made");
    picture.Paint(painter);
    painter.end();
    return buffer.data();
}

QByteArray PicturePdf(const PictureSettings& settings) {
    const Picture picture(settings);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(PictureTitle(settings.tube));
    pdf.setCreator(QStringLiteral("Platograph"));
    // A pixel is 1/96 inch, 0.75 points; the page is rounded up to whole points.
    const QSizeF points(std::ceil(picture.Size().width() * 0.75), std::ceil(picture.Size().height() * 0.75));
    const QPageSize page(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!pdf.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        throw PictureError("The PDF page cannot be made");
    pdf.setResolution(96);
    QPainter painter;
    if (!painter.begin(&pdf)) throw PictureError("The PDF picture cannot be made");
    picture.Paint(painter);
    painter.end();
    return buffer.data();
}

QByteArray PicturePng(const PictureSettings& settings, double scale) {
    if (!(scale >= kSmallestPlotScale && scale <= kLargestPlotScale))
        throw PictureError("The scale must lie between " + ScaleText(kSmallestPlotScale) + " and " +
                           ScaleText(kLargestPlotScale));
    const Picture picture(settings);
    QImage image(RoundPixel(picture.Size().width() * scale), RoundPixel(picture.Size().height() * scale),
                 QImage::Format_RGB32);
    if (image.isNull()) throw PictureError("The picture is too large to be made");
    // 96 dots per inch times the scale: printed, it keeps the size of the plot.
    image.setDotsPerMeterX(RoundPixel(3780 * scale));
    image.setDotsPerMeterY(RoundPixel(3780 * scale));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        picture.Paint(painter);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw PictureError("The PNG picture cannot be made");
    return buffer.data();
}

void PrintPicture(const PictureSettings& settings, QPagedPaintDevice& printer) {
    const Picture picture(settings);
    QPainter painter;
    if (!painter.begin(&printer)) throw PictureError("The printer cannot be painted on");
    // The printable area in device pixels; the picture as large as fits.
    const double across = printer.width();
    const double down = printer.height();
    const double scale = std::min(across / picture.Size().width(), down / picture.Size().height());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate((across - scale * picture.Size().width()) / 2, 0);
    painter.scale(scale, scale);
    picture.Paint(painter);
    painter.end();
}

}  // namespace platograph
