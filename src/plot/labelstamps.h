// SPDX-License-Identifier: GPL-3.0-or-later
// Finished label cells, so that a label drawn again is a copy of rows instead
// of a text layout: the plot redraws the same axis and curve labels on every
// keystroke.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace platograph {

// The font and colour a label is drawn in.
struct LabelStyle {
    const QFont& font;
    const QFontMetrics& metrics;
    QColor colour;
    int generation = 0;  // counts font changes; a stamp is valid for one font
};

// Paints text at (x, y) of target on its white cell, advance x height pixels.
void PaintLabel(QImage& target, std::int32_t x, std::int32_t y, const QString& text, std::int32_t advance,
                std::int32_t height, const LabelStyle& style);

struct LabelStamp {
    std::string text;
    int generation = 0;
    QRgb colour = 0;
    std::int32_t advance = 0;  // pixels
    std::int32_t height = 0;   // pixels
    // The text stays inside its cell: then the cell alone holds everything the
    // painter would have changed, and copying it is the same as painting.
    bool insideCell = false;
    bool built = false;  // a text seen once is painted directly; the cell is made when it comes back
    QImage cell;
};

class LabelStamps {
public:
    // The stamp of text in style; its cell is built the second time it is asked
    // for, unless the text is wider than like (the target image), which gives
    // the resolution.
    const LabelStamp& Stamp(const std::string& text, const LabelStyle& style, const QImage& like);

private:
    void Build(LabelStamp& stamp, const LabelStyle& style, const QImage& like);
    std::vector<LabelStamp> stamps_;
};

}  // namespace platograph
