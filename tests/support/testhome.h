// SPDX-License-Identifier: GPL-3.0-or-later
// Tests never touch the user's home: each test program runs with a home and
// XDG folders of its own under the build tree (test-homes/<program>), so that
// Qt's file dialog (~/.config/QtProject.conf), fontconfig's cache and anything
// else that writes beneath the home stays in the build.
#pragma once

namespace platograph::testing {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR (mode 0700) at folders of the program named by argv0,
// making them. Call first thing in main().
void UseOwnHome(const char* argv0);

}  // namespace platograph::testing
