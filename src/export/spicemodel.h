// SPDX-License-Identifier: GPL-3.0-or-later
// The tube model as a SPICE subcircuit named after the tube (`.subckt 6H30
// P G K` for the typical 6H30, `.subckt 6H30_B1 P G K` for "6H30 · B1") with
// the seven model constants as parameters, one behavioural current source
// from plate to cathode whose expression computes PlateCurrent(V(G,K),
// V(P,K)) step for step, so a DC simulation reproduces the program's
// currents, and the tube's capacitances Cgk, Cgp and Cpk (those above 0 F). Pure text, no file handling: the caller writes the string whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/tube.h"

namespace platograph {

enum class SpiceDialect {
    Ngspice,  // `c ? a : b`, signed power pwr(x, y)
    LTspice,  // if(c, a, b), signed power pwrs(x, y)
};

// "ngspice" or "ltspice".
const char* SpiceDialectName(SpiceDialect dialect);
// The dialect for "ngspice" / "ltspice" (any letter case), nothing for another name.
std::optional<SpiceDialect> ParseSpiceDialect(std::string_view name);

// The subcircuit's name for a tube's name: ASCII letters, digits and '_'
// kept, each run of other characters one '_' (none at either end), "tube"
// when nothing is left, "tube_" in front of a name without a letter ("0",
// "630") and of GND in any case. ngspice takes a name that starts with a
// digit ("6H30") but not one with '-' or '.' in it, and takes a name of
// digits alone or GND for a node or ground.
std::string SpiceSubcircuitName(std::string_view tubeName);

// The plate current in amperes as an expression of V(G,K), V(P,K) and the
// seven parameters named as the fields of TubeModel, on one line.
std::string SpicePlateCurrentExpression(SpiceDialect dialect);

// The whole model file: comment header (pins, units, what the model leaves
// out, the program and `programVersion` that wrote it, the options for exact DC
// work), then the subcircuit, SpiceSubcircuitName(tube.Name). Lines end in '\n'. Raises
// ArithmeticError when a model constant is not finite.
std::string SpiceModelText(const Tube& tube, SpiceDialect dialect, std::string_view programVersion);

}  // namespace platograph
