// SPDX-License-Identifier: GPL-3.0-or-later
// The window's error box, one at a time: while the user reads one, an error
// raised behind it (a resize, a timer, a redraw in the box's own event loop)
// is not shown again, since the box on screen already says it. Without this,
// every such error would open another modal box inside the previous one's
// event loop until the stack runs out.
#pragma once

#include <functional>

namespace platograph {

// Runs show (which puts up a modal error box and returns when it is closed)
// unless a box shown through here is still open; returns whether it ran.
bool ShowErrorBoxOnce(const std::function<void()>& show);

}  // namespace platograph
