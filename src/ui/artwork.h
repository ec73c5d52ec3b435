// Pictures the program paints itself: its icon and the toolbar glyphs.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace platograph {

// A blue disc bearing the black symbol of a triode: plate at the top, dashed
// grid, cathode with its heater below.
QIcon ProgramIcon();

// The overlay toggles' 16 x 16 glyphs: a black family of plate curves with one
// red line over it.
enum class Glyph { Imax, Vmax, Wp, LoadLine, RkLine };
QPixmap ToolbarGlyph(Glyph glyph);

}  // namespace platograph
