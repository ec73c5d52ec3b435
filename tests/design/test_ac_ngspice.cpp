// SPDX-License-Identifier: GPL-3.0-or-later
// The stage's frequency response against ngspice. Every case of the table is
// built four times into one netlist around the exported subcircuit (with its
// capacitances; two sections as two instances), as disjoint circuits with
// their own nodes:
//   a  the stage as used: the source (its EMF AC 1) through Rs, RL and CL: gain, noise
//   r  the same with the source's AC off and 1 V of ripple in series with B+: PSRR
//   i  Rs and the source off, 1 A of AC current into the far side of Rs: Zin
//   o  RL and CL off, the source shorted, 1 A into the far side of Cout: Zout
// Each section's noise is a resistor Rn = 2.5/gm (of that section, at its Q)
// to ground whose voltage a unit voltage-controlled source adds in series
// with the section's grid: it changes nothing but the noise. An ideal
// capacitor is a DC voltage source at the program's DC voltage across it (a
// short for the signal, the operating point unchanged), an ideal choke a DC
// current source at Iq, and a node that only capacitors reach at DC gets
// 1e12 H to ground (6e12 ohm at 1 Hz). One ngspice run per tube (the
// typical 6H30 and the fit of the measured fixture B1.utd): .op at
// reltol=1e-10 from the program's node voltages (at 1e-14 the hundreds of
// nodes together do not settle without gmin stepping, minutes long), one
// .noise per case, .ac dec 20 from 1 Hz to 10 MHz, and three points around
// each of f_low and f_high (ngspice's own half-power frequency is found
// from them by one Newton step). Compared:
// gain, Zin, Zout and the ripple's size within 1e-6 relative, the phase
// within 1e-6 degrees, f_low and f_high within 1e-6, the noise within 1e-4.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "design/acanalysis.h"
#include "design/acnetlist.h"
#include "design/circuitsolution.h"
#include "export/numbertext.h"
#include "export/spicemodel.h"
#include "settings.h"
#include "support/ngspice.h"

namespace platograph {
namespace {

struct AcCase {
    std::string Name;
    StageSettings Settings;
};

std::string Number(double v) { return ShortestDouble(v); }

double NodeValueOf(const StageDesign& d, const char* key) {
    for (const NodeValue& n : d.Nodes)
        if (n.Key == key) return n.Value;
    ADD_FAILURE() << "no node value " << key;
    return 0;
}

// The stage's output node before Cout, without its prefix.
const char* StageOutput(const StageSettings& s) {
    if (s.Topology == "common-cathode") return "p";
    return s.Topology == "cathode-follower" ? "k" : "c";
}

// The output terminal: the far side of Cout, or (an ideal Cout without RL,
// where nothing loads it at DC) the stage's output itself.
std::string Terminal(const StageSettings& s) { return !s.Ac.Cout && s.RL == kNoLoad ? StageOutput(s) : "o"; }

// One arrangement of a case as netlist lines, its nodes prefixed by `p`.
std::string Copy(const AcCase& c, const StageDesign& d, char copy, const std::string& p, const std::string& sub) {
    const StageSettings& s = c.Settings;
    const AcParts& a = s.Ac;
    const bool follower = s.Topology == "cathode-follower", mu = s.Topology == "mu-follower";
    const auto n = [&](const char* node) { return p + node; };
    // Every node's DC voltage from the program's solution, for .nodeset.
    std::vector<std::pair<std::string, double>> dc;
    const auto at = [&](const std::string& node, double volts) { dc.emplace_back(node, volts); };
    const double gridDc = follower ? s.Vg : 0;
    at(n("b"), s.Bplus);
    at(n("in"), gridDc);
    at(n("g"), gridDc);
    at(n("k"), NodeValueOf(d, "Vk"));
    if (Terminal(s) == "o") at(n("o"), 0);
    std::ostringstream net;
    net << "Vb" << p << " " << n("b") << " 0 DC " << Number(s.Bplus) << " AC " << (copy == 'r' ? 1 : 0) << "\n";
    // The input: the source's DC level is the grid's.
    const std::string gridReturn = follower ? n("vg") : "0";
    if (follower) at(n("vg"), s.Vg);
    if (copy != 'i') at(n("src"), gridDc);
    if (follower) net << "Vg" << p << " " << n("vg") << " 0 DC " << Number(s.Vg) << "\n";
    if (copy == 'i') {
        net << "Iin" << p << " 0 " << n("in") << " DC 0 AC 1\n";
        if (a.Cin) net << "Lleak" << p << "i " << n("in") << " 0 1e12\n";
    } else {
        net << "Vs" << p << " " << n("src") << " " << gridReturn << " DC 0 AC " << (copy == 'a' ? 1 : 0) << "\n";
        net << "Rs" << p << " " << n("src") << " " << n("in") << " " << Number(a.Rs) << "\n";
    }
    if (a.Cin)
        net << "Cin" << p << " " << n("in") << " " << n("g") << " " << Number(*a.Cin) << "\n";
    else
        net << "Vcin" << p << " " << n("in") << " " << n("g") << " DC 0\n";
    net << "Rg" << p << " " << n("g") << " " << gridReturn << " " << Number(a.Rg) << "\n";

    // The sections: each with its noise in series with its grid.
    const auto sections = [&](int position, const std::string& plate, const std::string& grid,
                              const std::string& cathode) {
        const AcTriode t = AcTriodeOf(*d.Solution, position, 0, 0, 0);
        for (int j = 0; j < s.Sections; ++j) {
            const std::string id = p + "_" + std::to_string(position) + std::to_string(j);
            const std::string pin = n("pin") + id.substr(p.size()), noise = n("noise") + id.substr(p.size());
            net << "Rn" << id << " " << noise << " 0 " << Number(t.Rn * s.Sections) << "\n";
            net << "En" << id << " " << pin << " " << grid << " " << noise << " 0 1\n";
            net << "X" << id << " " << plate << " " << pin << " " << cathode << " " << sub << "\n";
            at(pin, d.Sections[position].Vg);
            at(noise, 0);
        }
    };
    net << "Rk" << p << " " << n("k") << " 0 " << Number(s.Rk) << "\n";
    if (s.Bypassed && !follower) {
        if (a.Ck)
            net << "Ck" << p << " " << n("k") << " 0 " << Number(*a.Ck) << "\n";
        else
            net << "Vck" << p << " " << n("k") << " 0 DC " << Number(NodeValueOf(d, "Vk")) << "\n";
    }
    std::string out;
    if (s.Topology == "common-cathode") {
        out = n("p");
        at(n("p"), NodeValueOf(d, "Vp"));
        if (s.Rdc && s.Ac.ChokeL) at(n("m"), s.Bplus - d.Q.Iq * *s.Rdc);
        if (!s.Rdc)
            net << "Ra" << p << " " << n("b") << " " << n("p") << " " << Number(s.Ra) << "\n";
        else if (a.ChokeL)
            net << "Rdc" << p << " " << n("b") << " " << n("m") << " " << Number(*s.Rdc) << "\nL" << p << " " << n("m")
                << " " << n("p") << " " << Number(*a.ChokeL) << "\n";
        else
            net << "Il" << p << " " << n("b") << " " << n("p") << " DC " << Number(d.Q.Iq) << "\n";
        sections(0, n("p"), n("g"), n("k"));
    } else if (follower) {
        out = n("k");
        sections(0, n("b"), n("g"), n("k"));
    } else {
        out = n("c");
        at(n("p"), NodeValueOf(d, "Vp"));
        at(n("c"), NodeValueOf(d, "Vk2"));
        if (mu) {
            at(n("x"), NodeValueOf(d, "Vx"));
            at(n("g2"), NodeValueOf(d, "Vg2"));
        }
        sections(0, n("p"), n("g"), n("k"));
        const double rk2 = s.Rk2.value_or(s.Rk);
        if (!mu) {
            net << "Rk2" << p << " " << n("c") << " " << n("p") << " " << Number(rk2) << "\n";
            sections(1, n("b"), n("p"), n("c"));
        } else {
            net << "Rk2" << p << " " << n("c") << " " << n("x") << " " << Number(rk2) << "\n";
            net << "Rm" << p << " " << n("x") << " " << n("p") << " " << Number(s.Rm) << "\n";
            if (a.Cg)
                net << "Cg" << p << " " << n("p") << " " << n("g2") << " " << Number(*a.Cg) << "\n";
            else
                net << "Vcg" << p << " " << n("p") << " " << n("g2") << " DC "
                    << Number(NodeValueOf(d, "Vp") - NodeValueOf(d, "Vg2")) << "\n";
            net << "Rb" << p << " " << n("x") << " " << n("g2") << " " << Number(a.Rb) << "\n";
            sections(1, n("b"), n("g2"), n("c"));
        }
    }
    // The output terminal.
    const double outDc = NodeValueOf(d, s.Topology == "common-cathode" ? "Vp" : follower ? "Vk" : "Vk2");
    // (A node that only capacitors reach at DC is held there by 1e12 H to ground.)
    const std::string o = n(Terminal(s).c_str());
    if (a.Cout) {
        net << "Cout" << p << " " << out << " " << o << " " << Number(*a.Cout) << "\n";
        if (copy == 'o' || s.RL == kNoLoad) net << "Lleak" << p << "o " << o << " 0 1e12\n";
    } else if (o != out) {
        net << "Vcout" << p << " " << out << " " << o << " DC " << Number(outDc) << "\n";
    }
    if (copy == 'o') {
        net << "Iout" << p << " 0 " << o << " DC 0 AC 1\n";
    } else {
        if (s.RL != kNoLoad) net << "RL" << p << " " << o << " 0 " << Number(s.RL) << "\n";
        if (a.Cl > 0) net << "CL" << p << " " << o << " 0 " << Number(a.Cl) << "\n";
    }
    // Start where the program's solution is.
    net << ".nodeset";
    for (const auto& [node, volts] : dc) net << " v(" << node << ")=" << Number(volts);
    net << "\n";
    return net.str();
}

struct Prepared {
    AcCase Case;
    StageDesign Design;
    AcAnalysis Response;
};

std::string Prefix(std::size_t i, char copy) { return "c" + std::to_string(i) + copy; }

// Runs the table of one tube and compares.
void CheckTable(const std::vector<AcCase>& cases, const Tube& tube) {
    std::vector<Prepared> prepared;
    for (const AcCase& c : cases) {
        const StageDesign d = DesignStage(c.Settings, 1.0, tube);
        prepared.push_back({c, d, AnalyseAc(d)});
    }
    const std::string sub = SpiceSubcircuitName(tube.Name);
    std::ostringstream net;
    net << "frequency response\n.include 6h30.lib\n";
    for (std::size_t i = 0; i < prepared.size(); ++i)
        for (char copy : {'a', 'r', 'i', 'o'})
            net << Copy(prepared[i].Case, prepared[i].Design, copy, Prefix(i, copy), sub);
    // The noise analyses first: each makes two plots, its spectrum the first
    // (noise1, noise3, ...), which an analysis of another kind before them renumbers.
    net << ".options reltol=1e-10 abstol=1e-15 vntol=1e-12\n.control\n";
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const std::string a = Prefix(i, 'a');
        net << "noise v(" << a << Terminal(prepared[i].Case.Settings) << ") Vs" << a
            << " dec 20 1 10meg\nsetplot noise" << 2 * i + 1 << "\nwrite noise" << i << ".raw inoise_spectrum\n";
    }
    net << "ac dec 20 1 10meg\nwrite ac.raw\nac lin 1 1000 1000\nwrite ac1k.raw\n";
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const AcSummary& s = prepared[i].Response.Summary;
        for (const auto& [name, f] : {std::pair{"low", s.FLowHz}, std::pair{"high", s.FHighHz}})
            if (f > 0)
                net << "ac lin 3 " << Number(f * (1 - 1e-4)) << " " << Number(f * (1 + 1e-4)) << "\nwrite " << name
                    << i << ".raw v(" << Prefix(i, 'a') << Terminal(prepared[i].Case.Settings) << ")\n";
    }
    net << "quit\n.endc\n.end\n";

    ngspice::NgspiceFolder folder(tube);
    folder.Run("ac.cir", net.str());
    if (::testing::Test::HasFailure()) return;
    const ngspice::RawPlot ac = ngspice::ReadRaw(folder.Dir() / "ac.raw");
    const ngspice::RawPlot ac1k = ngspice::ReadRaw(folder.Dir() / "ac1k.raw");
    const std::vector<double> freq = ac.Real("frequency");
    ASSERT_EQ(freq.size(), AcSweepFrequencies().size());
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const Prepared& c = prepared[i];
        SCOPED_TRACE(c.Case.Name);
        const auto v = [&](char copy, const std::string& node) { return ac.At("v(" + Prefix(i, copy) + node + ")"); };
        const std::string terminal = Terminal(c.Case.Settings);
        const auto gain = v('a', terminal), ripple = v('r', terminal), zin = v('i', "in"), zout = v('o', terminal);
        const ngspice::RawPlot noise = ngspice::ReadRaw(folder.Dir() / ("noise" + std::to_string(i) + ".raw"));
        const auto inoise = noise.Real("inoise_spectrum");
        ASSERT_EQ(inoise.size(), freq.size());
        double worst = 0, worstPhase = 0, worstNoise = 0;
        const auto relative = [&](double got, double want, const char* what, std::size_t k, double tolerance,
                                  double& into) {
            const double diff = std::fabs(got / want - 1);
            into = std::max(into, diff);
            EXPECT_LE(diff, tolerance) << what << " at " << freq[k] << " Hz: ngspice " << got << ", program " << want;
        };
        for (std::size_t k = 0; k < freq.size(); ++k) {
            const AcRow& row = c.Response.Rows[k];
            ASSERT_NEAR(freq[k] / row.FreqHz, 1, 1e-12);
            relative(std::abs(gain[k]), std::pow(10, row.GainDb / 20), "|gain|", k, 1e-6, worst);
            const double phase = std::remainder(std::arg(gain[k]) * 180 / std::numbers::pi - row.PhaseDeg, 360);
            worstPhase = std::max(worstPhase, std::fabs(phase));
            EXPECT_LE(std::fabs(phase), 1e-6) << "phase at " << freq[k] << " Hz";
            relative(std::abs(zin[k]), row.ZinOhm, "zin", k, 1e-6, worst);
            relative(std::abs(zout[k]), row.ZoutOhm, "zout", k, 1e-6, worst);
            if (row.PsrrDb == kNoRipple)
                EXPECT_LE(std::abs(ripple[k]), 1e-18) << "ripple where none reaches, at " << freq[k] << " Hz";
            else
                relative(std::abs(ripple[k]), std::pow(10, row.PsrrDb / 20), "|ripple|", k, 1e-6, worst);
            relative(inoise[k] * 1e9, row.NoiseNv, "noise", k, 1e-4, worstNoise);
        }
        // The half-power frequencies: one Newton step from the program's on ngspice's |gain|.
        const std::string output = "v(" + Prefix(i, 'a') + terminal + ")";
        const double level = std::abs(ac1k.At(output).at(0)) / std::numbers::sqrt2;
        double worstF = 0;
        for (const auto& [name, f] : {std::pair{"low", c.Response.Summary.FLowHz},
                                      std::pair{"high", c.Response.Summary.FHighHz}}) {
            if (f == 0) continue;
            const auto g = ngspice::ReadRaw(folder.Dir() / (name + std::to_string(i) + ".raw"))
                               .At(output);
            const double slope = (std::abs(g[2]) - std::abs(g[0])) / (2 * 1e-4);  // per unit of ln f
            const double root = f * std::exp(-(std::abs(g[1]) - level) / slope);
            const double diff = std::fabs(root / f - 1);
            worstF = std::max(worstF, diff);
            EXPECT_LE(diff, 1e-6) << "f_" << name << " " << f << " Hz, ngspice's " << root << " Hz";
        }
        std::cout << c.Case.Name << ": gain, zin, zout, ripple " << worst << " relative, phase " << worstPhase
                  << " deg, noise " << worstNoise << ", f_low/f_high " << worstF << "\n";
    }
}

StageSettings Case(const char* topology, int sections, bool bypassed, double rl) {
    StageSettings s = Settings(topology, 200, 10000, 590, rl, bypassed, sections);
    s.Ac.Rs = 600;
    return s;
}

// The table over the typical 6H30.
std::vector<AcCase> Table() {
    std::vector<AcCase> t;
    // The common cathode: a finite Ck with Cin, Cout, RL and CL; two sections
    // unbypassed from 10 k with ideal capacitors and no load (the Miller roll-off).
    StageSettings s = Case("common-cathode", 1, true, 100000);
    s.Ac.Cin = 100e-9;
    s.Ac.Ck = 100e-6;
    s.Ac.Cout = 1e-6;
    s.Ac.Cl = 220e-12;
    t.push_back({"common cathode, Ck, Cin, Cout, RL, CL", s});
    s = Case("common-cathode", 2, false, kNoLoad);
    s.Ac.Rs = 10000;
    t.push_back({"common cathode x2, unbypassed, no RL, Rs 10k", s});
    s = Case("common-cathode", 1, true, kNoLoad);
    s.Ac.Cout = 1e-6;
    s.Ac.Rg = 470000;
    t.push_back({"common cathode, ideal Ck, Cout without RL", s});
    // a choke with L, and an ideal one (no ripple reaches the output)
    s = Case("common-cathode", 1, true, 10000);
    s.Bplus = 250;
    s.Rk = 470;
    s.Rdc = 200;
    s.Ac.ChokeL = 10;
    s.Ac.Ck = 220e-6;
    s.Ac.Cout = 2.2e-6;
    t.push_back({"common cathode, choke 10 H", s});
    s.Ac.ChokeL.reset();
    s.Sections = 2;
    t.push_back({"common cathode x2, ideal choke", s});
    // The cathode follower: self-biased with Cin, Cout, RL, CL; at Vg 100 V, two sections.
    s = Case("cathode-follower", 1, true, 10000);
    s.Ac.Cin = 100e-9;
    s.Ac.Cout = 1e-6;
    s.Ac.Cl = 1e-9;
    t.push_back({"cathode follower, Cin, Cout, RL, CL", s});
    s = Case("cathode-follower", 2, true, kNoLoad);
    s.Rk = 10000;
    s.Vg = 100;
    s.Ac.Rs = 10000;
    t.push_back({"cathode follower x2, Vg 100", s});
    // The SRPP and the mu-follower: one section bypassed by a finite Ck with
    // Cin, Cout and RL (the mu-follower's Cg and Rb finite), two unbypassed
    // with ideal capacitors.
    for (const char* topology : {"srpp", "mu-follower"}) {
        s = Case(topology, 1, true, 100000);
        s.Ac.Cin = 100e-9;
        s.Ac.Ck = 100e-6;
        s.Ac.Cout = 1e-6;
        s.Ac.Cl = 100e-12;
        s.Ac.Cg = 220e-9;
        s.Ac.Rb = 470000;
        t.push_back({std::string(topology) + ", Ck, Cin, Cout, RL, CL, Cg, Rb", s});
        s = Case(topology, 2, false, kNoLoad);
        s.Rk2 = 1000;
        t.push_back({std::string(topology) + " x2, unbypassed, ideal capacitors", s});
    }
    return t;
}

TEST(AcNgspice, EveryCircuitAgreesWithTheSimulator) { CheckTable(Table(), Typical6H30()); }

// The fit of tests/measure/fixtures/B1.utd (platograph-render --fit B1.utd
// --tube-out), with capacitances of its own.
TEST(AcNgspice, TheFittedTubeAgreesWithTheSimulator) {
    Tube tube;
    tube.Name = "6H30 \u00B7 B1";
    tube.Model.MuExponent = 0.2022683227559364;
    tube.Model.ExponentVolts = 13.826565450546152;
    tube.Model.DecadeVolts = 5.615949191358383;
    tube.Model.DiodeRatio = 3.1870552824790583;
    tube.Model.MuBase = 12.368494788387025;
    tube.Model.CurrentScale = 0.00022859141135876828;
    tube.Model.LawExponent = 1.3533380414782947;
    tube.Caps = {5.9e-12, 4.6e-12, 2.1e-12};
    std::vector<AcCase> cases;
    StageSettings s = Case("common-cathode", 1, true, 100000);
    s.Ac.Cin = 100e-9;
    s.Ac.Ck = 100e-6;
    s.Ac.Cout = 1e-6;
    cases.push_back({"fitted: common cathode", s});
    s = Case("mu-follower", 2, true, 47000);
    s.Ac.Ck = 47e-6;
    s.Ac.Cg = 100e-9;
    cases.push_back({"fitted: mu-follower x2", s});
    CheckTable(cases, tube);
}

}  // namespace
}  // namespace platograph
