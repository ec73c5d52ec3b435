#include "ui/look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "plot/textcell.h"

namespace platograph {

QFont DesignFont(const char* family, int pixelHeight, bool bold) {
    QFont font = family != nullptr ? QFont(QString::fromLatin1(family)) : QGuiApplication::font();
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QFont DefaultControlFont(const QWidget* control) { return EightPointDefaultFont(control->logicalDpiY()); }

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    window->move(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->frameGeometry().size(), area).topLeft());
}

}  // namespace platograph
