#include "design/largesignal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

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

std::vector<SampleState> SinePeriod(const CircuitSolution& sol, double peak, int samples) {
    CheckSamples(samples);
    const int q = samples / 4;
    const std::vector<double> sine = SineTable(samples);
    // Each input of the first quarter comes back mirrored in the second and
    // negated in the second half: solve each once, walking out from 0 and
    // predicting each unknown from the last three.
    std::vector<SampleState> up(q + 1), down(q + 1);
    const double tiny = 16.0 * kEps * std::fabs(sol.XAtQ);
    up[0] = down[0] = sol.Solve(0.0, sol.XAtQ, tiny);
    for (int sign = -1; sign <= 1; sign += 2) {
        std::vector<SampleState>& r = sign > 0 ? up : down;
        const auto v = [&](int j) { return sign * peak * sine[j]; };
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
    }
    std::vector<SampleState> out(samples);
    for (int k = 0; k < samples; ++k) {
        const auto [j, negative] = QuarterIndex(k, samples);
        out[k] = negative ? down[j] : up[j];
    }
    return out;
}

std::array<double, 6> HarmonicAmplitudes(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    CheckSamples(n);
    const std::vector<double> sine = SineTable(n);
    std::array<double, 6> amplitude{};
    for (int h = 1; h <= 5; ++h) {
        double re = 0, im = 0;
        for (int k = 0; k < n; ++k) {
            const int index = (h * k) % n;
            re += x[k] * sine[(index + n / 4) % n];
            im += x[k] * sine[index];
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

// The harmonics at drives of the ladder cap·10^-k, each period solved once.
class Ladder {
public:
    Ladder(const CircuitSolution& sol, double cap, int samples) : sol_(sol), cap_(cap), samples_(samples) {}

    // Amplitudes at rung k.
    const std::array<double, 6>& At(int k) {
        auto it = rungs_.find(k);
        if (it == rungs_.end())
            it = rungs_.emplace(k, HarmonicAmplitudes(Outputs(SinePeriod(sol_, Drive(k), samples_)))).first;
        return it->second;
    }
    double Drive(int k) const { return cap_ * std::pow(10.0, -k); }

    // The harmonics at `drive` from its own amplitudes, each unresolved one
    // (the fundamental too) from the smallest rung above the drive that resolves it.
    Harmonics Apply(std::array<double, 6> a, double drive) {
        const double floor = kResolved * Noise(sol_);
        if (!(cap_ > drive) || !(floor > 0)) return FromAmplitudes(a, drive);
        // The smallest rung at least ten times the drive.
        int first = static_cast<int>(std::floor(std::log10(cap_ / drive))) - 1;
        first = std::clamp(first, 0, 40);
        // An unresolved fundamental is the small-signal gain's.
        if (a[1] < floor) a[1] = std::fabs(sol_.Small.Gain) * drive;
        for (int h = 2; h <= 5; ++h) {
            if (a[h] >= floor) continue;
            int k = first;
            while (k > 0 && At(k)[h] < floor) --k;
            const std::array<double, 6>& r = At(k);
            const double ratio = drive / Drive(k);
            // Harmonic h falls as the h-th power of the drive.
            a[h] = r[h] * std::pow(ratio, h);
        }
        return FromAmplitudes(a, drive);
    }

private:
    const CircuitSolution& sol_;
    double cap_;
    int samples_;
    std::map<int, std::array<double, 6>> rungs_;
};

}  // namespace

Harmonics HarmonicsOf(const std::vector<double>& outputs, double drive) {
    return FromAmplitudes(HarmonicAmplitudes(outputs), drive);
}

Harmonics HarmonicsAt(const CircuitSolution& sol, double drive, const std::vector<SampleState>& period, double cap) {
    Ladder ladder(sol, cap, static_cast<int>(period.size()));
    return ladder.Apply(HarmonicAmplitudes(Outputs(period)), drive);
}

std::vector<Harmonics> SweepDrives(const CircuitSolution& sol, double top, double cap, int points, int samples) {
    std::vector<Harmonics> out;
    if (!(top >= kSweepStart) || points < 1) return out;
    Ladder ladder(sol, cap, samples);
    const int n = top > kSweepStart ? std::max(points, 2) : 1;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double drive = i == 0       ? kSweepStart
                             : i == n - 1 ? top
                                          : kSweepStart * std::pow(top / kSweepStart, double(i) / (n - 1));
        out.push_back(ladder.Apply(HarmonicAmplitudes(Outputs(SinePeriod(sol, drive, samples))), drive));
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
Side SideLimit(const CircuitSolution& sol, int sign) {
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

}  // namespace

Headroom HeadroomOf(const CircuitSolution& sol) {
    const Side positive = SideLimit(sol, 1), negative = SideLimit(sol, -1);
    const bool up = positive.Peak <= negative.Peak;
    const Side& first = up ? positive : negative;
    Headroom room;
    if (!std::isfinite(first.Peak)) throw StageError("No headroom: nothing limits this stage's swing");
    room.Peak = first.Peak;
    room.Limit = first.At.Limit;
    room.Position = first.At.Position;
    room.OnPositiveSwing = up;
    room.GridLimited = room.Limit == SwingLimit::Grid;
    if (room.Peak > 0) room.Swing = 0.5 * std::fabs(sol.At(-room.Peak).Out - sol.At(room.Peak).Out);
    return room;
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
