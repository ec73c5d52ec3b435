// SPDX-License-Identifier: GPL-3.0-or-later
// The model's seven constants fitted to a measured sample's trustworthy points
// by nonlinear least squares (GSL's trust-region solver), on residuals in mA.
// Works on the constants' logarithms held within their bounds, from several
// starts (the typical 6H30 first), and keeps the best fit that converged.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "measure/sample.h"
#include "model/tube.h"

namespace platograph {

// A sample that cannot be fitted, or a fit that did not converge; what() says
// which and names the sample's file. Nothing has changed.
class FitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fit was cancelled through its progress function.
class FitCancelled : public FitError {
public:
    FitCancelled() : FitError("The fit was cancelled") {}
};

struct FitOptions {
    // Points beyond the dissipation limit or at a positive grid count with this
    // weight on their residual (1: like every other point). Such points lie
    // where the tube draws grid current or heats past its rating, where the
    // model is least meant to hold.
    double OuterWeight = 0.3;
    double DissipationLimitW = TubeLimits{}.Wp;  // W, the 6H30's plate dissipation
    int MaxIterations = 300;                     // per start
};

// How far along the fit is, from 0 to 1; returning false cancels it.
using FitProgress = std::function<bool(double fraction)>;

struct GridVoltageFit {
    double GridV = 0;  // V, the mean grid voltage of the group
    int Points = 0;
    double RmsMa = 0;  // mA, unweighted
};

struct FitResidual {
    double GridV = 0, PlateV = 0;  // V
    double MeasuredMa = 0;         // mA
    double ModelMa = 0;            // mA, the fitted model there
};

struct FitReport {
    std::string TubeName;    // "6H30 · B1"
    TubeModel Model;         // the fitted constants
    int Points = 0;          // the trustworthy points used
    double RmsMa = 0;        // mA, unweighted RMS error over those points
    double MaxMa = 0;        // mA, the largest error
    std::vector<GridVoltageFit> PerGrid;  // by grid voltage, most negative first
    std::vector<FitResidual> Residuals;   // the points used, in the sample's order
    int Starts = 0;          // starts tried
    int Iterations = 0;      // iterations of the chosen start
    std::vector<std::string> AtBound;  // the constants the fit left on a bound (ConstantsAtBound), in table order
};

// A constant within this fraction of a bound lies on it (0.1 %): the fit
// approaches its bounds only asymptotically.
inline constexpr double kAtBoundRelative = 1e-3;

// The names of the model's constants on one of their bounds, in the table's
// order: where a fit leaves a constant, the points did not settle it.
std::vector<std::string> ConstantsAtBound(const TubeModel& model);

// Points whose grid voltages differ by at most this are one curve (V).
inline constexpr double kSameGridV = 0.05;

// Fits the model to the sample's trustworthy points. Raises FitError when
// there are fewer than eight of them, only one grid voltage, a plate voltage
// that never changes, no current above 0, fewer distinct (grid, plate)
// voltages than constants, or when no start converges; FitCancelled when
// progress returns false. Every fitted constant lies within its bounds.
FitReport FitSample(const Sample& sample, const FitOptions& options = {}, const FitProgress& progress = {});

// The unweighted figures of a model against the sample's trustworthy points:
// Points, RmsMa, MaxMa, PerGrid and Residuals of the report (TubeName, Starts
// and Iterations stay empty). Raises FitError as FitSample does for points
// that cannot be fitted.
FitReport EvaluateFit(const Sample& sample, const TubeModel& model);

// "6H30 · <sample name>", made a usable tube name (UsableTubeName).
std::string FittedTubeName(const Sample& sample);

}  // namespace platograph
