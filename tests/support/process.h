// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program from a test as a shell would and gives back what it did: its
// exit status and everything it printed. No time limit of its own (ctest's
// holds).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platograph::testing {

// ProcessOptions().In(folder).Unset({"DISPLAY"}).Set({"QT_SCALE_FACTOR=2"})
struct ProcessOptions {
    QString workingDirectory;  // empty: the test's own
    QStringList unset;         // variables removed from the test's environment
    QStringList set;           // "NAME=value", added or replaced

    ProcessOptions& In(const QString& folder) { workingDirectory = folder; return *this; }
    ProcessOptions& Unset(const QStringList& names) { unset += names; return *this; }
    ProcessOptions& Set(const QStringList& variables) { set += variables; return *this; }
};

struct ProcessResult {
    bool started = false;
    int exitCode = -1;  // -1 when it did not start or was killed by a signal
    QByteArray out;     // standard output
    QByteArray err;     // standard error
    QString Out() const { return QString::fromUtf8(out); }
    QString Err() const { return QString::fromUtf8(err); }
    QString Printed() const { return QString::fromUtf8(out + err); }  // output, then errors
};

ProcessResult RunProcess(const QString& program, const QStringList& args, const ProcessOptions& options = {});

}  // namespace platograph::testing
