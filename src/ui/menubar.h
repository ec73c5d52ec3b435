// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's one table: each menu and the actions it shows, by the
// actions' object names, so that the menus offer the very actions of the
// window's shortcuts and the plot's context menu. An item is one row; a row
// whose action the window does not have is left out.
#pragma once

#include <span>

class QMenuBar;
class QWidget;

namespace platograph {

// A row: a menu's title (its Alt letter marked with '&'), or an item of the
// menu above it: an action's object name, a submenu's object name (a QMenu
// child of the window), kMenuSeparator, or kMenuOverlays (the overlays'
// actions, "ActOverlay" + the toggle's object name, in toolbar order).
struct MenuRow {
    const char* title;  // a menu's title, or nullptr for an item
    const char* item;   // the item, or nullptr for a menu
};

inline constexpr const char* kMenuSeparator = "-";
inline constexpr const char* kMenuOverlays = "*overlays";

// The window's menus, in order. Their Alt letters are none of the form's
// (I, S, L, N, R, B, K).
std::span<const MenuRow> MenuRows();

// Fills bar from the rows with the actions found in window (and its
// children) by object name; a menu left empty is left out.
void FillMenuBar(QMenuBar& bar, QWidget& window);

}  // namespace platograph
