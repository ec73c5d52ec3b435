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
    {"630", "630"},                     // digits alone are a name to ngspice
    {"\u00D6hm", "hm"},
    {"\u65E5\u672C-2", "2"},
    {"\u00B7", "tube"},
};

}  // namespace platograph
