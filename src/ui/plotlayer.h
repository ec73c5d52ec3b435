// A layer the window draws over its plot at the end of every redraw (the
// stage designer's marks), and what it is told about the redraw it follows.
#pragma once

#include <functional>
#include <string>

#include "plot/canvas.h"
#include "plot/plotstate.h"

namespace platograph {

// How a redraw of the window ended.
struct RedrawOutcome {
    const PlotState* state = nullptr;  // the settings, when the redraw got through to the end
    std::string problem;               // otherwise why not: a refused entry's message, or a box still being typed
};

// Called with the outcome and the plot's canvas after everything else is
// drawn; it must not throw.
using PlotLayer = std::function<void(const RedrawOutcome& outcome, Canvas& canvas)>;

}  // namespace platograph
