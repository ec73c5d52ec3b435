// SPDX-License-Identifier: GPL-3.0-or-later
// The stage at every frequency: the small-signal circuit of a solved stage at
// its operating point (each position's gm and rp, the tube's capacitances,
// the coupling and bypass capacitors, the source's resistance, the grid
// resistor, the load) solved as complex nodal equations at each frequency:
// the gain from the source's EMF to the output across RL, the impedances
// into the input and the output, the supply ripple that reaches the output
// and the noise referred to the input. Each circuit gives its own netlist
// (src/design/acnetlist.h); nothing here knows a topology. Hz, ohms, farads,
// decibels and degrees as the fields say.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "design/stage.h"

namespace platograph {

// The response at one frequency.
struct AcPoint {
    double FreqHz = 0;            // Hz
    std::complex<double> Gain;    // Vout/Vs: Vs the source's EMF, Vout across RL (RL and CL in place)
    double ZinOhm = 0;            // |Z| from the far side of Rs into the stage (Cin, Rg and the grid in), ohm
    double ZoutOhm = 0;           // |Z| into the output terminal (far side of Cout), RL and CL off, Vs shorted, ohm
    std::complex<double> Ripple;  // Vout/Vripple with Vs shorted, RL and CL in place (0: none reaches)
    double NoiseNv = 0;           // the output noise density over |Gain|: input-referred, nV/sqrt(Hz)
};

// One row of the sweep as the CSV writes it.
struct AcRow {
    double FreqHz = 0;    // Hz
    double GainDb = 0;    // 20·log10|Vout/Vs|, dB
    double PhaseDeg = 0;  // the angle of Vout/Vs in (-180, 180], degrees
    double ZinOhm = 0;    // ohm
    double ZoutOhm = 0;   // ohm
    double PsrrDb = 0;    // 20·log10|Vout/Vripple|, dB; kNoRipple where none reaches the output
    double NoiseNv = 0;   // nV/sqrt(Hz), input-referred
};

// psrr_db where no ripple reaches the output at all (an ideal choke).
inline constexpr double kNoRipple = -400;

// The five figures of the frequency response.
struct AcSummary {
    double FLowHz = 0;     // where |Vout/Vs| first falls to 1/sqrt(2) of its 1 kHz value going down (to 1 mHz), 0: never
    double FHighHz = 0;    // the same going up (to 1 GHz), 0: never
    double Cin1kPf = 0;    // Im(Y)/omega into the tube's grid at 1 kHz, Rg, Cin and the source off (Miller), pF
    double Psrr100Db = 0;  // psrr at 100 Hz, dB (kNoRipple: none reaches)
    double Noise1kNv = 0;  // input-referred noise at 1 kHz, nV/sqrt(Hz)
};

struct AcAnalysis {
    std::vector<AcRow> Rows;  // at AcSweepFrequencies()
    AcSummary Summary;
};

// 10^(k/20) Hz for k = 0..140: 1 Hz to 10 MHz, 20 points a decade.
const std::vector<double>& AcSweepFrequencies();

// The response of a solved stage at one frequency (Hz, above 0), with the
// AC parts of design.Settings.Ac and the tube's capacitances where those
// are empty. Raises StageError naming the field for a bad part, and naming
// the frequency for a circuit that cannot be solved there.
AcPoint AcResponseAt(const StageDesign& design, double freqHz);

// The whole sweep and the five figures. Raises StageError as AcResponseAt.
AcAnalysis AnalyseAc(const StageDesign& design);

// A sweep row from a point (decibels, degrees); raises StageError where a
// figure would not be finite.
AcRow AcRowOf(const AcPoint& point);

// The five figures as summary lines, in this order: f_low Hz, f_high Hz,
// cin_1k pF, psrr_100 dB, noise_1k nV/rtHz (group Frequency).
std::vector<StageFigure> AcSummaryLines(const AcSummary& summary);
// The lines as text, "name value unit\n" each (as FormatStageSummary).
std::string FormatAcSummary(const AcSummary& summary);

// The sweep as CSV: the header freq_hz,gain_db,phase_deg,zin_ohm,zout_ohm,psrr_db,noise_nv
// and one line per row, every value with 10 significant digits.
std::string FormatAcCsv(const AcAnalysis& analysis);

}  // namespace platograph
