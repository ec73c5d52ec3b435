// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/identity.h"

#include <QCoreApplication>

namespace platograph {

// Gives Qt the process-wide name, organisation and version; PLATOGRAPH_VERSION must expand to a
// string literal, because QStringLiteral builds its data at compile time.
QString ProgramVersion() { return QStringLiteral(PLATOGRAPH_VERSION); }

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Platograph"));
    QCoreApplication::setOrganizationName(QStringLiteral("HalvoRex"));
    QCoreApplication::setApplicationVersion(ProgramVersion());
}

}  // namespace platograph
