// SPDX-License-Identifier: GPL-3.0-or-later
// The window's design as a design file's document (designfile/designfile.h)
// and back: the seven entry boxes, the overlay toggles, the stage designer's
// panel (open, circuit, load, every input as typed), the tube in use and the
// measured samples. The menu bar's Open and Save, and the program's file
// named on its command line, go through these.
#pragma once

#include <QString>

#include "designfile/designfile.h"

namespace platograph {

class MainWindow;

// The window's design as it is now: the texts as typed (also a number still
// being typed), the toggles, the panel's state (its fields as typed, whether
// it shows; the inputs' defaults when it was never opened), the tube the plot
// is drawn for and the open samples.
DesignDocument TakeDesign(const MainWindow& window);

// Puts the design into the window: the boxes' texts, the toggles, the panel's
// circuit, load and fields (the panel shown or hidden as the design says),
// the tube (the typical 6H30 when the design's tube is it, else the design's
// tube, which also becomes the last fitted one) and the samples (replacing
// those open); then one redraw. Raises nothing: a document is whole once read.
void ApplyDesign(MainWindow& window, const DesignDocument& design);

// Opens a file named to the program (on its command line, or by the menu
// bar's Open): a design file (LooksLikeDesign) is read and applied, anything
// else opens as a measured sample. Raises DesignFileError or MeasureError
// naming the file; the window is then unchanged.
void OpenDesignOrSample(MainWindow& window, const QString& path);

}  // namespace platograph
