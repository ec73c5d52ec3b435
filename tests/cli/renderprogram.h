// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tests find the built platograph-render, to run it as a user would.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace platograph::testing {

inline QString RenderProgram() {
#ifdef PLATOGRAPH_RENDER_EXE
    return QStringLiteral(PLATOGRAPH_RENDER_EXE);
#else
    // The build tree keeps the program next to the other executables of src/ui.
    return QDir(QCoreApplication::applicationDirPath()).filePath("../../src/ui/platograph-render");
#endif
}

}  // namespace platograph::testing
