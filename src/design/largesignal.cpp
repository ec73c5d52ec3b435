// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/largesignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <thread>

#include "parallel/workpool.h"

namespace platograph {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A harmonic counts as resolved when its amplitude is this many times the
// output's rounding.
constexpr double kResolved = 1e6;
// The output's rounding in units of eps times its DC terms. Each sample ends
// within a few units in the last place; over the period the noise a harmonic
// carries is about a fifth of eps times the DC terms (seen: 7e-16 V against
// 96 V at the window's defaults, 2e-15 V in the fundamental of a choke
// stage), so a harmonic 1e6 times above is good to a few parts in 1e7.
constexpr double kRoundingUlps = 1;
// A large-signal solve in calls of pow, the unit of the work pool's
// small-job line: about five evaluations of the model (3,000 for the 650
// solves of a design at 1 V, 24,000 for the 5,100 of its sweep), and in time
// about 15 powers (a period's sample 430 ns against 29 ns a pow).
constexpr double kPowersPerSolve = 15;

double Extrapolate2(double x0, double y0, double x1, double y1, double x) {
    return y1 + (y1 - y0) / (x1 - x0) * (x - x1);
}

double Extrapolate3(double x0, double y0, double x1, double y1, double x2, double y2, double x) {
    const double l0 = (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2));
    const double l1 = (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2));
    const double l2 = (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    return y0 * l0 + y1 * l1 + y2 * l2;
}

// The index into one quarter of a period for sample k of n: values of the
// quarter (0..n/4) repeat mirrored in the second quarter, and negated in the
// second half. Returns the quarter index and whether the half is negative.
std::pair<int, bool> QuarterIndex(int k, int n) {
    const int q = n / 4;
    if (k <= q) return {k, false};
    if (k <= 2 * q) return {2 * q - k, false};
    if (k <= 3 * q) return {k - 2 * q, true};
    return {4 * q - k, true};
}

void CheckSamples(int n) {
    if (n < 8 || n % 4 != 0) throw StageError("A sine period needs a multiple of 4 samples, at least 8");
}

std::vector<double> Outputs(const std::vector<SampleState>& period) {
    std::vector<double> out(period.size());
    for (std::size_t k = 0; k < period.size(); ++k) out[k] = period[k].Out;
    return out;
}

// The output's rounding, V (kRoundingUlps eps of its DC terms).
double OutputRounding(const CircuitSolution& s) { return kRoundingUlps * kEps * s.OutputScale; }

}  // namespace

std::vector<double> SineTable(int n) {
    const int q = n / 4;
    std::vector<double> quarter(q + 1);
    for (int j = 0; j < q; ++j) quarter[j] = std::sin(2.0 * std::numbers::pi * j / n);
    quarter[q] = 1.0;
    std::vector<double> table(n);
    for (int k = 0; k < n; ++k) {
        const auto [j, negative] = QuarterIndex(k, n);
        table[k] = negative ? -quarter[j] : quarter[j];
    }
    return table;
}

namespace {

// SineTable(n), made once for the designer's two period lengths (the
// summary's 1024 samples, the sweep's 256); other lengths into `scratch`.
const std::vector<double>& Sines(int n, std::vector<double>& scratch) {
    static const std::vector<double> sweep = SineTable(256), summary = SineTable(1024);
    if (n == 256) return sweep;
    if (n == 1024) return summary;
    scratch = SineTable(n);
    return scratch;
}

}  // namespace

namespace {

// One half of a sine period on a copy of the solution of its own: the
// samples 0..q of sign·peak·sine, walked out from 0, each unknown predicted
// from the last three.
std::vector<SampleState> HalfPeriod(const CircuitSolution& solution, double peak, const std::vector<double>& sine,
                                    int sign) {
    const std::unique_ptr<CircuitSolution> own = solution.Fresh();
    const CircuitSolution& sol = *own;
    const int q = static_cast<int>(sine.size()) / 4;
    const double tiny = 16.0 * kEps * std::fabs(sol.XAtQ);
    const auto v = [&](int j) { return sign * peak * sine[j]; };
    std::vector<SampleState> r(q + 1);
    r[0] = sol.Solve(0.0, sol.XAtQ, tiny);
    for (int j = 1; j <= q; ++j) {
        double guess, width;
        if (j == 1) {
            guess = r[0].X + sol.Slope * v(1);
            width = 0.25 * std::fabs(sol.Slope * v(1));
        } else if (j == 2) {
            guess = Extrapolate2(v(0), r[0].X, v(1), r[1].X, v(2));
            width = 0.25 * std::fabs(r[1].X - r[0].X);
        } else {
            guess = Extrapolate3(v(j - 3), r[j - 3].X, v(j - 2), r[j - 2].X, v(j - 1), r[j - 1].X, v(j));
            width = 2.0 * std::fabs(guess - Extrapolate2(v(j - 2), r[j - 2].X, v(j - 1), r[j - 1].X, v(j)));
        }
        r[j] = sol.Solve(v(j), guess, width + tiny);
    }
    return r;
}

// The period from its rising half (up) and falling half (down).
std::vector<SampleState> JoinHalves(const std::vector<SampleState>& up, const std::vector<SampleState>& down,
                                    int samples) {
    std::vector<SampleState> out(samples);
    for (int k = 0; k < samples; ++k) {
        const auto [j, negative] = QuarterIndex(k, samples);
        out[k] = negative ? down[j] : up[j];
    }
    return out;
}

// The work of a period of n samples in calls of pow: its halves walk about
// n/2 solves together.
double PeriodPowers(int samples) { return kPowersPerSolve * 0.5 * samples; }

}  // namespace

std::vector<SampleState> SinePeriod(const CircuitSolution& sol, double peak, int samples) {
    CheckSamples(samples);
    // Each input of the first quarter comes back mirrored in the second and
    // negated in the second half: each half solves its inputs once, the two
    // halves side by side.
    std::vector<double> scratch;
    const std::vector<double>& sine = Sines(samples, scratch);
    std::vector<SampleState> half[2];
    WorkPool::Shared().RunSized(2, PeriodPowers(samples),
                                [&](std::size_t i) { half[i] = HalfPeriod(sol, peak, sine, i == 0 ? 1 : -1); });
    return JoinHalves(half[0], half[1], samples);
}

std::array<double, 6> HarmonicAmplitudes(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    CheckSamples(n);
    std::vector<double> scratch;
    const std::vector<double>& sine = Sines(n, scratch);
    std::array<double, 6> amplitude{};
    for (int h = 1; h <= 5; ++h) {
        double re = 0, im = 0;
        // sine[h·k mod n] and the cosine sine[(h·k + n/4) mod n], the indices
        // stepped by h (below n, as n is at least 8).
        int index = 0, cosIndex = n / 4;
        for (int k = 0; k < n; ++k) {
            re += x[k] * sine[cosIndex];
            im += x[k] * sine[index];
            index += h;
            if (index >= n) index -= n;
            cosIndex += h;
            if (cosIndex >= n) cosIndex -= n;
        }
        amplitude[h] = 2.0 * std::hypot(re, im) / n;
    }
    return amplitude;
}

namespace {

// Harmonics' fractions of the fundamental given as such (by harmonic, 2..5)
// where their amplitudes would leave the doubles (see Ladder::Apply).
using Fractions = std::array<std::optional<double>, 6>;

Harmonics FromAmplitudes(const std::array<double, 6>& a, double drive, const Fractions& fractions = {}) {
    if (!(a[1] > 0)) throw StageError("No signal reaches the output at this drive");
    Harmonics out;
    out.Drive = drive;
    out.OutputPeak = a[1];
    double sum = 0, largest = 0;
    for (int h = 2; h <= 5; ++h) {
        out.Hd[h - 2] = fractions[h] ? *fractions[h] : a[h] / a[1];
        sum += out.Hd[h - 2] * out.Hd[h - 2];
        largest = std::max(largest, out.Hd[h - 2]);
    }
    out.Thd = std::sqrt(sum);
    // Fractions so small that their squares leave the doubles (a drive of
    // 1e-200 V): the sum scaled by the largest.
    if (sum < std::numeric_limits<double>::min() && largest > 0) {
        double scaled = 0;
        for (double hd : out.Hd) scaled += (hd / largest) * (hd / largest);
        out.Thd = largest * std::sqrt(scaled);
    }
    return out;
}

// The drive of rung k of the ladder below cap, V.
double RungDrive(double cap, int k) { return cap * std::pow(10.0, -k); }

// The rung the ladder's search starts at for a drive, none when the drive
// takes no figure from the ladder: the smallest rung at least ten times the drive.
std::optional<int> FirstRungFor(const CircuitSolution& sol, double cap, double drive) {
    const double floor = kResolved * OutputRounding(sol);
    if (!(cap > drive) || !(floor > 0)) return std::nullopt;
    return std::clamp(static_cast<int>(std::floor(std::log10(cap / drive))) - 1, 0, 40);
}

// The harmonics at drives of the ladder cap·10^-k, each period solved once.
class Ladder {
public:
    Ladder(const CircuitSolution& sol, double cap, int samples) : sol_(sol), cap_(cap), samples_(samples) {}

    // Amplitudes at rung k; a rung worked out beforehand raises its fault here.
    const std::array<double, 6>& At(int k) {
        auto it = rungs_.find(k);
        if (it == rungs_.end()) it = rungs_.emplace(k, Rung{Amplitudes(k), nullptr}).first;
        if (it->second.Fault) std::rethrow_exception(it->second.Fault);
        return it->second.Amplitudes;
    }
    double Drive(int k) const { return RungDrive(cap_, k); }
    std::array<double, 6> Amplitudes(int k) const {
        return HarmonicAmplitudes(Outputs(SinePeriod(sol_, Drive(k), samples_)));
    }
    // Rung k worked out elsewhere (its amplitudes, or the fault it raised).
    void Provide(int k, const std::array<double, 6>& amplitudes, std::exception_ptr fault) {
        rungs_.emplace(k, Rung{amplitudes, std::move(fault)});
    }

    // The rung Apply starts its search at for a drive, none when the drive
    // takes no figure from the ladder: the smallest rung at least ten times the drive.
    std::optional<int> FirstRung(double drive) const { return FirstRungFor(sol_, cap_, drive); }

    // The harmonics at `drive` from its own amplitudes, each unresolved one
    // (the fundamental too) from the smallest rung above the drive that resolves it.
    Harmonics Apply(std::array<double, 6> a, double drive) {
        const double floor = kResolved * OutputRounding(sol_);
        const std::optional<int> first = FirstRung(drive);
        if (!first) return FromAmplitudes(a, drive);
        // An unresolved fundamental is the small-signal gain's.
        if (a[1] < floor) a[1] = std::fabs(sol_.Small.Gain) * drive;
        Fractions fractions;
        for (int h = 2; h <= 5; ++h) {
            if (a[h] >= floor) continue;
            int k = *first;
            while (k > 0 && At(k)[h] < floor) --k;
            const std::array<double, 6>& r = At(k);
            const double ratio = drive / Drive(k);
            // Harmonic h falls as the h-th power of the drive.
            a[h] = r[h] * std::pow(ratio, h);
            // A drive so small that the amplitude leaves the doubles (HD2 at
            // 1e-200 V, about 1e-201 V of 1e-199 V): its fraction of the
            // fundamental from the logarithms, which it is within the doubles.
            if (a[h] < std::numeric_limits<double>::min() && r[h] > 0)
                fractions[h] = std::exp(std::log(r[h]) + h * std::log(ratio) - std::log(a[1]));
        }
        return FromAmplitudes(a, drive, fractions);
    }

private:
    struct Rung {
        std::array<double, 6> Amplitudes;
        std::exception_ptr Fault;
    };
    const CircuitSolution& sol_;
    double cap_;
    int samples_;
    std::map<int, Rung> rungs_;
};

// Runs tasks 0..count-1 on the work pool; a task's fault is kept in its slot
// of the result (null: it ran), for the caller to raise where one thread
// working in index order would have met it.
template <class Task>
std::vector<std::exception_ptr> RunKeepingFaults(std::size_t count, double powers, Task&& task) {
    std::vector<std::exception_ptr> faults(count);
    WorkPool::Shared().RunSized(count, powers, [&](std::size_t i) {
        try {
            task(i);
        } catch (...) {
            faults[i] = std::current_exception();
        }
    });
    return faults;
}

void RaiseIf(const std::exception_ptr& fault) {
    if (fault) std::rethrow_exception(fault);
}

}  // namespace

Harmonics HarmonicsOf(const std::vector<double>& outputs, double drive) {
    return FromAmplitudes(HarmonicAmplitudes(outputs), drive);
}

Harmonics HarmonicsAt(const CircuitSolution& sol, double drive, const std::vector<SampleState>& period, double cap,
                      const std::optional<LadderRung>& ahead) {
    Ladder ladder(sol, cap, static_cast<int>(period.size()));
    if (ahead && std::bit_cast<std::uint64_t>(ahead->Cap) == std::bit_cast<std::uint64_t>(cap))
        ladder.Provide(ahead->K, ahead->Amplitudes, ahead->Fault);
    return ladder.Apply(HarmonicAmplitudes(Outputs(period)), drive);
}

std::vector<Harmonics> SweepDrives(const CircuitSolution& sol, double top, double cap, int points, int samples) {
    std::vector<Harmonics> out;
    if (!(top >= kSweepStart) || points < 1) return out;
    Ladder ladder(sol, cap, samples);
    const int n = top > kSweepStart ? std::max(points, 2) : 1;
    std::vector<double> drives(n);
    for (int i = 0; i < n; ++i)
        drives[i] = i == 0       ? kSweepStart
                    : i == n - 1 ? top
                                 : kSweepStart * std::pow(top / kSweepStart, double(i) / (n - 1));
    // Every drive's period, and with them the rung each drive below the cap
    // starts its ladder search at (the searches that go further down solve
    // their rungs as they come); then the ladder applied in drive order, so
    // that faults come as they would one drive after the other.
    std::vector<int> rungs;
    for (double drive : drives)
        if (const std::optional<int> k = ladder.FirstRung(drive); k && std::find(rungs.begin(), rungs.end(), *k) == rungs.end())
            rungs.push_back(*k);
    const std::size_t tasks = drives.size() + rungs.size();
    std::vector<std::array<double, 6>> amplitudes(tasks);
    const std::vector<std::exception_ptr> faults =
        RunKeepingFaults(tasks, static_cast<double>(tasks) * PeriodPowers(samples), [&](std::size_t i) {
            const double drive = i < drives.size() ? drives[i] : ladder.Drive(rungs[i - drives.size()]);
            amplitudes[i] = HarmonicAmplitudes(Outputs(SinePeriod(sol, drive, samples)));
        });
    for (std::size_t r = 0; r < rungs.size(); ++r)
        ladder.Provide(rungs[r], amplitudes[drives.size() + r], faults[drives.size() + r]);
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        RaiseIf(faults[i]);
        out.push_back(ladder.Apply(amplitudes[i], drives[i]));
    }
    return out;
}

Clipping ClippingAt(const CircuitSolution& sol, double v, const SampleState& s) {
    PositionState p[2];
    sol.Positions(v, s, p);
    Clipping c;
    for (int j = 0; j < sol.PositionCount(); ++j) {
        c.Grid = c.Grid || p[j].Vgk > 0;
        c.Cutoff = c.Cutoff || p[j].Ip == 0;
    }
    return c;
}

namespace {

// A limit reached at a sample: which, and at which position.
struct LimitHit {
    bool Found = false;
    SwingLimit Limit = SwingLimit::Grid;
    int Position = 0;
};

LimitHit LimitAt(const CircuitSolution& sol, double v, const SampleState& s) {
    PositionState p[2];
    sol.Positions(v, s, p);
    for (int j = 0; j < sol.PositionCount(); ++j) {
        if (p[j].Vgk >= 0) return {true, SwingLimit::Grid, j};
        if (p[j].Ip == 0) return {true, SwingLimit::Cutoff, j};
    }
    return {};
}

// Where one swing ends: the input peak at which a limit is reached (infinite:
// none on this side) and which limit.
struct SwingEnd {
    double Peak = std::numeric_limits<double>::infinity();
    LimitHit At;
};

// The smallest |v| on one side (sign) at which a limit is reached, to
// adjacent doubles: doubling out from 1 V, then bisection, each solve
// bracketed by the unknowns at the two ends.
SwingEnd SwingLimitSearch(const CircuitSolution& solution, int sign) {
    const std::unique_ptr<CircuitSolution> own = solution.Fresh();
    const CircuitSolution& sol = *own;
    SwingEnd side;
    SampleState lo = sol.Solve(0.0, sol.XAtQ, 16.0 * kEps * std::fabs(sol.XAtQ));
    if (const LimitHit h = LimitAt(sol, 0.0, lo); h.Found) {
        side.Peak = 0;
        side.At = h;
        return side;
    }
    double vlo = 0, vhi = 1;
    SampleState hi;
    LimitHit hit;
    for (;;) {
        try {
            hi = sol.Solve(sign * vhi, lo.X + sol.Slope * sign * (vhi - vlo), std::fabs(sol.Slope * (vhi - vlo)));
        } catch (const ArithmeticError&) {
            return side;  // drives beyond what the model covers (an unloaded choke's plate far above B+)
        } catch (const StageError&) {
            return side;
        }
        hit = LimitAt(sol, sign * vhi, hi);
        if (hit.Found) break;
        if (vhi > 100 * sol.Settings().Bplus) return side;  // no limit on this side
        vlo = vhi;
        lo = hi;
        vhi *= 2;
    }
    for (;;) {
        const double mid = vlo + 0.5 * (vhi - vlo);
        if (mid <= vlo || mid >= vhi) break;
        const double t = (mid - vlo) / (vhi - vlo);
        const SampleState s = sol.Solve(sign * mid, lo.X + t * (hi.X - lo.X), std::fabs(hi.X - lo.X) + 0.0);
        const LimitHit h = LimitAt(sol, sign * mid, s);
        if (h.Found) {
            vhi = mid;
            hi = s;
            hit = h;
        } else {
            vlo = mid;
            lo = s;
        }
    }
    side.Peak = vhi;
    side.At = hit;
    return side;
}

// A swing's end as the clip of that half: none beyond a drive of kClipReach × B+.
HalfClip HalfClipOf(const CircuitSolution& sol, const SwingEnd& end) {
    HalfClip clip;
    if (!(end.Peak <= kClipReach * sol.Settings().Bplus)) return clip;
    clip.Found = true;
    clip.Peak = end.Peak;
    clip.Limit = end.At.Limit;
    clip.Position = end.At.Position;
    return clip;
}

// The headroom from the limits of the two swings: the nearer one, and the
// output's swing at it (each end solved on a copy of its own).
Headroom HeadroomOfSwings(const CircuitSolution& sol, const SwingEnd& positive, const SwingEnd& negative) {
    const bool up = positive.Peak <= negative.Peak;
    const SwingEnd& first = up ? positive : negative;
    Headroom room;
    if (!std::isfinite(first.Peak)) throw StageError("No headroom: nothing limits this stage's swing");
    room.Peak = first.Peak;
    room.Limit = first.At.Limit;
    room.Position = first.At.Position;
    room.OnPositiveSwing = up;
    room.GridLimited = room.Limit == SwingLimit::Grid;
    if (room.Peak > 0) {
        const double low = sol.Fresh()->At(-room.Peak).Out, high = sol.Fresh()->At(room.Peak).Out;
        room.Swing = 0.5 * std::fabs(low - high);
        room.OutHigh = high;
        room.OutLow = low;
    }
    room.Rising = HalfClipOf(sol, positive);
    room.Falling = HalfClipOf(sol, negative);
    return room;
}

// A side's search in calls of pow: about 60 solves (doubling out, then
// bisection to adjacent doubles), about 21 us at the window's defaults.
constexpr double kSidePowers = 50 * kPowersPerSolve;

}  // namespace

Headroom HeadroomOf(const CircuitSolution& sol) {
    SwingEnd sides[2];
    WorkPool::Shared().RunSized(2, 2 * kSidePowers, [&](std::size_t i) { sides[i] = SwingLimitSearch(sol, i == 0 ? 1 : -1); });
    return HeadroomOfSwings(sol, sides[0], sides[1]);
}

namespace {

// Whether the small-drive ladder will likely be asked for a harmonic at this
// drive: some harmonic 2..5 of a coarse period (32 samples, a thirtieth of
// the work of the summary's) comes out within a few times the resolution
// floor. A guess only: it decides whether a rung is worked out ahead, never
// what the figures are.
bool LadderLikelyNeeded(const CircuitSolution& sol, double drive) {
    const std::array<double, 6> a = HarmonicAmplitudes(Outputs(SinePeriod(sol, drive, 32)));
    const double floor = kResolved * OutputRounding(sol);
    for (int h = 2; h <= 5; ++h)
        if (!(a[h] >= 4 * floor)) return true;
    return false;
}

}  // namespace

namespace {

// The tasks of SolveDrive's one job, by index. The work pool hands a job's
// indices out in increasing order (see WorkPool::Run), so a task may wait
// for a task of lower index, never for one of higher index: the rung's
// halves wait for the two swing searches, and the falling half for the
// rising half's decision. The period's halves, the longest tasks, come
// first, so that the caller takes one of them.
enum DriveTask : std::size_t {
    kPeriodRising,   // the period's rising half
    kPeriodFalling,  // its falling half
    kSwingUp,        // the headroom's search on the positive swing
    kSwingDown,      // and on the negative one (the second to end works out the headroom)
    kHalfDrives,     // the samples at ±half the drive
    kRungRising,     // the ladder's first rung, rising half (decides whether the rung is wanted)
    kRungFalling,    // its falling half
    kDriveTaskCount,
};

// The rung of the ladder a drive starts its search at, as the headroom's
// two searches give it.
struct RungPlan {
    int K = 0;
    double Cap = 0;  // V
};

// SolveDrive's job: each task one member function, each on a copy of the
// solution of its own; what a task leaves for a later one is handed over
// through the counters and flags below.
class DriveJob {
public:
    DriveJob(const CircuitSolution& sol, double drive, int samples, const std::vector<double>& sine)
        : sol_(sol), drive_(drive), samples_(samples), sine_(sine) {}

    void Run(std::size_t task) {
        switch (task) {
            case kPeriodRising: PeriodHalf(0); break;
            case kPeriodFalling: PeriodHalf(1); break;
            case kSwingUp: SwingSearch(0); break;
            case kSwingDown: SwingSearch(1); break;
            case kHalfDrives: HalfDrives(); break;
            case kRungRising: RungHalf(0); break;
            case kRungFalling: RungHalf(1); break;
            default: break;
        }
    }

    // The solution once the job has ended, its tasks' faults by index raised
    // in the order of one thread: the headroom, the period, the harmonics
    // (the caller's, the rung's among them); the half drives' own fault is
    // left to DriveSolution::HalfDrives().
    void TakeResult(const std::vector<std::exception_ptr>& faults, DriveSolution& out) {
        RaiseIf(faults[kSwingUp]);
        RaiseIf(faults[kSwingDown]);
        RaiseIf(roomFault_);
        out.Room = room_;
        RaiseIf(faults[kPeriodRising]);
        RaiseIf(faults[kPeriodFalling]);
        out.Period = JoinHalves(period_[0], period_[1], samples_);
        out.FirstRung = std::move(rung_);
    }
    const SampleState& HalfHigh() const { return halfHigh_; }
    const SampleState& HalfLow() const { return halfLow_; }

private:
    static int Sign(int half) { return half == 0 ? 1 : -1; }

    void PeriodHalf(int half) { period_[half] = HalfPeriod(sol_, drive_, sine_, Sign(half)); }

    // One swing's limit; the second search to end works out the headroom
    // from the two, so that only the joins are left to the caller.
    void SwingSearch(int side) {
        std::exception_ptr fault;
        try {
            sides_[side] = SwingLimitSearch(sol_, Sign(side));
            sideFound_[side] = true;
        } catch (...) {
            fault = std::current_exception();
        }
        if (sidesDone_.fetch_add(1, std::memory_order_acq_rel) == 1 && sideFound_[0] && sideFound_[1]) {
            try {
                room_ = HeadroomOfSwings(sol_, sides_[0], sides_[1]);
            } catch (...) {
                roomFault_ = std::current_exception();
            }
        }
        if (fault) std::rethrow_exception(fault);
    }

    void HalfDrives() {
        halfHigh_ = sol_.Fresh()->At(0.5 * drive_);
        halfLow_ = sol_.Fresh()->At(-0.5 * drive_);
    }

    bool SwingSearchesEnded() const { return sidesDone_.load(std::memory_order_acquire) == 2; }

    // Waits for tasks kSwingUp and kSwingDown, of lower index than the
    // rung's: taken before the rung's tasks, by threads that do not wait.
    void WaitForSwingSearches() const {
        while (!SwingSearchesEnded()) std::this_thread::yield();
    }

    // The rung the drive's ladder starts at, from the two searches (ended);
    // none when they failed, found no limit, or the drive takes no figure
    // from the ladder.
    std::optional<RungPlan> PlanRung() const {
        if (!sideFound_[0] || !sideFound_[1]) return std::nullopt;
        // The headroom's peak as HeadroomOfSwings takes it, and the ladder's cap from it.
        const SwingEnd& nearer = sides_[0].Peak <= sides_[1].Peak ? sides_[0] : sides_[1];
        if (!std::isfinite(nearer.Peak)) return std::nullopt;
        const double cap = SmallDriveCap(nearer.Peak);
        const std::optional<int> k = FirstRungFor(sol_, cap, drive_);
        if (!k) return std::nullopt;
        return RungPlan{*k, cap};
    }

    bool LikelyNeeded() const {
        try {
            return LadderLikelyNeeded(sol_, drive_);
        } catch (...) {
            return true;
        }
    }

    // Whether the rung is worked out, decided by the rising half (task
    // kRungRising) and waited for by the falling half: the rung only where
    // the ladder is likely to need it. The look at a coarse period needs the
    // drive only: with the searches still running (threads to spare) it is
    // taken beside them, otherwise after them and only where a rung could be asked.
    bool RungWanted(int half, const RungPlan& plan, std::optional<bool> lookedAhead) {
        if (half == 0) {
            const bool needed = lookedAhead ? *lookedAhead : LikelyNeeded();
            if (needed) rung_ = LadderRung{plan.K, plan.Cap, {}, nullptr};
            rungWanted_.store(needed ? 1 : 0, std::memory_order_release);
            return needed;
        }
        // kRungRising has a lower index: it decides without waiting for this task.
        int wanted;
        while ((wanted = rungWanted_.load(std::memory_order_acquire)) < 0) std::this_thread::yield();
        return wanted == 1;
    }

    // One half of the ladder's first rung; the second half to end works out
    // the rung's amplitudes.
    void RungHalf(int half) {
        std::optional<bool> lookedAhead;
        if (half == 0 && !SwingSearchesEnded()) lookedAhead = LikelyNeeded();
        WaitForSwingSearches();
        const std::optional<RungPlan> plan = PlanRung();
        if (!plan || !RungWanted(half, *plan, lookedAhead)) return;
        try {
            rungPeriod_[half] = HalfPeriod(sol_, RungDrive(plan->Cap, plan->K), sine_, Sign(half));
        } catch (...) {
            rungFault_[half] = std::current_exception();
        }
        if (rungHalvesDone_.fetch_add(1, std::memory_order_acq_rel) == 1) {
            // The rung as the ladder would have worked it out: the rising
            // half's fault first, as SinePeriod raises it.
            rung_->Fault = rungFault_[0] ? rungFault_[0] : rungFault_[1];
            if (!rung_->Fault) {
                try {
                    rung_->Amplitudes = HarmonicAmplitudes(Outputs(JoinHalves(rungPeriod_[0], rungPeriod_[1], samples_)));
                } catch (...) {
                    rung_->Fault = std::current_exception();
                }
            }
        }
    }

    const CircuitSolution& sol_;
    const double drive_;
    const int samples_;
    const std::vector<double>& sine_;

    std::vector<SampleState> period_[2];  // kPeriodRising, kPeriodFalling
    SwingEnd sides_[2];                       // kSwingUp, kSwingDown
    bool sideFound_[2] = {false, false};
    std::atomic<int> sidesDone_{0};
    Headroom room_;  // by the second search to end
    std::exception_ptr roomFault_;
    SampleState halfHigh_, halfLow_;  // kHalfDrives
    std::optional<LadderRung> rung_;  // set by kRungRising when the rung is wanted
    std::atomic<int> rungWanted_{-1};  // -1 until kRungRising decides, then 0 or 1
    std::vector<SampleState> rungPeriod_[2];
    std::exception_ptr rungFault_[2];
    std::atomic<int> rungHalvesDone_{0};
};

}  // namespace

// One job: the period's two halves, the two swings' limits, the samples at
// half the drive and the two halves of the ladder's first rung (DriveJob).
DriveSolution SolveDrive(const CircuitSolution& sol, double drive, int samples) {
    CheckSamples(samples);
    std::vector<double> scratch;
    DriveJob job(sol, drive, samples, Sines(samples, scratch));
    const std::vector<std::exception_ptr> faults = RunKeepingFaults(
        kDriveTaskCount, 2 * kSidePowers + 2 * PeriodPowers(samples), [&](std::size_t i) { job.Run(i); });
    DriveSolution out;
    job.TakeResult(faults, out);
    out.halfHigh_ = job.HalfHigh();
    out.halfLow_ = job.HalfLow();
    out.halfDrivesFault_ = faults[kHalfDrives];
    return out;
}

std::pair<SampleState, SampleState> DriveSolution::HalfDrives() const {
    RaiseIf(halfDrivesFault_);
    return {halfHigh_, halfLow_};
}

namespace {

// The quantities CyclePeaksOf takes the largest of, per position.
enum PeakQuantity { kPeakVpk, kPeakIp, kPeakPa, kPeakVhk, kPeakQuantities };

double PeakValue(const PositionState& p, int sections, double vh, int quantity) {
    switch (quantity) {
        case kPeakVpk: return p.Vpk;
        case kPeakIp: return p.Ip / sections;
        case kPeakPa: return p.Vpk * p.Ip / sections;
        default: return std::fabs(p.Vk - vh);
    }
}

// The samples of a period in the order of their inputs, from -peak to +peak:
// the third quarter's start to the end, then the start to the first quarter's end.
std::vector<int> RisingOrder(int samples) {
    std::vector<int> order;
    for (int k = 3 * samples / 4; k < samples; ++k) order.push_back(k);
    for (int k = 0; k <= samples / 4; ++k) order.push_back(k);
    return order;
}

// Parabola steps from a bracket of two sample spacings: near its largest
// value each quantity is a parabola to many digits, and after a few steps
// the largest value is within about 1e-12 of the continuous one.
constexpr int kParabolaSteps = 5;

}  // namespace

std::vector<CyclePeaks> CyclePeaksOf(const CircuitSolution& solution, double peak,
                                     const std::vector<SampleState>& period, double vh) {
    const int samples = static_cast<int>(period.size());
    CheckSamples(samples);
    const std::unique_ptr<CircuitSolution> own = solution.Fresh();
    const CircuitSolution& sol = *own;
    const int positions = sol.PositionCount(), n = sol.Sections();
    std::vector<double> scratch;
    const std::vector<double>& sine = Sines(samples, scratch);
    const std::vector<int> order = RisingOrder(samples);
    const int m = static_cast<int>(order.size());
    std::vector<double> input(m);
    std::vector<std::array<PositionState, 2>> states(m);
    for (int i = 0; i < m; ++i) input[i] = peak * sine[order[i]];
    for (int i = 0; i < m; ++i) sol.PositionsFromUnknown(input[i], period[order[i]], states[i].data());
    std::vector<CyclePeaks> out(positions);
    for (int j = 0; j < positions; ++j) {
        double best[kPeakQuantities];
        for (int q = 0; q < kPeakQuantities; ++q) {
            int at = 0;
            for (int i = 1; i < m; ++i)
                if (PeakValue(states[i][j], n, vh, q) > PeakValue(states[at][j], n, vh, q)) at = i;
            best[q] = PeakValue(states[at][j], n, vh, q);
            // The input's ends are samples of their own, the cycle's
            // extremes: a largest sample there stands (its neighbour lies
            // within 2e-5 of the drive). Inside, the continuous cycle
            // between the largest sample's neighbours: successive parabolas
            // through the best point and the nearest on either side.
            if (at == 0 || at == m - 1) continue;
            const double xlo = period[order[at - 1]].X, xhi = period[order[at + 1]].X;
            const double vlo = input[at - 1], vhi = input[at + 1];
            const auto value = [&](double v) {
                const double t = (v - vlo) / (vhi - vlo);
                const SampleState s = sol.Solve(v, xlo + t * (xhi - xlo), std::fabs(xhi - xlo));
                PositionState p[2];
                sol.PositionsFromUnknown(v, s, p);
                return PeakValue(p[j], n, vh, q);
            };
            double x[3] = {vlo, input[at], vhi};
            double f[3] = {PeakValue(states[at - 1][j], n, vh, q), best[q], PeakValue(states[at + 1][j], n, vh, q)};
            for (int step = 0; step < kParabolaSteps && x[2] - x[0] > 1e-9 * peak; ++step) {
                const double d0 = x[1] - x[0], d2 = x[1] - x[2], g0 = f[1] - f[0], g2 = f[1] - f[2];
                const double den = d0 * g2 - d2 * g0;
                double v = x[1] - 0.5 * (d0 * d0 * g2 - d2 * d2 * g0) / den;
                // Off the bracket, or no parabola (a flat stretch): the middle of the wider side.
                if (!(v > x[0] && v < x[2]) || v == x[1]) v = d0 > -d2 ? 0.5 * (x[0] + x[1]) : 0.5 * (x[1] + x[2]);
                const double fv = value(v);
                if (fv > f[1]) {
                    if (v < x[1]) {
                        x[2] = x[1], f[2] = f[1];
                    } else {
                        x[0] = x[1], f[0] = f[1];
                    }
                    x[1] = v, f[1] = fv;
                } else if (v < x[1]) {
                    x[0] = v, f[0] = fv;
                } else {
                    x[2] = v, f[2] = fv;
                }
            }
            best[q] = std::max(best[q], f[1]);
        }
        const OperatingPoint& q = sol.Points[j];
        out[j] = {best[kPeakVpk], best[kPeakIp], best[kPeakPa], std::max(best[kPeakVhk], std::fabs(q.Vk - vh))};
    }
    return out;
}

namespace {

// One pass of the clean output's search at one period length: from the drive
// e^u0, steps in u = log drive predicted from the slope of log THD against u
// (1 to start with: THD rises with the drive), each carried on a little past
// the predicted crossing so that it brackets it, then Brent's method on the
// bracket to `tol` in u.
struct CleanPass {
    const CircuitSolution& Sol;
    double LogLimit;
    double LogReach;
    int Samples;
    int Periods = 0;
    std::map<double, Harmonics> Done{};

    const Harmonics& At(double u) {
        const double drive = std::exp(u);
        auto it = Done.find(drive);
        if (it == Done.end()) {
            ++Periods;
            it = Done.emplace(drive, HarmonicsOf(Outputs(SinePeriod(Sol, drive, Samples)), drive)).first;
        }
        return it->second;
    }
    double Residual(double u) { return std::log(At(u).Thd) - LogLimit; }

    // The crossing in u, none when THD stays below the limit up to the
    // reach, the model gives out on the way up, or THD is above the limit
    // down to a millionth of a millionth of the start.
    std::optional<double> Find(double u, double slope, double minStep, double tol) {
        double f = Residual(u);
        const double floor = u - std::log(1e12);
        constexpr double kLargestStep = 2.0794415416798357;  // log 8
        for (int k = 0; k < 200; ++k) {
            if (f < 0 && u >= LogReach) return std::nullopt;
            if (f >= 0 && u <= floor) return std::nullopt;
            double step = -f / slope;
            step += std::copysign(std::max(0.1 * std::fabs(step), minStep), f < 0 ? 1.0 : -1.0);
            if ((step > 0) != (f < 0)) step = f < 0 ? minStep : -minStep;
            step = std::clamp(step, -kLargestStep, kLargestStep);
            const double next = std::min(u + step, LogReach);
            double fNext;
            try {
                fNext = Residual(next);
            } catch (const ArithmeticError&) {
                if (f < 0) return std::nullopt;  // beyond what the model covers on the way up
                throw;
            } catch (const StageError&) {
                if (f < 0) return std::nullopt;
                throw;
            }
            if ((fNext >= 0) != (f >= 0)) {
                const bool up = next > u;
                const double ua = up ? u : next, ub = up ? next : u, fa = up ? f : fNext, fb = up ? fNext : f;
                return BrentRoot([&](double x) { return Residual(x); }, ua, ub, fa, fb, tol).Root;
            }
            const double secant = (fNext - f) / (next - u);
            if (std::isfinite(secant) && secant > 0.05) slope = secant;
            u = next;
            f = fNext;
        }
        return std::nullopt;
    }
};

// Whether THD reaches the limit at the drive e^u; not where the model gives out.
bool ReachesLimitAt(CleanPass& pass, double u) {
    try {
        return pass.Residual(u) >= 0;
    } catch (const ArithmeticError&) {
        return false;
    } catch (const StageError&) {
        return false;
    }
}

}  // namespace

CleanSearch CleanOutputSearch(const CircuitSolution& sol, double limit, double start, double reach, int samples) {
    CleanSearch out;
    const double logLimit = std::log(limit), logReach = std::log(reach);
    const double u0 = std::min(std::log(start > 0 ? start : 1.0), logReach);
    // A coarse pass on a quarter of the samples to 1e-4, then the period's
    // own from there: a step or two and Brent's method to 1e-7 in log drive.
    CleanPass coarse{sol, logLimit, logReach, std::max(8, samples / 4 / 4 * 4)};
    const std::optional<double> near = coarse.Find(u0, 1.0, 1e-3, 1e-4);
    CleanPass fine{sol, logLimit, logReach, samples};
    std::optional<double> root;
    if (near) {
        root = fine.Find(*near, 1.0, 2e-7, 1e-7);
    } else if (ReachesLimitAt(fine, logReach)) {
        root = fine.Find(logReach, 1.0, 1e-3, 1e-7);  // the coarse period alone missed it
    }
    out.Periods = coarse.Periods + fine.Periods;
    if (!root) return out;
    out.Found = true;
    out.At = fine.At(*root);
    return out;
}

FivePointEstimate FivePointOf(double zero, double halfHigh, double halfLow, double high, double low) {
    const double b1 = (high - low + halfHigh - halfLow) / 3.0;
    const double b2 = (high + low - 2.0 * zero) / 4.0;
    const double b3 = (high - low - 2.0 * (halfHigh - halfLow)) / 6.0;
    const double b4 = (high + low - 4.0 * (halfHigh + halfLow) + 6.0 * zero) / 12.0;
    // Driven far past the headroom the five points can all sit in cut-off or
    // at the held grid: no fundamental, no estimate.
    if (!(std::fabs(b1) > 0)) return {};
    return {std::fabs(b2 / b1), std::fabs(b3 / b1), std::fabs(b4 / b1), true};
}

}  // namespace platograph
