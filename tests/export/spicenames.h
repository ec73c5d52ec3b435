// SPDX-License-Identifier: GPL-3.0-or-later
// Tube names and the SPICE subcircuit names the export derives from them: the
// model file's test reads them back, the simulator's test has ngspice take
// each.
#pragma once

namespace platograph {

struct SpiceNameCase {
    const char* tube;   // the tube's name, as the window shows it
    const char* spice;  // SpiceSubcircuitName(tube)
};

inline constexpr SpiceNameCase kSpiceNames[] = {
    {"6H30", "6H30"},
    {"6H30 \u00B7 B1", "6H30_B1"},
    {"6H30-fitted", "6H30_fitted"},     // ngspice reads "6H30-fitted" as no subcircuit it knows
    {"my.tube", "my_tube"},             // nor a '.'
    {"6H30_No_7", "6H30_No_7"},
    {"  (left) 6H30 #2  ", "left_6H30_2"},
    {"_6H30", "_6H30"},
    {"630", "tube_630"},                // digits alone ngspice may take for a node on the instance line
    {"0", "tube_0"},                    // ground
    {"1", "tube_1"},
    {"3", "tube_3"},
    {"-0-", "tube_0"},
    {"0.5 / 2", "tube_0_5_2"},
    {"GND", "tube_GND"},                // ngspice's other name for ground
    {"gnd", "tube_gnd"},
    {"Gnd 2", "Gnd_2"},
    {"6H30\n.include evil\n", "6H30_include_evil"},  // a line end ends no comment line
    {"6H30\r+ B1", "6H30_B1"},
    {"\u00D6hm", "hm"},
    {"\u65E5\u672C-2", "tube_2"},
    {"\u00B7", "tube"},
};

}  // namespace platograph
