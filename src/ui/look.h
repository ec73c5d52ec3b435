// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's windows look and sit: the design fonts and the centring
// on the screen, for the main window and the About box alike.
#pragma once

#include <QFont>

#include "plot/textcell.h"  // DesignFont

class QWidget;

namespace platograph {

// The original's 8-point default font for a control that has no font of its
// own in the design (the status bar, the pop-up tips): 8 points at 96 dpi
// whatever the screen's resolution, so the cursor readout fits the window.
QFont DefaultControlFont(const QWidget* control);

// Moves the window so that its frame is centred on the available area of its
// screen (or the primary screen); nothing happens without a screen.
void CentreOnScreen(QWidget* window);

}  // namespace platograph
