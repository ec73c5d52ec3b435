#include "design/largesignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <exception>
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

double Noise(const CircuitSolution& s) { return kRoundingUlps * kEps * s.OutputScale; }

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

Harmonics FromAmplitudes(const std::array<double, 6>& a, double drive) {
    if (!(a[1] > 0)) throw StageError("No signal reaches the output at this drive");
    Harmonics out;
    out.Drive = drive;
    out.OutputPeak = a[1];
    double sum = 0;
    for (int h = 2; h <= 5; ++h) {
        out.Hd[h - 2] = a[h] / a[1];
        sum += out.Hd[h - 2] * out.Hd[h - 2];
    }
    out.Thd = std::sqrt(sum);
    return out;
}

// The drive of rung k of the ladder below cap, V.
double RungDrive(double cap, int k) { return cap * std::pow(10.0, -k); }

// The rung the ladder's search starts at for a drive, none when the drive
// takes no figure from the ladder: the smallest rung at least ten times the drive.
std::optional<int> FirstRungFor(const CircuitSolution& sol, double cap, double drive) {
    const double floor = kResolved * Noise(sol);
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
        const double floor = kResolved * Noise(sol_);
        const std::optional<int> first = FirstRung(drive);
        if (!first) return FromAmplitudes(a, drive);
        // An unresolved fundamental is the small-signal gain's.
        if (a[1] < floor) a[1] = std::fabs(sol_.Small.Gain) * drive;
        for (int h = 2; h <= 5; ++h) {
            if (a[h] >= floor) continue;
            int k = *first;
            while (k > 0 && At(k)[h] < floor) --k;
            const std::array<double, 6>& r = At(k);
            const double ratio = drive / Drive(k);
            // Harmonic h falls as the h-th power of the drive.
            a[h] = r[h] * std::pow(ratio, h);
        }
        return FromAmplitudes(a, drive);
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

struct Hit {
    bool Found = false;
    SwingLimit Limit = SwingLimit::Grid;
    int Position = 0;
};

Hit LimitAt(const CircuitSolution& sol, double v, const SampleState& s) {
    PositionState p[2];
    sol.Positions(v, s, p);
    for (int j = 0; j < sol.PositionCount(); ++j) {
        if (p[j].Vgk >= 0) return {true, SwingLimit::Grid, j};
        if (p[j].Ip == 0) return {true, SwingLimit::Cutoff, j};
    }
    return {};
}

struct Side {
    double Peak = std::numeric_limits<double>::infinity();
    Hit At;
};

// The smallest |v| on one side (sign) at which a limit is reached, to
// adjacent doubles: doubling out from 1 V, then bisection, each solve
// bracketed by the unknowns at the two ends.
Side SideLimit(const CircuitSolution& solution, int sign) {
    const std::unique_ptr<CircuitSolution> own = solution.Fresh();
    const CircuitSolution& sol = *own;
    Side side;
    SampleState lo = sol.Solve(0.0, sol.XAtQ, 16.0 * kEps * std::fabs(sol.XAtQ));
    if (const Hit h = LimitAt(sol, 0.0, lo); h.Found) {
        side.Peak = 0;
        side.At = h;
        return side;
    }
    double vlo = 0, vhi = 1;
    SampleState hi;
    Hit hit;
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
        const Hit h = LimitAt(sol, sign * mid, s);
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

// The headroom from the limits of the two swings: the nearer one, and the
// output's swing at it (each end solved on a copy of its own).
Headroom RoomOf(const CircuitSolution& sol, const Side& positive, const Side& negative) {
    const bool up = positive.Peak <= negative.Peak;
    const Side& first = up ? positive : negative;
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
    }
    return room;
}

// A side's search in calls of pow: about 60 solves (doubling out, then
// bisection to adjacent doubles), about 21 us at the window's defaults.
constexpr double kSidePowers = 50 * kPowersPerSolve;

}  // namespace

Headroom HeadroomOf(const CircuitSolution& sol) {
    Side sides[2];
    WorkPool::Shared().RunSized(2, 2 * kSidePowers, [&](std::size_t i) { sides[i] = SideLimit(sol, i == 0 ? 1 : -1); });
    return RoomOf(sol, sides[0], sides[1]);
}

namespace {

// Whether the small-drive ladder will likely be asked for a harmonic at this
// drive: some harmonic 2..5 of a coarse period (32 samples, a thirtieth of
// the work of the summary's) comes out within a few times the resolution
// floor. A guess only: it decides whether a rung is worked out ahead, never
// what the figures are.
bool LadderLikelyNeeded(const CircuitSolution& sol, double drive) {
    const std::array<double, 6> a = HarmonicAmplitudes(Outputs(SinePeriod(sol, drive, 32)));
    const double floor = kResolved * Noise(sol);
    for (int h = 2; h <= 5; ++h)
        if (!(a[h] >= 4 * floor)) return true;
    return false;
}

}  // namespace

DriveSolution SolveDrive(const CircuitSolution& sol, double drive, int samples) {
    CheckSamples(samples);
    std::vector<double> scratch;
    const std::vector<double>& sine = Sines(samples, scratch);
    // One job: the period's two halves (the longest tasks first, so that the
    // caller takes one of them), the two swings' limits, the samples at half
    // the drive and the two halves of the ladder's first rung, each task on a
    // copy of the solution of its own. The rung's drive comes from the
    // headroom: its tasks wait for the two searches, which lower indices
    // have taken before them (a thread running the job alone runs them
    // first). The second search to end works out the headroom from the two,
    // and the second rung half to end the rung's amplitudes, so that only
    // the joins are left to the caller.
    Side sides[2];
    bool sideFound[2] = {false, false};
    std::atomic<int> sidesDone{0};
    Headroom room;
    std::exception_ptr roomFault;
    std::vector<SampleState> half[2], rungHalf[2];
    std::exception_ptr rungFault[2];
    std::atomic<int> rungHalvesDone{0};
    std::optional<LadderRung> rung;  // set by the rung's first task when it works the rung out
    std::atomic<int> rungWanted{-1};  // -1 until decided, then 0 or 1
    DriveSolution out;
    const auto waitForSides = [&] {
        while (sidesDone.load(std::memory_order_acquire) < 2) std::this_thread::yield();
    };
    const std::vector<std::exception_ptr> faults =
        RunKeepingFaults(7, 2 * kSidePowers + 2 * PeriodPowers(samples), [&](std::size_t i) {
            switch (i) {
                case 0:
                case 1: half[i] = HalfPeriod(sol, drive, sine, i == 0 ? 1 : -1); break;
                case 2:
                case 3: {
                    const std::size_t s = i - 2;
                    std::exception_ptr fault;
                    try {
                        sides[s] = SideLimit(sol, s == 0 ? 1 : -1);
                        sideFound[s] = true;
                    } catch (...) {
                        fault = std::current_exception();
                    }
                    if (sidesDone.fetch_add(1, std::memory_order_acq_rel) == 1 && sideFound[0] && sideFound[1]) {
                        try {
                            room = RoomOf(sol, sides[0], sides[1]);
                        } catch (...) {
                            roomFault = std::current_exception();
                        }
                    }
                    if (fault) std::rethrow_exception(fault);
                    break;
                }
                case 4:
                    out.halfHigh_ = sol.Fresh()->At(0.5 * drive);
                    out.halfLow_ = sol.Fresh()->At(-0.5 * drive);
                    break;
                default: {
                    // The rung is worked out only where the ladder is likely to
                    // need it: the first of these tasks looks at a coarse period
                    // of the drive, the second waits for its decision. The look
                    // needs the drive only: with the searches still running
                    // (threads to spare) it is taken beside them, otherwise
                    // after them, and only where a rung could be asked.
                    const std::size_t r = i - 5;
                    const auto likelyNeeded = [&] {
                        try {
                            return LadderLikelyNeeded(sol, drive);
                        } catch (...) {
                            return true;
                        }
                    };
                    std::optional<bool> needed;
                    if (r == 0 && sidesDone.load(std::memory_order_acquire) < 2) needed = likelyNeeded();
                    waitForSides();
                    if (!sideFound[0] || !sideFound[1]) return;
                    // The headroom's peak as RoomOf takes it, and the ladder's cap from it.
                    const Side& nearer = sides[0].Peak <= sides[1].Peak ? sides[0] : sides[1];
                    if (!std::isfinite(nearer.Peak)) return;
                    const double cap = SmallDriveCap(nearer.Peak);
                    const std::optional<int> k = FirstRungFor(sol, cap, drive);
                    if (!k) return;
                    if (r == 0) {
                        if (!needed) needed = likelyNeeded();
                        if (*needed) rung = LadderRung{*k, cap, {}, nullptr};
                        rungWanted.store(*needed ? 1 : 0, std::memory_order_release);
                    } else {
                        while (rungWanted.load(std::memory_order_acquire) < 0) std::this_thread::yield();
                    }
                    if (rungWanted.load(std::memory_order_acquire) == 0) return;
                    try {
                        rungHalf[r] = HalfPeriod(sol, RungDrive(cap, *k), sine, r == 0 ? 1 : -1);
                    } catch (...) {
                        rungFault[r] = std::current_exception();
                    }
                    if (rungHalvesDone.fetch_add(1, std::memory_order_acq_rel) == 1) {
                        // The rung as the ladder would have worked it out: the
                        // rising half's fault first, as SinePeriod raises it.
                        rung->Fault = rungFault[0] ? rungFault[0] : rungFault[1];
                        if (!rung->Fault) {
                            try {
                                rung->Amplitudes =
                                    HarmonicAmplitudes(Outputs(JoinHalves(rungHalf[0], rungHalf[1], samples)));
                            } catch (...) {
                                rung->Fault = std::current_exception();
                            }
                        }
                    }
                }
            }
        });
    // Faults in the order of one thread: the headroom, the period, the
    // harmonics (the caller's, the rung's among them), the half drives.
    RaiseIf(faults[2]);
    RaiseIf(faults[3]);
    RaiseIf(roomFault);
    out.Room = room;
    RaiseIf(faults[0]);
    RaiseIf(faults[1]);
    out.Period = JoinHalves(half[0], half[1], samples);
    out.halvesFault_ = faults[4];
    out.FirstRung = std::move(rung);
    return out;
}

std::pair<SampleState, SampleState> DriveSolution::Halves() const {
    RaiseIf(halvesFault_);
    return {halfHigh_, halfLow_};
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
