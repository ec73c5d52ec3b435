// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/textcell.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <mutex>

namespace platograph {

void InstallFontSubstitutions() {
    static std::once_flag once;
    // A thread arriving while another is inside waits here, so each caller returns with the table
    // filled.
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("ariel"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    });
}

QFont DesignFont(const char* family, int pixelHeight, bool bold) {
    QFont font = family != nullptr ? QFont(QString::fromLatin1(family)) : QGuiApplication::font();
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Asks for Arial by name, so unlike EightPointDefaultFont it relies on the table
// InstallFontSubstitutions fills.
QFont AxisLabelFont() { return DesignFont("Arial", 9); }

QFont EightPointDefaultFont(double dotsPerInch) {
    QFont font(QStringLiteral("Liberation Sans"));
    // Scaling against the resolution keeps the pixel height constant: 8 points at 96 dpi and 4
    // points at 192 dpi both give 10 2/3 pixels. A zero or negative resolution falls back to 8
    // points.
    font.setPointSizeF(dotsPerInch > 0 ? 8.0 * 96.0 / dotsPerInch : 8.0);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void TextOnWhiteCell(QPainter& painter, int x, int y, const QString& text, int advance, int height, int ascent) {
    // The fill comes first, or it would cover the text.
    painter.fillRect(QRect(x, y, advance, height), Qt::white);
    painter.drawText(QPoint(x, y + ascent), text);
}

}  // namespace platograph
