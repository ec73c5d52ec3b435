// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/biasline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "parallel/workpool.h"

namespace platograph {

// Why searching gives the walk's currents (the default model's constants,
// 0 <= Rk < inf, End I <= 1200 mA, so every current tested lies in 0..1.2 A).
//
// With Eg = -Rk·i the walk tests sum(i) = PlateVoltage(-Rk·i, i) + Rk·i
//   = (i·10^(Rk·i/DecadeVolts)/CurrentScale)^(1/n) + Rk·i·(MuBase + 1 - (Rk·i)^MuExponent),
//   n = LawExponent + Rk·i/ExponentVolts.
// The second term rises with i: its slope is Rk·(14 - 1.001·(Rk·i)^0.001) >= 11·Rk
// for every double Rk·i. The first, h, rises too: d ln h/di =
//   [LawExponent/i + Rk·(1/ExponentVolts + LawExponent·ln10/DecadeVolts
//                        - (ln i - ln CurrentScale)/ExponentVolts)] / n²,
// and the bracket's factor of Rk is 0.0699 + 0.5283 - (ln i + 8.369)/14.3 >= 0
// for i <= 1.204 A. The rise from one 0.01 mA step to the next is then at least
// about 1e-7 of the sum (h stays below 600 V there), many orders above the few
// units in the last place the computed sum can be off, so the computed sums
// rise strictly from step to step: a step tests false (the walk goes on) below
// the volt's stop and true from it on, and the stop of each volt is the first
// step that tests true, found by a search from anywhere below it.
//
// Faults: Rk·i overflowing, 10^(Rk·i/DecadeVolts) overflowing (drops above
// about 1800 V) and i/G overflowing are the only ones (all "Floating point
// overflow"); each quantity grows with the step, so a step that fails is
// followed by failing steps only and the search treats a failure as a stop,
// which raises exactly where the walk would first have evaluated a failing step.
// tests/model/test_biasline.cpp checks the strict rise and the failures over
// every step to 1.2 A for a table of Rk from 0 to 1e300, and the search against
// the walk volt for volt.

namespace {

constexpr std::int32_t kMinRangeVolts = 48;  // volts per task at least

struct Probe {
    std::size_t k = std::numeric_limits<std::size_t>::max();
    double total = 0;  // V
    bool fault = false;
    std::string message;
};

// The walk's test quantity at step k, each step evaluated once per range
// (a small cache keeps the recent ones).
class Prober {
public:
    Prober(const TubeModel& model, double rk) : model_(model), rk_(rk) {}

    const Probe& At(std::size_t k) {
        Probe& p = cache_[k % cache_.size()];
        if (p.k == k) return p;
        p.k = k;
        p.fault = false;
        ++evaluations_;
        const double ip = BiasLineSteps()[k];
        try {
            const double drop = CheckFinite(rk_ * ip);
            p.total = CheckFinite(PlateVoltage(-drop, ip, model_) + drop);
        } catch (const ArithmeticError& e) {
            p.fault = true;
            p.message = e.what();
        }
        return p;
    }
    long Evaluations() const { return evaluations_; }

private:
    const TubeModel& model_;
    double rk_;
    std::array<Probe, 16> cache_;
    long evaluations_ = 0;
};

}  // namespace

const std::vector<double>& BiasLineSteps() {
    static const std::vector<double> steps = [] {
        std::vector<double> s;
        s.reserve(static_cast<std::size_t>(kBiasSearchMaxEndI) * 100 + 8);
        double ip = 0;
        const double top = kBiasSearchMaxEndI / 1000.0;
        for (;;) {
            s.push_back(ip);
            if (ip >= top) break;
            ip += 1e-5;
        }
        s.push_back(ip + 1e-5);
        return s;
    }();
    return steps;
}

bool BiasLineSearchIsExact(const TubeModel& m, double rk, std::int32_t endIMilliamps) {
    const TubeModel d;
    const bool defaultModel = m.MuExponent == d.MuExponent && m.ExponentVolts == d.ExponentVolts &&
                              m.DecadeVolts == d.DecadeVolts && m.DiodeRatio == d.DiodeRatio &&
                              m.MuBase == d.MuBase && m.CurrentScale == d.CurrentScale &&
                              m.LawExponent == d.LawExponent;
    return defaultModel && std::isfinite(rk) && rk >= 0 && endIMilliamps <= kBiasSearchMaxEndI;
}

BiasLine::BiasLine(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI)
    : model_(model), rk_(rk), endV_(endV), endI_(endI), search_(BiasLineSearchIsExact(model, rk, endI)) {
    if (endV < 0) return;
    ip_.resize(static_cast<std::size_t>(endV) + 1);
    onLine_.resize(ip_.size());
    if (search_) {
        const std::vector<double>& steps = BiasLineSteps();
        limitStep_ = static_cast<std::size_t>(std::lower_bound(steps.begin(), steps.end(), endI / 1000.0) - steps.begin());
        ranges_ = static_cast<std::size_t>(
            std::clamp((endV + 1) / kMinRangeVolts, 1, WorkPool::Shared().Threads()));
    } else {
        ranges_ = 1;
    }
    rangeFaultVolt_.assign(ranges_, -1);
    rangeFault_.resize(ranges_);
    rangeEvaluations_.assign(ranges_, 0);
}

double BiasLine::Powers() const {
    // A search takes about three evaluations of PlateVoltage (three powers each)
    // per volt; the walk is one task and runs where it is.
    return search_ ? 9.0 * static_cast<double>(ip_.size()) : 0.0;
}

void BiasLine::RunTask(std::size_t i) {
    std::int32_t first = 0, next = 0;
    if (!search_) {
        next = endV_ + 1;
        Walk();
    } else {
        const std::int64_t volts = endV_ + std::int64_t{1};
        first = static_cast<std::int32_t>(volts * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(ranges_));
        next = static_cast<std::int32_t>(volts * static_cast<std::int64_t>(i + 1) / static_cast<std::int64_t>(ranges_));
        Search(first, next - 1, i);
    }
    // The volts worked out: up to the range's fault, if any.
    if (rangeFaultVolt_[i] >= 0) next = rangeFaultVolt_[i];
    if (hook_ && first < next) hook_(first, next, ip_.data());
}

void BiasLine::Walk() {
    BiasLineSearch search(model_, rk_, endI_);
    for (std::int32_t v = 0; v <= endV_; ++v) {
        try {
            ip_[static_cast<std::size_t>(v)] = search.CurrentAt(static_cast<double>(v));
            onLine_[static_cast<std::size_t>(v)] = !search.HeldAtEndI();
        } catch (const ArithmeticError& e) {
            rangeFaultVolt_[0] = v;
            rangeFault_[0] = e.what();
            return;
        }
    }
}

void BiasLine::Search(std::int32_t first, std::int32_t last, std::size_t range) {
    const std::vector<double>& steps = BiasLineSteps();
    Prober probe(model_, rk_);
    std::size_t previous = 0;  // every step below it goes on at this volt
    std::size_t gap = 1;       // the last volt's advance, the guess for the next
    for (std::int32_t v = first; v <= last; ++v) {
        const double volts = static_cast<double>(v);
        // The walk's test at step k: false while the walk goes on.
        const auto stops = [&](std::size_t k) {
            if (k >= limitStep_) return true;  // ip_k has reached End I
            const Probe& p = probe.At(k);
            return p.fault || !(volts > p.total);
        };
        std::size_t lo = previous, hi;
        if (stops(lo)) {
            hi = lo;
        } else {
            // stops(lo) is false; find the first step above lo that stops:
            // from the guess, outward in doubling steps, then halving.
            const std::size_t guess = std::min(lo + std::max<std::size_t>(gap, 1), limitStep_);
            if (stops(guess)) {
                hi = guess;
                for (std::size_t step = 1; hi - lo > step; step *= 2) {
                    if (!stops(hi - step)) {
                        lo = hi - step;
                        break;
                    }
                    hi -= step;
                }
            } else {
                lo = guess;
                for (std::size_t step = 1;; step *= 2) {
                    const std::size_t c = std::min(lo + step, limitStep_);
                    if (stops(c)) {
                        hi = c;
                        break;
                    }
                    lo = c;
                }
            }
            while (hi - lo > 1) {
                const std::size_t mid = lo + (hi - lo) / 2;
                (stops(mid) ? hi : lo) = mid;
            }
        }
        // The walk evaluated its stop too: a fault there raises at this volt.
        const Probe& at = probe.At(hi);
        if (at.fault) {
            rangeFaultVolt_[range] = v;
            rangeFault_[range] = at.message;
            break;
        }
        ip_[static_cast<std::size_t>(v)] = steps[hi];
        onLine_[static_cast<std::size_t>(v)] = !(volts > at.total);  // the walk's HeldAtEndI, negated
        if (v > first) gap = hi - previous;
        previous = hi;
    }
    rangeEvaluations_[range] = probe.Evaluations();
}

void BiasLine::Finish() {
    evaluations_ = 0;
    for (std::size_t r = 0; r < ranges_; ++r) {
        evaluations_ += rangeEvaluations_[r];
        // The ranges are in volt order: the first fault found is the walk's.
        if (rangeFaultVolt_[r] >= 0 && fault_.empty()) {
            fault_ = rangeFault_[r];
            ip_.resize(static_cast<std::size_t>(rangeFaultVolt_[r]));
            onLine_.resize(ip_.size());
        }
    }
}

void BiasLine::Compute() {
    WorkPool::Shared().RunSized(ranges_, Powers(), [this](std::size_t i) { RunTask(i); });
    Finish();
}

}  // namespace platograph
