// SPDX-License-Identifier: GPL-3.0-or-later
// The application's identity (name, maker, version) as both executables give
// it to Qt, and the program's version.
#pragma once

#include <QString>

namespace platograph {

// The program's version, "major.minor.patch.build", as the build sets it.
QString ProgramVersion();

// Sets the application name, organisation and version; call once the
// application object exists.
void SetApplicationIdentity();

}  // namespace platograph
