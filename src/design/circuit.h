// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's circuits: the table of the circuits a 6H30 is built
// into (common cathode, cathode follower, SRPP, mu-follower), the settings
// they read, and their inputs described once (key, label, unit, default,
// parser) for the panel's fields and the command's options. Each circuit is
// one file (src/design/circuit_*.cpp) that gives its DC solution, its
// per-sample solution, its small-signal gain and output impedance, its
// headroom rules, its figures and its marks; the large-signal machinery they
// share is src/design/largesignal.*. Volts, amperes and ohms throughout.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/tube.h"

namespace platograph {

// A stage that cannot be solved (no operating point, a drive that is no
// positive number, a field that is no number, a model fault on the way);
// what() is the message for the user and names the field at fault.
class StageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr double kNoLoad = std::numeric_limits<double>::infinity();

// Everything a circuit reads. Each circuit uses some of the fields: B+, Ra
// and Rk are the window's entry boxes, the rest the designer's own inputs
// (see StageInputs). The first five fields are those of the common-cathode
// stage in their old order, so {200, 10000, 590, kNoLoad, true} still reads
// as B+, Ra, Rk, RL, bypassed.
struct StageSettings {
    double Bplus = 200;    // supply, V
    double Ra = 10000;     // plate resistor of the common cathode, ohm
    double Rk = 590;       // cathode resistor of the only or the lower section, ohm
    double RL = kNoLoad;   // load after the output's coupling capacitor, ohm; kNoLoad for none
    bool Bypassed = true;  // Rk (of the lower section) shorted for the signal by its capacitor
    std::string Topology = "common-cathode";  // Circuit::Key
    int Sections = 1;                          // sections in parallel at every triode position, 1 or 2
    std::optional<double> Rdc{};               // common cathode: a choke of this DC resistance (ohm) instead of Ra
    double Vg = 0;                             // cathode follower: the grid's DC voltage to ground, V
    std::optional<double> Rk2{};               // SRPP, mu-follower: upper cathode resistor, ohm; none: equal to Rk
    double Rm = 10000;                         // mu-follower: the resistor from the upper cathode's X to P, ohm
    double ThdLimit = 0.01;                    // the THD the clean output may reach, a fraction (0.01: 1 %)
    double Vh = 0;                             // the heater's potential to ground, V
};

// The settings of the circuit of that key at the window's B+ (V), Ra and Rk
// (ohm), every other field at its default: where the panel, the command and
// the tests start before they put in the circuit's own inputs.
StageSettings StageSettingsOf(std::string_view topology, double bplus, double ra, double rk);

// How an input is given.
enum class InputKind {
    Number,  // a text field / an option with a value, read by Apply
    Flag,    // a check box / an option without a value
    Choice,  // one of Choices: a drop-down / an option whose value must be one of them (else a usage error)
};

// One input of the designer, described once: the panel builds its field and
// the command its option from this.
struct CircuitInput {
    const char* Key;          // the command's option without "--" ("rl", "unbypassed", "rk2"); the field's name
    const char* Label;        // the panel's label, '&' before its shortcut letter ("Lo&ad RL")
    const char* Unit;         // written after the field ("ohm", "V", "V peak"), "" for none
    const char* Default;      // the text the field starts with ("1", "" for empty)
    const char* Placeholder;  // what an empty field means, shown in it ("none", "= Rk"), "" for none
    const char* Help;         // one line for the tool tip and --help
    InputKind Kind;
    std::vector<const char*> Choices;  // Choice: the allowed texts
    // A flag's panel check box shows the opposite of the option: checked
    // while the option is absent ("Rk bypassed" against --unbypassed).
    bool PanelInverts = false;
    // Puts the text into the settings (a Flag: "1" when given, "0" when not).
    // Raises StageError naming the field for a text that is no value of it.
    void (*Apply)(std::string_view text, StageSettings& settings);
    const char* Argument = "";  // the command's name for its value ("OHMS|none", "V"), "" for a flag
    const char* Range = "";     // the values it takes, in words ("above 0, or none"), "" for any
};

// Every input of every circuit, once, in the panel's order; the drive is the
// input "drive" (every circuit has it), it is not a settings field.
const std::vector<CircuitInput>& StageInputs();
const CircuitInput* FindStageInput(std::string_view key);

class CircuitSolution;  // a solved circuit (src/design/circuitsolution.h)

// A circuit of the table.
struct Circuit {
    const char* Key;   // --topology's word: "common-cathode", "cathode-follower", "srpp", "mu-follower"
    const char* Name;  // the panel's selector: "Common cathode"
    int Order;         // its place in the table (the selector, --help): lower first, then by Key
    int Positions;     // triode positions: 1, or 2 (lower = input section first, upper second)
    bool UsesRa;       // the window's Ra is a part of it (else the box is not read)
    std::vector<const char*> Inputs;  // keys of StageInputs it reads, in the panel's order ("drive", "vh", "thd-limit" last)
    // Solves the DC operating point with the tube's model, flags each
    // position against the tube's limits (per section) and prepares the small
    // and large signal. Raises StageError. (Defined in the circuit's own file.)
    std::shared_ptr<const CircuitSolution> (*Solve)(const StageSettings& settings, const Tube& tube);
};

// The table of circuits in their Order (common cathode first). It is made of
// the circuit files found in src/design at build time: a file
// circuit_<name>.cpp (<name> in lower-case letters and digits) defines
//   const Circuit& CircuitFile_<name>();
// returning its circuit, a function-local static, and nothing else has to
// list it. The table is made at its first use, whenever that is (also while
// other files' statics are set up); no circuit is a global of its own.
const std::vector<const Circuit*>& Circuits();
// The circuit of a key, nullptr for none.
const Circuit* FindCircuit(std::string_view key);
// Whether the circuit reads that input.
bool CircuitUses(const Circuit& circuit, std::string_view inputKey);

}  // namespace platograph
