// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "design/rootfind.h"
#include "model/arith.h"

namespace platograph {

namespace {

// The step of the central differences (V): truncation and rounding errors
// both stay below 1e-8 of gm and of 1/rp at currents of a milliampere and up.
constexpr double kStepV = 1e-3;
constexpr int kRegionSteps = 20;  // 21 x 21 points

// A; none where the model faults.
std::optional<double> Current(const TubeModel& m, double gridV, double plateV) {
    // An ArithmeticError raised by the model or by the finiteness check becomes an empty result
    // here, so callers choose between stopping a search, skipping a point and raising FitError.
    // Other exceptions pass through.
    try {
        return CheckFinite(PlateCurrent(gridV, plateV, m));
    } catch (const ArithmeticError&) {
        return std::nullopt;
    }
}

std::string PointText(const MatchPoint& at) {
    char text[64];
    std::snprintf(text, sizeof text, "%g V, %g mA", at.PlateV, at.PlateMa);
    return text;
}

std::string RegionText(const MatchRegion& r) {
    char text[128];
    std::snprintf(text, sizeof text, "%g V to %g V, %g mA to %g mA", r.PlateV1, r.PlateV2, r.PlateMa1, r.PlateMa2);
    return text;
}

// The span of both samples' trustworthy points together: the lowest to the
// highest plate voltage and current either was measured at.
MatchRegion MeasuredSpan(const Sample& a, const Sample& b) {
    // The bounds start inverted, so the first trustworthy point sets all four. Without one they
    // stay inverted and Within refuses every value against them, which makes MatchSamples raise
    // FitError.
    MatchRegion r{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const Sample* s : {&a, &b})
        for (const MeasuredPoint& p : s->Points)
            if (p.Trusted) {
                r.PlateV1 = std::min(r.PlateV1, p.PlateV);
                r.PlateV2 = std::max(r.PlateV2, p.PlateV);
                r.PlateMa1 = std::min(r.PlateMa1, p.PlateMa);
                r.PlateMa2 = std::max(r.PlateMa2, p.PlateMa);
            }
    return r;
}

// Both ends belong to the range. NaN fails both comparisons and so counts as outside.
bool Within(double value, double lo, double hi) { return value >= lo && value <= hi; }

}  // namespace

// Solves the model backwards: it widens a bracket in grid voltage until the current at its ends
// lies on either side of the wanted one, then lets Brent's method close in on the crossing. An
// empty result means that no such bracket was found.
std::optional<double> GridVoltageAt(const TubeModel& m, double plateV, double plateMa) {
    const double target = plateMa / 1000.0;
    // Written as a negation so that a NaN current is refused together with zero and negative ones.
    if (!(target > 0.0) || !std::isfinite(plateV)) return std::nullopt;
    const auto excess = [&](double gridV) -> std::optional<double> {
        const std::optional<double> i = Current(m, gridV, plateV);
        if (!i) return std::nullopt;
        return *i - target;
    };
    // Bracket: the current rises with the grid voltage; below it grows from
    // cut-off, above it is held short of the positive-grid limit of the model.
    double lo = -1.0, hi = 0.0;
    std::optional<double> fLo = excess(lo), fHi = excess(hi);
    while (fLo && *fLo > 0.0 && lo > -2000.0) fLo = excess(lo *= 2.0);
    const double top = 0.999 * m.ExponentVolts * m.LawExponent;
    double step = 1.0;
    // The step doubles as well, so the upper end runs through 0, 1, 3, 7 and 15 V and is clipped
    // to top. A current reached between 3 and 7 V therefore ends the loop with hi at 7.
    while (fHi && *fHi < 0.0 && hi < top) {
        hi = std::min(hi + step, top);
        step *= 2.0;
        fHi = excess(hi);
    }
    // The loops also end on a model fault or at their voltage limits, so the signs are tested
    // again: Brent's method needs a crossing between lo and hi. An excess of exactly 0 at an end
    // is accepted.
    if (!fLo || !fHi || *fLo > 0.0 || *fHi < 0.0) return std::nullopt;
    const auto f = [&](double gridV) { return excess(gridV).value_or(0.0); };
    return BrentRoot(f, lo, hi, *fLo, *fHi, 1e-12).Root;
}

// Finds the grid voltage for the point first, then takes central differences of the fitted current
// around it, one voltage at a time with the other held.
OperatingFigures FiguresAt(const TubeModel& m, const MatchPoint& at) {
    if (!(at.PlateV > 0.0) || !(at.PlateMa >= kLeastResolvedMa))
        throw FitError(PointText(at) + ": the models resolve gm, mu and rp from 0.01 mA at plate voltages above 0 V only");
    const std::optional<double> grid = GridVoltageAt(m, at.PlateV, at.PlateMa);
    const auto fail = [&] { return FitError("no grid voltage gives " + PointText(at)); };
    if (!grid) throw fail();
    // Unlike the root search, the differences need every one of their four currents, so a model
    // fault at any of them raises FitError.
    const auto i = [&](double gridV, double plateV) {
        const std::optional<double> current = Current(m, gridV, plateV);
        if (!current) throw fail();
        return *current;
    };
    const double gUp = i(*grid + kStepV, at.PlateV), gDown = i(*grid - kStepV, at.PlateV);
    const double pUp = i(*grid, at.PlateV + kStepV), pDown = i(*grid, at.PlateV - kStepV);
    // a difference across cut-off, or a current that does not rise with both
    // voltages, is no derivative of the conducting tube
    if (!(gDown > 0.0 && pDown > 0.0 && gUp > gDown && pUp > pDown))
        throw FitError(PointText(at) + " lies at the model's cut-off, where it resolves no gm, mu or rp");
    // The two currents lie 2 mV apart. A rise of 4e-5 A between them gives 0.02 A/V, reported as
    // 20 mA/V.
    const double dIdVg = (gUp - gDown) / (2 * kStepV);
    const double dIdVp = (pUp - pDown) / (2 * kStepV);
    if (!(dIdVp > 0.0)) throw fail();
    OperatingFigures f;
    f.GridV = *grid;
    f.GmMaPerV = dIdVg * 1000.0;
    f.RpOhm = 1.0 / dIdVp;
    // Uses the slope in A/V, not GmMaPerV, so that the units cancel: 0.02 A/V times 1600 ohm is a
    // mu of 32.
    f.Mu = dIdVg * f.RpOhm;
    return f;
}

CurveDistance DistanceOver(const TubeModel& a, const TubeModel& b, const MatchRegion& r) {
    // The negated comparisons refuse a region with a NaN bound as well as one of no width or
    // reversed bounds.
    if (!(r.PlateV2 > r.PlateV1) || !(r.PlateMa2 > r.PlateMa1))
        throw FitError("the region to compare the curves over is empty");
    if (r.PlateV1 < 0.0 || r.PlateMa1 < 0.0)
        throw FitError("the region to compare the curves over (" + RegionText(r) +
                       ") reaches below 0 V or 0 mA, where the models resolve nothing");
    double sum = 0, squares = 0;
    CurveDistance d;
    for (int i = 0; i <= kRegionSteps; ++i) {
        // The multiplication comes before the division, so the integer i is never divided by an
        // integer. From 100 to 200 V, step 5 lies at 125 V, and steps 0 and 20 lie on the edges.
        const double v = r.PlateV1 + (r.PlateV2 - r.PlateV1) * i / kRegionSteps;
        for (int k = 0; k <= kRegionSteps; ++k) {
            const double ma = r.PlateMa1 + (r.PlateMa2 - r.PlateMa1) * k / kRegionSteps;
            const std::optional<double> ga = GridVoltageAt(a, v, ma), gb = GridVoltageAt(b, v, ma);
            // A point counts only when both models reach it, so the figures may rest on fewer than
            // 441 points. A region starting at 0 mA loses its whole lowest row, because
            // GridVoltageAt gives nothing for a current of zero.
            if (!ga || !gb) continue;
            const double diff = *ga - *gb;
            sum += diff;
            squares += diff * diff;
            ++d.Points;
        }
    }
    if (d.Points == 0) throw FitError("neither tube reaches any point of the region to compare the curves over");
    d.MeanV = sum / d.Points;
    d.RmsV = std::sqrt(squares / d.Points);
    // The mean square less the squared mean is the spread about the mean. Differences of 0.3 and
    // 0.5 V have a mean of 0.4 and a mean square of 0.17, which leaves 0.1 V. For a nearly
    // constant offset rounding can push the difference just below zero, hence the clamp before the
    // root.
    d.RmsOffsetRemovedV = std::sqrt(std::max(0.0, squares / d.Points - d.MeanV * d.MeanV));
    return d;
}

MatchRegion CommonRegion(const Sample& a, const Sample& b) {
    // Gives the lowest and highest value of one field over a sample's trustworthy points, or an
    // inverted pair when no point qualifies. The floor applies to the field being ranged.
    const auto range = [](const Sample& s, double MeasuredPoint::*field, double floor) {
        double lo = INFINITY, hi = -INFINITY;
        for (const MeasuredPoint& p : s.Points)
            if (p.Trusted && p.*field >= floor) {
                lo = std::min(lo, p.*field);
                hi = std::max(hi, p.*field);
            }
        return std::pair{lo, hi};
    };
    constexpr double kLeastMa = 0.5;
    // With no floor on the voltage, points below 0.5 mA still widen the voltage range although
    // they are left out of the current range.
    const auto [va1, va2] = range(a, &MeasuredPoint::PlateV, -INFINITY);
    const auto [vb1, vb2] = range(b, &MeasuredPoint::PlateV, -INFINITY);
    const auto [ia1, ia2] = range(a, &MeasuredPoint::PlateMa, kLeastMa);
    const auto [ib1, ib2] = range(b, &MeasuredPoint::PlateMa, kLeastMa);
    // The higher of the lower ends and the lower of the upper ends: 100 to 300 V and 150 to 350 V
    // overlap from 150 to 300 V. An inverted pair from range stays inverted here and is refused
    // below, as are ranges that merely touch.
    MatchRegion r{std::max(va1, vb1), std::min(va2, vb2), std::max(ia1, ib1), std::min(ia2, ib2)};
    if (!(r.PlateV2 > r.PlateV1) || !(r.PlateMa2 > r.PlateMa1))
        throw FitError(a.FileName + " and " + b.FileName + " were measured over no common region");
    return r;
}

MatchReport MatchSamples(const Sample& a, const Sample& b, const MatchPoint& at,
                         const std::optional<MatchRegion>& region, const FitProgress& progress) {
    // Each fit's progress as its half of the whole.
    const auto half = [&progress](double start) -> FitProgress {
        // An empty function must stay empty: wrapped in the lambda below it would look callable,
        // and calling it would throw std::bad_function_call.
        if (!progress) return {};
        // progress is held by reference, which is valid because both fits run before MatchSamples
        // returns; start is copied because it ends with the call to half. The second fit at 0.5
        // reports 0.75.
        return [&progress, start](double fraction) { return progress(start + 0.5 * fraction); };
    };
    // where neither sample was measured the fits say nothing
    const MatchRegion span = MeasuredSpan(a, b);
    if (!Within(at.PlateV, span.PlateV1, span.PlateV2) || !Within(at.PlateMa, span.PlateMa1, span.PlateMa2))
        throw FitError(PointText(at) + " lies outside where " + a.FileName + " and " + b.FileName + " were measured (" +
                       RegionText(span) + ")");
    if (region && !(Within(region->PlateV1, span.PlateV1, span.PlateV2) &&
                     Within(region->PlateV2, span.PlateV1, span.PlateV2) &&
                     Within(region->PlateMa1, span.PlateMa1, span.PlateMa2) &&
                     Within(region->PlateMa2, span.PlateMa1, span.PlateMa2)))
        throw FitError("the region " + RegionText(*region) + " lies outside where " + a.FileName + " and " +
                       b.FileName + " were measured (" + RegionText(span) + ")");
    MatchReport m;
    m.FitA = FitSample(a, {}, half(0));
    m.FitB = FitSample(b, {}, half(0.5));
    m.A = FiguresAt(m.FitA.Model, at);
    m.B = FiguresAt(m.FitB.Model, at);
    // A given region was checked against the combined span above, not against the overlap, so it
    // may reach where only one sample was measured.
    m.Region = region ? *region : CommonRegion(a, b);
    m.Distance = DistanceOver(m.FitA.Model, m.FitB.Model, m.Region);
    return m;
}

}  // namespace platograph
