// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay toggles between the plot's switches (Overlays) and a design
// file's (DesignOverlays), field by field.
#pragma once

#include "designfile/designfile.h"
#include "plot/overlays.h"

namespace platograph {

inline Overlays OverlaysOf(const DesignOverlays& design) {
    Overlays on;
    on.Imax = design.Imax;
    on.Vmax = design.Vmax;
    on.Wp = design.Wp;
    on.RkLine = design.RkLine;
    on.LoadLine = design.LoadLine;
    return on;
}

inline DesignOverlays DesignOverlaysOf(const Overlays& on) {
    DesignOverlays design;
    design.Imax = on.Imax;
    design.Vmax = on.Vmax;
    design.Wp = on.Wp;
    design.RkLine = on.RkLine;
    design.LoadLine = on.LoadLine;
    return design;
}

// Every switch is carried: a switch added to one and not the other does not compile.
static_assert(sizeof(Overlays) == 5 * sizeof(bool) && sizeof(DesignOverlays) == sizeof(Overlays));

}  // namespace platograph
