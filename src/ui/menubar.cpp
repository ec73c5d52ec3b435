// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar made from its table.
#include "ui/menubar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <cstring>

#include "plot/overlays.h"

namespace platograph {

namespace {

// Turns a flat list of rows into menus: a title row starts a menu, and the item rows after it fill
// it until the next title. Items are looked up by object name while FillMenuBar runs, so the
// window's actions must exist by then; a name that matches nothing is passed over without an
// error.
constexpr MenuRow Menu(const char* title) { return {title, nullptr}; }
constexpr MenuRow Item(const char* item) { return {nullptr, item}; }

// The first row must be a title, since an item goes into the menu last started.
constexpr MenuRow kMenuRows[] = {
    Menu("&File"),
    Item("ActNewDesign"),
    Item("ActOpenFile"),
    Item("MenuOpenRecent"),
    Item("ActSaveDesign"),
    Item("ActSaveDesignAs"),
    Item("ActCompareWith"),
    Item(kMenuSeparator),
    Item("ActSaveBmp"),
    Item("ActExportPicture"),
    Item("ActExportCsv"),
    Item("ActExportSpice"),
    Item(kMenuSeparator),
    Item("ActDesignSheet"),
    Item("ActPrint"),
    Item(kMenuSeparator),
    Item("ActQuit"),
    Menu("&Edit"),
    Item("ActUndo"),
    Item("ActRedo"),
    Item(kMenuSeparator),
    Item("ActCopyReadout"),
    Menu("&View"),
    Item(kMenuOverlays),
    Menu("&Design"),
    Item("ActStageDesigner"),
    Menu("&Measurements"),
    Item("ActOpenMeasurements"),
    Item("ActCloseMeasurements"),
    Item(kMenuSeparator),
    Item("ActFitMeasurements"),
    Item("ActMatchSamples"),
    Item(kMenuSeparator),
    Item("ActUseFittedTube"),
    Item("ActUseTypicalTube"),
    Item("ActOpenTube"),
    Item("ActSaveTube"),
    Menu("&Help"),
    Item("ActKeyboardShortcuts"),
    Item("ActAbout"),
};

// Compares the characters, as equal literals need not share an address.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

std::span<const MenuRow> MenuRows() { return kMenuRows; }

void FillMenuBar(QMenuBar& bar, QWidget& window) {
    // The menu being filled, null until the first title.
    QMenu* menu = nullptr;
    const auto addMenuIfAny = [&] {
        // Separators at either end or twice in a row go.
        if (menu == nullptr) return;
        // Trims separators at the end, such as the one after "ActMatchSamples" when no tube action
        // follows. This list is a copy, so takeLast keeps it in step with the menu.
        QList<QAction*> items = menu->actions();
        while (!items.isEmpty() && items.back()->isSeparator()) menu->removeAction(items.takeLast());
        if (!items.isEmpty()) bar.addMenu(menu);
        else delete menu;
    };
    for (const MenuRow& row : MenuRows()) {
        if (row.title != nullptr) {
            addMenuIfAny();
            // The bar is made the parent because addMenu does not take ownership.
            menu = new QMenu(QString::fromUtf8(row.title), &bar);
            // "&File" gives the object name "MenuFile", so a changed title changes the name too.
            menu->setObjectName(QStringLiteral("Menu") + QString::fromUtf8(row.title).remove(QLatin1Char('&')));
            continue;
        }
        if (Is(row.item, kMenuSeparator)) {
            const QList<QAction*> items = menu->actions();
            // A separator needs an item before it, which rules out leading and doubled ones.
            if (!items.isEmpty() && !items.back()->isSeparator()) menu->addSeparator();
        } else if (Is(row.item, kMenuOverlays)) {
            for (const OverlayRow& overlay : OverlayRows())
                if (auto* action = window.findChild<QAction*>(QStringLiteral("ActOverlay") + QString::fromLatin1(overlay.toggle.objectName)))
                    menu->addAction(action);
        } else if (auto* action = window.findChild<QAction*>(QString::fromLatin1(row.item))) {
            // The menu shares the action rather than owning it, so its enabled state and check
            // mark show here too.
            menu->addAction(action);
        } else if (auto* submenu = window.findChild<QMenu*>(QString::fromLatin1(row.item))) {
            // Tried only when no action has the name; "MenuOpenRecent" is meant for this branch.
            menu->addMenu(submenu);
        }
    }
    // No title follows the last menu, so it is added here.
    addMenuIfAny();
}

}  // namespace platograph
