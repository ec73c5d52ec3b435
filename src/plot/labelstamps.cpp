// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/labelstamps.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <vector>

#include "plot/textcell.h"

namespace platograph {

void PaintLabel(QImage& target, std::int32_t x, std::int32_t y, const QString& text, std::int32_t advance,
                std::int32_t height, const LabelStyle& style) {
    QPainter painter(&target);
    painter.setFont(style.font);
    painter.setPen(style.colour);
    TextOnWhiteCell(painter, x, y, text, advance, height, style.metrics.ascent());
}

const LabelStamp& LabelStamps::Stamp(const std::string& text, const LabelStyle& style, const QImage& like) {
    const QRgb colour = style.colour.rgb();
    for (LabelStamp& stamp : stamps_)
        if (stamp.generation == style.generation && stamp.colour == colour && stamp.text == text) {
            // A label wider than the image (the grid voltages of an absurd
            // step, hundreds of digits long) shows only a part of itself: its
            // cell would cost two layouts of the whole text on scratch images
            // as wide as the text to save one clipped painting.
            if (!stamp.built && stamp.advance <= like.width()) Build(stamp, style, like);
            return stamp;
        }
    if (stamps_.size() >= 256) stamps_.clear();

    // The first time a text is seen it only gets its size: a label drawn once
    // (the grid voltages of an unusual step, say) is cheaper to paint directly
    // than to stamp, and only a text that comes back is worth its cell.
    LabelStamp stamp;
    stamp.text = text;
    stamp.generation = style.generation;
    stamp.colour = colour;
    stamp.advance = style.metrics.horizontalAdvance(QString::fromStdString(text));
    stamp.height = style.metrics.height();
    stamps_.push_back(std::move(stamp));
    return stamps_.back();
}

void LabelStamps::Build(LabelStamp& stamp, const LabelStyle& style, const QImage& like) {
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
            scratch.setDotsPerMeterX(like.dotsPerMeterX());
            scratch.setDotsPerMeterY(like.dotsPerMeterY());
            scratch.fill(ground);
            PaintLabel(scratch, margin, margin, s, stamp.advance, stamp.height, style);
            // Only the margin around the cell is looked at: rows above and below
            // it in full, beside it the columns left and right of it.
            const std::vector<QRgb> groundRow(static_cast<std::size_t>(scratch.width()), ground.rgb());
            const auto differs = [&](int py, int from, int to) {
                const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(py));
                return !std::equal(row + from, row + to, groundRow.data());  // a memcmp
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

}  // namespace platograph
