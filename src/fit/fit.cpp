// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "fit/constants.h"
#include "model/arith.h"
#include "parallel/workpool.h"

namespace platograph {

namespace {

constexpr std::size_t kConstants = kModelConstants.size();
constexpr int kMinPoints = 8;
// Beyond these a point is no reading of a receiving tube, and its squares
// would leave the range of the arithmetic.
constexpr double kMaxGridV = 1e3, kMaxPlateV = 1e5, kMaxMa = 1e5;
// The residual of a point where the model raises an arithmetic fault (mA):
// large enough that no step towards such constants is ever taken.
constexpr double kFaultResidualMa = 1e4;

// The starts besides the typical tube: a lower or higher MuBase moves the
// cut-off (where the model gives no current, a start is stuck), and the
// diode term and the grid's curvature of measured samples lie far from the
// typical ones.
struct StartShift {
    double MuBase;      // factor on the typical value
    bool SampleLike;    // DiodeRatio 4 and MuExponent 0.2, as fits of measured 6H30s give
};
constexpr std::array<StartShift, 6> kStarts = {{
    {1.0, false}, {1.0, true}, {1.6, false}, {1.6, true}, {0.6, false}, {0.6, true},
}};

// The constants as the solver sees them: u in (-inf, inf) maps onto the bounds by
// log c = mid + half·tanh(u), so every step stays within them.
struct Scaling {
    std::array<double, kConstants> Mid{}, Half{};

    Scaling() {
        for (std::size_t i = 0; i < kConstants; ++i) {
            const double lo = std::log(kModelConstants[i].Lower), hi = std::log(kModelConstants[i].Upper);
            Mid[i] = 0.5 * (lo + hi);
            Half[i] = 0.5 * (hi - lo);
        }
    }

    // exp(log(bound)) may round just outside the bound: clamped, every
    // constant lies within its bounds exactly, as a tube file must hold it
    TubeModel ModelOf(const gsl_vector* u) const {
        TubeModel m;
        for (std::size_t i = 0; i < kConstants; ++i) {
            const ModelConstant& c = kModelConstants[i];
            m.*c.Member = std::clamp(std::exp(Mid[i] + Half[i] * std::tanh(gsl_vector_get(u, i))), c.Lower, c.Upper);
        }
        return m;
    }

    void Set(gsl_vector* u, const TubeModel& m) const {
        for (std::size_t i = 0; i < kConstants; ++i) {
            const ModelConstant& c = kModelConstants[i];
            const double v = std::clamp(m.*c.Member, c.Lower, c.Upper);
            const double t = std::clamp((std::log(v) - Mid[i]) / Half[i], -0.999999, 0.999999);
            gsl_vector_set(u, i, std::atanh(t));
        }
    }
};

struct Problem {
    std::vector<double> GridV, PlateV, Ma, Weight;
    Scaling Scale;

    std::size_t Size() const { return Ma.size(); }
};

// mA; kFaultResidualMa where the model faults.
double ModelMa(const TubeModel& m, double gridV, double plateV) {
    try {
        return CheckFinite(PlateCurrent(gridV, plateV, m) * 1000.0);
    } catch (const ArithmeticError&) {
        return kFaultResidualMa;
    }
}

// Points per task of the residuals on the work pool.
constexpr std::size_t kResidualBlock = 128;

int Residuals(const gsl_vector* u, void* data, gsl_vector* f) {
    const Problem& p = *static_cast<const Problem*>(data);
    const TubeModel m = p.Scale.ModelOf(u);
    // Each residual on its own, in blocks on the work pool (about four powers
    // a point); every slot gets the same value on any thread.
    const std::size_t blocks = (p.Size() + kResidualBlock - 1) / kResidualBlock;
    WorkPool::Shared().RunSized(blocks, 4.0 * static_cast<double>(p.Size()), [&](std::size_t b) {
        const std::size_t end = std::min(p.Size(), (b + 1) * kResidualBlock);
        for (std::size_t i = b * kResidualBlock; i < end; ++i)
            gsl_vector_set(f, i, p.Weight[i] * (ModelMa(m, p.GridV[i], p.PlateV[i]) - p.Ma[i]));
    });
    return GSL_SUCCESS;
}

// The start with CurrentScale chosen so the model's currents fit the points
// best in the least-squares sense (the current is proportional to it).
TubeModel ScaledStart(const Problem& p, TubeModel m) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < p.Size(); ++i) {
        const double model = ModelMa(m, p.GridV[i], p.PlateV[i]);
        if (model == kFaultResidualMa) continue;
        const double w2 = p.Weight[i] * p.Weight[i];
        num += w2 * model * p.Ma[i];
        den += w2 * model * model;
    }
    if (den > 0 && num > 0 && std::isfinite(num / den)) m.CurrentScale *= num / den;
    return m;
}

struct Workspace {
    void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};
struct Vector {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};

struct StartResult {
    bool Converged = false;
    double Cost = 0;  // weighted sum of squares, mA²
    int Iterations = 0;
    TubeModel Model;
};

// GSL reports its faults through a handler that aborts by default; its return
// codes are all this program needs.
void SilenceGsl() {
    static std::once_flag once;
    std::call_once(once, [] { gsl_set_error_handler_off(); });
}

std::string VoltsText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g V", v);
    return text;
}

std::vector<const MeasuredPoint*> FittablePoints(const Sample& sample) {
    std::vector<const MeasuredPoint*> points;
    const std::string& file = sample.FileName;
    for (const MeasuredPoint& p : sample.Points) {
        if (!p.Trusted) continue;
        if (!(std::fabs(p.GridV) <= kMaxGridV && std::fabs(p.PlateV) <= kMaxPlateV && std::fabs(p.PlateMa) <= kMaxMa))
            throw FitError(file + ": line " + std::to_string(p.Line) +
                           ": a point beyond what a fit takes (grid within 1 kV, plate within 100 kV, current within 100 A)");
        points.push_back(&p);
    }
    if (points.size() < static_cast<std::size_t>(kMinPoints))
        throw FitError(file + ": " + std::to_string(points.size()) + " trustworthy points; a fit needs at least " +
                       std::to_string(kMinPoints));
    const auto [gMin, gMax] = std::minmax_element(points.begin(), points.end(),
                                                  [](auto a, auto b) { return a->GridV < b->GridV; });
    if ((*gMax)->GridV - (*gMin)->GridV <= kSameGridV)
        throw FitError(file + ": one grid voltage only (" + VoltsText((*gMin)->GridV) +
                       "); a fit needs at least two");
    const auto [vMin, vMax] = std::minmax_element(points.begin(), points.end(),
                                                  [](auto a, auto b) { return a->PlateV < b->PlateV; });
    if ((*vMax)->PlateV == (*vMin)->PlateV)
        throw FitError(file + ": the plate voltage never changes (" + VoltsText((*vMin)->PlateV) +
                       "); a fit needs points along the plate voltage");
    if (std::none_of(points.begin(), points.end(), [](auto p) { return p->PlateMa > 0.0; }))
        throw FitError(file + ": no point carries a current; a fit needs currents above 0 mA");
    // as many distinct (grid, plate) voltages as constants at least: fewer
    // leave some of the constants to be anything
    std::vector<std::pair<double, double>> voltages;
    for (const MeasuredPoint* p : points) voltages.emplace_back(p->GridV, p->PlateV);
    std::sort(voltages.begin(), voltages.end());
    const auto distinct = std::unique(voltages.begin(), voltages.end()) - voltages.begin();
    if (distinct < static_cast<std::ptrdiff_t>(kConstants))
        throw FitError(file + ": " + std::to_string(distinct) +
                       " distinct points (grid and plate voltage); a fit of the " + std::to_string(kConstants) +
                       " constants needs at least " + std::to_string(kConstants));
    return points;
}

StartResult RunStart(const Problem& problem, const TubeModel& start, const FitOptions& options,
                     const std::function<bool(int)>& iterationDone) {
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    params.scale = gsl_multifit_nlinear_scale_more;
    std::unique_ptr<gsl_multifit_nlinear_workspace, Workspace> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, problem.Size(), kConstants));
    std::unique_ptr<gsl_vector, Vector> u(gsl_vector_alloc(kConstants));
    if (!w || !u) throw std::bad_alloc();
    problem.Scale.Set(u.get(), start);

    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = Residuals;
    fdf.df = nullptr;  // GSL's finite differences: the model is written once, in model/
    fdf.fvv = nullptr;
    fdf.n = problem.Size();
    fdf.p = kConstants;
    fdf.params = const_cast<Problem*>(&problem);

    StartResult r;
    if (gsl_multifit_nlinear_init(u.get(), &fdf, w.get()) != GSL_SUCCESS) return r;
    int status = GSL_CONTINUE;
    for (int iter = 0; iter < options.MaxIterations && status == GSL_CONTINUE; ++iter) {
        const int step = gsl_multifit_nlinear_iterate(w.get());
        // no step at all from the start: more iterations will not find one
        if (step == GSL_ENOPROG && iter == 0) break;
        if (step != GSL_SUCCESS && step != GSL_ENOPROG) break;
        r.Iterations = iter + 1;
        int info = 0;
        status = gsl_multifit_nlinear_test(1e-10, 1e-10, 0.0, &info, w.get());
        if (!iterationDone(r.Iterations)) throw FitCancelled();
    }
    const gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
    gsl_blas_ddot(f, f, &r.Cost);
    r.Model = problem.Scale.ModelOf(gsl_multifit_nlinear_position(w.get()));
    r.Converged = status == GSL_SUCCESS && std::isfinite(r.Cost);
    return r;
}

}  // namespace

std::vector<std::string> ConstantsAtBound(const TubeModel& model) {
    std::vector<std::string> names;
    for (const ModelConstant& c : kModelConstants) {
        const double v = model.*c.Member;
        if (std::fabs(std::log(v / c.Lower)) <= kAtBoundRelative || std::fabs(std::log(v / c.Upper)) <= kAtBoundRelative)
            names.emplace_back(c.Name);
    }
    return names;
}

std::string FittedTubeName(const Sample& sample) { return UsableTubeName("6H30 \xC2\xB7 " + sample.Name); }

FitReport EvaluateFit(const Sample& sample, const TubeModel& model) {
    const std::vector<const MeasuredPoint*> points = FittablePoints(sample);
    FitReport report;
    report.Model = model;
    report.Points = static_cast<int>(points.size());
    double sum = 0;
    for (const MeasuredPoint* p : points) {
        double modelMa;
        try {
            modelMa = CheckFinite(PlateCurrent(p->GridV, p->PlateV, model) * 1000.0);
        } catch (const ArithmeticError& e) {
            throw FitError(sample.FileName + ": line " + std::to_string(p->Line) + ": the model gives no current (" +
                           e.what() + ")");
        }
        const double error = modelMa - p->PlateMa;
        sum += error * error;
        report.MaxMa = std::max(report.MaxMa, std::fabs(error));
        report.Residuals.push_back({p->GridV, p->PlateV, p->PlateMa, modelMa});
    }
    report.RmsMa = std::sqrt(sum / static_cast<double>(points.size()));

    // by grid voltage: sorted, a new group wherever neighbours differ by more than kSameGridV
    std::vector<const FitResidual*> sorted;
    for (const FitResidual& r : report.Residuals) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->GridV < b->GridV; });
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= sorted.size(); ++i) {
        if (i < sorted.size() && sorted[i]->GridV - sorted[i - 1]->GridV <= kSameGridV) continue;
        GridVoltageFit g;
        double gridSum = 0, squares = 0;
        for (std::size_t k = begin; k < i; ++k) {
            gridSum += sorted[k]->GridV;
            const double e = sorted[k]->ModelMa - sorted[k]->MeasuredMa;
            squares += e * e;
        }
        g.Points = static_cast<int>(i - begin);
        g.GridV = gridSum / g.Points;
        g.RmsMa = std::sqrt(squares / g.Points);
        report.PerGrid.push_back(g);
        begin = i;
    }
    return report;
}

FitReport FitSample(const Sample& sample, const FitOptions& options, const FitProgress& progress) {
    SilenceGsl();
    const std::vector<const MeasuredPoint*> points = FittablePoints(sample);
    Problem problem;
    for (const MeasuredPoint* p : points) {
        problem.GridV.push_back(p->GridV);
        problem.PlateV.push_back(p->PlateV);
        problem.Ma.push_back(p->PlateMa);
        const bool outer = p->GridV > 0.0 || p->PlateV * p->PlateMa / 1000.0 > options.DissipationLimitW;
        problem.Weight.push_back(outer ? options.OuterWeight : 1.0);
    }

    StartResult best;
    bool found = false;
    const TubeModel typical;
    for (std::size_t s = 0; s < kStarts.size(); ++s) {
        TubeModel start = typical;
        start.MuBase *= kStarts[s].MuBase;
        if (kStarts[s].SampleLike) {
            start.DiodeRatio = 4.0;
            start.MuExponent = 0.2;
        }
        start = ScaledStart(problem, start);
        const auto iterationDone = [&](int iteration) {
            if (!progress) return true;
            return progress((static_cast<double>(s) + static_cast<double>(iteration) / options.MaxIterations) /
                            static_cast<double>(kStarts.size()));
        };
        const StartResult r = RunStart(problem, start, options, iterationDone);
        if (r.Converged && (!found || r.Cost < best.Cost)) {
            best = r;
            found = true;
        }
    }
    if (!found)
        throw FitError(sample.FileName + ": the fit did not converge from any of " + std::to_string(kStarts.size()) +
                       " starts; the tube is unchanged");
    FitReport report = EvaluateFit(sample, best.Model);
    report.AtBound = ConstantsAtBound(best.Model);
    report.TubeName = FittedTubeName(sample);
    report.Starts = static_cast<int>(kStarts.size());
    report.Iterations = best.Iterations;
    if (progress) progress(1.0);
    return report;
}

}  // namespace platograph
