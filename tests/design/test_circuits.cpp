// SPDX-License-Identifier: GPL-3.0-or-later
// Every circuit of the table: its operating point solves each position's
// equation to full precision, its gain is the slope of its own large-signal
// solution and its output impedance the Thevenin resistance of it, its
// headroom meets its definition; past the headroom the grid clips (figures
// continuous in the drive, THD below 100 % and tending to a clipped wave's,
// the output flat at the limits, the note saying how), at small drives the
// harmonics follow their orders, and bad input names its field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/circuitsolution.h"
#include "design/inputs.h"
#include "design/stage.h"
#include "design/summary.h"
#include "model/tube.h"
#include "settings.h"

namespace platograph {
namespace {

StageSettings Make(const char* topology, int sections = 1, double rl = kNoLoad, bool bypassed = true) {
    return Settings(topology, 200, 10000, 590, rl, bypassed, sections);
}

StageSettings Choke(double rdc, double rl) {
    StageSettings s = Make("common-cathode", 1, rl);
    s.Rdc = rdc;
    return s;
}

StageSettings Follower(double rk, double vg, double rl = kNoLoad, int sections = 1) {
    StageSettings s = Make("cathode-follower", sections, rl);
    s.Rk = rk;
    s.Vg = vg;
    return s;
}

StageSettings Stack(const char* topology, double rk2, int sections = 1, double rl = kNoLoad, bool bypassed = true) {
    StageSettings s = Make(topology, sections, rl, bypassed);
    s.Rk2 = rk2;
    return s;
}

std::string Name(const StageSettings& s) {
    std::string n = s.Topology + " N" + std::to_string(s.Sections) + " B+ " + FormatSignificant(s.Bplus) + " Ra " +
                    FormatSignificant(s.Ra) + (s.Bypassed ? "" : " unbypassed");
    if (s.RL != kNoLoad) n += " RL " + FormatSignificant(s.RL);
    if (s.Rdc) n += " choke " + FormatSignificant(*s.Rdc);
    if (s.Topology == "cathode-follower") n += " Rk " + FormatSignificant(s.Rk) + " Vg " + FormatSignificant(s.Vg);
    return n;
}

}  // namespace

void PrintTo(const StageSettings& s, std::ostream* os) { *os << Name(s); }

namespace {

const std::vector<StageSettings>& Cases() {
    static const std::vector<StageSettings> cases{
        Make("common-cathode"),
        Make("common-cathode", 1, kNoLoad, false),
        Make("common-cathode", 1, 100000),
        Make("common-cathode", 1, 100000, false),
        Settings("common-cathode", 300, 47000, 1500, 220000, false),
        Settings("common-cathode", 150, 2200, 220, 4700),
        Make("common-cathode", 2, 100000, false),
        Choke(200, 10000),
        Choke(0, kNoLoad),
        Follower(590, 0),
        Follower(10000, 100, 10000),
        Follower(2000, 50, kNoLoad, 2),
        Stack("srpp", 590),
        Stack("srpp", 1000, 2, 10000, false),
        Stack("mu-follower", 590),
        Stack("mu-follower", 330, 2, 20000, false),
    };
    return cases;
}

double Out(const StageDesign& d, double v) { return d.Solution->At(v).Out; }

std::vector<PositionState> PositionsAt(const StageDesign& d, double v) {
    PositionState p[2];
    d.Solution->Positions(v, d.Solution->At(v), p);
    return {p, p + d.Solution->PositionCount()};
}

class CircuitTest : public ::testing::TestWithParam<StageSettings> {};

// Each position carries its current at its voltages to a few units in the last place.
TEST_P(CircuitTest, OperatingPointSolvesEveryPosition) {
    const StageSettings& s = GetParam();
    const StageDesign d = DesignStage(s, 1.0);
    ASSERT_EQ(d.Sections.size(), s.Topology == "srpp" || s.Topology == "mu-follower" ? 2u : 1u);
    for (const OperatingPoint& q : d.Sections) {
        // Two positions solve nested: the inner plate voltage's last place shows.
        EXPECT_NEAR(q.Iq, s.Sections * PlateCurrent(q.Vgk, q.Vpk, TubeModel{}), 4e-14 * q.Iq) << Name(s);
        EXPECT_NEAR(q.Vpk, q.Vp - q.Vk, 1e-12 * s.Bplus) << Name(s);
        EXPECT_DOUBLE_EQ(q.Vgk, q.Vg - q.Vk) << Name(s);
        EXPECT_DOUBLE_EQ(q.Pa, q.Vpk * q.Iq / s.Sections) << Name(s);
        EXPECT_LT(q.Vgk, 0) << Name(s);
    }
    if (d.Sections.size() == 2) {
        const OperatingPoint &lo = d.Sections[0], &up = d.Sections[1];
        EXPECT_EQ(lo.Iq, up.Iq);
        EXPECT_EQ(up.Vp, s.Bplus);
        EXPECT_NEAR(up.Vk - up.Vg, up.Iq * *s.Rk2, 1e-12 * s.Bplus);  // Rk2 sets the upper bias
        const double rt = *s.Rk2 + (s.Topology == "mu-follower" ? s.Rm : 0.0);
        EXPECT_NEAR(up.Vk - lo.Vp, lo.Iq * rt, 1e-12 * s.Bplus);
    }
}

// dOut/dv of the large-signal solution at Q (fourth-order central difference
// over 1 mV) against the small-signal gain.
double LargeSignalGain(const StageSettings& s) {
    const StageDesign d = DesignStage(s, 1.0);
    const double h = 1e-3;
    return (8 * (Out(d, h) - Out(d, -h)) - (Out(d, 2 * h) - Out(d, -2 * h))) / (12 * h);
}

TEST_P(CircuitTest, GainIsTheSlopeOfTheLargeSignalSolution) {
    const StageSettings& s = GetParam();
    const StageDesign d = DesignStage(s, 1.0);
    const double slope = LargeSignalGain(s);
    EXPECT_NEAR(d.Small.Gain, slope, 1e-8 * std::fabs(slope)) << Name(s);
    EXPECT_NEAR(d.Small.GainDb, 20 * std::log10(std::fabs(slope)), 1e-7) << Name(s);
    EXPECT_DOUBLE_EQ(d.Small.Mu, d.Small.Gm * d.Small.Rp);
    if (s.Topology != "cathode-follower") {
        EXPECT_EQ(d.Small.Rku, s.Bypassed ? 0.0 : s.Rk);
    }
}

// Loading the output with R scales the gain by R/(R + Zout).
TEST_P(CircuitTest, OutputImpedanceIsTheTheveninResistance) {
    StageSettings open = GetParam();
    open.RL = kNoLoad;
    StageSettings loaded = open;
    loaded.RL = 20000;
    const double ratio = LargeSignalGain(loaded) / LargeSignalGain(open);
    const double zout = loaded.RL * (1 / ratio - 1);
    EXPECT_NEAR(DesignStage(open, 1.0).Small.Zout, zout, 1e-6 * zout) << Name(open);
}

// At the headroom the limiting position sits exactly at its limit; below it no position does.
TEST_P(CircuitTest, HeadroomMeetsItsDefinition) {
    const StageSettings& s = GetParam();
    const StageDesign d = DesignStage(s, 1.0);
    const double H = d.Room.Peak;
    ASSERT_GT(H, 0) << Name(s);
    const double v = d.Room.OnPositiveSwing ? H : -H;
    const PositionState at = PositionsAt(d, v)[d.Room.Position];
    if (d.Room.Limit == SwingLimit::Grid) {
        EXPECT_NEAR(at.Vgk, 0, 1e-12) << Name(s);
    } else {
        EXPECT_EQ(at.Ip, 0) << Name(s);
    }
    for (double w : {H * (1 - 1e-9), -H * (1 - 1e-9)})
        for (const PositionState& p : PositionsAt(d, w)) {
            EXPECT_LT(p.Vgk, 0) << Name(s) << " at " << w;
            EXPECT_GT(p.Ip, 0) << Name(s) << " at " << w;
        }
    EXPECT_NEAR(d.Room.Swing, 0.5 * std::fabs(Out(d, -H) - Out(d, H)), 1e-12 * d.Room.Swing);
}

// Past the headroom: every figure the same just below and just above it,
// the output flat on the limiting side, THD below 100 % at any drive and a
// square wave's (√(1/9 + 1/25) of HD2..HD5) when both sides clip hard.
TEST_P(CircuitTest, GridClipsPastTheHeadroom) {
    const StageSettings& s = GetParam();
    const StageDesign d = DesignStage(s, 1.0);
    const double H = d.Room.Peak;
    const StageDesign below = DesignStage(s, H * (1 - 1e-9)), above = DesignStage(s, H * (1 + 1e-9));
    ASSERT_EQ(below.Figures.size(), above.Figures.size());
    for (std::size_t k = 0; k < below.Figures.size(); ++k) {
        const double a = below.Figures[k].Value, b = above.Figures[k].Value;
        EXPECT_LE(std::fabs(a - b), 1e-3 * std::max(std::fabs(a), std::fabs(b)) + 1e-12)
            << Name(s) << " " << below.Figures[k].Name;
    }
    // The input section clipped: the output flat. (An upper grid held at its
    // cathode still passes the lower section's signal.)
    const double sign = d.Room.OnPositiveSwing ? 1 : -1;
    if (d.Room.Position == 0) {
        for (double x : {1.5, 4.0, 100.0}) EXPECT_NEAR(Out(d, sign * x * H), Out(d, sign * H), 1e-9 * d.Room.Swing);
    }
    // An unloaded choke never cuts off: its plate rises without bound, and
    // beyond about 1800 V of grid bias the model itself has no number.
    const bool unloaded = s.Rdc && s.RL == kNoLoad;
    for (double x : {2.0, 10.0, 100.0, 1e4}) {
        if (unloaded && x > 100) continue;
        const StageDesign past = DesignStage(s, x * H);
        EXPECT_LT(past.Distortion.Thd, 1.0) << Name(s) << " at " << x << " headroom";
        EXPECT_TRUE(past.BeyondHeadroom);
        EXPECT_TRUE(past.ClippedAtGrid || past.ClippedAtCutoff);
        // The output stays between its two clipped levels.
        const double reach = unloaded ? 100 : 1e3;
        const double top = Out(d, reach * H), bottom = Out(d, -reach * H);
        for (double v : {x * H, -x * H}) {
            EXPECT_LE(Out(d, v), std::max(top, bottom) + 1e-12) << Name(s);
            EXPECT_GE(Out(d, v), std::min(top, bottom) - 1e-12) << Name(s);
        }
    }
    if (unloaded) return;
    const StageDesign hard = DesignStage(s, 1e4 * H);
    EXPECT_TRUE(hard.ClippedAtGrid && hard.ClippedAtCutoff) << Name(s);
    EXPECT_NEAR(hard.Distortion.Thd, std::sqrt(1.0 / 9 + 1.0 / 25), 0.01) << Name(s);
}

// HD2 falls with the drive and HD3 with its square, down to any drive.
TEST_P(CircuitTest, SmallDrivesFollowTheHarmonicsOrders) {
    const StageSettings& s = GetParam();
    const StageDesign ref = DesignStage(s, 1e-3);
    const double hd2 = ref.Distortion.Hd[0] / 1e-3, hd3 = ref.Distortion.Hd[1] / 1e-6;
    const double gain = std::fabs(ref.Small.Gain);
    for (double drive : {1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-15, 1e-20}) {
        const StageDesign d = DesignStage(s, drive);
        EXPECT_NEAR(d.Distortion.Hd[0] / drive, hd2, 0.01 * hd2) << Name(s) << " at " << drive;
        EXPECT_NEAR(d.Distortion.Hd[1] / (drive * drive), hd3, 0.01 * hd3) << Name(s) << " at " << drive;
        EXPECT_NEAR(d.Distortion.OutputPeak / drive, gain, 1e-6 * gain) << Name(s) << " at " << drive;
        EXPECT_LT(d.Distortion.Hd[2], d.Distortion.Hd[1]);
        EXPECT_LT(d.Distortion.Hd[3], d.Distortion.Hd[2]);
    }
    // Drives so small that the harmonics' amplitudes (HD2 at 1e-200 V about
    // 1e-201 V) or the squares of their fractions leave the doubles: HD2
    // still falls with the drive, and THD is HD2's.
    for (double drive : {1e-100, 1e-200, 1e-300}) {
        const StageDesign d = DesignStage(s, drive);
        EXPECT_NEAR(d.Distortion.Hd[0] / drive, hd2, 0.01 * hd2) << Name(s) << " at " << drive;
        EXPECT_NEAR(d.Distortion.Thd / drive, hd2, 0.01 * hd2) << Name(s) << " at " << drive;
        EXPECT_NEAR(d.Distortion.OutputPeak / drive, gain, 1e-6 * gain) << Name(s) << " at " << drive;
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, CircuitTest, ::testing::ValuesIn(Cases()));

// The red note says how the output clips, as computed.
TEST(Circuits, NoteSaysHowTheOutputClips) {
    const struct {
        StageSettings Settings;
        double Drive;
        const char* Note;
    } cases[] = {
        {Make("common-cathode"), 5.0, ""},
        {Make("common-cathode"), 7.0, "the drive is beyond the headroom: clipped at the grid"},
        {Make("common-cathode"), 100.0, "the drive is beyond the headroom: clipped at the grid and at cut-off"},
        {[] {
             StageSettings s = Make("common-cathode");
             s.Rk = 3000;
             return s;
         }(),
         10.0, "the drive is beyond the headroom: clipped at cut-off"},
        {Follower(590, 0), 20.0,
         "the plate dissipation reaches 8.021 W over the swing, above Wp (4 W); the drive is beyond the headroom: "
         "clipped at cut-off"},
        {Follower(10000, 100), 80.0,
         "the heater-to-cathode voltage reaches 174.8 V, above Vhk (100 V); the drive is beyond the headroom: clipped "
         "at the grid"},
    };
    for (const auto& c : cases) EXPECT_EQ(DesignStage(c.Settings, c.Drive).Note, c.Note) << Name(c.Settings);
}

TEST(Circuits, FiguresInTheSummarysOrder) {
    std::vector<std::string> names;
    for (const StageFigure& line : StageSummaryLines(DesignStage(Stack("srpp", 590), 1.0))) names.push_back(line.Name);
    const std::vector<std::string> expected{"Iq",       "Vp",    "Vk",  "Vpk", "Vgk", "Pa",  "mu",   "gm",
                                            "rp",       "gain",  "gain_db", "zout", "headroom", "swing", "hd2",
                                            "hd3",      "hd4",   "hd5", "thd", "Vp2", "Vk2", "Vpk2", "Vgk2", "Pa2",
                                            "max_out", "max_out_drive", "max_out_dbv", "clip_pos", "clip_neg",
                                            "out_pos", "out_neg", "peak_vpk", "peak_ip", "peak_pa", "vhk", "limits"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(StageSummaryLines(DesignStage(Follower(590, 0), 1.0)).size(), 31u);
    // With RL the clean output's power follows its dBV; left for later, the
    // clean output's four lines come when it is found.
    StageDesign later = DesignStage(Follower(590, 0, 300), 1.0, Typical6H30(), CleanOutputWhen::Later);
    EXPECT_FALSE(later.Clean.Searched);
    EXPECT_EQ(StageSummaryLines(later).size(), 28u);
    FindCleanOutput(later);
    EXPECT_EQ(FormatStageSummary(later), FormatStageSummary(DesignStage(Follower(590, 0, 300), 1.0)));
    EXPECT_EQ(std::string(StageSummaryLines(later)[22].Name), "max_out_mw");
}

// Parallel sections: twice the current at the same voltages, twice the gm,
// half the rp, the same mu and Pa per section.
TEST(Circuits, TwoSectionsDoubleTheCurrent) {
    StageSettings one = Make("common-cathode"), two = one;
    two.Sections = 2;
    two.Rk = one.Rk / 2;
    two.Ra = one.Ra / 2;
    const StageDesign a = DesignStage(one, 1.0), b = DesignStage(two, 1.0);
    EXPECT_NEAR(b.Q.Iq, 2 * a.Q.Iq, 1e-14 * b.Q.Iq);
    EXPECT_NEAR(b.Q.Vpk, a.Q.Vpk, 1e-12 * a.Q.Vpk);
    EXPECT_NEAR(b.Q.Pa, a.Q.Pa, 1e-12 * a.Q.Pa);
    EXPECT_NEAR(b.Small.Gm, 2 * a.Small.Gm, 1e-12 * b.Small.Gm);
    EXPECT_NEAR(b.Small.Rp, a.Small.Rp / 2, 1e-12 * a.Small.Rp);
    EXPECT_NEAR(b.Small.Mu, a.Small.Mu, 1e-12 * a.Small.Mu);
    EXPECT_NEAR(b.Small.Gain, a.Small.Gain, 1e-12 * std::fabs(a.Small.Gain));
    // Marks are in one section's frame: the same Q.
    EXPECT_EQ(b.Marks.front().A.Ip, b.Q.Iq / 2);
    EXPECT_NEAR(b.Marks.front().A.Ip, a.Marks.front().A.Ip, 1e-14);
}

// Marks: each position's Q (labelled 1 and 2 where there are two), the input
// section's AC load line and its swing.
TEST(Circuits, Marks) {
    const StageDesign d = DesignStage(Stack("mu-follower", 590, 2), 1.0);
    ASSERT_EQ(d.Marks.size(), 4u);
    EXPECT_EQ(d.Marks[0].Label, "1");
    EXPECT_EQ(d.Marks[1].Label, "2");
    EXPECT_EQ(d.Marks[1].A.Vpk, d.Sections[1].Vpk);
    EXPECT_EQ(d.Marks[2].Kind, MarkKind::Line);
    EXPECT_EQ(d.Marks[2].Slope, d.AcLine.Slope);
    EXPECT_EQ(d.Marks[3].Kind, MarkKind::Segment);
    EXPECT_EQ(DesignStage(Make("common-cathode"), 1.0).Marks[0].Label, "Q");
}

// ----------------------------------------------------------------- bad input

TEST(Circuits, BadInputNamesItsField) {
    const auto message = [](const StageSettings& s) -> std::string {
        try {
            DesignStage(s, 1.0);
        } catch (const StageError& e) {
            return e.what();
        }
        return "no error";
    };
    StageSettings s = Follower(0, 0);
    EXPECT_EQ(message(s), "No output: Rk must be above 0 ohm for a signal at the cathode");
    s = Follower(590, -1000);
    EXPECT_EQ(message(s), "No operating point: the tube is cut off at this bias, set by Vg -1000 V and Rk 590 ohm");
    s = Follower(10, 150);
    EXPECT_EQ(message(s),
              "No operating point: the grid would sit above its cathode (grid current is not modelled), set by Vg "
              "150 V and Rk 10 ohm");
    s = Stack("srpp", -5);
    EXPECT_EQ(message(s), "No operating point: Rk2 must not be negative");
    s = Stack("mu-follower", 590);
    s.Rm = 0;
    EXPECT_EQ(message(s), "No operating point: Rm must be above 0 ohm");
    s = Choke(-1, kNoLoad);
    EXPECT_EQ(message(s), "No operating point: Rdc must not be negative");
    s = Make("triode-strapped-pentode");
    EXPECT_EQ(message(s), "No circuit is called triode-strapped-pentode");
    s = Make("srpp", 3);
    EXPECT_EQ(message(s), "Sections must be 1 or 2");
    s = Make("common-cathode");
    s.Rk = 1e50;
    EXPECT_EQ(message(s), "No gain: the tube is cut off at this bias, set by Rk 1e+50 ohm");
    s = Stack("srpp", 1e50);
    EXPECT_EQ(message(s), "No gain: the tube is cut off at this bias, set by Rk2 1e+50 ohm");
    s = Stack("mu-follower", 590);
    s.Rk = 1e50;
    EXPECT_EQ(message(s), "No gain: the tube is cut off at this bias, set by Rk 1e+50 ohm");
    s = Make("cathode-follower");
    s.Bplus = 0;
    EXPECT_EQ(message(s), "No operating point: B+ must be above 0 V");
}

// Stages far from the usual ones give finite figures or a message, never NaN.
TEST(Circuits, ExtremeStagesStayFinite) {
    std::vector<StageSettings> stages;
    for (const char* topology : {"common-cathode", "cathode-follower", "srpp", "mu-follower"})
        for (double bplus : {0.5, 200.0, 600.0})
            for (double rk : {0.0, 10.0, 1e6})
                for (int n : {1, 2}) {
                    StageSettings s = Make(topology, n, rk > 100 ? 1e3 : kNoLoad, rk < 100);
                    s.Bplus = bplus;
                    s.Rk = rk;
                    s.Rk2 = rk * 2;
                    s.Vg = bplus / 3;
                    stages.push_back(s);
                }
    for (const StageSettings& s : stages) {
        for (double drive : {1e-9, 1.0, 300.0}) {
            StageDesign d;
            try {
                // The clean output's search does not depend on the drive: once a stage.
                d = DesignStage(s, drive, Typical6H30(), drive == 1.0 ? CleanOutputWhen::Now : CleanOutputWhen::Later);
            } catch (const StageError& e) {
                continue;
            }
            for (const StageFigure& line : StageSummaryLines(d))
                EXPECT_TRUE(std::isfinite(line.Value)) << line.Name << " " << Name(s) << " B+ " << s.Bplus;
            EXPECT_LT(d.Distortion.Thd, 1.0) << Name(s) << " B+ " << s.Bplus << " Rk " << s.Rk << " at " << drive;
            for (const Harmonics& h : DistortionSweep(d, 8, 64)) EXPECT_TRUE(std::isfinite(h.Thd)) << h.Drive;
        }
    }
}

// A fault of the model names the input whose default would clear it, as the
// panel's field and the command's option call it; with two such inputs at
// once no single one clears it, and the message names none.
TEST(Circuits, ModelFaultNamesTheInput) {
    const auto with = [](StageSettings s, double bplus, double rl) {
        s.Bplus = bplus;
        s.RL = rl;
        return s;
    };
    StageSettings follower = Make("cathode-follower");
    follower.Vg = 100;
    follower.Rk = 10000;
    const struct {
        StageSettings Stage;
        const char* Message;
    } cases[] = {
        {with(Make("common-cathode"), 200, 1e308), "at RL 1e+308 ohm"},
        {with(Make("common-cathode", 2), 200, 1e308), "at RL 1e+308 ohm"},
        {with(Choke(100, kNoLoad), 200, 1e308), "at RL 1e+308 ohm"},
        {with(follower, 200, 1e308), "at RL 1e+308 ohm"},
        {with(Make("common-cathode"), 1e300, kNoLoad), "at B+ 1e+300 V"},
        {with(follower, 1e300, kNoLoad), "at B+ 1e+300 V"},
        {with(Make("srpp"), 1e300, kNoLoad), "at B+ 1e+300 V"},
        {with(Make("mu-follower"), 1e300, kNoLoad), "at B+ 1e+300 V"},
        {with(Make("common-cathode"), 1e300, 1e308), ""},
    };
    for (const auto& c : cases) {
        std::string message = "no error";
        try {
            DesignStage(c.Stage, 1.0);
        } catch (const StageError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, std::string("The tube model fails on this stage") + (*c.Message ? " " : "") + c.Message +
                               ": Floating point overflow")
            << Name(c.Stage);
    }
}

// ------------------------------------------------- where the model resolves

// The tube whose every constant sits on one of its bounds, low or high by
// the bits of `corner` (bit 6 MuExponent ... bit 0 LawExponent, as the
// constants' table lists them).
Tube CornerTube(int corner) {
    TubeModel model;
    for (std::size_t k = 0; k < kTubeConstants.size(); ++k) {
        const TubeConstant& c = kTubeConstants[k];
        model.*c.Member = (corner >> (kTubeConstants.size() - 1 - k)) & 1 ? c.Upper : c.Lower;
    }
    return WithModel(model);
}

std::string DesignMessage(const StageSettings& s, const Tube& tube) {
    try {
        DesignStage(s, 1.0, tube);
    } catch (const StageError& e) {
        return e.what();
    }
    return "figures";
}

// Where the model carries a few nanoamperes, or a current that falls as the
// grid rises, the designer says so instead of giving figures (once thd
// 457 %, mu -441, gain +3.6e-4 at Iq 33 nA).
TEST(Circuits, SaysWhereTheModelDoesNotResolve) {
    const struct {
        StageSettings Stage;
        Tube Triode;
        const char* Message;
    } cases[] = {
        {Make("common-cathode"), CornerTube(20),
         "The tube's model does not resolve this stage: Iq 3.26364e-05 mA is below 5e-05 mA, a millionth of Imax"},
        {Make("common-cathode", 2), CornerTube(20),
         "The tube's model does not resolve this stage: Iq 3.2637e-05 mA per section is below 5e-05 mA, a "
         "millionth of Imax"},
        {Make("common-cathode"), CornerTube(12),
         "The tube's model does not resolve this stage: its current falls as the grid rises (mu -78.1505)"},
        {[] {
             StageSettings s = Settings("common-cathode", 1000, 100, 0, 1e-3);
             return s;
         }(),
         Typical6H30(), "The tube's model does not resolve this stage: its current falls as the grid rises (mu -33.2913)"},
        {Make("srpp"), CornerTube(20),
         "The tube's model does not resolve this stage: Iq 2.30772e-05 mA is below 5e-05 mA, a millionth of Imax"},
        {Make("common-cathode"), CornerTube(108), "figures"},
        {Make("common-cathode"), Typical6H30(), "figures"},
    };
    for (const auto& c : cases) EXPECT_EQ(DesignMessage(c.Stage, c.Triode), c.Message) << Name(c.Stage);
}

// Every corner tube in every circuit either gives figures of a triode (mu
// above 0, every section carrying at least a millionth of Imax, all finite)
// or a message.
TEST(Circuits, CornerTubesGiveATriodesFiguresOrAMessage) {
    for (int corner = 0; corner < 128; ++corner) {
        const Tube tube = CornerTube(corner);
        for (const char* topology : {"common-cathode", "cathode-follower", "srpp", "mu-follower"}) {
            StageSettings s = Make(topology);
            if (s.Topology == "cathode-follower") s.Vg = 100;
            StageDesign d;
            try {
                // The clean output's search (some five periods) on every eighth corner.
                d = DesignStage(s, 1.0, tube, corner % 8 == 0 ? CleanOutputWhen::Now : CleanOutputWhen::Later);
            } catch (const StageError&) {
                continue;
            }
            EXPECT_GT(d.Small.Mu, 0) << "corner " << corner << " " << topology;
            for (const OperatingPoint& q : d.Sections)
                EXPECT_GE(q.Iq / s.Sections, 1e-6 * tube.Limits.Imax) << "corner " << corner << " " << topology;
            for (const StageFigure& line : StageSummaryLines(d))
                EXPECT_TRUE(std::isfinite(line.Value)) << line.Name << " corner " << corner << " " << topology;
        }
    }
}

// -------------------------------------------------------------------- table

// Asked while this file's statics are set up, before any test runs: the table
// is whole however the program's static set-up is ordered.
const std::vector<const Circuit*> kCircuitsAtStartUp = Circuits();

TEST(Circuits, TheTableIsEveryCircuitFileInItsOrderFromTheStart) {
    std::vector<std::string> keys;
    for (const Circuit* c : Circuits()) keys.push_back(c->Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"common-cathode", "cathode-follower", "srpp", "mu-follower"}));
    EXPECT_EQ(kCircuitsAtStartUp, Circuits());
    for (std::size_t k = 1; k < Circuits().size(); ++k) EXPECT_LT(Circuits()[k - 1]->Order, Circuits()[k]->Order);
}

// ------------------------------------------------------------------- inputs

TEST(Circuits, InputsDescribedOnce) {
    for (const Circuit* c : Circuits()) {
        EXPECT_EQ(FindCircuit(c->Key), c);
        for (const char* key : c->Inputs) EXPECT_NE(FindStageInput(key), nullptr) << c->Key << " " << key;
        EXPECT_TRUE(CircuitUses(*c, "drive"));
        EXPECT_TRUE(CircuitUses(*c, "sections"));
    }
    EXPECT_FALSE(CircuitUses(*FindCircuit("cathode-follower"), "unbypassed"));
    EXPECT_FALSE(CircuitUses(*FindCircuit("srpp"), "rm"));
    StageSettings s;
    for (const CircuitInput& input : StageInputs()) {
        if (input.Kind != InputKind::Flag) {
            EXPECT_NO_THROW(input.Apply(input.Default, s)) << input.Key;
        }
    }
    EXPECT_EQ(s.Sections, 1);
    EXPECT_FALSE(s.Rdc.has_value());
    EXPECT_FALSE(s.Rk2.has_value());
    EXPECT_EQ(s.Rm, 10000);
    EXPECT_EQ(s.RL, kNoLoad);
    EXPECT_EQ(s.ThdLimit, 0.01);
    EXPECT_EQ(s.Vh, 0.0);
    for (const Circuit* c : Circuits()) EXPECT_TRUE(CircuitUses(*c, "vh") && CircuitUses(*c, "thd-limit")) << c->Key;
    FindStageInput("thd-limit")->Apply("0,1", s);
    EXPECT_EQ(s.ThdLimit, 0.001);
    FindStageInput("vh")->Apply("-45", s);
    EXPECT_EQ(s.Vh, -45.0);
    FindStageInput("unbypassed")->Apply("1", s);
    EXPECT_FALSE(s.Bypassed);
    FindStageInput("rk2")->Apply("1k", s);
    EXPECT_EQ(s.Rk2, 1000.0);
    FindStageInput("vg")->Apply("-2,5", s);
    EXPECT_EQ(s.Vg, -2.5);
    try {
        FindStageInput("rm")->Apply("ten", s);
        ADD_FAILURE();
    } catch (const StageError& e) {
        EXPECT_STREQ(e.what(), "Rm must be a resistance of 0 ohm or more, such as 590 or 1k");
    }
    EXPECT_THROW(FindStageInput("sections")->Apply("3", s), StageError);
    EXPECT_THROW(FindStageInput("vg")->Apply("", s), StageError);
}

}  // namespace
}  // namespace platograph
