// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response against the formulas a designer knows, where they
// are exact: the mid-band gain and output impedance of every circuit, the
// Miller capacitance, the input coupling's corner, the noise of a plain
// stage; and the parts' parsing, the CSV, the summary lines and bad values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "design/acanalysis.h"
#include "design/acnetlist.h"
#include "design/inputs.h"
#include "settings.h"

namespace platograph {
namespace {

// Tube capacitances of 0: the circuits' mid-band formulas hold at every frequency.
StageSettings NoTubeCapacitance(StageSettings s) {
    s.Ac.Cgk = s.Ac.Cgp = s.Ac.Cpk = 0.0;
    return s;
}

struct MidBandCase {
    const char* Topology;
    int Sections;
    bool Bypassed;
    double Rl;  // ohm
};

class AcMidBandTest : public ::testing::TestWithParam<MidBandCase> {};

// With ideal capacitors, an ideal source and no Rb to speak of, the nodal
// solution at 1 kHz is the circuit's own gain and output impedance.
TEST_P(AcMidBandTest, IsTheCircuitsOwnGainAndZout) {
    const MidBandCase c = GetParam();
    StageSettings s = NoTubeCapacitance(Settings(c.Topology, 200, 10000, 590, c.Rl, c.Bypassed, c.Sections));
    s.Ac.Rs = 0;
    s.Ac.Rb = 1e300;
    const StageDesign d = DesignStage(s, 1.0);
    const AcPoint p = AcResponseAt(d, 1000);
    EXPECT_NEAR(p.Gain.real() / d.Small.Gain, 1, 1e-12);
    EXPECT_NEAR(p.Gain.imag(), 0, 1e-12);
    EXPECT_NEAR(p.ZoutOhm / d.Small.Zout, 1, 1e-12);  // RL is off for Zout, as in the circuit's figure
    EXPECT_NEAR(p.ZinOhm / s.Ac.Rg, 1, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Circuits, AcMidBandTest,
                         ::testing::Values(MidBandCase{"common-cathode", 1, true, kNoLoad},
                                           MidBandCase{"common-cathode", 2, false, 100000},
                                           MidBandCase{"cathode-follower", 1, true, 10000},
                                           MidBandCase{"cathode-follower", 2, true, kNoLoad},
                                           MidBandCase{"srpp", 1, true, 100000},
                                           MidBandCase{"srpp", 2, false, kNoLoad},
                                           MidBandCase{"mu-follower", 1, false, 47000},
                                           MidBandCase{"mu-follower", 2, true, kNoLoad}));

// A bypassed common cathode's input capacitance is Cgk + Cgp·(1 + |A|), A
// the gain from grid to plate (mid-band at 1 kHz, Cpk far above).
TEST(AcAnalysis, MillerCapacitance) {
    const StageDesign d = DesignStage(Settings("common-cathode", 200, 10000, 590), 1.0);
    const AcAnalysis a = AnalyseAc(d);
    const double miller = 6.3 + 5.0 * (1 + std::fabs(d.Small.Gain));  // pF
    EXPECT_NEAR(a.Summary.Cin1kPf / miller, 1, 1e-4) << a.Summary.Cin1kPf << " pF";
    // A follower bootstraps Cgk: far less than Cgk + Cgp.
    const AcAnalysis f = AnalyseAc(DesignStage(Settings("cathode-follower", 200, 10000, 590), 1.0));
    EXPECT_LT(f.Summary.Cin1kPf, 6.3 + 5.0);
    EXPECT_GT(f.Summary.Cin1kPf, 5.0);
}

// Cin into Rs + Rg: f_low = 1/(2·pi·Cin·(Rs + Rg)), solved, not read off the sweep.
TEST(AcAnalysis, InputCouplingCorner) {
    StageSettings s = NoTubeCapacitance(Settings("common-cathode", 200, 10000, 590));
    s.Ac.Cin = 100e-9;
    const AcAnalysis a = AnalyseAc(DesignStage(s, 1.0));
    // Half the power of the 1 kHz value, which the corner fc lowers a little:
    // 1 + (fc/f)^2 = 2·(1 + (fc/1000)^2).
    const double fc = 1 / (2 * std::numbers::pi * 100e-9 * (600 + 100e3));
    const double expected = fc / std::sqrt(1 + 2 * (fc / 1000) * (fc / 1000));
    EXPECT_NEAR(a.Summary.FLowHz / expected, 1, 1e-9);
    EXPECT_EQ(a.Summary.FHighHz, 0);  // no capacitance above: flat to 1 GHz
    EXPECT_EQ(a.Summary.Cin1kPf, 0);
}

// An ideal source (Rs 0) on a bypassed common cathode without load: the
// tube's 4kT·Rn and Ra's current noise through Ra ∥ rp, over the gain.
TEST(AcAnalysis, NoiseOfAPlainStage) {
    StageSettings s = NoTubeCapacitance(Settings("common-cathode", 200, 10000, 590));
    s.Ac.Rs = 0;
    const StageDesign d = DesignStage(s, 1.0);
    const AcPoint p = AcResponseAt(d, 1000);
    const double fourKT = 4 * 1.380649e-23 * 300.15;
    const double gm = d.Small.Gm;
    const double expected = std::sqrt(fourKT * (2.5 / gm + 1 / (s.Ra * gm * gm)));
    EXPECT_NEAR(p.NoiseNv / (expected * 1e9), 1, 1e-9);
    // Two sections: half Rn.
    s.Sections = 2;
    const StageDesign two = DesignStage(s, 1.0);
    const double gm2 = two.Small.Gm;
    EXPECT_NEAR(AcResponseAt(two, 1000).NoiseNv / (std::sqrt(fourKT * (2.5 / gm2 + 1 / (s.Ra * gm2 * gm2))) * 1e9), 1,
                1e-9);
}

// An ideal choke lets no ripple through: -400; a finite L lets some in.
TEST(AcAnalysis, RippleThroughAChoke) {
    StageSettings s = Settings("common-cathode", 250, 10000, 470, 10000);
    s.Rdc = 200;
    EXPECT_EQ(AnalyseAc(DesignStage(s, 1.0)).Summary.Psrr100Db, kNoRipple);
    s.Ac.ChokeL = 10;
    const double psrr = AnalyseAc(DesignStage(s, 1.0)).Summary.Psrr100Db;
    EXPECT_GT(psrr, -60);
    EXPECT_LT(psrr, 0);
}

TEST(AcAnalysis, CsvAndSummaryLines) {
    const AcAnalysis a = AnalyseAc(DesignStage(Settings("srpp", 200, 10000, 590), 1.0));
    const std::string csv = FormatAcCsv(a);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "freq_hz,gain_db,phase_deg,zin_ohm,zout_ohm,psrr_db,noise_nv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 142);
    EXPECT_EQ(csv.find("nan"), std::string::npos);
    EXPECT_EQ(csv.find("inf"), std::string::npos);
    EXPECT_NE(csv.find("\n1,"), std::string::npos);
    EXPECT_NE(csv.find("\n10000000,"), std::string::npos);
    for (const AcRow& r : a.Rows) {
        EXPECT_GT(r.PhaseDeg, -180);
        EXPECT_LE(r.PhaseDeg, 180);
    }
    const std::string lines = FormatAcSummary(a.Summary);
    EXPECT_EQ(lines.substr(0, 6), "f_low ");
    for (const char* name : {"\nf_high ", " Hz\ncin_1k ", " pF\npsrr_100 ", " dB\nnoise_1k "})
        EXPECT_NE(lines.find(name), std::string::npos) << name;
    EXPECT_EQ(lines.substr(lines.size() - 9), " nV/rtHz\n");
}

// Parts entered with SI suffixes; each bad one named.
TEST(AcInputs, PartsWithSiSuffixes) {
    const struct {
        const char* Text;
        double Value;
    } good[] = {{"100n", 100e-9}, {"4.7u", 4.7e-6}, {"4,7\u00B5", 4.7e-6}, {"22p", 22e-12}, {"1M", 1e6},
                {"100k", 100e3},  {" 2.2m ", 2.2e-3}, {"1G", 1e9},        {"3f", 3e-15}, {"600", 600}};
    for (const auto& g : good) EXPECT_DOUBLE_EQ(*ParseSiNumber(g.Text), g.Value) << g.Text;
    for (const char* bad : {"", "n", "1x", "1e400", "nan", "inf", "--1", "+1"})
        EXPECT_FALSE(ParseSiNumber(bad).has_value()) << bad;

    StageSettings s;
    FindStageInput("cin")->Apply("", s);
    EXPECT_FALSE(s.Ac.Cin.has_value());
    FindStageInput("cin")->Apply("100n", s);
    EXPECT_DOUBLE_EQ(*s.Ac.Cin, 100e-9);
    FindStageInput("cl")->Apply("0", s);
    EXPECT_EQ(s.Ac.Cl, 0);
    const struct {
        const char* Key;
        const char* Text;
        const char* Message;
    } refused[] = {
        {"cin", "0", "Cin must be a capacitance above 0 F, such as 100n or 4.7u, or empty"},
        {"ck", "-1u", "Ck must be a capacitance above 0 F, such as 100n or 4.7u, or empty"},
        {"cl", "", "CL must be a capacitance of 0 F or more, such as 100n or 4.7u"},
        {"rg", "0", "Rg must be a resistance above 0 ohm, such as 600 or 100k"},
        {"rs", "-1", "Rs must be a resistance of 0 ohm or more, such as 600 or 100k"},
        {"choke-l", "abc", "Choke L must be an inductance above 0 H, such as 10 or 500m, or empty"},
        {"cgp", "1e999p", "Cgp must be a capacitance of 0 F or more, such as 100n or 4.7u, or empty"},
    };
    for (const auto& r : refused) {
        try {
            FindStageInput(r.Key)->Apply(r.Text, s);
            ADD_FAILURE() << r.Key << " took " << r.Text;
        } catch (const StageError& e) {
            EXPECT_EQ(std::string(e.what()), r.Message);
        }
    }
}

// Values set in code are checked as the fields are: a message naming the field, never a NaN.
TEST(AcAnalysis, BadPartsAreNamed) {
    const struct {
        void (*Set)(StageSettings&);
        const char* Field;
    } cases[] = {
        {[](StageSettings& s) { s.Ac.Cin = std::nan(""); }, "Cin"},
        {[](StageSettings& s) { s.Ac.Cout = -1e-6; }, "Cout"},
        {[](StageSettings& s) { s.Ac.Cgk = INFINITY; }, "Cgk"},
        {[](StageSettings& s) { s.Ac.Rg = 0; }, "Rg"},
        {[](StageSettings& s) { s.Ac.Ck = 0.0; }, "Ck"},
    };
    for (const auto& c : cases) {
        StageSettings s = Settings("common-cathode", 200, 10000, 590);
        c.Set(s);
        const StageDesign d = DesignStage(s, 1.0);
        try {
            AnalyseAc(d);
            ADD_FAILURE() << c.Field << " was taken";
        } catch (const StageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.Field) + " must be ", 0), 0u) << e.what();
        }
    }
}

// A node that nothing holds cannot be solved: the factorisation says so.
TEST(AcSystem, AFloatingNodeIsSingular) {
    AcNetlist net;
    const int a = net.AddNode(), b = net.AddNode();
    net.Resistor(a, AcNetlist::kGround, 1000);
    net.Capacitor(b, b, 1e-9);
    AcSystem system(net, {AcNetlist::kGround, AcNetlist::kSupply});
    EXPECT_FALSE(system.Factor(1000));
    net.Inductor(b, AcNetlist::kGround, 1.0);
    AcSystem held(net, {AcNetlist::kGround, AcNetlist::kSupply});
    ASSERT_TRUE(held.Factor(1000));
    const auto v = held.Solve({0.0, 0.0}, {{b, 1.0}});
    EXPECT_NEAR(std::abs(held.Voltage(v, b)), 1000.0, 1e-9);  // omega·L
}

}  // namespace
}  // namespace platograph
