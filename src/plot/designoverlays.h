// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay toggles between the plot's switches (Overlays) and a design
// file's (DesignOverlays), field by field.
#pragma once

#include <iterator>
#include <utility>

#include "designfile/designfile.h"
#include "plot/overlays.h"

namespace platograph {

// Each plot switch with the design file's.
inline constexpr std::pair<bool Overlays::*, bool DesignOverlays::*> kDesignOverlaySwitches[] = {
    {&Overlays::Imax, &DesignOverlays::Imax},     {&Overlays::Vmax, &DesignOverlays::Vmax},
    {&Overlays::Wp, &DesignOverlays::Wp},         {&Overlays::RkLine, &DesignOverlays::RkLine},
    {&Overlays::LoadLine, &DesignOverlays::LoadLine}};

inline Overlays OverlaysOf(const DesignOverlays& design) {
    Overlays on;
    for (const auto& [plot, file] : kDesignOverlaySwitches) on.*plot = design.*file;
    return on;
}

inline DesignOverlays DesignOverlaysOf(const Overlays& on) {
    DesignOverlays design;
    for (const auto& [plot, file] : kDesignOverlaySwitches) design.*file = on.*plot;
    return design;
}

// Every switch is carried: a switch added to one and not the other does not compile.
static_assert(sizeof(Overlays) == std::size(kDesignOverlaySwitches) * sizeof(bool) &&
              sizeof(DesignOverlays) == sizeof(Overlays));

}  // namespace platograph
