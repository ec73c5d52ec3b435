// SPDX-License-Identifier: GPL-3.0-or-later
// Save BMP: the picture of the plot with its axis-label texts, offered in a
// save dialog and written as an 8-bit BMP file.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

#include "output/bitmapexport.h"
#include "ui/windowhooks.h"

class QLabel;
class QWidget;

namespace platograph {

// The save dialog of Save BMP: Qt's own file dialog (never the desktop's, so
// that it can hold the preview) with settings applied, and a preview pane
// beside the file list that shows the picture file under the selection, or
// nothing when that is no readable picture. It asks before replacing a file.
class SavePictureDialog : public QFileDialog {
public:
    SavePictureDialog(QWidget* owner, const SaveDialogSettings& settings);
    // What the preview pane shows; a null pixmap when it shows nothing.
    QPixmap Preview() const;
    // Shows the picture file at path in the preview pane, or nothing.
    void ShowPreview(const QString& path);

private:
    QLabel* preview_;
};

// Asks for the file name; std::nullopt when the user cancels.
using SaveFileNameAsker = decltype(WindowHooks::saveBmpFileName);

// The Save BMP picture of plot with its axis labels, offered in the save
// dialog under suggestedName (without its extension) and written to the file
// chosen; nothing when the user cancels. askFileName replaces the save dialog
// (an empty one: the real QFileDialog with its overwrite question). Raises
// SaveError when the file cannot be written.
void SaveBmpPicture(QWidget* owner, const SaveFileNameAsker& askFileName, const QImage& plot,
                    const AxisLabelCaptions& labels, const QString& suggestedName);

}  // namespace platograph
