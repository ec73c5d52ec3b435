// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures the program paints itself: its icon and the toolbar glyphs.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <span>

#include "plot/overlays.h"

namespace platograph {

// A blue disc bearing the black symbol of a triode: plate at the top, dashed
// grid, cathode with its heater below.
QIcon ProgramIcon();

// An overlay toggle's 16 x 16 glyph: a black family of plate curves with one
// red line over it through the points of `stroke` (the overlay's row gives them).
QPixmap ToolbarGlyph(std::span<const GlyphPoint> stroke);

}  // namespace platograph
