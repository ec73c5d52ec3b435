// SPDX-License-Identifier: GPL-3.0-or-later
// Text on an opaque white cell: the one way the plot and the Save BMP picture
// put a label down; the design's font names on this system and its fonts.
#pragma once

#include <QFont>
#include <QString>

class QPainter;

namespace platograph {

// The design's fonts by their metric twins: "Arial" (and the plot's "ariel")
// as Liberation Sans, "Times New Roman" as Liberation Serif. Once per process.
void InstallFontSubstitutions();

// family at pixelHeight pixels (the design's sizes are pixels, not points);
// a null family takes the application's font.
QFont DesignFont(const char* family, int pixelHeight, bool bold = false);

// The font of the window's axis labels: Arial, 9 pixels.
QFont AxisLabelFont();

// The original's 8-point default font (its status bar, its plain controls and
// the texts of the Save BMP picture) by its metric twin: Liberation Sans,
// 8 points (10 2/3 pixels at 96 dpi), fully hinted so that each character
// takes whole pixels, as narrow as the original's bitmap font. dotsPerInch:
// the surface's logical resolution; the size stays 8 points at 96 dpi on any.
QFont EightPointDefaultFont(double dotsPerInch = 96);

// Fills the cell advance x height pixels at (x, y) white, then draws text with
// its top-left corner at (x, y) (baseline at y + ascent) in the painter's font and pen.
void TextOnWhiteCell(QPainter& painter, int x, int y, const QString& text, int advance, int height, int ascent);

}  // namespace platograph
