// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response: the circuit's own netlist with the source, Cin, Rg,
// Cout, RL and CL around it, in three arrangements solved at each frequency:
//   the stage as used (Vs and the ripple held at the source's EMF and at B+:
//   gain, PSRR and, through the transposed matrix, the noise at the output),
//   the input (Rs and the source off, 1 A into the far side of Rs: Zin),
//   the output (RL and CL off, Vs shorted, 1 A into the far side of Cout: Zout);
// and at 1 kHz a fourth, the grid alone (Rg, Cin and the source off, the grid
// held at 1 V: its admittance, the Miller capacitance).
#include "design/acanalysis.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <numbers>

#include "design/acnetlist.h"
#include "design/circuitsolution.h"
#include "design/inputs.h"
#include "design/rootfind.h"
#include "design/summary.h"

namespace platograph {

namespace {

using Complex = std::complex<double>;

// What is put around the circuit's netlist.
enum class Arrangement { Stage, Input, Output, GridAlone };

void RequirePart(double v, const char* field, const char* unit, PartRange range) {
    if (!std::isfinite(v) || !(range == PartRange::Positive ? v > 0 : v >= 0))
        throw StageError(PartRangeMessage(field, unit, range, false));
}
void RequirePart(const std::optional<double>& v, const char* field, const char* unit, PartRange range) {
    if (v) RequirePart(*v, field, unit, range);
}

// The AC parts a circuit uses, checked: a message naming the field.
void CheckParts(const Circuit& circuit, const AcParts& a, const TubeCapacitances& tube) {
    const auto uses = [&](const char* key) { return CircuitUses(circuit, key); };
    RequirePart(a.Rs, "Rs", "ohm", PartRange::NotNegative);
    RequirePart(a.Cin, "Cin", "F", PartRange::Positive);
    RequirePart(a.Rg, "Rg", "ohm", PartRange::Positive);
    if (uses("ck")) RequirePart(a.Ck, "Ck", "F", PartRange::Positive);
    RequirePart(a.Cout, "Cout", "F", PartRange::Positive);
    RequirePart(a.Cl, "CL", "F", PartRange::NotNegative);
    if (uses("cg")) RequirePart(a.Cg, "Cg", "F", PartRange::Positive);
    if (uses("rb")) RequirePart(a.Rb, "Rb", "ohm", PartRange::Positive);
    if (uses("choke-l")) RequirePart(a.ChokeL, "Choke L", "H", PartRange::Positive);
    RequirePart(a.Cgk.value_or(tube.Cgk), "Cgk", "F", PartRange::NotNegative);
    RequirePart(a.Cgp.value_or(tube.Cgp), "Cgp", "F", PartRange::NotNegative);
    RequirePart(a.Cpk.value_or(tube.Cpk), "Cpk", "F", PartRange::NotNegative);
}

std::string FrequencyText(double f) { return FormatSignificant(f) + " Hz"; }

// One arrangement of the stage, its nodes and its system.
struct Arranged {
    AcNetlist Net;
    int Source = -1;  // the source's EMF (Stage, Output)
    int In = -1;      // the far side of Rs
    int Out = -1;     // the output terminal, the far side of Cout
    std::vector<int> Held;  // ground, supply, and the source where it is there; the grid for GridAlone
};

Arranged Arrange(const CircuitSolution& sol, Arrangement how) {
    const Circuit* circuit = FindCircuit(sol.Settings().Topology);
    if (circuit == nullptr || circuit->AcCircuit == nullptr)
        throw StageError("The circuit " + sol.Settings().Topology + " has no AC analysis");
    const AcParts& a = sol.Settings().Ac;
    Arranged r;
    AcNetlist& net = r.Net;
    circuit->AcCircuit(sol, net);
    r.Held = {AcNetlist::kGround, AcNetlist::kSupply};
    if (how == Arrangement::GridAlone) {
        r.Held.push_back(net.Grid);
        return r;
    }
    r.In = net.AddNode();
    net.Capacitor(r.In, net.Grid, a.Cin);
    net.Resistor(net.Grid, AcNetlist::kGround, a.Rg);
    if (how != Arrangement::Input) {
        r.Source = net.AddNode();
        net.Resistor(r.Source, r.In, a.Rs);
        r.Held.push_back(r.Source);
    }
    r.Out = net.AddNode();
    net.Capacitor(net.Output, r.Out, a.Cout);
    if (how != Arrangement::Output) {
        if (sol.Settings().RL != kNoLoad) net.Resistor(r.Out, AcNetlist::kGround, sol.Settings().RL);
        net.Capacitor(r.Out, AcNetlist::kGround, a.Cl);
    }
    return r;
}

// The three arrangements of one solved stage, factored at one frequency at a time.
class Response {
public:
    explicit Response(const StageDesign& design) : sol_(Solution(design)) {
        stage_ = Arrange(sol_, Arrangement::Stage);
        CheckParts(*FindCircuit(sol_.Settings().Topology), sol_.Settings().Ac, sol_.Capacitances());
        input_ = Arrange(sol_, Arrangement::Input);
        output_ = Arrange(sol_, Arrangement::Output);
        stageSystem_.emplace(stage_.Net, stage_.Held);
        inputSystem_.emplace(input_.Net, input_.Held);
        outputSystem_.emplace(output_.Net, output_.Held);
    }

    // Vout/Vs alone (the search for f_low and f_high).
    Complex Gain(double f) {
        Factor(*stageSystem_, f);
        return GainOf(stageSystem_->Solve({0.0, 0.0, 1.0}));
    }

    AcPoint At(double f) {
        AcPoint p;
        p.FreqHz = f;
        AcSystem& s = *stageSystem_;
        Factor(s, f);
        p.Gain = GainOf(s.Solve({0.0, 0.0, 1.0}));
        p.Ripple = s.Voltage(s.Solve({0.0, 1.0, 0.0}), stage_.Out);
        p.NoiseNv = std::sqrt(s.NoiseDensity(stage_.Out)) / std::abs(p.Gain) * 1e9;
        Factor(*inputSystem_, f);
        p.ZinOhm = std::abs(inputSystem_->Voltage(inputSystem_->Solve({0.0, 0.0}, {{input_.In, 1.0}}), input_.In));
        Factor(*outputSystem_, f);
        p.ZoutOhm =
            std::abs(outputSystem_->Voltage(outputSystem_->Solve({0.0, 0.0, 0.0}, {{output_.Out, 1.0}}), output_.Out));
        for (double v : {p.NoiseNv, p.ZinOhm, p.ZoutOhm, std::abs(p.Ripple)})
            if (!std::isfinite(v)) throw StageError("The stage's AC circuit cannot be solved at " + FrequencyText(f));
        return p;
    }

    // Im(Y)/omega into the grid, Rg, Cin and the source off, F.
    double GridCapacitance(double f) {
        const Arranged grid = Arrange(sol_, Arrangement::GridAlone);
        AcSystem s(grid.Net, grid.Held);
        Factor(s, f);
        const Complex y = s.CurrentOutOf(s.Solve({0.0, 0.0, 1.0}), grid.Net.Grid);
        return y.imag() / (2 * std::numbers::pi * f);
    }

private:
    static const CircuitSolution& Solution(const StageDesign& design) {
        if (!design.Solution) throw StageError("The stage has no solution to analyse");
        return *design.Solution;
    }

    static void Factor(AcSystem& s, double f) {
        if (!(f > 0) || !std::isfinite(f)) throw StageError("The frequency must be a number above 0 Hz");
        if (!s.Factor(2 * std::numbers::pi * f))
            throw StageError("The stage's AC circuit cannot be solved at " + FrequencyText(f));
    }

    Complex GainOf(const std::vector<Complex>& v) const {
        const Complex g = stageSystem_->Voltage(v, stage_.Out);
        if (!std::isfinite(std::abs(g))) throw StageError("The stage's AC circuit cannot be solved");
        return g;
    }

    const CircuitSolution& sol_;
    Arranged stage_, input_, output_;
    std::optional<AcSystem> stageSystem_, inputSystem_, outputSystem_;
};

// Where |gain| first falls to the half-power level going from 1 kHz towards
// `end` (log10 Hz), 0 where it never does: 20 steps a decade, then Brent's
// method on log10 f.
double HalfPowerFrequency(Response& r, double level, double end) {
    const auto residual = [&](double x) { return std::abs(r.Gain(std::pow(10.0, x))) - level; };
    constexpr double kStep = 0.05;
    const double dir = end > 3 ? 1 : -1;
    double x0 = 3, f0 = residual(x0);
    for (int i = 1;; ++i) {
        const double x1 = std::clamp(3 + dir * kStep * i, std::min(end, 3.0), std::max(end, 3.0));
        const double f1 = residual(x1);
        if (f1 <= 0) {
            const double lo = std::min(x0, x1), hi = std::max(x0, x1);
            const double flo = lo == x0 ? f0 : f1, fhi = lo == x0 ? f1 : f0;
            return std::pow(10.0, BrentRoot(residual, lo, hi, flo, fhi, 1e-13).Root);
        }
        if (x1 == end) return 0;
        x0 = x1;
        f0 = f1;
    }
}

constexpr double kDegrees = 180 / std::numbers::pi;

}  // namespace

const std::vector<double>& AcSweepFrequencies() {
    static const std::vector<double> f = [] {
        std::vector<double> v;
        for (int k = 0; k <= 140; ++k) v.push_back(std::pow(10.0, k / 20.0));
        return v;
    }();
    return f;
}

AcPoint AcResponseAt(const StageDesign& design, double freqHz) { return Response(design).At(freqHz); }

AcRow AcRowOf(const AcPoint& p) {
    const double gain = std::abs(p.Gain);
    if (!(gain > 0) || !std::isfinite(gain))
        throw StageError("The stage passes no signal at " + FrequencyText(p.FreqHz));
    AcRow r;
    r.FreqHz = p.FreqHz;
    r.GainDb = 20 * std::log10(gain);
    r.PhaseDeg = std::arg(p.Gain) * kDegrees;
    if (r.PhaseDeg <= -180) r.PhaseDeg += 360;
    r.ZinOhm = p.ZinOhm;
    r.ZoutOhm = p.ZoutOhm;
    const double ripple = std::abs(p.Ripple);
    r.PsrrDb = ripple > 0 ? std::max(20 * std::log10(ripple), kNoRipple) : kNoRipple;
    r.NoiseNv = p.NoiseNv;
    for (double v : {r.GainDb, r.PhaseDeg, r.ZinOhm, r.ZoutOhm, r.PsrrDb, r.NoiseNv})
        if (!std::isfinite(v)) throw StageError("The stage's AC circuit cannot be solved at " + FrequencyText(p.FreqHz));
    return r;
}

AcAnalysis AnalyseAc(const StageDesign& design) {
    Response response(design);
    AcAnalysis a;
    a.Rows.reserve(AcSweepFrequencies().size());
    for (double f : AcSweepFrequencies()) a.Rows.push_back(AcRowOf(response.At(f)));
    const AcRow at1k = AcRowOf(response.At(1000));
    const double level = std::abs(response.Gain(1000)) / std::numbers::sqrt2;
    a.Summary.FLowHz = HalfPowerFrequency(response, level, -3);
    a.Summary.FHighHz = HalfPowerFrequency(response, level, 9);
    a.Summary.Cin1kPf = response.GridCapacitance(1000) * 1e12;
    a.Summary.Psrr100Db = AcRowOf(response.At(100)).PsrrDb;
    a.Summary.Noise1kNv = at1k.NoiseNv;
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
