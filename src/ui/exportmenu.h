// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's context menu and the exports it offers: the picture as PNG, SVG
// or PDF, printing, the curve data as CSV, the SPICE model and copying the
// readout; Ctrl+E (export picture) and Ctrl+P (print) work anywhere in the
// window. File names and the print dialog come from the window's hooks, so
// tests choose them; errors leave through the window's Guarded().
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "output/picture.h"
#include "ui/opendesign.h"
#include "ui/windowhooks.h"

class QMenu;
class QPrinter;
class QWidget;

namespace platograph {

// fileName as it is when it ends in one of the filter's extensions ("*.cir
// *.lib"; any letter case), otherwise with the filter's first extension added.
QString WithFilterExtension(const QString& fileName, const QString& filter);

// Asks for a file name to save to through the window's hook (the save dialog
// by default): the name with its type's extension and the index of the type;
// none when cancelled.
std::optional<std::pair<QString, int>> AskExportFileName(OpenDesign& design, const ExportDialogSettings& settings);

// The picture of the window's plot: its entry texts, overlays and plot size,
// with the caption on.
PictureSettings WindowPictureSettings(const OpenDesign& design);

// The handlers; each redraws first, so that what is written is the plot of the
// current settings, and the plot's exports refuse settings the window draws
// nothing for ("End V: '' draws nothing (...)", as the command says) before their
// dialog opens. Nothing happens when the dialog is cancelled. They raise their
// errors (SaveError, PictureError, the redraw's).
void ExportPicture(OpenDesign& design);
void PrintPlot(OpenDesign& design);
void ExportCurveData(OpenDesign& design);
void ExportSpiceModel(OpenDesign& design);

// The context menu of plot (objectName "PlotMenu", a child of the window) with
// its five actions, the two shortcuts added to the window as well. The menu
// pops up on a right click on plot.
QMenu* BuildPlotMenu(OpenDesign& design, QWidget* plot);

}  // namespace platograph
