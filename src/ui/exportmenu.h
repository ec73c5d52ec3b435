// The plot's context menu and the exports it offers: the picture as PNG, SVG
// or PDF, printing, the curve data as CSV, the SPICE model and copying the
// readout; Ctrl+E (export picture) and Ctrl+P (print) work anywhere in the
// window. File names come from a replaceable provider, as Save BMP's do, so
// tests choose them; errors leave through the window's Guarded().
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "output/picture.h"

class QMenu;
class QPrinter;
class QWidget;

namespace platograph {

class TSchematicForm;

// What an export's save dialog offers.
struct ExportDialogSettings {
    QString title;        // "Export picture"
    QStringList filters;  // file types, "PNG picture (*.png)", ...
    QString fileName;     // proposed name, without folder or extension
};

// The user's answer: the file name and the index of the chosen file type.
struct ExportChoice {
    QString fileName;
    int filter = 0;  // index into ExportDialogSettings::filters
};

using ExportFileNameProvider =
    std::function<std::optional<ExportChoice>(QWidget* owner, const ExportDialogSettings& settings)>;
// Replaces the save dialog of the exports; an empty function restores QFileDialog.
void SetExportFileNameProvider(ExportFileNameProvider provider);

// Sets up the printer and says whether to print; the default is QPrintDialog.
using PrintDialogProvider = std::function<bool(QWidget* owner, QPrinter& printer)>;
// Replaces the print dialog; an empty function restores QPrintDialog.
void SetPrintDialogProvider(PrintDialogProvider provider);

// fileName as it is when it ends in one of the filter's extensions ("*.cir
// *.lib"; any letter case), otherwise with the filter's first extension added.
QString WithFilterExtension(const QString& fileName, const QString& filter);

// Asks for a file name to save to through the provider (the save dialog by
// default): the name with its type's extension and the index of the type;
// none when cancelled.
std::optional<std::pair<QString, int>> AskExportFileName(TSchematicForm& form, const ExportDialogSettings& settings);

// The picture of the window's plot: its entry texts, overlays and plot size,
// with the caption on.
PictureSettings WindowPictureSettings(const TSchematicForm& form);

// The handlers; each redraws first, so that what is written is the plot of the
// current settings, and the plot's exports refuse settings the window draws
// nothing for ("End V: '' draws nothing (...)", as the command says) before their
// dialog opens. Nothing happens when the dialog is cancelled. They raise their
// errors (SaveError, PictureError, the redraw's).
void ExportPicture(TSchematicForm& form);
void PrintPlot(TSchematicForm& form);
void ExportCurveData(TSchematicForm& form);
void ExportSpiceModel(TSchematicForm& form);

// The context menu of plot (objectName "PlotMenu", a child of the form) with
// its five actions, the two shortcuts added to the window as well. The menu
// pops up on a right click on plot.
QMenu* BuildPlotMenu(TSchematicForm& form, QWidget* plot);

}  // namespace platograph
