// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer against a real circuit simulator. Each stage of the
// table is built as an ngspice netlist around the exported 6H30 subcircuit
// (two sections in parallel as two instances): B+ source, the circuit's
// resistors, a sine of the drive's peak at 1 kHz on the input grid (on top of
// Vg for the follower), a 1 F bypass capacitor where Rk is bypassed, a 1 F
// coupling capacitor into RL where there is a load (without one the output is
// the plate or the cathode itself), a 1e6 H choke, and for the mu-follower the
// upper grid biased from X through 1 GOhm and coupled to P by 1 F. ngspice
// runs in batch mode with its own HOME, twice per stage:
//   1. .op, .ac at 1 kHz, and .ac again with the input's AC off and 1 A of
//      AC current injected at the output (Zout), at reltol=1e-14
//      abstol=1e-20 vntol=1e-16, with .nodeset from the program's own
//      solution (the model's current is exactly 0 for a grid 19.16 V or more
//      above its cathode, and a follower with its grid at 100 V, or a
//      mu-follower's upper grid Iq·Rm above P, can otherwise settle on a
//      spurious solution without current).
//   2. .tran of one period from the operating point, step and largest step
//      T/1024, at reltol=1e-10 abstol=1e-15 vntol=1e-12, with every ideal
//      capacitor replaced by a DC voltage source and the choke by a DC
//      current source at its .op value from run 1: no settling, no drift.
// Compared: every node voltage and Iq from .op within 1e-6 relative, the
// gain's magnitude within 0.1 %, Zout (in parallel with RL where there is one)
// within 0.5 %, and HD2 and HD3 of the output over the period within 2 %
// relative (or 0.5 dB) wherever they exceed -80 dB and the drive is within
// the headroom (ngspice models no grid clipping). The simulator's time
// points are not on the period's grid (its first steps are small): the
// output is put on it by sixth-order Lagrange interpolation before the
// transform. The clean output is run the same way at its own drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "design/stage.h"
#include "export/numbertext.h"
#include "settings.h"
#include "support/ngspice.h"

namespace platograph {
namespace {

// The large-signal solution knows no capacitances: the simulator's tube has
// none either (the exported subcircuit leaves out those of 0 F), so its
// transient at the test frequency is the same circuit.
Tube WithoutCapacitances() {
    Tube tube = Typical6H30();
    tube.Caps = {0, 0, 0};
    return tube;
}

struct SpiceCase {
    StageSettings Settings;
    double Drive;  // V peak
};

std::string Number(double v) { return ShortestDouble(v); }

void PrintTo(const SpiceCase& c, std::ostream* os) {
    const StageSettings& s = c.Settings;
    *os << s.Topology << " N" << s.Sections << " B+ " << s.Bplus << " Ra " << s.Ra << " Rk " << s.Rk
        << (s.Bypassed ? " bypassed" : " unbypassed") << " RL " << (s.RL == kNoLoad ? std::string("none") : Number(s.RL));
    if (s.Rdc) *os << " choke " << *s.Rdc;
    if (s.Topology == "cathode-follower") *os << " Vg " << s.Vg;
    if (s.Rk2) *os << " Rk2 " << *s.Rk2;
    if (s.Topology == "mu-follower") *os << " Rm " << s.Rm;
    *os << " drive " << c.Drive;
}

constexpr double kFrequency = 1000;  // Hz
constexpr int kSamples = 1024;

// The output sampled at k·T/1024, k = 0..1023, from the simulator's points by
// Lagrange interpolation through the six nearest.
std::vector<double> OnPeriodGrid(const std::vector<double>& t, const std::vector<double>& v) {
    std::vector<double> out(kSamples);
    for (int k = 0; k < kSamples; ++k) {
        const double x = k / kFrequency / kSamples;
        const auto above = std::lower_bound(t.begin(), t.end(), x) - t.begin();
        const long first = std::clamp<long>(above - 3, 0, static_cast<long>(t.size()) - 6);
        double sum = 0;
        for (long i = first; i < first + 6; ++i) {
            double w = 1;
            for (long j = first; j < first + 6; ++j)
                if (j != i) w *= (x - t[j]) / (t[i] - t[j]);
            sum += w * v[i];
        }
        out[k] = sum;
    }
    return out;
}

// HD2 .. HD5 of one period of samples, as fractions of the fundamental.
std::array<double, 4> Harmonics2To5(const std::vector<double>& x) {
    std::array<double, 6> amplitude{};
    for (int h = 1; h <= 5; ++h) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kSamples; ++k) sum += x[k] * std::polar(1.0, -2 * std::numbers::pi * h * k / kSamples);
        amplitude[h] = std::abs(sum);
    }
    return {amplitude[2] / amplitude[1], amplitude[3] / amplitude[1], amplitude[4] / amplitude[1],
            amplitude[5] / amplitude[1]};
}

// The node of the netlist for each of the designer's node values.
const std::map<std::string, std::string>& NodeNames(const std::string& topology) {
    static const std::map<std::string, std::string> single{{"Vp", "p"}, {"Vk", "k"}, {"Vg", "in"}};
    static const std::map<std::string, std::string> follower{{"Vp", "b"}, {"Vk", "k"}, {"Vg", "in"}};
    static const std::map<std::string, std::string> srpp{{"Vp", "p"},   {"Vk", "k"},   {"Vg", "in"},
                                                         {"Vp2", "b"},  {"Vk2", "k2"}, {"Vg2", "p"}};
    static const std::map<std::string, std::string> mu{{"Vp", "p"},   {"Vk", "k"},    {"Vg", "in"}, {"Vp2", "b"},
                                                       {"Vk2", "k2"}, {"Vg2", "g2"}, {"Vx", "x"}};
    if (topology == "cathode-follower") return follower;
    return topology == "srpp" ? srpp : topology == "mu-follower" ? mu : single;
}

// The node of the stage's output before its coupling capacitor: the plate or a cathode.
std::string StageOutput(const StageSettings& s) {
    if (s.Topology == "common-cathode") return "p";
    return s.Topology == "cathode-follower" ? "k" : "k2";
}

// The node the output is taken at: after the coupling capacitor into RL, or
// the stage's output itself.
std::string OutputNode(const StageSettings& s) { return s.RL != kNoLoad ? "o" : StageOutput(s); }

// DC values of run 1 for the elements run 2 replaces.
struct Replaced {
    double Bypass = 0;    // V across the bypass capacitor (k to 0)
    double Coupling = 0;  // V across the coupling capacitor (out to o)
    double Grid = 0;      // V across the mu-follower's grid capacitor (p to g2)
    double Choke = 0;     // A through the choke
};

std::string Netlist(const SpiceCase& sc, const StageDesign& d, const Replaced* dc) {
    const StageSettings& s = sc.Settings;
    const bool stacked = s.Topology == "srpp" || s.Topology == "mu-follower";
    const std::string out = StageOutput(s);
    std::ostringstream net;
    net << s.Topology << " stage\n.include 6h30.lib\n"
        << "Vb b 0 DC " << Number(s.Bplus) << "\n"
        << "Vin in 0 DC " << Number(s.Vg) << " AC 1 SIN(" << Number(s.Vg) << " " << Number(sc.Drive) << " "
        << Number(kFrequency) << ")\n";
    for (int j = 0; j < s.Sections; ++j) {
        const std::string n = std::to_string(j);
        if (s.Topology == "common-cathode") net << "X1_" << n << " p in k 6H30\n";
        if (s.Topology == "cathode-follower") net << "X1_" << n << " b in k 6H30\n";
        if (s.Topology == "srpp") net << "X1_" << n << " p in k 6H30\nX2_" << n << " b p k2 6H30\n";
        if (s.Topology == "mu-follower") net << "X1_" << n << " p in k 6H30\nX2_" << n << " b g2 k2 6H30\n";
    }
    net << "Rk k 0 " << Number(s.Rk) << "\n";
    if (s.Bypassed && s.Topology != "cathode-follower")
        net << (dc ? "Vck k 0 DC " + Number(dc->Bypass) : std::string("Ck k 0 1")) << "\n";
    if (s.Topology == "common-cathode") {
        if (!s.Rdc)
            net << "Ra b p " << Number(s.Ra) << "\n";
        else if (dc)
            net << "Il b p DC " << Number(dc->Choke) << "\n";
        else
            net << "Rdc b c " << Number(*s.Rdc) << "\nL1 c p 1e6\n";
    }
    if (stacked) {
        const double rk2 = s.Rk2.value_or(s.Rk);
        if (s.Topology == "srpp") net << "Rk2 k2 p " << Number(rk2) << "\n";
        if (s.Topology == "mu-follower") {
            net << "Rk2 k2 x " << Number(rk2) << "\nRm x p " << Number(s.Rm) << "\n";
            net << (dc ? "Vcg p g2 DC " + Number(dc->Grid) : std::string("Rg x g2 1e9\nCg p g2 1")) << "\n";
        }
    }
    if (s.RL != kNoLoad)
        net << (dc ? "Vcc " + out + " o DC " + Number(dc->Coupling) : "Cc " + out + " o 1") << "\nRL o 0 "
            << Number(s.RL) << "\n";
    if (!dc) net << "Iz 0 " << OutputNode(s) << " DC 0 AC 0\n";
    // Start where the program's own solution is.
    net << ".nodeset";
    for (const NodeValue& node : d.Nodes) {
        const auto it = NodeNames(s.Topology).find(node.Key);
        if (it != NodeNames(s.Topology).end() && it->second != "b" && it->second != "in")
            net << " v(" << it->second << ")=" << Number(node.Value);
    }
    if (s.Rdc) net << " v(c)=" << Number(s.Bplus - d.Q.Iq * *s.Rdc);
    net << "\n";
    if (!dc) {
        net << ".options reltol=1e-14 abstol=1e-20 vntol=1e-16\n.control\nop\nwrite op.raw\n"
            << "ac lin 1 " << Number(kFrequency) << " " << Number(kFrequency) << "\nwrite ac.raw\n"
            << "alter @vin[acmag]=0\nalter @iz[acmag]=1\n"
            << "ac lin 1 " << Number(kFrequency) << " " << Number(kFrequency) << "\nwrite zout.raw\nquit\n.endc\n";
    } else {
        const double step = 1 / kFrequency / kSamples;
        net << ".options reltol=1e-10 abstol=1e-15 vntol=1e-12\n.control\n"
            << "tran " << Number(step) << " " << Number(1 / kFrequency) << " 0 " << Number(step) << "\n"
            << "write tran.raw time v(" << OutputNode(s) << ")\nquit\n.endc\n";
    }
    net << ".end\n";
    return net.str();
}

class StageNgspiceTest : public ::testing::TestWithParam<SpiceCase> {};

TEST_P(StageNgspiceTest, AgreesWithTheSimulator) {
    const SpiceCase sc = GetParam();
    const StageSettings& s = sc.Settings;
    const StageDesign d = DesignStage(s, sc.Drive);
    ngspice::NgspiceFolder folder(WithoutCapacitances());
    folder.Run("stage.cir", Netlist(sc, d, nullptr));
    if (::testing::Test::HasFailure()) return;
    const ngspice::RawPlot op = ngspice::ReadRaw(folder.Dir() / "op.raw");
    std::ostringstream figures;
    PrintTo(sc, &figures);

    // The operating point: Iq and every node.
    const double iq = -op.At("i(vb)").at(0).real();
    double worst = std::fabs(iq / d.Q.Iq - 1);
    EXPECT_LE(worst, 1e-6) << "Iq " << iq << " A against " << d.Q.Iq;
    for (const NodeValue& node : d.Nodes) {
        const auto it = NodeNames(s.Topology).find(node.Key);
        if (it == NodeNames(s.Topology).end()) continue;
        const double v = op.At("v(" + it->second + ")").at(0).real();
        const double diff = std::fabs(v - node.Value) / std::max(std::fabs(node.Value), 1e-3);
        worst = std::max(worst, diff);
        EXPECT_LE(diff, 1e-6) << node.Key << " " << v << " V against " << node.Value;
    }
    const std::string output = "v(" + OutputNode(s) + ")";
    const std::complex<double> gain = ngspice::ReadRaw(folder.Dir() / "ac.raw").At(output).at(0);  // input 1 V
    const double gainDiff = std::fabs(std::abs(gain) / std::fabs(d.Small.Gain) - 1);
    EXPECT_LE(gainDiff, 1e-3) << "gain " << gain << " against " << d.Small.Gain;
    EXPECT_EQ(gain.real() < 0, d.Small.Gain < 0) << "the output's sign";
    const double zout = std::abs(ngspice::ReadRaw(folder.Dir() / "zout.raw").At(output).at(0));  // 1 A in
    const double expectedZout = s.RL == kNoLoad ? d.Small.Zout : Parallel(d.Small.Zout, s.RL);
    const double zoutDiff = std::fabs(zout / expectedZout - 1);
    EXPECT_LE(zoutDiff, 5e-3) << "zout " << zout << " against " << expectedZout;
    figures << ": .op " << worst << ", gain " << gainDiff << ", zout " << zoutDiff << " relative";

    // The transient with the capacitors and the choke as sources at their .op values.
    const auto at = [&](const std::string& node) { return op.At("v(" + node + ")").at(0).real(); };
    Replaced dc;
    if (s.Bypassed && s.Topology != "cathode-follower") dc.Bypass = at("k");
    if (s.RL != kNoLoad) dc.Coupling = at(StageOutput(s)) - at("o");
    if (s.Topology == "mu-follower") dc.Grid = at("p") - at("g2");
    if (s.Rdc) dc.Choke = iq;
    folder.Run("tran.cir", Netlist(sc, d, &dc));
    if (::testing::Test::HasFailure()) return;
    const ngspice::RawPlot tran = ngspice::ReadRaw(folder.Dir() / "tran.raw");
    const std::array<double, 4> hd = Harmonics2To5(OnPeriodGrid(tran.Real("time"), tran.Real(output)));
    const bool clipped = sc.Drive > d.Room.Peak;
    for (int j = 0; j < 2; ++j) {
        const double expected = d.Distortion.Hd[j];
        figures << ", HD" << j + 2 << " " << 100 * hd[j] << " % against " << 100 * expected << " %";
        if (expected <= 1e-4 || clipped) continue;  // -80 dB, or past the headroom
        const double relative = std::fabs(hd[j] / expected - 1);
        const double db = std::fabs(20 * std::log10(hd[j] / expected));
        figures << " (" << relative << " relative)";
        EXPECT_TRUE(relative <= 0.02 || db <= 0.5) << "HD" << j + 2 << " " << hd[j] << " against " << expected;
    }
    if (clipped) figures << " (past the headroom: not compared)";
    std::cout << figures.str() << "\n";
}

StageSettings Common(double bplus, double ra, double rk, double rl, bool bypassed, int sections = 1) {
    return Settings("common-cathode", bplus, ra, rk, rl, bypassed, sections);
}

StageSettings Of(const char* topology, StageSettings s) {
    s.Topology = topology;
    return s;
}

std::vector<SpiceCase> Table() {
    std::vector<SpiceCase> cases;
    const auto add = [&](const StageSettings& s, std::initializer_list<double> drives) {
        for (double drive : drives) cases.push_back({s, drive});
    };
    // The common cathode: the window's defaults, bypassed and not, RL none and 100 k.
    for (bool bypassed : {true, false})
        for (double rl : {kNoLoad, 100000.0}) add(Common(200, 10000, 590, rl, bypassed), {0.1, 1.0, 3.0});
    // another operating point: a high-value plate resistor at a higher supply
    add(Common(300, 47000, 1500, 220000, false), {3.0});
    add(Common(300, 47000, 1500, kNoLoad, true), {1.0});
    add(Common(200, 5000, 300, 100000, false, 2), {1.0, 3.0});
    // a choke: loaded and not
    StageSettings choke = Common(250, 10000, 470, 10000, true);
    choke.Rdc = 200;
    add(choke, {0.1, 1.0, 3.0});
    choke.RL = kNoLoad;
    choke.Bypassed = false;
    add(choke, {1.0});

    // The cathode follower: self-biased at the defaults, and DC-coupled at 100 V.
    for (double rl : {kNoLoad, 10000.0}) add(Of("cathode-follower", Common(200, 10000, 590, rl, true)), {0.1, 1.0, 3.0});
    StageSettings follower = Of("cathode-follower", Common(200, 10000, 10000, kNoLoad, true));
    follower.Vg = 100;
    add(follower, {1.0, 3.0});
    follower.RL = 2000;
    follower.Sections = 2;
    add(follower, {3.0});
    follower = Of("cathode-follower", Common(300, 10000, 4700, 47000, true, 2));
    follower.Vg = 120;
    add(follower, {1.0});

    // The SRPP and the mu-follower at the defaults (Rk2 590, Rm 10 k), bypassed
    // and not, RL none and 10 k, one and two sections, and two more points.
    for (const char* topology : {"srpp", "mu-follower"}) {
        StageSettings s = Of(topology, Common(200, 10000, 590, kNoLoad, true));
        s.Rk2 = 590;
        add(s, {0.1, 1.0, 3.0});
        s.RL = 10000;
        s.Bypassed = false;
        add(s, {0.1, 1.0, 3.0});
        s.Sections = 2;
        add(s, {1.0});
        s = Of(topology, Common(300, 10000, 1000, 47000, true));
        s.Rk2 = 1500;
        s.Rm = 22000;
        add(s, {1.0, 3.0});
        s = Of(topology, Common(250, 10000, 330, kNoLoad, false, 2));
        s.Rk2 = 680;
        s.Rm = 4700;
        add(s, {1.0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageNgspiceTest, ::testing::ValuesIn(Table()));

// The clean output where the grid does not clip (its drive within the
// headroom): the simulator's THD (HD2..HD5 of its transient) at the drive
// found is the limit within 1e-4, and its output's fundamental the
// program's within 1e-8 (seen: 2e-8 and 2e-13 at most).
class CleanOutputNgspiceTest : public ::testing::TestWithParam<SpiceCase> {};

TEST_P(CleanOutputNgspiceTest, SimulatorsThdAtTheDriveIsTheLimit) {
    SpiceCase sc = GetParam();
    const StageSettings& s = sc.Settings;
    const StageDesign d = DesignStage(s, sc.Drive);
    ASSERT_TRUE(d.Clean.Found);
    ASSERT_LT(d.Clean.Drive, d.Room.Peak) << "the grid would clip: not for the simulator";
    sc.Drive = d.Clean.Drive;
    ngspice::NgspiceFolder folder(WithoutCapacitances());
    folder.Run("stage.cir", Netlist(sc, d, nullptr));
    if (::testing::Test::HasFailure()) return;
    const ngspice::RawPlot op = ngspice::ReadRaw(folder.Dir() / "op.raw");
    const auto at = [&](const std::string& node) { return op.At("v(" + node + ")").at(0).real(); };
    Replaced dc;
    if (s.Bypassed && s.Topology != "cathode-follower") dc.Bypass = at("k");
    if (s.RL != kNoLoad) dc.Coupling = at(StageOutput(s)) - at("o");
    if (s.Topology == "mu-follower") dc.Grid = at("p") - at("g2");
    if (s.Rdc) dc.Choke = -op.At("i(vb)").at(0).real();
    folder.Run("tran.cir", Netlist(sc, d, &dc));
    if (::testing::Test::HasFailure()) return;
    const ngspice::RawPlot tran = ngspice::ReadRaw(folder.Dir() / "tran.raw");
    const std::vector<double> out = OnPeriodGrid(tran.Real("time"), tran.Real("v(" + OutputNode(s) + ")"));
    const std::array<double, 4> hd = Harmonics2To5(out);
    const double thd = std::sqrt(hd[0] * hd[0] + hd[1] * hd[1] + hd[2] * hd[2] + hd[3] * hd[3]);
    std::complex<double> sum = 0;
    for (int k = 0; k < kSamples; ++k) sum += out[k] * std::polar(1.0, -2 * std::numbers::pi * k / kSamples);
    const double vrms = 2 * std::abs(sum) / kSamples / std::numbers::sqrt2;
    std::ostringstream figures;
    PrintTo(sc, &figures);
    std::cout << figures.str() << ": THD " << 100 * thd << " % at the limit " << 100 * s.ThdLimit << " % ("
              << thd / s.ThdLimit - 1 << " relative), " << vrms << " Vrms against " << d.Clean.Vrms << " ("
              << vrms / d.Clean.Vrms - 1 << ")\n";
    EXPECT_NEAR(thd, s.ThdLimit, 1e-4 * s.ThdLimit);
    EXPECT_NEAR(vrms, d.Clean.Vrms, 1e-8 * d.Clean.Vrms);
}

std::vector<SpiceCase> CleanTable() {
    std::vector<SpiceCase> cases;
    const auto limit = [](StageSettings s, double thd) {
        s.ThdLimit = thd;
        return s;
    };
    cases.push_back({limit(Common(200, 10000, 590, 100000, true), 0.01), 1.0});
    cases.push_back({limit(Common(300, 47000, 1500, 220000, false), 0.001), 1.0});
    StageSettings follower = Of("cathode-follower", Common(250, 10000, 590, 300, true));
    cases.push_back({limit(follower, 0.01), 1.0});
    StageSettings srpp = Of("srpp", Common(200, 10000, 590, 100000, true));
    srpp.Rk2 = 590;
    cases.push_back({limit(srpp, 0.01), 1.0});
    StageSettings mu = Of("mu-follower", Common(300, 10000, 1000, 47000, true));
    mu.Rk2 = 1500;
    mu.Rm = 22000;
    cases.push_back({limit(mu, 0.001), 1.0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, CleanOutputNgspiceTest, ::testing::ValuesIn(CleanTable()));

}  // namespace
}  // namespace platograph
