// Text on an opaque white cell: the one way the plot and the Save BMP picture
// put a label down; and the design's font names on this system.
#pragma once

#include <QString>

class QPainter;

namespace platograph {

// The design's fonts by their metric twins: "Arial" (and the plot's "ariel")
// as Liberation Sans, "Times New Roman" as Liberation Serif. Once per process.
void InstallFontSubstitutions();

// Fills the cell advance x height pixels at (x, y) white, then draws text with
// its top-left corner at (x, y) (baseline at y + ascent) in the painter's font and pen.
void TextOnWhiteCell(QPainter& painter, int x, int y, const QString& text, int advance, int height, int ascent);

}  // namespace platograph
