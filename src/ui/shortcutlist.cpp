// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard-shortcut window, listed from the window's actions.
#include "ui/shortcutlist.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace platograph {

namespace {

// "E&xport picture…\tCtrl+E" reads "Export picture…".
QString PlainText(QString text) {
    // Only what stands before the first tab is kept; after it a menu text carries its key.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled ampersand stands for a real one, so it is parked as a control character while the
    // single marks are removed. "R&&D &view" becomes "R&D view".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// An action with several shortcuts gets them all in one cell, such as "Esc, Ctrl+W", spelled as
// the platform spells them.
QString KeysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(", "));
}

}  // namespace

// Any widget of the window will do as the argument, since the search starts from its top level.
std::vector<std::pair<QString, QString>> WindowShortcutRows(QWidget& window) {
    QWidget* top = window.window();
    std::vector<std::pair<QString, QString>> rows;
    QList<QAction*> seen;
    const auto addActions = [&](const QWidget* owner) {
        for (QAction* action : owner->actions()) {
            // An action can belong to several widgets, and seen keeps it to one row. Shortcuts
            // with a context other than the window's are left out.
            if (seen.contains(action) || action->shortcuts().isEmpty() || action->shortcutContext() != Qt::WindowShortcut)
                continue;
            seen << action;
            rows.emplace_back(PlainText(action->text()), KeysText(action->shortcuts()));
        }
    };
    addActions(top);
    // findChildren also reaches into dialogs and tool windows that are children of this window.
    // The window() test keeps their actions out.
    for (const QWidget* child : top->findChildren<QWidget*>())
        if (child->window() == top) addActions(child);
    // The entry boxes' captions: Alt and the caption's underlined letter.
    for (const QLabel* label : top->findChildren<QLabel*>()) {
        if (label->buddy() == nullptr || label->window() != top) continue;
        // Gives Alt with the marked letter, or an empty sequence when the caption marks none.
        // "&Plate" gives Alt+P and the row "Go to Plate".
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (key.isEmpty()) continue;
        rows.emplace_back(QStringLiteral("Go to %1").arg(PlainText(label->text())), key.toString(QKeySequence::NativeText));
    }
    return rows;
}

ShortcutList::ShortcutList(QWidget& window) : QDialog(&window) {
    setObjectName(QStringLiteral("ShortcutList"));
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    // Closing the window also deletes it, so a pointer to it is good only while it is open.
    setAttribute(Qt::WA_DeleteOnClose);
    // Taken once, here: an action added later shows up only when the list is opened anew.
    const auto rows = WindowShortcutRows(window);
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    table->setObjectName(QStringLiteral("ShortcutTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Keys")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].first));
        table->setItem(row, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].second));
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // Wide enough for both columns, as tall as the rows or the screen allows.
    const int width = table->horizontalHeader()->length() + 2 * table->frameWidth() + 40;
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row) height += table->rowHeight(row);
    // At least 300 pixels wide. More than 600 pixels of rows scroll inside the table.
    table->setMinimumSize(std::max(width, 300), std::min(height, 600));
}

ShortcutList* ShowShortcutList(QWidget& window) {
    QWidget* top = window.window();
    // An open list is closed rather than reused, so that the new one reads the actions as they are
    // now. Its deletion follows later, from the event loop.
    if (auto* open = top->findChild<ShortcutList*>(QString(), Qt::FindChildrenRecursively)) open->close();
    auto* list = new ShortcutList(*top);
    list->show();
    list->raise();
    list->activateWindow();
    return list;
}

}  // namespace platograph
