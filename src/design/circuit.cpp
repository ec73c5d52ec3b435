// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/circuit.h"

#include <algorithm>
#include <cmath>

#include "design/circuitsolution.h"
#include "design/inputs.h"
#include "design/slopes.h"
#include "design/summary.h"

namespace platograph {

// The circuit files' functions: design/circuitfiles.inc, made by CMake from
// the files circuit_*.cpp, holds one PLATOGRAPH_CIRCUIT_FILE(<name>) each.
#define PLATOGRAPH_CIRCUIT_FILE(name) const Circuit& CircuitFile_##name();
#include "design/circuitfiles.inc"
#undef PLATOGRAPH_CIRCUIT_FILE

// Provides what the circuits share: the sorted table of them, the table of stage inputs with a
// parser for each, and the base of a solved stage with its checks. Current and Point serve the
// search for an operating point and its description; SlopesAt then refuses points without usable
// small-signal figures, and SetInputFigures stores the rest. Small.Gain must be set before
// SetInputFigures is called. Bad settings and failures of the model are reported as StageError.
const std::vector<const Circuit*>& Circuits() {
    static const std::vector<const Circuit*> table = [] {
#define PLATOGRAPH_CIRCUIT_FILE(name) &CircuitFile_##name(),
        std::vector<const Circuit*> circuits{
#include "design/circuitfiles.inc"
        };
#undef PLATOGRAPH_CIRCUIT_FILE
        // Order decides the position and the key breaks ties, so the result does not depend on the
        // order of the included list. The keys are wrapped in string_view because comparing the
        // bare pointers would order them by address.
        std::sort(circuits.begin(), circuits.end(), [](const Circuit* a, const Circuit* b) {
            return a->Order != b->Order ? a->Order < b->Order : std::string_view(a->Key) < std::string_view(b->Key);
        });
        return circuits;
    }();
    return table;
}

// Sets only these four fields; all others keep the defaults of StageSettings.
StageSettings StageSettingsOf(std::string_view topology, double bplus, double ra, double rk) {
    StageSettings s;
    s.Topology = topology;
    s.Bplus = bplus;
    s.Ra = ra;
    s.Rk = rk;
    return s;
}

// The match is exact, case included. An unknown key gives null, which the caller has to test
// before use.
const Circuit* FindCircuit(std::string_view key) {
    for (const Circuit* c : Circuits())
        if (key == c->Key) return c;
    return nullptr;
}

bool CircuitUses(const Circuit& circuit, std::string_view inputKey) {
    // With a string_view on the left the characters are compared, not the pointers.
    return std::any_of(circuit.Inputs.begin(), circuit.Inputs.end(),
                       [&](const char* key) { return inputKey == key; });
}

const std::vector<CircuitInput>& StageInputs() {
    // Each row's function parses the text and writes it into the settings. Two rows differ:
    // unbypassed is inverted, so "1" clears Bypassed and any other text sets it, and drive only
    // parses its text and leaves the settings unchanged.
    static const std::vector<CircuitInput> inputs{
        {"sections", "&Sections", "", "1", "", "sections in parallel at every triode position: 1 or 2",
         InputKind::Choice, {"1", "2"}, false,
         [](std::string_view text, StageSettings& s) { s.Sections = ParseSectionsText(text); }, "1|2", "1 or 2"},
        {"choke", "C&hoke Rdc", "ohm", "", "none: resistor Ra",
         "a choke or output transformer of this DC resistance instead of Ra; its AC load is RL alone",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.Rdc = ParseOptionalResistance(text, "Rdc"); }, "RDC",
         "0 or more"},
        {"vg", "&Vg", "V", "0", "", "the grid's DC voltage to ground", InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.Vg = ParseVoltsText(text, "Vg"); }, "V", ""},
        {"rk2", "Rk&2", "ohm", "", "= Rk", "the upper section's cathode resistor; empty: equal to Rk",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.Rk2 = ParseOptionalResistance(text, "Rk2"); }, "OHMS",
         "0 or more"},
        {"rm", "R&m", "ohm", "10000", "", "the resistor from the upper cathode's node X to the lower plate",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.Rm = ParseResistanceText(text, "Rm"); }, "OHMS",
         "above 0"},
        {"rl", "Lo&ad RL", "ohm", "", "none", "the load after the coupling capacitor: ohms (100000 or 100k), or none",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.RL = ParseLoadText(text); }, "OHMS|none",
         "above 0, or none"},
        {"unbypassed", "Rk b&ypassed", "", "", "", "Rk without its bypass capacitor", InputKind::Flag, {}, true,
         [](std::string_view text, StageSettings& s) { s.Bypassed = text != "1"; }, "", ""},
        {"drive", "&Drive", "V peak", "1", "", "the input signal's peak, V", InputKind::Number, {}, false,
         [](std::string_view text, StageSettings&) { ParseDriveText(text); }, "VPK", "above 0"},
        {"vh", "&Heater Vh", "V", "0", "", "the heaters' potential to ground, for the heater-to-cathode voltage",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.Vh = ParseVoltsText(text, "Vh"); }, "V", ""},
        {"thd-limit", "&THD limit", "%", "1", "",
         "the THD (HD2 to HD5) the clean output may reach: the largest output at most this distorted",
         InputKind::Number, {}, false,
         [](std::string_view text, StageSettings& s) { s.ThdLimit = ParseThdLimitText(text); }, "PCT",
         "above 0 and below 100"},
    };
    return inputs;
}

const CircuitInput* FindStageInput(std::string_view key) {
    // The returned pointer refers into a constant static vector, so it stays valid while the
    // program runs; an unknown key gives null.
    for (const CircuitInput& input : StageInputs())
        if (key == input.Key) return &input;
    return nullptr;
}

// ------------------------------------------------------------ solution base

CircuitSolution::CircuitSolution(const StageSettings& settings, const Tube& tube)
    : settings_(settings), model_(tube.Model), limits_(tube.Limits) {}

double CircuitSolution::Current(double vgk, double vpk) const {
    ++evaluations_;
    // A grid above its cathode is treated as 0 V, so Vgk +0.5 V gives the same current as 0 V. The
    // result is the total of the parallel sections, in line with Iq in Point.
    return settings_.Sections * curves_.For(std::min(vgk, 0.0), model_)(vpk);
}

// Vpk is taken as given and not formed from vp and vk, so the caller must keep the three
// consistent.
OperatingPoint CircuitSolution::Point(double iq, double vp, double vk, double vg, double vpk) const {
    OperatingPoint q;
    q.Iq = iq;
    q.Vp = vp;
    q.Vk = vk;
    q.Vg = vg;
    q.Vpk = vpk;
    q.Vgk = vg - vk;
    // The limits apply to one section while iq is the position's total: 20 mA at 100 V in two
    // sections is 1 W and 10 mA each. A value exactly on its limit is not flagged.
    q.Pa = vpk * iq / settings_.Sections;
    q.OverVmax = q.Vpk > limits_.Vmax;
    q.OverImax = iq / settings_.Sections > limits_.Imax;
    q.OverWp = q.Pa > limits_.Wp;
    return q;
}

namespace {

// The smallest current per section the designer gives figures for, in units
// of the tube's Imax (50 nA for the 6H30's 50 mA).
constexpr double kResolvableCurrent = 1e-6;

}  // namespace

bool CircuitSolution::CutOff(const OperatingPoint& q) const {
    // Evaluates the model for one section instead of reading q.Iq, so the number of sections does
    // not shift the threshold, a fraction of Imax.
    return PlateCurrent(q.Vgk, q.Vpk, model_) <= kCutOffCurrent * limits_.Imax;
}

// The tests judge a single section and their order matters: Ga is known to be above 0 before mu is
// formed as Gm/Ga for the last message. The bias text is used only in the cut-off message.
CircuitSolution::Slopes CircuitSolution::SlopesAt(const OperatingPoint& q, const std::string& bias) const {
    // No current, or one that vanishes in the last digits: the grid sits at
    // the cut-off of its plate voltage.
    if (CutOff(q)) throw StageError("No gain: the tube is cut off at this bias, set by " + bias);
    const PlateSlopes slopes = PlateCurrentSlopes(q.Vgk, q.Vpk, model_);
    // Beyond about 280 V between plate and cathode the model's current falls
    // as the grid rises (gm < 0 there): the figures say so. Only a position
    // with no slope at all has no small-signal figures.
    if (!(slopes.Ga > 0))
        throw StageError("No gain: the plate current does not follow the plate voltage at this operating point");
    if (slopes.Gm == 0) throw StageError("No gain: the plate current does not follow the grid at this operating point");
    // Where the model stops resolving a stage: a current far below any the
    // tube is used at (a tube whose constants sit on their bounds can carry
    // a few nanoamperes at B+ with its grid at 0 V), or a current that falls
    // as the grid rises. Its figures there would be the formula's, not a
    // triode's (once mu -441 and THD 457 %): none are given.
    const bool upper = Points.size() > 1 && &q == &Points[1];
    // Two sections sharing 80 nA carry 40 nA each, which is refused for an Imax of 50 mA, where
    // the floor is 50 nA, although the total lies above it.
    const double perSection = q.Iq / settings_.Sections;  // A
    const double resolvable = kResolvableCurrent * limits_.Imax;
    if (perSection < resolvable)
        throw StageError("The tube's model does not resolve this stage: Iq " + FormatSignificant(perSection * 1000.0) +
                         " mA" + (settings_.Sections > 1 ? " per section" : "") + " is below " +
                         FormatSignificant(resolvable * 1000.0) + " mA, a millionth of Imax");
    // The upper section is recognised by address, so the caller must pass Points[1] itself; a copy
    // would be reported without the word upper.
    if (slopes.Gm < 0)
        throw StageError(std::string("The tube's model does not resolve this stage: its current falls as the ") +
                         (upper ? "upper section's " : "") + "grid rises (mu " +
                         FormatSignificant(slopes.Gm / slopes.Ga) + ")");
    // Both slopes are scaled to the whole position, so their ratio mu is the same for one section
    // or two.
    return {settings_.Sections * slopes.Gm, settings_.Sections * slopes.Ga};
}

void CircuitSolution::SetInputFigures(const Slopes& s) {
    Small.Gm = s.Gm;
    Small.Rp = CheckedDivide(1.0, s.Ga);
    Small.Mu = CheckFinite(Small.Gm * Small.Rp);
    // Reads the Small.Gain already stored. The sign is dropped because an inverting stage has a
    // negative gain: -20 becomes 26.02 dB. A gain of 0 gives minus infinity, which CheckFinite
    // receives.
    Small.GainDb = CheckFinite(20.0 * std::log10(std::fabs(Small.Gain)));
}

// Never returns: it turns an arithmetic failure into a StageError, so callers have one error type
// to handle.
void RaiseModelFault(const ArithmeticError& e) {
    throw StageError(std::string("The tube model fails on this stage: ") + e.what());
}

void RequireFinite(double v, const char* name) {
    if (!std::isfinite(v)) throw StageError(std::string("No operating point: ") + name + " is not a finite number");
}

void RequireNotNegative(double v, const char* name) {
    // Finiteness comes first because NaN < 0 is false and would pass the next test. Zero is
    // accepted.
    RequireFinite(v, name);
    if (v < 0) throw StageError(std::string("No operating point: ") + name + " must not be negative");
}

// The text in why opens the message only for values of 0 or below; a value that is not finite gets
// RequireFinite's own wording.
void RequirePositive(double v, const char* name, const char* why) {
    RequireFinite(v, name);
    if (!(v > 0)) throw StageError(std::string(why) + ": " + name + " must be above 0 ohm");
}

void RequireSupply(const StageSettings& s) {
    RequireFinite(s.Bplus, "B+");
    if (!(s.Bplus > 0)) throw StageError("No operating point: B+ must be above 0 V");
}

void RequireLoad(double rl) {
    // RequireFinite is not used here, since it would reject an infinite RL, which this test lets
    // through.
    if (std::isnan(rl) || !(rl > 0)) throw StageError("No output: RL must be above 0 ohm, or none");
}

// Suits the bias argument of SlopesAt, whose cut-off message ends with it: Rk, 470 and ohm read as
// "set by Rk 470 ohm".
std::string BiasText(const char* name, double value, const char* unit) {
    return std::string(name) + " " + FormatSignificant(value) + " " + unit;
}

}  // namespace platograph
