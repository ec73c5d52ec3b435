#include "design/stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "design/rootfind.h"
#include "design/slopes.h"
#include "model/arith.h"

namespace platograph {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// Absolute floor of the per-sample solves, A: far below a unit in the last
// place of any current the stage carries, it only ends a solve whose root is
// a current of practically 0 (the tube cut off).
constexpr double kCurrentFloor = 1e-24;

void RequireFinite(double v, const char* name) {
    if (!std::isfinite(v)) throw StageError(std::string("No operating point: ") + name + " is not a finite number");
}

void CheckSupply(const StageCircuit& c) {
    RequireFinite(c.Bplus, "B+");
    RequireFinite(c.Ra, "Ra");
    RequireFinite(c.Rk, "Rk");
    if (!(c.Bplus > 0)) throw StageError("No operating point: B+ must be above 0 V");
    if (c.Ra < 0) throw StageError("No operating point: Ra must not be negative");
    if (c.Rk < 0) throw StageError("No operating point: Rk must not be negative");
    if (!(c.Ra + c.Rk > 0)) throw StageError("No operating point: Ra + Rk must be above 0 ohm");
}

void CheckLoad(const StageCircuit& c) {
    if (!(c.Ra > 0)) throw StageError("No output: Ra must be above 0 ohm for a signal at the plate");
    if (std::isnan(c.RL) || !(c.RL > 0)) throw StageError("No output: RL must be above 0 ohm, or none");
}

void CheckDrive(double drive) {
    if (!(drive > 0) || !std::isfinite(drive)) throw StageError("The drive must be a number above 0 V");
}

[[noreturn]] void RaiseModelFault(const ArithmeticError& e) {
    throw StageError(std::string("The tube model fails on this stage: ") + e.what());
}

// sin(2πk/n) for k = 0..n-1 from one quarter, so that the symmetries of the
// period hold exactly: sin at k and n/2 - k agree, at k and n/2 + k are opposite.
std::vector<double> SineTable(int n) {
    const int q = n / 4;
    std::vector<double> quarter(q + 1);
    for (int j = 0; j < q; ++j) quarter[j] = std::sin(2.0 * std::numbers::pi * j / n);
    quarter[q] = 1.0;
    std::vector<double> table(n);
    for (int k = 0; k < n; ++k) {
        if (k <= q)
            table[k] = quarter[k];
        else if (k <= 2 * q)
            table[k] = quarter[2 * q - k];
        else if (k <= 3 * q)
            table[k] = -quarter[k - 2 * q];
        else
            table[k] = -quarter[4 * q - k];
    }
    return table;
}

double Extrapolate2(double x0, double y0, double x1, double y1, double x) {
    return y1 + (y1 - y0) / (x1 - x0) * (x - x1);
}

double Extrapolate3(double x0, double y0, double x1, double y1, double x2, double y2, double x) {
    const double l0 = (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2));
    const double l1 = (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2));
    const double l2 = (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    return y0 * l0 + y1 * l1 + y2 * l2;
}

double AcLoad(const StageCircuit& c) { return c.RL == kNoLoad ? c.Ra : Parallel(c.Ra, c.RL); }

}  // namespace

OperatingPoint SolveOperatingPoint(const StageCircuit& c, const TubeModel& model, const TubeLimits& limits) {
    CheckSupply(c);
    try {
        const double rsum = c.Ra + c.Rk;
        const double top = CheckedDivide(c.Bplus, rsum);
        const auto f = [&](double i) { return i - PlateCurrent(-i * c.Rk, c.Bplus - i * rsum, model); };
        const double f0 = f(0.0);
        if (!(f0 < 0)) throw StageError("No operating point: no plate current flows at this B+");
        OperatingPoint q;
        q.Iq = BrentRoot(f, 0.0, top, f0, f(top)).Root;
        if (!(q.Iq > 0)) throw StageError("No operating point: no plate current flows at this B+");
        q.Vk = q.Iq * c.Rk;
        q.Vp = c.Bplus - q.Iq * c.Ra;
        q.Vpk = c.Bplus - q.Iq * rsum;  // the plate voltage of the equation itself
        q.Vgk = -q.Vk;
        q.Pa = q.Vpk * q.Iq;
        q.OverVmax = q.Vpk > limits.Vmax;
        q.OverImax = q.Iq > limits.Imax;
        q.OverWp = q.Pa > limits.Wp;
        return q;
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
}

SmallSignal SmallSignalAt(const StageCircuit& c, const OperatingPoint& q, const TubeModel& model) {
    CheckLoad(c);
    try {
        const PlateSlopes slopes = PlateCurrentSlopes(q.Vgk, q.Vpk, model);
        // Beyond about 280 V between plate and cathode the model's current
        // falls as the grid rises (its exponent term outgrows the power of
        // ten): gm < 0 there, and the figures say so. Only a stage with no
        // slope at all has no small-signal figures.
        if (!(slopes.Ga > 0)) throw StageError("No gain: the plate current does not follow the plate voltage at this operating point");
        if (slopes.Gm == 0) throw StageError("No gain: the plate current does not follow the grid at this operating point");
        SmallSignal s;
        s.Gm = slopes.Gm;
        s.Rp = CheckedDivide(1.0, slopes.Ga);
        s.Mu = CheckFinite(s.Gm * s.Rp);
        s.Rac = AcLoad(c);
        s.Rku = c.Bypassed ? 0.0 : c.Rk;
        const double feedback = CheckFinite((s.Mu + 1.0) * s.Rku);
        s.Gain = CheckedDivide(-s.Mu * s.Rac, CheckFinite(s.Rac + s.Rp + feedback));
        s.GainDb = 20.0 * std::log10(std::fabs(s.Gain));
        s.Zout = Parallel(c.Ra, CheckFinite(s.Rp + feedback));
        CheckFinite(s.GainDb);
        return s;
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
}

StageSolver::StageSolver(const OperatingPoint& q, const SmallSignal& small, const TubeModel& model)
    : model_(model),
      iq_(q.Iq),
      vgk_(q.Vgk),
      vpk_(q.Vpk),
      rac_(small.Rac),
      rku_(small.Rku),
      rsum_(small.Rac + small.Rku),
      top_(q.Iq + CheckedDivide(q.Vpk, small.Rac + small.Rku)),
      slope_(-CheckedDivide(small.Gain, small.Rac)) {}

double StageSolver::Residual(double ip, double v) const {
    ++evaluations_;
    return ip - PlateCurrent(vgk_ + v - (ip - iq_) * rku_, vpk_ - (ip - iq_) * rsum_, model_);
}

double StageSolver::Current(double v) const {
    return CurrentNear(v, iq_ + slope_ * v, 0.25 * std::fabs(slope_ * v));
}

double StageSolver::CurrentNear(double v, double guess, double width) const {
    // The residual is -PlateCurrent <= 0 at 0 A, and the current itself > 0 at
    // top_, where the plate-to-cathode voltage is 0: the root lies between.
    // Start from a small bracket around the guess and widen it fourfold until
    // the signs differ.
    guess = std::clamp(guess, 0.0, top_);
    double w = std::max(width, 16.0 * kEps * guess + kCurrentFloor);
    double a = std::max(0.0, guess - w), fa = Residual(a, v);
    double b, fb;
    if (fa > 0) {
        do {
            if (a == 0.0) throw StageError("No solution: the plate current is not defined at this input");
            b = a;
            fb = fa;
            w *= 4;
            a = std::max(0.0, b - w);
            fa = Residual(a, v);
        } while (fa > 0);
    } else {
        b = std::min(top_, guess + w);
        fb = Residual(b, v);
        while (fb < 0) {
            if (b == top_) throw StageError("No solution: the plate current is not defined at this input");
            a = b;
            fa = fb;
            w *= 4;
            b = std::min(top_, a + w);
            fb = Residual(b, v);
        }
    }
    return BrentRoot([&](double ip) { return Residual(ip, v); }, a, b, fa, fb, kCurrentFloor).Root;
}

std::vector<double> StageSolver::SinePeriod(double peak, int samples) const {
    if (samples < 8 || samples % 4 != 0) throw StageError("A sine period needs a multiple of 4 samples, at least 8");
    const int q = samples / 4;
    const std::vector<double> sine = SineTable(samples);
    // sin(2πk/n) takes each value of the first quarter once more in the second
    // and its negative in the other half: solve each input once, walking out
    // from 0 and predicting each current from the last three.
    std::vector<double> up(q + 1), down(q + 1);
    const double tiny = 16.0 * kEps * iq_ + kCurrentFloor;
    up[0] = down[0] = CurrentNear(0.0, iq_, tiny);
    for (int sign = -1; sign <= 1; sign += 2) {
        std::vector<double>& r = sign > 0 ? up : down;
        const auto v = [&](int j) { return sign * peak * sine[j]; };
        for (int j = 1; j <= q; ++j) {
            double guess, width;
            if (j == 1) {
                guess = r[0] + slope_ * v(1);
                width = 0.25 * std::fabs(slope_ * v(1));
            } else if (j == 2) {
                guess = Extrapolate2(v(0), r[0], v(1), r[1], v(2));
                width = 0.25 * std::fabs(r[1] - r[0]);
            } else {
                guess = Extrapolate3(v(j - 3), r[j - 3], v(j - 2), r[j - 2], v(j - 1), r[j - 1], v(j));
                width = 2.0 * std::fabs(guess - Extrapolate2(v(j - 2), r[j - 2], v(j - 1), r[j - 1], v(j)));
            }
            r[j] = CurrentNear(v(j), guess, width + tiny);
        }
    }
    std::vector<double> out(samples);
    for (int k = 0; k < samples; ++k) {
        if (k <= q)
            out[k] = up[k];
        else if (k <= 2 * q)
            out[k] = up[2 * q - k];
        else if (k <= 3 * q)
            out[k] = down[k - 2 * q];
        else
            out[k] = down[4 * q - k];
    }
    return out;
}

Harmonics HarmonicsOf(const std::vector<double>& currents, double iq, double rac, double drive) {
    const int n = static_cast<int>(currents.size());
    if (n < 8 || n % 4 != 0) throw StageError("A sine period needs a multiple of 4 samples, at least 8");
    const std::vector<double> sine = SineTable(n);
    std::array<double, 6> amplitude{};
    for (int h = 1; h <= 5; ++h) {
        double re = 0, im = 0;
        for (int k = 0; k < n; ++k) {
            const double x = currents[k] - iq;
            const int index = (h * k) % n;
            re += x * sine[(index + n / 4) % n];
            im += x * sine[index];
        }
        amplitude[h] = std::hypot(re, im);
    }
    if (!(amplitude[1] > 0)) throw StageError("No signal reaches the output at this drive");
    Harmonics out;
    out.Drive = drive;
    out.OutputPeak = 2.0 * amplitude[1] / n * rac;
    double sum = 0;
    for (int h = 2; h <= 5; ++h) {
        out.Hd[h - 2] = amplitude[h] / amplitude[1];
        sum += out.Hd[h - 2] * out.Hd[h - 2];
    }
    out.Thd = std::sqrt(sum);
    return out;
}

Headroom HeadroomOf(const StageSolver& solver, const OperatingPoint& q, const SmallSignal& small,
                    const TubeModel& model) {
    const double rsum = small.Rac + small.Rku;
    // Positive swing: the input at which the grid reaches the cathode, where
    // ip = PlateCurrent(0, Vpk - (ip - Iq)·(Rac + Rku)) and v = (ip - Iq)·Rku - Vgk.
    double positive = -q.Vgk;
    if (small.Rku > 0) {
        const auto h = [&](double ip) { return ip - PlateCurrent(0.0, q.Vpk - (ip - q.Iq) * rsum, model); };
        const double top = q.Iq + q.Vpk / rsum;
        const double ipTop = BrentRoot(h, 0.0, top, h(0.0), h(top)).Root;
        positive = (ipTop - q.Iq) * small.Rku - q.Vgk;
    }
    // Negative swing: the current reaches 0 where the tube cuts off at the
    // plate voltage of zero current. The cut-off grid voltage is found by
    // bisection to adjacent doubles on "the model gives no current".
    const double ep0 = q.Vpk + q.Iq * rsum;
    const double g0 = q.Vgk + q.Iq * small.Rku;
    const auto conducts = [&](double eg) { return PlateCurrent(eg, ep0, model) > 0; };
    double negative = std::numeric_limits<double>::infinity();
    double hi = g0, step = std::max(1.0, ep0 / model.MuBase), lo = hi - step;
    bool found = true;
    for (int guard = 0; conducts(lo); ++guard) {
        if (guard == 64) {
            found = false;
            break;
        }
        step *= 2;
        lo = hi - step;
    }
    if (found && conducts(hi)) {
        for (;;) {
            const double mid = lo + 0.5 * (hi - lo);
            if (mid <= lo || mid >= hi) break;
            (conducts(mid) ? hi : lo) = mid;
        }
        negative = g0 - lo;
    } else if (found) {
        negative = 0;
    }
    Headroom room;
    room.GridLimited = positive <= negative;
    room.Peak = std::max(0.0, std::min(positive, negative));
    if (room.Peak > 0)
        room.Swing = 0.5 * (solver.Output(solver.Current(-room.Peak)) - solver.Output(solver.Current(room.Peak)));
    return room;
}

StageDesign DesignStage(const StageCircuit& c, double drive, const TubeModel& model, const TubeLimits& limits) {
    StageDesign d;
    d.Circuit = c;
    d.Drive = drive;
    d.Q = SolveOperatingPoint(c, model, limits);
    d.Small = SmallSignalAt(c, d.Q, model);
    CheckDrive(drive);
    try {
        const double rsum = d.Small.Rac + d.Small.Rku;
        d.AcLine.Slope = -CheckedDivide(1.0, rsum);
        d.AcLine.ZeroCurrent = {d.Q.Vpk + d.Q.Iq * rsum, 0.0};
        d.AcLine.ZeroVoltage = {0.0, d.Q.Iq + d.Q.Vpk / rsum};
        const StageSolver solver(d.Q, d.Small, model);
        d.Room = HeadroomOf(solver, d.Q, d.Small, model);
        d.BeyondHeadroom = drive > d.Room.Peak;
        const std::vector<double> period = solver.SinePeriod(drive, 1024);
        d.Distortion = HarmonicsOf(period, d.Q.Iq, d.Small.Rac, drive);
        const double high = period[256], low = period[768], zero = period[0];
        d.SwingHigh = {solver.PlateVoltage(high), high};
        d.SwingLow = {solver.PlateVoltage(low), low};
        // The five-point schedule at sin = 1, 1/2, 0, -1/2, -1.
        const double halfHigh = solver.Current(0.5 * drive), halfLow = solver.Current(-0.5 * drive);
        const double b1 = (high - low + halfHigh - halfLow) / 3.0;
        const double b2 = (high + low - 2.0 * zero) / 4.0;
        const double b3 = (high - low - 2.0 * (halfHigh - halfLow)) / 6.0;
        const double b4 = (high + low - 4.0 * (halfHigh + halfLow) + 6.0 * zero) / 12.0;
        // Driven far past the headroom the five points can all sit in cut-off
        // or past the positive-grid limit: no fundamental, no estimate.
        if (std::fabs(b1) > 0) d.FivePoint = {std::fabs(b2 / b1), std::fabs(b3 / b1), std::fabs(b4 / b1), true};
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
    return d;
}

std::vector<Harmonics> DistortionSweep(const StageDesign& d, const TubeModel& model, int points, int samples) {
    std::vector<Harmonics> out;
    const double top = d.Room.Peak;
    if (!(top >= kSweepStart) || points < 1) return out;
    try {
        const StageSolver solver(d.Q, d.Small, model);
        const int n = top > kSweepStart ? std::max(points, 2) : 1;
        out.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double drive = i == 0 ? kSweepStart
                                 : i == n - 1 ? top
                                              : kSweepStart * std::pow(top / kSweepStart, double(i) / (n - 1));
            out.push_back(HarmonicsOf(solver.SinePeriod(drive, samples), d.Q.Iq, d.Small.Rac, drive));
        }
    } catch (const ArithmeticError& e) {
        RaiseModelFault(e);
    }
    return out;
}

double DriveRms(double peak) {
    CheckDrive(peak);
    return peak / std::numbers::sqrt2;
}

double DriveDbv(double peak) { return 20.0 * std::log10(DriveRms(peak)); }

}  // namespace platograph
