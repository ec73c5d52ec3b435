// Text on an opaque white cell: the one way the plot and the Save BMP picture
// put a label down.
#pragma once

#include <QString>

class QPainter;

namespace platograph {

// Fills the cell advance x height pixels at (x, y) white, then draws text with
// its top-left corner at (x, y) (baseline at y + ascent) in the painter's font and pen.
void TextOnWhiteCell(QPainter& painter, int x, int y, const QString& text, int advance, int height, int ascent);

}  // namespace platograph
