// SPDX-License-Identifier: GPL-3.0-or-later
// Platograph for the 6H30: plate curves of the 6H30 triode.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/artwork.h"
#include "output/identity.h"
#include "ui/look.h"
#include "ui/environment.h"
#include "ui/designwindow.h"
#include "ui/mainwindow.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

constexpr const char* kHelp =
    "usage: platograph [FILE]...\n"
    "Draws the plate curves of the 6H30 triode, with a stage designer, exports,\n"
    "measured samples and fits, in a window.\n"
    "\n"
    "Each FILE opens as it would from the window: a design file (.p6d) sets the\n"
    "whole design, any other file opens as a curve tracer's measured sample; a\n"
    "file is recognised by its content, whatever its name.\n"
    "\n"
    "  --help     prints this help\n"
    "  --version  prints the program's name and version\n"
    "\n"
    "The window's pictures without a window: platograph-render --help.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help and version answer without a display, wherever they stand before "--".
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("platograph %s\n", platograph::ProgramVersion().toUtf8().constData());
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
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

    // What Qt leaves of the arguments: files, or an option it does not know.
    QStringList files;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--")) {
            files << args.mid(i + 1);
            break;
        }
        if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "platograph: unknown option '%s'\nTry 'platograph --help'.\n",
                         args[i].toLocal8Bit().constData());
            return 2;
        }
        files << args[i];
    }

    platograph::DesignWindow window;
    platograph::CentreOnScreen(&window);
    window.show();
    // Each file named opens as the window's Open would open it; one that
    // cannot be read says so in the error box and changes nothing.
    for (const QString& file : files) window.Form().Guarded([&] { window.OpenFile(file); });
    return app.exec();
}
