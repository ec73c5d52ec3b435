// SPDX-License-Identifier: GPL-3.0-or-later
// Two samples matched through their fitted models: at an operating point each
// one's grid voltage, gm, mu and rp (derivatives of the fitted model), and how
// far apart their curves lie over a region of plate voltage and current, as
// the difference of their grid voltages at equal plate voltage and current.
#pragma once

#include <optional>

#include "fit/fit.h"

namespace platograph {

struct MatchPoint {
    double PlateV = 150;  // V
    double PlateMa = 30;  // mA
};

struct OperatingFigures {
    double GridV = 0;     // V: the grid voltage at which the model draws the current
    double GmMaPerV = 0;  // mA/V: dIp/dVg
    double Mu = 0;        // gm·rp
    double RpOhm = 0;     // ohm: 1/(dIp/dVp)
};

// The region the curves are compared over.
struct MatchRegion {
    double PlateV1 = 0, PlateV2 = 0;    // V
    double PlateMa1 = 0, PlateMa2 = 0;  // mA
};

struct CurveDistance {
    double RmsV = 0;                // V: RMS of vg_a − vg_b over the region
    double RmsOffsetRemovedV = 0;   // V: the same about the mean difference
    double MeanV = 0;               // V: the mean difference (the bias offset)
    int Points = 0;                 // grid points of the region where both models reach the current
};

// The least current at which the figures are worked out (mA): below it the
// differences reach into cut-off or lose their digits.
inline constexpr double kLeastResolvedMa = 0.01;

// The model's figures at the operating point. Raises FitError when no grid
// voltage gives that current at that plate voltage, at a plate voltage of 0 V
// or below, a current below kLeastResolvedMa, and where the differences reach
// across cut-off.
OperatingFigures FiguresAt(const TubeModel& model, const MatchPoint& at);

// The grid voltage at which the model draws plateMa at plateV, or none.
std::optional<double> GridVoltageAt(const TubeModel& model, double plateV, double plateMa);

// The two models compared on a 21 x 21 grid over the region. Raises FitError
// when the region is empty, reaches below 0 V or 0 mA, or neither model
// reaches any of its points.
CurveDistance DistanceOver(const TubeModel& a, const TubeModel& b, const MatchRegion& region);

// Where both samples were measured: the overlap of their trustworthy points'
// plate-voltage and plate-current ranges (currents from 0.5 mA). Raises
// FitError when they do not overlap.
MatchRegion CommonRegion(const Sample& a, const Sample& b);

struct MatchReport {
    FitReport FitA, FitB;
    OperatingFigures A, B;
    MatchRegion Region;
    CurveDistance Distance;
};

// Both samples fitted, then compared at the operating point and over the
// region (CommonRegion when none is given). Raises FitError, before fitting,
// when the point or the given region lies outside the span of plate voltage
// and current the two samples' trustworthy points cover together. progress follows the two fits,
// the first to one half, the second from there to 1; when it returns false
// the match raises FitCancelled.
MatchReport MatchSamples(const Sample& a, const Sample& b, const MatchPoint& at = {},
                         const std::optional<MatchRegion>& region = std::nullopt, const FitProgress& progress = {});

}  // namespace platograph
