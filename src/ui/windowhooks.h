// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs and system services the main window asks, in one struct that the
// window owns and hands to the parts below it. Every member left empty is the
// real thing (QMessageBox, QFileDialog, QPrintDialog, QDesktopServices); tests
// fill the ones they answer themselves.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace platograph {

// What Save BMP's save dialog is set to before every use.
struct SaveDialogSettings {
    QString defaultSuffix;  // "bmp"
    QString filter;         // "Bitmaps (*.bmp)"
    QString fileName;       // "Plate curves for 6H30"
};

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

struct WindowHooks {
    // The error box: QMessageBox::critical.
    std::function<void(QWidget* owner, const QString& message)> errorBox;
    // Save BMP's file name, std::nullopt when cancelled: the save dialog with its preview.
    std::function<std::optional<QString>(QWidget* owner, const SaveDialogSettings& settings)> saveBmpFileName;
    // The exports' (and a fitted tube's) file name and type, std::nullopt when
    // cancelled: QFileDialog.
    std::function<std::optional<ExportChoice>(QWidget* owner, const ExportDialogSettings& settings)> exportFileName;
    // Sets up the printer and says whether to print: QPrintDialog.
    std::function<bool(QWidget* owner, QPrinter& printer)> printDialog;
    // Files to open, an empty list when cancelled: QFileDialog.
    std::function<QStringList(QWidget* owner, const QString& title, const QString& filter)> openFileNames;
    // Opens a web address, false when the system cannot: QDesktopServices::openUrl.
    std::function<bool(const QUrl& url)> urlOpener;
};

}  // namespace platograph
