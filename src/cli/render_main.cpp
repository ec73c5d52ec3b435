// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render: the plot without a window (cli/rendercommand.h).
#include <QGuiApplication>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "cli/rendercommand.h"
#include "output/identity.h"

namespace {

// Stops Qt's own warnings from mixing with the program's messages on stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A closed standard stream would hand its number to the next file opened, and
// readout lines would land in a picture. A closed output stays unwritable: it
// is filled with the null device opened for reading only, so that writing to
// it fails as on a closed stream ("Bad file descriptor") and is reported.
void FillClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDONLY);
}

}  // namespace

int main(int argc, char** argv) {
    FillClosedStandardStreams();
    // A reader that went away is a failed write, reported, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    std::unique_ptr<QGuiApplication> app;
    if (!platograph::AnswersWithoutDrawing(args)) {
        platograph::PrepareRenderEnvironment();
        qInstallMessageHandler(QuietMessages);
        static int qtArgc = 1;
        static char name[] = "platograph-render";
        static char* qtArgv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
        platograph::SetApplicationIdentity();
    }
    return platograph::RunRenderCommand(args, stdout, stderr);
}
