// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window: the menu bar above the form (MainWindow, its central
// widget, 510 x 367 at the design size: the window is taller by the menu bar
// alone), the design file that is open (named in the title, with a mark
// while it has changes), New, Open, Open Recent, Save and Save As, the
// question about unsaved changes, and undo and redo over the design.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "ui/windowhooks.h"

class QMenu;

namespace platograph {

class DesignHistory;
class MainWindow;

inline constexpr int kRecentDesigns = 8;  // Open Recent's length

class DesignWindow : public QMainWindow {  // objectName "PlatographWindow"
    Q_OBJECT
public:
    // hooks: the form's dialogs (see MainWindow); the open and save dialogs
    // of designs are its openFileNames and exportFileName.
    explicit DesignWindow(WindowHooks hooks = {}, QWidget* parent = nullptr);
    ~DesignWindow() override;

    MainWindow& Form() const;
    DesignHistory& History() const;
    // The design file open, empty while none.
    QString DesignFile() const;
    // The title with no design file open: the form's.
    QString PlainTitle() const;

    // Opens a file, told apart by its content: a design replaces the window's
    // design (after asking about unsaved changes: false when cancelled); a
    // tube file (.json) becomes the tube in use; anything else opens as
    // measured samples. Raises what reading raises; nothing changes then.
    bool OpenFile(const QString& path);
    // The open dialog (the form's openFileNames hook), then OpenFile.
    bool AskAndOpen();
    // Saves to the open file, or asks for one (SaveAs); false when cancelled.
    // Raises what saving raises (the file on disk stays as it was).
    bool Save();
    bool SaveAs();
    // A new design (the starting settings), after asking about unsaved changes.
    bool New();
    // When the design has changed since saved: asks Save / Discard / Cancel
    // (a QMessageBox, objectName "UnsavedChanges"). True to go on.
    bool SetAsideChanges();
    // The recent design files, newest first.
    QStringList RecentFiles() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void UpdateTitle();
    void RememberRecent(const QString& path);
    void FillRecentMenu();
    void SaveTo(const QString& path);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platograph
