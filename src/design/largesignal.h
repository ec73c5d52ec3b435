// SPDX-License-Identifier: GPL-3.0-or-later
// The large-signal machinery every circuit shares, on a circuit's own
// per-sample solution: one sine period walked sample by sample (each sample
// bracketed from its neighbours), the output's harmonics by a DFT (with the
// small-drive rule below), the headroom search, the five-point estimate and
// the distortion against drive.
//
// Small drives: a harmonic whose amplitude is within 1e6 of the output's
// rounding (about eps times the output's DC terms) is not resolved by the
// samples. Its figure then comes from the smallest drive of the ladder
// cap, cap/10, cap/100, ... (cap a tenth of the headroom) that resolves it,
// scaled by the harmonic's order: HDn falls as drive^(n-1) (HD2 with the
// drive, HD3 with its square), the first term of the output's series at Q;
// an unresolved fundamental is the small-signal gain times the drive.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "design/circuitsolution.h"

namespace platograph {

// The solution over one sine period of the given peak: samples[k] at the
// input peak·sin(2πk/samples); samples a multiple of 4, at least 8. The
// period's symmetry is used: each input is solved once, the rising and the
// falling half side by side on the work pool.
std::vector<SampleState> SinePeriod(const CircuitSolution& solution, double peak, int samples);

// sin(2πk/n) for k = 0..n-1, exactly symmetric over the period.
std::vector<double> SineTable(int n);

// The amplitudes (peak) of harmonics 1..5 of one period of outputs; index 0 unused.
std::array<double, 6> HarmonicAmplitudes(const std::vector<double>& outputs);

// The harmonics of one period of outputs as they stand. Raises StageError
// when the fundamental is 0.
Harmonics HarmonicsOf(const std::vector<double>& outputs, double drive);

// A rung of the small-drive ladder worked out ahead: rung K of the ladder
// below Cap (V), the amplitudes of its period or the fault working it out raised.
struct LadderRung {
    int K = 0;
    double Cap = 0;  // V
    std::array<double, 6> Amplitudes{};
    std::exception_ptr Fault;
};

// The harmonics at a drive from its period, unresolved harmonics by the
// small-drive rule with the ladder below cap (V; 0: no rule). A rung worked
// out ahead (SolveDrive's) is used as the ladder's own when it belongs to
// that ladder, instead of being worked out again.
Harmonics HarmonicsAt(const CircuitSolution& solution, double drive, const std::vector<SampleState>& period,
                      double cap, const std::optional<LadderRung>& ahead = std::nullopt);

// The largest drive the clip halves and the clean output are looked for
// at, in units of B+.
inline constexpr double kClipReach = 10;

// The headroom: the smallest input peak at which some position's grid would
// reach its cathode or its current reaches 0, on either swing; the swing at it.
// The two swings are searched side by side.
Headroom HeadroomOf(const CircuitSolution& solution);

// What the designer works out at one drive before the harmonics, in one job
// of the work pool: the headroom, the sine period of `samples` and the
// samples at ±half the drive, and, when the drive lies below the small-drive
// cap of that headroom and a coarse period says the ladder will likely be
// asked, the ladder's first rung for the drive (its halves are tasks of
// higher index than the headroom's two searches: they wait for them, then
// run beside the period's halves).
// Raises the first fault one thread would have met, up to the period;
// HalfDrives() raises the half drives' own, the harmonics the rung's.
class DriveSolution {
public:
    Headroom Room;
    std::vector<SampleState> Period;
    std::optional<LadderRung> FirstRung;
    // The samples at +drive/2 and -drive/2.
    std::pair<SampleState, SampleState> HalfDrives() const;

private:
    friend DriveSolution SolveDrive(const CircuitSolution& solution, double drive, int samples);
    SampleState halfHigh_, halfLow_;
    std::exception_ptr halfDrivesFault_;
};
DriveSolution SolveDrive(const CircuitSolution& solution, double drive, int samples);

// The positions at a sample that hold their grid (would be above the cathode)
// and that are cut off.
struct Clipping {
    bool Grid = false, Cutoff = false;
};
Clipping ClippingAt(const CircuitSolution& solution, double v, const SampleState& s);

// Every position's largest plate-to-cathode voltage, current and plate
// dissipation (per section) and |Vk - Vh| (vh the heaters' potential, V)
// over the continuous cycle of the period (input peak·sin, samples as
// SinePeriod's): the largest sample of each, refined between its neighbours
// by successive parabolas on the input (none needed where it is an end of
// the input, the cycle's extremes). The value at Q counts for Vhk.
std::vector<CyclePeaks> CyclePeaksOf(const CircuitSolution& solution, double peak,
                                     const std::vector<SampleState>& period, double vh);

// Where THD (HD2..HD5 of `samples` samples, the transform as it stands)
// reaches `limit` (a fraction), on log THD against log drive: from `start`
// (V), steps predicted from THD's slope (1 to start with: THD rises with the
// drive) and carried a little past the crossing bracket it, Brent's method
// closes the bracket; first on periods of a quarter of the samples to 1e-4,
// then on the full periods to 1e-7 (some five full periods in all). Found
// false when THD stays below the limit up to `reach` (V) or the model gives
// out on the way up.
struct CleanSearch {
    bool Found = false;
    Harmonics At;   // the harmonics at the drive found (At.Drive)
    int Periods = 0;  // periods worked out
};
CleanSearch CleanOutputSearch(const CircuitSolution& solution, double limit, double start, double reach,
                              int samples = 1024);

// The five-point estimate from the outputs at 0, ±half and ±full drive.
FivePointEstimate FivePointOf(double zero, double halfHigh, double halfLow, double high, double low);

// The cap of the small-drive rule for a headroom: a tenth of it.
inline double SmallDriveCap(double headroom) { return 0.1 * headroom; }

// HD2..HD5 at `points` drives from kSweepStart to top, evenly on a log axis.
std::vector<Harmonics> SweepDrives(const CircuitSolution& solution, double top, double cap, int points, int samples);

}  // namespace platograph
