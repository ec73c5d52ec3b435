// Save BMP: the picture of the plot with its axis-label texts, offered in a
// save dialog and written as an 8-bit BMP file. TSchematicForm::SpeedButton2Click
// is defined in savebmp.cpp.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "plot/bitmapexport.h"

class QWidget;

namespace platograph {

// What the save dialog is set to before every use.
struct SaveDialogSettings {
    QString defaultSuffix;  // "bmp"
    QString filter;         // "Bitmaps (*.bmp)"
    QString fileName;       // "Plate curves for 6H30"
};

// Asks for the file name; std::nullopt when the user cancels.
using SaveFileNameProvider = std::function<std::optional<QString>(QWidget* owner, const SaveDialogSettings&)>;

// Replaces the save dialog (tests, and the command-line export that saves to a
// name given on its command line); an empty function restores the real
// QFileDialog with its overwrite question.
void SetSaveFileNameProvider(SaveFileNameProvider provider);

// The sixteen axis labels of the main window (children Lbl1I..Lbl5I, LblZero,
// Lbl1V..Lbl10V): captions, and the left edges of the current-axis labels in
// the window's client coordinates.
AxisLabelCaptions AxisLabelCaptionsOf(const QWidget& form);

}  // namespace platograph
