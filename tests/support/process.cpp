// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace platograph::testing {

// Starts a program through QProcess, blocks until it ends, and hands back its exit code and both
// output streams. A failed start returns early with the default exitCode of -1 and empty streams;
// a crash keeps the -1 too, but with the output collected so far.
ProcessResult RunProcess(const QString& program, const QStringList& args, const ProcessOptions& options) {
    QProcess process;
    if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
    if (!options.unset.isEmpty() || !options.set.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : options.unset) env.remove(name);
        // Splits at the first "=" alone: "A=b=c" sets A to "b=c".
        for (const QString& v : options.set) env.insert(v.section('=', 0, 0), v.section('=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    ProcessResult result;
    result.started = process.waitForStarted(-1);
    if (!result.started) return result;
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

}  // namespace platograph::testing
