// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/guiapp.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace platograph::testing {

void PreferOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    PreferOffscreenPlatform();
    static int argc = 1;
    static char name[] = "platograph-headless";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown must not run from the exit handlers.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace platograph::testing
