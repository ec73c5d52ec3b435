// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard-shortcut list: a small window of its own (F1) that lists every
// shortcut of the main window, made from the window's actions (so a new
// action with a shortcut shows up by itself) and the entry boxes' Alt letters.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace platograph {

// What a key does, in the list's order: the top-level window's actions with a
// shortcut (as added to it and to its children, each once), then each entry
// box's Alt letter from its caption. Texts lose their '&' and tab parts.
std::vector<std::pair<QString, QString>> WindowShortcutRows(QWidget& window);

class ShortcutList : public QDialog {  // objectName "ShortcutList"
    Q_OBJECT
public:
    // The rows of window's top level, as they are now.
    explicit ShortcutList(QWidget& window);
};

// Shows the window's shortcut list, made anew each time it opens; one at a time.
ShortcutList* ShowShortcutList(QWidget& window);

}  // namespace platograph
