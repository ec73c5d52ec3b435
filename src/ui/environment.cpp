// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/environment.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace platograph {

namespace {

// Checks three of Qt's scale variables and unsets those whose text is not a number in range. A
// single factor and the font dpi go straight through InRange; the screen list goes entry by entry
// through UsableScreenFactors, where one bad entry drops the whole variable.
bool InRange(const QByteArray& text, double low, double high) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value >= low && value <= high;  // false for NaN too
}

bool UsableScreenFactors(const QByteArray& list) {
    for (const QByteArray& item : list.split(';')) {
        // An empty entry, as after a trailing ";", does not count against the list.
        if (item.trimmed().isEmpty()) continue;
        const qsizetype eq = item.lastIndexOf('=');
        // "DP-1=1.5" is read as 1.5, a bare "2" as it stands.
        if (!InRange(eq < 0 ? item : item.mid(eq + 1), 0.1, 16.0)) return false;
    }
    return true;
}

}  // namespace

void DropUnusableScaleSettings() {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") && !InRange(qgetenv("QT_SCALE_FACTOR"), 0.1, 16.0))
        qunsetenv("QT_SCALE_FACTOR");
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS") && !UsableScreenFactors(qgetenv("QT_SCREEN_SCALE_FACTORS")))
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
    if (qEnvironmentVariableIsSet("QT_FONT_DPI") && !InRange(qgetenv("QT_FONT_DPI"), 1.0, 10000.0))
        qunsetenv("QT_FONT_DPI");
}

}  // namespace platograph
