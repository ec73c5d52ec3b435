// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "plot/textcell.h"

namespace platograph {

QFont DefaultControlFont(const QWidget* control) { return EightPointDefaultFont(control->logicalDpiY()); }

void CentreOnScreen(QWidget* window) {
    // The primary screen serves only when the window reports none.
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The available area leaves out task bars; move() places the frame's corner, so the frame's
    // size is what gets centred, not the client area's.
    const QRect area = screen->availableGeometry();
    window->move(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->frameGeometry().size(), area).topLeft());
}

}  // namespace platograph
