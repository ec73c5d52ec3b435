/*
 * Hands Qt the program's name, organisation and version; the version is a string literal fixed at
 * compile time.
 */
#include "ui/identity.h"

#include <QApplication>

namespace platograph {

QString ProgramVersion() { return QStringLiteral(PLATOGRAPH_VERSION); }

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("Platograph"));
    QApplication::setOrganizationName(QStringLiteral("HalvoRex"));
    QApplication::setApplicationVersion(ProgramVersion());
}

}  // namespace platograph
