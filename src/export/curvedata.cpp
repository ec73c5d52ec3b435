#include "export/curvedata.h"

#include "model/arith.h"
#include "model/curvecurrent.h"

namespace platograph {

BiasLineWalk::BiasLineWalk(const TubeModel& model, double rk, std::int32_t endIMilliamps)
    : model_(model), rk_(rk), limit_(endIMilliamps / 1000.0) {}

double BiasLineWalk::CurrentAt(double volts) {
    for (;;) {
        const double drop = CheckFinite(rk_ * ip_);
        const double total = CheckFinite(PlateVoltage(-drop, ip_, model_) + drop);
        if (!(volts > total && ip_ < limit_)) return ip_;
        ip_ += 1e-5;
    }
}

namespace {

void AddCurves(const CurveDataSettings& s, std::vector<CurvePoint>& out) {
    const double currentStop = 0.95 * s.EndI;  // mA
    const double voltageStop = 0.95 * s.EndV;  // V
    for (std::int64_t m = 0; m >= -std::int64_t{s.GridLineCount}; --m) {
        const double eg = CheckFinite(static_cast<double>(m) * s.StepV);
        const CurveCurrent current(eg, s.Model);
        std::int32_t v = 0;
        while (v <= s.EndV) {
            double ip = current(v);
            if (ip < 0) ip = 0;
            out.push_back({CurvePointKind::Curve, eg, static_cast<double>(v), ip * 1000});
            if (ip * 1000 > currentStop) break;
            if (v > voltageStop) break;
            v = CheckedAdd(v, 1);
        }
    }
}

void AddLoadLine(const CurveDataSettings& s, std::vector<CurvePoint>& out) {
    const double shortCircuit = CheckedDivide(s.Bplus, s.Ra);  // A
    if (s.EndI / 1000.0 > shortCircuit) {
        out.push_back({CurvePointKind::Load, std::nullopt, 0.0, shortCircuit * 1000});
    } else {
        // enters through the top edge, where the current equals End I
        const double drop = CheckFinite(CheckFinite(s.EndI * s.Ra) / 1000);
        out.push_back({CurvePointKind::Load, std::nullopt, CheckFinite(s.Bplus - drop), static_cast<double>(s.EndI)});
    }
    out.push_back({CurvePointKind::Load, std::nullopt, s.Bplus, 0.0});
}

void AddBiasLine(const CurveDataSettings& s, std::vector<CurvePoint>& out) {
    BiasLineWalk walk(s.Model, s.Rk, s.EndI);
    for (std::int64_t v = 0; v <= s.EndV; ++v) {
        const double volts = static_cast<double>(v);
        const double ip = walk.CurrentAt(volts);
        out.push_back({CurvePointKind::Bias, -CheckFinite(s.Rk * ip), volts, ip * 1000});
    }
}

}  // namespace

std::vector<CurvePoint> CurveDataPoints(const CurveDataSettings& settings) {
    std::vector<CurvePoint> points;
    AddCurves(settings, points);
    if (settings.LoadLine) AddLoadLine(settings, points);
    if (settings.BiasLine) AddBiasLine(settings, points);
    return points;
}

std::string CurveDataCsv(const CurveDataSettings& settings) { return CurvePointsCsv(CurveDataPoints(settings)); }

}  // namespace platograph
