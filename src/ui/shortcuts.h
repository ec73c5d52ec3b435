// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keyboard shortcuts: Ctrl+S saves the picture (Save BMP),
// Ctrl+C copies the cursor readout, F1 opens the keyboard-shortcut list; About
// has no key (the About button and the Help menu open it). Each is a QAction
// of the window, so a menu can offer the same action.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QWidget;

namespace platograph {

class OpenDesign;

// The window's shortcut actions, by objectName.
inline constexpr const char* kSaveBmpAction = "ActSaveBmp";
inline constexpr const char* kCopyReadoutAction = "ActCopyReadout";
inline constexpr const char* kAboutAction = "ActAbout";
inline constexpr const char* kShortcutListAction = "ActKeyboardShortcuts";

// Adds the four actions to the window. Ctrl+C leaves an entry box's selected
// text to the box (it copies that text as usual) unless the pointer is over
// plot, the window's plot area.
void AddShortcuts(OpenDesign& design, QWidget* plot);

// A new action of window, named name (its objectName), with its keys active
// anywhere in the window (and its tool windows).
QAction* AddWindowAction(QWidget& window, const char* name, const QString& text, const QList<QKeySequence>& keys = {});

}  // namespace platograph
