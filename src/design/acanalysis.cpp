// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response of a solved stage (first version: the API only).
#include "design/acanalysis.h"

#include <cmath>

#include "design/summary.h"

namespace platograph {

const std::vector<double>& AcSweepFrequencies() {
    static const std::vector<double> f = [] {
        std::vector<double> v;
        for (int k = 0; k <= 140; ++k) v.push_back(std::pow(10.0, k / 20.0));
        return v;
    }();
    return f;
}

AcPoint AcResponseAt(const StageDesign& design, double freqHz) {
    AcPoint p;
    p.FreqHz = freqHz;
    p.Gain = design.Small.Gain;
    return p;
}

AcRow AcRowOf(const AcPoint& p) {
    AcRow r;
    r.FreqHz = p.FreqHz;
    r.GainDb = 20 * std::log10(std::abs(p.Gain));
    r.PhaseDeg = std::arg(p.Gain) * 180 / 3.14159265358979323846;
    r.ZinOhm = p.ZinOhm;
    r.ZoutOhm = p.ZoutOhm;
    r.PsrrDb = kNoRipple;
    r.NoiseNv = p.NoiseNv;
    return r;
}

AcAnalysis AnalyseAc(const StageDesign& design) {
    AcAnalysis a;
    for (double f : AcSweepFrequencies()) a.Rows.push_back(AcRowOf(AcResponseAt(design, f)));
    return a;
}

std::vector<StageFigure> AcSummaryLines(const AcSummary& s) {
    using G = StageFigureGroup;
    return {{"f_low", s.FLowHz, "Hz", false, G::Frequency},
            {"f_high", s.FHighHz, "Hz", false, G::Frequency},
            {"cin_1k", s.Cin1kPf, "pF", false, G::Frequency},
            {"psrr_100", s.Psrr100Db, "dB", false, G::Frequency},
            {"noise_1k", s.Noise1kNv, "nV/rtHz", false, G::Frequency}};
}

std::string FormatAcSummary(const AcSummary& summary) {
    std::string out;
    for (const StageFigure& line : AcSummaryLines(summary))
        out += std::string(line.Name) + ' ' + FormatSignificant(line.Value) + ' ' + line.Unit + '\n';
    return out;
}

std::string FormatAcCsv(const AcAnalysis& analysis) {
    std::string out = "freq_hz,gain_db,phase_deg,zin_ohm,zout_ohm,psrr_db,noise_nv\n";
    for (const AcRow& r : analysis.Rows) {
        const double v[] = {r.FreqHz, r.GainDb, r.PhaseDeg, r.ZinOhm, r.ZoutOhm, r.PsrrDb, r.NoiseNv};
        for (int i = 0; i < 7; ++i) out += (i ? "," : "") + FormatSignificant(v[i], 10);
        out += '\n';
    }
    return out;
}

}  // namespace platograph
