#include "ui/identity.h"

#include <QApplication>

namespace platograph {

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("Platograph"));
    QApplication::setOrganizationName(QStringLiteral("HalvoRex"));
    QApplication::setApplicationVersion(QStringLiteral(PLATOGRAPH_VERSION));
}

}  // namespace platograph
