// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "design/largesignal.h"
#include "design/summary.h"

namespace platograph {

namespace {

// Written as !(drive > 0) so that a NaN, which fails every comparison, is refused along with 0 and
// negative drives; isfinite then refuses infinity.
void CheckDrive(double drive) {
    if (!(drive > 0) || !std::isfinite(drive)) throw StageError("The drive must be a number above 0 V");
}

// Raises StageError for an unknown topology or a section count other than 1 or 2. Design calls it
// before anything else because the count later divides currents and slopes.
const Circuit& CircuitOf(const StageSettings& s) {
    const Circuit* c = FindCircuit(s.Topology);
    if (c == nullptr) throw StageError("No circuit is called " + s.Topology);
    if (s.Sections != 1 && s.Sections != 2) throw StageError("Sections must be 1 or 2");
    return *c;
}

// The input position's point at a sample, in one section's frame.
StagePoint SectionPoint(const CircuitSolution& sol, double v, const SampleState& s) {
    // Room for the two triode positions a circuit can have; p[0] is the input one. Its current
    // covers all parallel sections, so 12 mA through two sections becomes 6 mA in the frame of the
    // plate curves.
    PositionState p[2];
    sol.Positions(v, s, p);
    return {p[0].Vpk, p[0].Ip / sol.Sections()};
}

// Looks in d.BrokenLimits, so BrokenLimitsOf must have filled it before AddFigures or AddNote
// runs. The name must match an entry of kLimitNames exactly; a misspelt one just reads as not
// broken.
bool Broken(const StageDesign& d, std::string_view name) {
    return std::find(d.BrokenLimits.begin(), d.BrokenLimits.end(), name) != d.BrokenLimits.end();
}

// The output group: the clean output (once searched), the clip halves, the
// output's peaks at the headroom, the peaks over the cycle and the broken limits.
void AddOutputFigures(StageDesign& d) {
    using G = StageFigureGroup;
    // A text that is not empty is printed in place of the value, so the callers below pass an
    // empty one whenever the number itself is meaningful.
    const auto add = [&](const char* name, double value, const char* unit, bool flagged, std::string text = {},
                         std::string detail = {}) {
        d.Figures.push_back({name, value, unit, flagged, G::Output, std::move(text), std::move(detail)});
    };
    const CleanOutput& c = d.Clean;
    // Until the search has run these lines are left out altogether, rather than shown as "none",
    // which means searched without reaching the THD limit.
    if (c.Searched) {
        const std::string none = c.Found ? "" : "none";
        add("max_out", c.Vrms, "Vrms", false, none);
        add("max_out_drive", c.Drive, "Vpk", false, none);
        add("max_out_dbv", c.Dbv, "dBV", false, none);
        // Without a load there is no power to state, so the line is dropped instead of printing 0
        // mW.
        if (d.Settings.RL != kNoLoad) add("max_out_mw", c.Mw, "mW", false, none);
    }
    for (const auto& [name, clip] : {std::pair{"clip_pos", &d.ClipPos}, std::pair{"clip_neg", &d.ClipNeg}})
        add(name, clip->Peak, "Vpk", false, clip->Found ? "" : "none", HalfClipText(*clip));
    add("out_pos", d.OutPos, "Vpk", false);
    add("out_neg", d.OutNeg, "Vpk", false);
    // The flags of these four come from the broken-limit list rather than from a new comparison,
    // so they agree with the "limits" line below.
    add("peak_vpk", d.Peak.Vpk, "V", Broken(d, "Vmax_peak"));
    add("peak_ip", d.Peak.Ip * 1000.0, "mA", Broken(d, "Imax_peak"));
    add("peak_pa", d.Peak.Pa, "W", Broken(d, "Wp_peak"));
    add("vhk", d.Peak.Vhk, "V", Broken(d, "Vhk"));
    std::string names;
    for (const std::string& name : d.BrokenLimits) names += (names.empty() ? "" : ",") + name;
    // The 0.0 only fills the field: the text is never empty here, being either "none" or the names
    // joined by commas, such as "Vmax,Wp_peak".
    add("limits", 0.0, "-", !d.BrokenLimits.empty(), names.empty() ? "none" : names);
}

void AddFigures(StageDesign& d) {
    const OperatingPoint& q = d.Q;
    const Harmonics& h = d.Distortion;
    // There is one Iq line however many positions the circuit has, so it is flagged when any of
    // them is above Imax.
    bool overImax = false;
    for (const OperatingPoint& p : d.Sections) overImax = overImax || p.OverImax;
    using G = StageFigureGroup;
    // Assigning the list replaces whatever Figures held. Values are turned from amperes and
    // fractions into the printed units here: an Iq of 0.006 prints as 6 mA, an HD2 of 0.01 as 1 %.
    d.Figures = {
        {"Iq", q.Iq * 1000.0, "mA", overImax, G::OperatingPoint},
        {"Vp", q.Vp, "V", false, G::OperatingPoint},
        {"Vk", q.Vk, "V", false, G::OperatingPoint},
        {"Vpk", q.Vpk, "V", q.OverVmax, G::OperatingPoint},
        {"Vgk", q.Vgk, "V", false, G::OperatingPoint},
        {"Pa", q.Pa, "W", q.OverWp, G::OperatingPoint},
        {"mu", d.Small.Mu, "-", false, G::SmallSignal},
        {"gm", d.Small.Gm * 1000.0, "mA/V", false, G::SmallSignal},
        {"rp", d.Small.Rp, "ohm", false, G::SmallSignal},
        {"gain", d.Small.Gain, "-", false, G::SmallSignal},
        {"gain_db", d.Small.GainDb, "dB", false, G::SmallSignal},
        {"zout", d.Small.Zout, "ohm", false, G::SmallSignal},
        {"headroom", d.Room.Peak, "Vpk", d.BeyondHeadroom, G::LargeSignal},
        {"swing", d.Room.Swing, "Vpk", false, G::LargeSignal},
        {"hd2", h.Hd[0] * 100.0, "%", false, G::LargeSignal},
        {"hd3", h.Hd[1] * 100.0, "%", false, G::LargeSignal},
        {"hd4", h.Hd[2] * 100.0, "%", false, G::LargeSignal},
        {"hd5", h.Hd[3] * 100.0, "%", false, G::LargeSignal},
        {"thd", h.Thd * 100.0, "%", false, G::LargeSignal},
    };
    // The upper position's lines follow the distortion figures in the list but keep the
    // OperatingPoint group, so a figure's group can't be told from its place in the order.
    if (d.Sections.size() > 1) {
        const OperatingPoint& u = d.Sections[1];
        d.Figures.push_back({"Vp2", u.Vp, "V", false, G::OperatingPoint});
        d.Figures.push_back({"Vk2", u.Vk, "V", false, G::OperatingPoint});
        d.Figures.push_back({"Vpk2", u.Vpk, "V", u.OverVmax, G::OperatingPoint});
        d.Figures.push_back({"Vgk2", u.Vgk, "V", false, G::OperatingPoint});
        d.Figures.push_back({"Pa2", u.Pa, "W", u.OverWp, G::OperatingPoint});
    }
    AddOutputFigures(d);
}

// Builds the warning from results already in the design: the flags in Sections, Peak, BrokenLimits
// and the clipping flags must all be set before this is called.
void AddNote(StageDesign& d, const TubeLimits& limits) {
    std::vector<std::string> parts;
    for (std::size_t j = 0; j < d.Sections.size(); ++j) {
        const OperatingPoint& p = d.Sections[j];
        const std::string suffix = j == 0 ? "" : "2";
        if (p.OverVmax) parts.push_back("Vpk" + suffix + " is above Vmax (" + FormatSignificant(limits.Vmax) + " V)");
        if (p.OverImax)
            parts.push_back("Iq" + std::string(d.Settings.Sections > 1 ? " per section" : "") + " is above Imax (" +
                            FormatSignificant(limits.Imax * 1000.0) + " mA)");
        if (p.OverWp) parts.push_back("Pa" + suffix + " is above Wp (" + FormatSignificant(limits.Wp) + " W)");
    }
    // Over the swing, where Q itself keeps the limit.
    const auto over = [&](const char* peakName, const char* qName, const std::string& text) {
        // When Q already breaks the limit, the swing message is held back, since the Q message
        // covers it. An empty qName means there is no such counterpart: Vhk is a single limit for
        // Q and the cycle together.
        if (Broken(d, peakName) && (*qName == '\0' || !Broken(d, qName))) parts.push_back(text);
    };
    over("Vmax_peak", "Vmax", "the plate reaches " + FormatSignificant(d.Peak.Vpk, 4) + " V over the swing, above Vmax (" +
                                  FormatSignificant(limits.Vmax) + " V)");
    over("Imax_peak", "Imax", "the current reaches " + FormatSignificant(d.Peak.Ip * 1000.0, 4) + " mA" +
                                  (d.Settings.Sections > 1 ? " per section" : "") + " over the swing, above Imax (" +
                                  FormatSignificant(limits.Imax * 1000.0) + " mA)");
    over("Wp_peak", "Wp", "the plate dissipation reaches " + FormatSignificant(d.Peak.Pa, 4) +
                              " W over the swing, above Wp (" + FormatSignificant(limits.Wp) + " W)");
    over("Vhk", "", "the heater-to-cathode voltage reaches " + FormatSignificant(d.Peak.Vhk, 4) + " V, above Vhk (" +
                        FormatSignificant(limits.Vhk) + " V)");
    if (d.BeyondHeadroom) {
        std::string how = d.ClippedAtGrid && d.ClippedAtCutoff ? "clipped at the grid and at cut-off"
                          : d.ClippedAtCutoff                  ? "clipped at cut-off"
                                                               : "clipped at the grid";
        parts.push_back("the drive is beyond the headroom: " + how);
    }
    // Appends to Note with "; " between the parts, so Note has to be empty on entry; with no parts
    // it stays empty.
    for (std::size_t k = 0; k < parts.size(); ++k) d.Note += (k ? "; " : "") + parts[k];
}

// Everything drawn is in the frame of one section's plate curves. Q currents are therefore divided
// by the section count here, while AcLine.Slope and the swing points were already divided in
// Design and must not be divided again.
void AddMarks(StageDesign& d) {
    const int n = d.Settings.Sections;
    const bool two = d.Sections.size() > 1;
    for (std::size_t j = 0; j < d.Sections.size(); ++j) {
        StageMark m;
        m.Kind = MarkKind::Point;
        m.Role = MarkRole::QPoint;
        m.A = {d.Sections[j].Vpk, d.Sections[j].Iq / n};
        m.Label = two ? std::to_string(j + 1) : "Q";
        d.Marks.push_back(m);
    }
    StageMark line;
    line.Kind = MarkKind::Line;
    line.Role = MarkRole::AcLoadLine;
    line.A = {d.Q.Vpk, d.Q.Iq / n};
    line.Slope = d.AcLine.Slope;
    d.Marks.push_back(line);
    StageMark swing;
    swing.Kind = MarkKind::Segment;
    swing.Role = MarkRole::Swing;
    // The segment joins the instantaneous points at -Drive and +Drive, so past the headroom it
    // ends where clipping holds the section and not at the ends an ideal load line would give.
    swing.A = d.SwingLow;
    swing.B = d.SwingHigh;
    d.Marks.push_back(swing);
}

std::vector<std::string> BrokenLimitsOf(const StageDesign& d, const TubeLimits& limits) {
    // Flags are merged over the positions, so a limit broken by both the lower and the upper
    // triode is still named once.
    bool atQ[3] = {false, false, false};
    for (const OperatingPoint& p : d.Sections) {
        atQ[0] = atQ[0] || p.OverVmax;
        atQ[1] = atQ[1] || p.OverImax;
        atQ[2] = atQ[2] || p.OverWp;
    }
    // The entries must stand in the order of kLimitNames, because the loop below pairs them by
    // index. The comparisons are strict: a peak exactly at its limit does not break it.
    const bool broken[] = {atQ[0], atQ[1], atQ[2], d.Peak.Vhk > limits.Vhk, d.Peak.Vpk > limits.Vmax,
                           d.Peak.Ip > limits.Imax, d.Peak.Pa > limits.Wp};
    // Catches a limit added to one list and not the other. It compares the lengths alone, so a
    // changed order would still compile and give wrong names.
    static_assert(std::size(broken) == std::size(kLimitNames));
    std::vector<std::string> names;
    for (std::size_t k = 0; k < std::size(broken); ++k)
        if (broken[k]) names.push_back(kLimitNames[k]);
    return names;
}

// The clean output at the design's THD limit, searched from the headroom.
void SearchCleanOutput(StageDesign& d, const CircuitSolution& sol) {
    const CleanSearch search =
        CleanOutputSearch(sol, d.Settings.ThdLimit, d.Room.Peak, kClipReach * d.Settings.Bplus);
    CleanOutput& c = d.Clean;
    // Set after the search has returned: if the tube's model faults, the exception leaves Searched
    // false and the design's clean output untouched.
    c.Searched = true;
    c.ThdLimit = d.Settings.ThdLimit;
    c.Found = search.Found;
    // The remaining fields stay at 0 and the figures print "none" instead of them.
    if (!search.Found) return;
    c.Drive = search.At.Drive;
    c.Thd = search.At.Thd;
    // OutputPeak is the peak of the fundamental. For 20 V peak this gives 14.14 Vrms, then 23.0
    // dBV, and into a 10 k load 200 / 10000 = 0.02 W, or 20 mW.
    c.Vrms = search.At.OutputPeak / std::numbers::sqrt2;
    c.Dbv = 20.0 * std::log10(c.Vrms);
    c.Mw = d.Settings.RL == kNoLoad ? 0.0 : 1000.0 * c.Vrms * c.Vrms / d.Settings.RL;
}

// The design; a fault of the tube's model leaves as ArithmeticError.
StageDesign Design(const StageSettings& settings, double drive, const Tube& tube, CleanOutputWhen clean) {
    const Circuit& circuit = CircuitOf(settings);
    StageDesign d;
    d.Settings = settings;
    d.Drive = drive;
    std::shared_ptr<const CircuitSolution> sol = circuit.Solve(settings, tube);
    d.Sections = sol->Points;
    d.Q = d.Sections.front();
    d.Small = sol->Small;
    d.Nodes = sol->Nodes;
    // Checked after the circuit is solved, so a stage that cannot be solved is reported before a
    // bad drive.
    CheckDrive(drive);
    const int n = settings.Sections;
    // The solution's slope is for the whole position; n parallel sections share its current, so
    // each takes 1/n of the slope.
    const double slope = sol->AcSlope / n;  // per section
    d.AcLine.Slope = slope;
    const double iq = d.Q.Iq / n;
    // The slope is negative, so subtracting iq / slope moves to the right of Q. With Q at 90 V and
    // 6 mA and a slope of -0.1 mA/V, the ends are 90 + 60 = 150 V and 6 + 9 = 15 mA. A zero slope
    // never meets the voltage axis, hence kNoLoad.
    d.AcLine.ZeroCurrent = {slope == 0 ? kNoLoad : d.Q.Vpk - iq / slope, 0.0};
    d.AcLine.ZeroVoltage = {0.0, iq - slope * d.Q.Vpk};
    const DriveSolution large = SolveDrive(*sol, drive, 1024);
    d.Room = large.Room;
    d.BeyondHeadroom = drive > d.Room.Peak;
    const std::vector<SampleState>& period = large.Period;
    d.Distortion = HarmonicsAt(*sol, drive, period, SmallDriveCap(d.Room.Peak), large.FirstRung);
    // A quarter and three quarters of the 1024 samples, where the sine is at +drive and -drive.
    // Changing the sample count in SolveDrive above means changing both indexes.
    const SampleState& high = period[256];
    const SampleState& low = period[768];
    d.SwingHigh = SectionPoint(*sol, drive, high);
    d.SwingLow = SectionPoint(*sol, -drive, low);
    if (d.BeyondHeadroom) {
        // The two extremes are enough to tell which limits are hit, and the flags are merged
        // because one half-wave may clip at the grid while the other clips at cut-off.
        const Clipping up = ClippingAt(*sol, drive, high), down = ClippingAt(*sol, -drive, low);
        d.ClippedAtGrid = up.Grid || down.Grid;
        d.ClippedAtCutoff = up.Cutoff || down.Cutoff;
    }
    const auto [halfHigh, halfLow] = large.HalfDrives();
    // The order of the arguments matters: the output at zero, at plus and minus half drive, then
    // at plus and minus full drive.
    d.FivePoint = FivePointOf(period[0].Out, halfHigh.Out, halfLow.Out, high.Out, low.Out);
    const bool inverting = d.Small.Gain < 0;  // the output's positive half from the input's negative one
    d.ClipPos = inverting ? d.Room.Falling : d.Room.Rising;
    d.ClipNeg = inverting ? d.Room.Rising : d.Room.Falling;
    // Which of the two is positive depends on the sign of the gain. With OutHigh = -30 and OutLow
    // = 25 the results are OutPos = 25 and OutNeg = 30; the 0.0 keeps either from going negative.
    d.OutPos = std::max({d.Room.OutHigh, d.Room.OutLow, 0.0});
    d.OutNeg = -std::min({d.Room.OutHigh, d.Room.OutLow, 0.0});
    d.Peaks = CyclePeaksOf(*sol, drive, period, settings.Vh);
    // Each field takes its own maximum, possibly from different positions and moments, so Peak.Pa
    // is in general not Peak.Vpk times Peak.Ip.
    for (const CyclePeaks& p : d.Peaks) {
        d.Peak.Vpk = std::max(d.Peak.Vpk, p.Vpk);
        d.Peak.Ip = std::max(d.Peak.Ip, p.Ip);
        d.Peak.Pa = std::max(d.Peak.Pa, p.Pa);
        d.Peak.Vhk = std::max(d.Peak.Vhk, p.Vhk);
    }
    // Needs the finished Peak above, and must come before AddFigures and AddNote, which look names
    // up in it.
    d.BrokenLimits = BrokenLimitsOf(d, tube.Limits);
    d.Clean.ThdLimit = settings.ThdLimit;
    if (clean == CleanOutputWhen::Now) SearchCleanOutput(d, *sol);
    // sol is empty after this move, so anything that uses it has to stay above. The design keeps
    // the solution for FindCleanOutput and DistortionSweep.
    d.Solution = std::move(sol);
    AddFigures(d);
    AddMarks(d);
    AddNote(d, tube.Limits);
    return d;
}

// A number the user gives the designer, as its messages name it: the
// window's B+, Ra and Rk, the circuit's own inputs and the drive.
struct NumberInput {
    const char* Name;  // "B+", "RL": the panel's field and (in capitals) the command's option
    const char* Unit;
    const char* Key;   // the circuit's input (CircuitUses), "" for the window's boxes and the drive
    // The value given, none where the input is left at none or empty.
    std::optional<double> (*Value)(const StageSettings&, double drive);
    // Sets the input back to its default (the window's B+ 200 V, Ra 10 k, Rk 590 ohm).
    void (*Reset)(StageSettings&, double& drive);
};

// Row order decides which input is blamed first. Value and Reset of a row must act on the same
// setting, since FaultingInput compares the value before and after the reset.
const NumberInput kNumberInputs[] = {
    {"B+", "V", "", [](const StageSettings& s, double) { return std::optional(s.Bplus); },
     [](StageSettings& s, double&) { s.Bplus = StageSettings{}.Bplus; }},
    {"Ra", "ohm", "", [](const StageSettings& s, double) { return std::optional(s.Ra); },
     [](StageSettings& s, double&) { s.Ra = StageSettings{}.Ra; }},
    {"Rk", "ohm", "", [](const StageSettings& s, double) { return std::optional(s.Rk); },
     [](StageSettings& s, double&) { s.Rk = StageSettings{}.Rk; }},
    {"Rdc", "ohm", "choke", [](const StageSettings& s, double) { return s.Rdc; },
     [](StageSettings& s, double&) { s.Rdc.reset(); }},
    {"Vg", "V", "vg", [](const StageSettings& s, double) { return std::optional(s.Vg); },
     [](StageSettings& s, double&) { s.Vg = StageSettings{}.Vg; }},
    {"Rk2", "ohm", "rk2", [](const StageSettings& s, double) { return s.Rk2; },
     [](StageSettings& s, double&) { s.Rk2.reset(); }},
    {"Rm", "ohm", "rm", [](const StageSettings& s, double) { return std::optional(s.Rm); },
     [](StageSettings& s, double&) { s.Rm = StageSettings{}.Rm; }},
    {"RL", "ohm", "rl",
     [](const StageSettings& s, double) { return s.RL == kNoLoad ? std::nullopt : std::optional(s.RL); },
     [](StageSettings& s, double&) { s.RL = kNoLoad; }},
    {"drive", "V", "", [](const StageSettings&, double drive) { return std::optional(drive); },
     [](StageSettings&, double& drive) { drive = 1.0; }},
};

// The input the model's fault comes from: the first (in the panel's order)
// whose default, the others kept, lets the stage be worked out, as
// "RL 1e+308 ohm"; empty when no single one does.
// Only a failing design asks, so the designs tried cost nothing otherwise.
std::string FaultingInput(const StageSettings& settings, double drive, const Tube& tube) {
    const Circuit& circuit = CircuitOf(settings);
    for (const NumberInput& input : kNumberInputs) {
        if (*input.Key != '\0' && !CircuitUses(circuit, input.Key)) continue;
        // Ra has no key to look up with CircuitUses, so the circuit's own flag tells whether it
        // plays a part.
        if (std::string_view(input.Name) == "Ra" && !circuit.UsesRa) continue;
        const std::optional<double> value = input.Value(settings, drive);
        if (!value) continue;
        StageSettings tried = settings;
        double triedDrive = drive;
        input.Reset(tried, triedDrive);
        // The input is already at its default, so trying again would only repeat the failing
        // design.
        if (input.Value(tried, triedDrive) == value) continue;
        try {
            // The result is thrown away; what counts is whether the call raises. Design is called
            // rather than DesignStage, whose handler would start this search again.
            Design(tried, triedDrive, tube, CleanOutputWhen::Later);
        } catch (const ArithmeticError&) {
            continue;
        } catch (const StageError&) {
            continue;  // another refusal: this input's default does not make the stage
        }
        return BiasText(input.Name, *value, input.Unit);
    }
    return {};
}

}  // namespace

// Position counts from 0 and the text from 1, so a cut-off at position 1 reads "cut-off of section
// 2".
std::string HalfClipText(const HalfClip& clip) {
    if (!clip.Found) return "none";
    return std::string(clip.Limit == SwingLimit::Cutoff ? "cut-off" : clip.Limit == SwingLimit::Ground ? "ground" : "grid") +
           " of section " + std::to_string(clip.Position + 1);
}

// Turns a fault of the tube's model into a message for the user, naming the input at fault if one
// can be singled out. A StageError from Design passes through unchanged.
StageDesign DesignStage(const StageSettings& settings, double drive, const Tube& tube, CleanOutputWhen clean) {
    try {
        return Design(settings, drive, tube, clean);
    } catch (const ArithmeticError& e) {
        const std::string input = FaultingInput(settings, drive, tube);
        if (input.empty()) RaiseModelFault(e);
        throw StageError("The tube model fails on this stage at " + input + ": " + e.what());
    }
}

void FindCleanOutput(StageDesign& d) {
    if (d.Clean.Searched || !d.Solution) return;
    try {
        SearchCleanOutput(d, *d.Solution);
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
    // The clean output's lines belong in the middle of the list, so all figures are rebuilt rather
    // than appended. Marks and Note don't depend on the clean output and are kept.
    d.Figures.clear();
    AddFigures(d);
}

// Works from the solution stored in the design, and gives an empty list without one. The range
// ends at the headroom, so the design's own Drive has no effect on it.
std::vector<Harmonics> DistortionSweep(const StageDesign& d, int points, int samples) {
    if (!d.Solution) return {};
    try {
        return SweepDrives(*d.Solution, d.Room.Peak, SmallDriveCap(d.Room.Peak), points, samples);
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
}

double DriveRms(double peak) {
    CheckDrive(peak);
    return peak / std::numbers::sqrt2;
}

// Going through DriveRms also applies its check, so the logarithm never sees zero, a negative or a
// NaN. A 1 V peak is 0.707 V rms, or -3.01 dBV.
double DriveDbv(double peak) { return 20.0 * std::log10(DriveRms(peak)); }

}  // namespace platograph
