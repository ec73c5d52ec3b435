// SPDX-License-Identifier: GPL-3.0-or-later
// A gain stage of a triode (the typical 6H30 unless told) solved from the
// tube's model, whichever circuit of the table (src/design/circuit.h) it is:
// the operating point of every triode position, the small-signal figures
// there, the AC load line of the input section, the large-signal response to
// a sine (headroom, output swing, clipping and harmonic distortion), the
// distortion against drive, the figures as the summary and the panel show
// them, the marks for the plot and the node voltages for a schematic. Volts,
// amperes and ohms throughout unless a field says otherwise. Capacitors are
// ideal: open at DC, short at the signal frequency. The grid draws no
// current; driven past the headroom the grid clips: its voltage to the
// cathode stays at 0 V.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "design/circuit.h"
#include "model/tubemath.h"

namespace platograph {

// One triode position at the operating point (N sections in parallel).
struct OperatingPoint {
    double Iq = 0;   // the position's plate current (all its sections), A
    double Vp = 0;   // plate to ground, V
    double Vk = 0;   // cathode to ground, V
    double Vg = 0;   // grid to ground, V
    double Vpk = 0;  // plate to cathode, V
    double Vgk = 0;  // grid to cathode, V
    double Pa = 0;   // plate dissipation per section, W
    bool OverVmax = false, OverImax = false, OverWp = false;  // limits a section breaks
};

struct SmallSignal {
    double Gm = 0;      // transconductance dIp/dEg of the input position, A/V
    double Rp = 0;      // plate resistance 1/(dIp/dEp) of the input position, ohm
    double Mu = 0;      // amplification factor gm·rp (of one section)
    double Rac = 0;     // AC load of the input section's plate (kNoLoad for none), ohm
    double Rku = 0;     // unbypassed cathode resistance of the input section (0 bypassed), ohm
    double Gain = 0;    // output over input at Q
    double GainDb = 0;  // 20·log10|Gain|, dB
    double Zout = 0;    // output impedance at Q, ohm
};

// A point in the frame of the plate curves (of one section).
struct StagePoint {
    double Vpk = 0;  // plate to cathode, V
    double Ip = 0;   // plate current of one section, A
};

// The input section's AC load line through its Q: slope -1/(Rac + Rku) per
// section, and its ends on the axes.
struct AcLoadLine {
    double Slope = 0;        // A/V
    StagePoint ZeroCurrent;  // where it meets Ip = 0
    StagePoint ZeroVoltage;  // where it meets Vpk = 0
};

// What limits the swing first.
enum class SwingLimit {
    Grid,    // a section's grid reaches its cathode (0 V)
    Cutoff,  // a section's current reaches 0
    Ground,  // a node reaches ground
};

// Where one half-wave of the output runs into a limit as the drive grows.
struct HalfClip {
    bool Found = false;   // false: no limit within a drive of 10 × B+ (the summary's "none")
    double Peak = 0;      // the input peak at which it is reached, V (Found)
    SwingLimit Limit = SwingLimit::Grid;
    int Position = 0;     // the triode position: 0 the input (lower) section, 1 the upper
};
// What sets a half: "grid of section 1", "cut-off of section 2"; "none".
std::string HalfClipText(const HalfClip& clip);

struct Headroom {
    double Peak = 0;             // the largest input peak before clipping, V
    double Swing = 0;            // half the output's peak-to-peak at that drive, V
    double OutHigh = 0;          // the output less its value at Q at input +Peak, V
    double OutLow = 0;           // and at input -Peak, V
    HalfClip Rising, Falling;    // the limit the input's positive and negative half runs into
    bool GridLimited = false;    // the grid reaches 0 V first (Limit == Grid)
    SwingLimit Limit = SwingLimit::Grid;
    int Position = 0;            // the triode position that limits: 0 the input section, 1 the upper
    bool OnPositiveSwing = true; // reached as the input rises
};

// The output's harmonics for one sine drive.
struct Harmonics {
    double Drive = 0;            // input peak, V
    double OutputPeak = 0;       // the output's fundamental, peak, V
    std::array<double, 4> Hd{};  // HD2..HD5 as fractions of the fundamental
    double Thd = 0;              // sqrt(HD2² + ... + HD5²), fraction
};

// The classic five-point estimate from the output at 0, ±half and ±full drive.
struct FivePointEstimate {
    double Hd2 = 0, Hd3 = 0, Hd4 = 0;  // fractions of the fundamental
    bool Defined = false;              // false when the five points carry no fundamental
};

// The largest clean output: the output at the drive where THD (HD2..HD5 of
// 1024 samples) reaches the THD limit, found to 1e-6 relative in the drive.
struct CleanOutput {
    bool Searched = false;  // false: not worked out yet (DesignStage's CleanOutputWhen::Later)
    bool Found = false;     // false: THD stays below the limit up to a drive of 10 × B+
    double ThdLimit = 0;    // fraction
    double Drive = 0;       // the input peak it needs, V
    double Vrms = 0;        // the output's fundamental, rms (across RL, or at the output with no RL), V
    double Dbv = 0;         // 20·log10(Vrms / 1 V), dBV
    double Mw = 0;          // the fundamental's power in RL, mW (0 with no RL)
    double Thd = 0;         // THD at Drive, fraction (the limit, to the search's accuracy)
};

// The largest values of one triode position over the cycle at the drive
// (taken over the continuous cycle, refined between the samples), per section.
struct CyclePeaks {
    double Vpk = 0;  // plate to cathode, V
    double Ip = 0;   // plate current of one section, A
    double Pa = 0;   // instantaneous plate dissipation of one section, W
    double Vhk = 0;  // the largest |Vk - Vh|, at Q and over the cycle, V
};

// The limits a design breaks, by the names the summary's "limits" line uses.
inline constexpr const char* kLimitNames[] = {"Vmax", "Imax", "Wp", "Vhk", "Vmax_peak", "Imax_peak", "Wp_peak"};

// A figure as the summary prints it and the panel shows it.
enum class StageFigureGroup { OperatingPoint, SmallSignal, LargeSignal, Output };
struct StageFigure {
    const char* Name;   // "Iq", "Vp2", "gain_db", "hd2": the summary's name
    double Value = 0;   // in Unit
    const char* Unit;   // "mA", "V", "W", "-", "mA/V", "ohm", "dB", "Vpk", "%", "Vrms", "dBV", "mW"
    bool Flagged = false;  // a broken limit, or the headroom exceeded: red in the panel
    StageFigureGroup Group = StageFigureGroup::OperatingPoint;
    std::string Text{};    // printed instead of Value when not empty: "none", "Vmax,Wp_peak"
    std::string Detail{};  // what sets it, for the panel ("cut-off of section 1"), "" for none
};

// A mark for the plot, in the curves' frame (plate-to-cathode volts across,
// one section's plate current up).
enum class MarkKind {
    Point,    // at A, a cross with Label beside it
    Line,     // through A with Slope (A/V), across the whole plot
    Segment,  // from A to B
};
enum class MarkRole { QPoint, AcLoadLine, Swing };
struct StageMark {
    MarkKind Kind = MarkKind::Point;
    MarkRole Role = MarkRole::QPoint;
    StagePoint A, B;
    double Slope = 0;   // Line: A/V
    std::string Label;  // Point: "Q", or "1" and "2" where there are two positions
};

// A value for the schematic, by key: node voltages to ground ("Vp", "Vk",
// "Vg" of the input section, "Vp2", "Vk2", "Vg2" of the upper one, "Vx" the
// mu-follower's X, "Vout" the output node) and the part values the circuit
// uses ("B+", "Ra", "Rdc", "Rk", "Rk2", "Rm", "RL", "N" the sections).
struct NodeValue {
    std::string Key;
    double Value = 0;  // in Unit
    const char* Unit;  // "V", "ohm", "" (for N)
};

struct StageDesign {
    StageSettings Settings;  // the circuit's settings it was designed from
    double Drive = 0;  // input peak, V
    OperatingPoint Q;  // the input section's, as Sections[0]
    std::vector<OperatingPoint> Sections;  // every triode position, the input section first
    SmallSignal Small;
    AcLoadLine AcLine;
    Headroom Room;
    Harmonics Distortion;  // at Drive, 1024 samples of one period
    FivePointEstimate FivePoint;
    StagePoint SwingLow, SwingHigh;  // the input section's instantaneous point at -Drive and at +Drive
    bool BeyondHeadroom = false;     // Drive > Room.Peak: the figures include clipping
    bool ClippedAtGrid = false;      // at Drive some sample holds a grid at its cathode (0 V)
    bool ClippedAtCutoff = false;    // at Drive some sample has a section with no current
    // The output group.
    CleanOutput Clean;               // the largest clean output at Settings.ThdLimit
    HalfClip ClipPos, ClipNeg;       // where the output's positive and negative half-wave clip (input peaks)
    double OutPos = 0, OutNeg = 0;   // the output's peaks above and below its value at Q at the headroom drive, V (magnitudes)
    std::vector<CyclePeaks> Peaks;   // every triode position over the cycle at Drive, the input section first
    CyclePeaks Peak;                 // the largest of Peaks, each field on its own
    std::vector<std::string> BrokenLimits;  // of kLimitNames, in its order: at Q, then over the swing
    std::string Note;                // the warning for the panel ("" none): limits broken, clipping
    std::vector<StageFigure> Figures;  // the summary's lines in order
    std::vector<StageMark> Marks;
    std::vector<NodeValue> Nodes;
    std::shared_ptr<const CircuitSolution> Solution;  // for the sweep
};

// Everything for one stage and drive (input peak, V). Raises StageError with
// a message for the user on bad input; never returns a NaN.
// The tube's model solves it, its limits flag each section (Note, Figures).
// The clean output's search costs some periods more than the rest of the
// design: with Later it is left out (Clean.Searched false, its figures
// "max_out" to "max_out_mw" not yet in Figures) for FindCleanOutput to add,
// as the panel does from its event loop.
enum class CleanOutputWhen { Now, Later };
StageDesign DesignStage(const StageSettings& settings, double drive, const Tube& tube = Typical6H30(),
                        CleanOutputWhen clean = CleanOutputWhen::Now);
// Works out the clean output of a design made with Later and puts its
// figures into Figures; nothing for one that has it. Raises StageError.
void FindCleanOutput(StageDesign& design);

// HD2..HD5 against drive, `points` drives spaced evenly on a log axis from
// 10 mV to the headroom (none when the headroom is below 10 mV), each from
// `samples` samples of one period.
inline constexpr double kSweepStart = 0.010;  // V
std::vector<Harmonics> DistortionSweep(const StageDesign& design, int points = 40, int samples = 256);

// The drive as V rms and dBV (dB relative to 1 V rms).
double DriveRms(double peak);
double DriveDbv(double peak);

}  // namespace platograph
