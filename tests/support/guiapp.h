// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI application that text drawing needs, on the offscreen platform so
// that no display is needed.
#pragma once

namespace platograph::testing {

// Chooses the offscreen platform unless QT_QPA_PLATFORM names one already.
void PreferOffscreenPlatform();

// Creates a QGuiApplication on the offscreen platform when there is no
// application yet. It lives until the process ends.
void EnsureGuiApplication();

}  // namespace platograph::testing
