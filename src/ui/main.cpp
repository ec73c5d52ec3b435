// SPDX-License-Identifier: GPL-3.0-or-later
// Platograph for the 6H30: plate curves of the 6H30 triode.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/artwork.h"
#include "output/identity.h"
#include "ui/look.h"
#include "ui/environment.h"
#include "ui/designwindow.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        const char* self = argc > 0 && argv[0] ? argv[0] : "platograph";
        std::fprintf(stderr,
                     "Platograph needs a graphical display, and none is available "
                     "(DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "To run it without a screen, start it under a virtual X server:\n"
                     "  xvfb-run -a %s\n",
                     self);
        return 1;
    }

    platograph::DropUnusableScaleSettings();
    QApplication app(argc, argv);
    platograph::SetApplicationIdentity();
    QApplication::setWindowIcon(platograph::ProgramIcon());

    platograph::DesignWindow window;
    platograph::CentreOnScreen(&window);
    window.show();
    return app.exec();
}
