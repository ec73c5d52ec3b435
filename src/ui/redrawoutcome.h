// SPDX-License-Identifier: GPL-3.0-or-later
// How a redraw of the window ended, as told to those who follow it (the stage
// designer's panel, which solves its stage from the settings just drawn).
#pragma once

#include <functional>
#include <string>

#include "plot/plotstate.h"

namespace platograph {

// How a redraw of the window ended.
struct RedrawOutcome {
    const PlotState* state = nullptr;  // the settings, when the redraw got through to the end
    std::string problem;               // otherwise why not: a refused entry's message, or a box still being typed
};

// Called after every redraw of the window, before the plot's items are drawn
// over it; it must not throw.
using RedrawFollower = std::function<void(const RedrawOutcome& outcome)>;

}  // namespace platograph
