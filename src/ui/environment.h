// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's scale settings from the environment, checked before the application
// starts: Qt divides by them, and a zero, negative or unreadable value ends
// the program inside Qt's own painting.
#pragma once

namespace platograph {

// Removes QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS and QT_FONT_DPI when they
// hold a value Qt cannot work with: a scale factor outside 0.1 to 16 (every
// one of a screen list, "name=factor" or bare, separated by ";"), a font dpi
// outside 1 to 10000, or anything that is no number. Usable values stay.
// Call before the QApplication is made.
void DropUnusableScaleSettings();

}  // namespace platograph
