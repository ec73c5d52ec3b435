// SPDX-License-Identifier: GPL-3.0-or-later
// What the stage delivers, against the tests' own sampled solution (each
// sample the circuit's state at its input solved from scratch, a transform of
// the test's own): the clean output at its definition (THD below the limit
// just under its drive and above it just over) for every circuit at two
// operating points and two limits; the clip halves at their definition, with
// what sets each and which half of the output they are; the output's peaks at
// the headroom; the peaks over the cycle against a dense walk of the input;
// the limits line for stages that break each limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "design/circuitsolution.h"
#include "design/stage.h"
#include "design/summary.h"
#include "model/tube.h"
#include "settings.h"

namespace platograph {
namespace {

constexpr int kSamples = 1024;

std::string Name(const StageSettings& s) {
    std::string n = s.Topology + " N" + std::to_string(s.Sections) + " B+ " + FormatSignificant(s.Bplus) + " Rk " +
                    FormatSignificant(s.Rk) + (s.Bypassed ? "" : " unbypassed");
    if (s.RL != kNoLoad) n += " RL " + FormatSignificant(s.RL);
    if (s.Rdc) n += " choke " + FormatSignificant(*s.Rdc);
    return n + " THD limit " + FormatSignificant(100 * s.ThdLimit) + " %";
}

StageSettings Follower300() { return Settings("cathode-follower", 250, 10000, 590, 300); }

StageSettings Choke(double rl) {
    StageSettings s = Settings("common-cathode", 250, 10000, 470, rl);
    s.Rdc = 200;
    return s;
}

StageSettings Stack(const char* topology, double bplus, double rk, double rk2, double rl, double rm = 10000) {
    StageSettings s = Settings(topology, bplus, 10000, rk, rl);
    s.Rk2 = rk2;
    s.Rm = rm;
    return s;
}

// The output over one period of the drive, from scratch at each sample.
std::vector<double> OwnPeriod(const StageDesign& d, double drive) {
    std::vector<double> out(kSamples);
    for (int k = 0; k < kSamples; ++k) out[k] = d.Solution->At(drive * std::sin(2 * std::numbers::pi * k / kSamples)).Out;
    return out;
}

struct OwnHarmonics {
    double Fundamental = 0;  // peak, V
    double Thd = 0;          // HD2..HD5, fraction
};

OwnHarmonics Transform(const std::vector<double>& x) {
    double amplitude[6] = {};
    for (int h = 1; h <= 5; ++h) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kSamples; ++k) sum += x[k] * std::polar(1.0, -2 * std::numbers::pi * h * k / kSamples);
        amplitude[h] = 2 * std::abs(sum) / kSamples;
    }
    double squares = 0;
    for (int h = 2; h <= 5; ++h) squares += amplitude[h] * amplitude[h];
    return {amplitude[1], std::sqrt(squares) / amplitude[1]};
}

// ------------------------------------------------------------ clean output

// Every circuit at two operating points, each at 0.1 % and 1 %.
std::vector<StageSettings> CleanCases() {
    std::vector<StageSettings> points{
        Settings("common-cathode", 200, 10000, 590, 100000),
        Settings("common-cathode", 300, 47000, 1500, 220000, false),
        Choke(10000),
        Settings("cathode-follower", 200, 10000, 590, 100000),
        Follower300(),
        Stack("srpp", 200, 590, 590, 100000),
        Stack("srpp", 300, 1000, 1500, 47000),
        Stack("mu-follower", 200, 590, 590, 100000),
        Stack("mu-follower", 300, 1000, 1500, 47000, 22000),
    };
    std::vector<StageSettings> cases;
    for (const StageSettings& s : points)
        for (double limit : {0.001, 0.01}) {
            cases.push_back(s);
            cases.back().ThdLimit = limit;
        }
    return cases;
}

class CleanOutputTest : public ::testing::TestWithParam<StageSettings> {};

// THD crosses the limit within 1e-4 of the drive found (past the headroom
// too, where the grid clips), and the figures are the output's fundamental there.
TEST_P(CleanOutputTest, IsTheLargestOutputWithinTheThdLimit) {
    const StageSettings s = GetParam();
    const StageDesign d = DesignStage(s, 1.0);
    const CleanOutput& c = d.Clean;
    ASSERT_TRUE(c.Searched && c.Found) << Name(s);
    EXPECT_EQ(c.ThdLimit, s.ThdLimit);
    EXPECT_LT(Transform(OwnPeriod(d, c.Drive * (1 - 1e-4))).Thd, s.ThdLimit) << Name(s) << " drive " << c.Drive;
    EXPECT_GT(Transform(OwnPeriod(d, c.Drive * (1 + 1e-4))).Thd, s.ThdLimit) << Name(s) << " drive " << c.Drive;
    const OwnHarmonics at = Transform(OwnPeriod(d, c.Drive));
    EXPECT_NEAR(c.Thd, s.ThdLimit, 1e-5 * s.ThdLimit);
    const double vrms = at.Fundamental / std::numbers::sqrt2;
    EXPECT_NEAR(c.Vrms, vrms, 1e-9 * vrms) << Name(s);
    EXPECT_NEAR(c.Dbv, 20 * std::log10(vrms), 1e-9);
    EXPECT_NEAR(c.Mw, 1000 * vrms * vrms / s.RL, 1e-9 * c.Mw);
}

INSTANTIATE_TEST_SUITE_P(Circuits, CleanOutputTest, ::testing::ValuesIn(CleanCases()));

// A limit above what even a clipped wave's HD2..HD5 reach is never met
// within 10 × B+: the summary says none. The unloaded choke's plate rises
// without bound, and the model gives out before it.
TEST(CleanOutput, NoneWhereTheLimitIsNeverReached) {
    for (StageSettings s : {Settings("common-cathode", 200, 10000, 590), Follower300(), Choke(kNoLoad)}) {
        s.ThdLimit = 0.6;
        const StageDesign d = DesignStage(s, 1.0);
        EXPECT_TRUE(d.Clean.Searched && !d.Clean.Found) << Name(s) << " " << d.Clean.Drive;
        const std::string summary = FormatStageSummary(d);
        EXPECT_NE(summary.find("\nmax_out none Vrms\nmax_out_drive none Vpk\nmax_out_dbv none dBV\n"), std::string::npos)
            << summary;
    }
}

// ------------------------------------------------------------- clip halves

bool AtLimit(const StageDesign& d, double v, int position, SwingLimit limit) {
    PositionState p[2];
    d.Solution->Positions(v, d.Solution->At(v), p);
    return limit == SwingLimit::Grid ? p[position].Vgk >= 0 : p[position].Ip == 0;
}

bool AnyLimit(const StageDesign& d, double v) {
    PositionState p[2];
    d.Solution->Positions(v, d.Solution->At(v), p);
    for (int j = 0; j < d.Solution->PositionCount(); ++j)
        if (p[j].Vgk >= 0 || p[j].Ip == 0) return true;
    return false;
}

TEST(ClipHalves, MeetTheirDefinitionAndNameTheirLimit) {
    const struct {
        StageSettings Settings;
        const char* Pos;  // what sets the output's positive half
        const char* Neg;
    } cases[] = {
        // The lopsided follower into 300 ohm: its negative half cuts off at
        // Iq·(Rk ∥ RL), its positive half has room up to the grid.
        {Follower300(), "grid of section 1", "cut-off of section 1"},
        // The common cathode inverts: the positive half is the input's negative one.
        {Settings("common-cathode", 200, 10000, 590), "cut-off of section 1", "grid of section 1"},
        {Choke(10000), "cut-off of section 1", "grid of section 1"},
        {Choke(kNoLoad), "none", "grid of section 1"},
        {Stack("srpp", 200, 590, 590, 10000), "cut-off of section 1", "grid of section 1"},
        {Stack("mu-follower", 200, 590, 590, kNoLoad), "grid of section 2", "grid of section 1"},
    };
    for (const auto& c : cases) {
        const StageDesign d = DesignStage(c.Settings, 1.0);
        EXPECT_EQ(HalfClipText(d.ClipPos), c.Pos) << Name(c.Settings);
        EXPECT_EQ(HalfClipText(d.ClipNeg), c.Neg) << Name(c.Settings);
        EXPECT_EQ(d.Room.Peak, std::min(d.ClipPos.Found ? d.ClipPos.Peak : INFINITY, d.ClipNeg.Peak));
        for (const HalfClip* clip : {&d.ClipPos, &d.ClipNeg}) {
            if (!clip->Found) {
                // Nothing up to 10 × B+ on the input's side that makes this half.
                const double side = clip == &d.ClipPos ? (d.Small.Gain < 0 ? -1 : 1) : (d.Small.Gain < 0 ? 1 : -1);
                for (double v : {1.0, 10.0, 100.0}) EXPECT_FALSE(AnyLimit(d, side * v)) << Name(c.Settings) << " " << v;
                continue;
            }
            // The side of the input that drives this half of the output.
            const double v = clip == &d.ClipPos ? (d.Solution->At(clip->Peak).Out > 0 ? 1 : -1) * clip->Peak
                                                : (d.Solution->At(clip->Peak).Out < 0 ? 1 : -1) * clip->Peak;
            // Reached there, to 1e-9 (the limit's edge is a kink of the solution).
            EXPECT_TRUE(AtLimit(d, v * (1 + 1e-9), clip->Position, clip->Limit)) << Name(c.Settings) << " at " << v;
            EXPECT_FALSE(AnyLimit(d, v * (1 - 1e-9))) << Name(c.Settings) << " below " << v;
        }
    }
}

// At the headroom drive the output's peaks away from Q, against the test's
// own period; the 300 ohm follower's negative peak is Iq·(Rk ∥ RL) exactly,
// where the section cuts off.
TEST(ClipHalves, OutputPeaksAtTheHeadroom) {
    for (const StageSettings& s : {Follower300(), Settings("common-cathode", 200, 10000, 590), Choke(10000),
                                   Stack("srpp", 200, 590, 590, 10000)}) {
        const StageDesign d = DesignStage(s, 1.0);
        const std::vector<double> out = OwnPeriod(d, d.Room.Peak);
        const double scale = std::max(d.OutPos, d.OutNeg);
        EXPECT_NEAR(d.OutPos, *std::max_element(out.begin(), out.end()), 1e-9 * scale) << Name(s);
        EXPECT_NEAR(d.OutNeg, -*std::min_element(out.begin(), out.end()), 1e-9 * scale) << Name(s);
        EXPECT_NEAR(d.OutPos + d.OutNeg, 2 * d.Room.Swing, 1e-9 * scale);
    }
    const StageDesign f = DesignStage(Follower300(), 1.0);
    EXPECT_NEAR(f.OutNeg, f.Q.Iq * 590 * 300 / (590 + 300), 1e-9);
    EXPECT_GT(f.OutPos, 1.7 * f.OutNeg);
}

// ------------------------------------------------------- peaks over the cycle

// Each peak is at least every point of a dense walk of the input over the
// cycle, and no more than a hair above the best of them.
TEST(CyclePeaks, AreTheLargestOverTheContinuousCycle) {
    const struct {
        StageSettings Settings;
        double Drive;
    } cases[] = {
        {Settings("common-cathode", 200, 10000, 590), 1.0},  // Pa largest just off Q, inside the cycle
        {Follower300(), 20.0},                               // clipped at both ends
        {Stack("srpp", 200, 590, 590, 10000), 3.0},
        {Stack("mu-follower", 200, 330, 590, 20000), 2.0},
    };
    for (auto c : cases) {
        c.Settings.Vh = 50;
        const StageDesign d = DesignStage(c.Settings, c.Drive);
        const int positions = d.Solution->PositionCount(), n = c.Settings.Sections;
        ASSERT_EQ(static_cast<int>(d.Peaks.size()), positions);
        std::vector<std::array<double, 4>> dense(positions, {0, 0, 0, 0});
        constexpr int kSteps = 4000;
        for (int i = 0; i <= kSteps; ++i) {
            const double v = c.Drive * (-1 + 2.0 * i / kSteps);
            const SampleState s = d.Solution->At(v);
            PositionState p[2];
            d.Solution->Positions(v, s, p);
            for (int j = 0; j < positions; ++j) {
                // The cathode from the output: the follower's and the upper section's
                // cathode is the output node; a bypassed lower cathode stays at Q.
                const bool outputCathode = c.Settings.Topology == "cathode-follower" || j == 1;
                const double vk = d.Sections[j].Vk + (outputCathode ? s.Out : 0.0);
                const double values[4] = {p[j].Vpk, p[j].Ip / n, p[j].Vpk * p[j].Ip / n, std::fabs(vk - 50)};
                for (int q = 0; q < 4; ++q) dense[j][q] = std::max(dense[j][q], values[q]);
            }
        }
        for (int j = 0; j < positions; ++j) {
            const CyclePeaks& peak = d.Peaks[j];
            const double got[4] = {peak.Vpk, peak.Ip, peak.Pa, peak.Vhk};
            for (int q = 0; q < 4; ++q) {
                EXPECT_GE(got[q], dense[j][q] * (1 - 1e-13)) << Name(c.Settings) << " position " << j << " quantity " << q;
                EXPECT_LE(got[q], dense[j][q] * (1 + 1e-7)) << Name(c.Settings) << " position " << j << " quantity " << q;
            }
        }
        EXPECT_EQ(d.Peak.Pa, std::max(d.Peaks.front().Pa, d.Peaks.back().Pa));
        EXPECT_EQ(d.Peak.Vhk, std::max(d.Peaks.front().Vhk, d.Peaks.back().Vhk));
    }
    // The default stage's plate dissipation peaks between Q and the ends.
    const StageDesign d = DesignStage(Settings("common-cathode", 200, 10000, 590), 1.0);
    EXPECT_GT(d.Peak.Pa, d.Q.Pa * (1 + 1e-5));
}

// ----------------------------------------------------------------- limits

std::string LimitsLine(const StageDesign& d) {
    const std::string summary = FormatStageSummary(d);
    const std::size_t at = summary.find("\nlimits ");
    return summary.substr(at + 1, summary.size() - at - 2);
}

TEST(Limits, NamesEveryLimitBroken) {
    const auto vh = [](StageSettings s, double v) {
        s.Vh = v;
        return s;
    };
    const StageSettings hot = Settings("common-cathode", 450, 100000, 10000);
    StageSettings choke = Settings("common-cathode", 250, 10000, 1500, 100000);
    choke.Rdc = 200;
    const struct {
        StageSettings Settings;
        double Drive;
        const char* Line;
    } cases[] = {
        {Settings("common-cathode", 200, 10000, 590), 1.0, "limits none -"},
        {hot, 1.0, "limits Vmax,Vmax_peak -"},
        {Settings("common-cathode", 200, 1000, 50), 0.1, "limits Imax,Wp,Imax_peak,Wp_peak -"},
        {Settings("common-cathode", 300, 5000, 100), 0.1, "limits Wp,Wp_peak -"},
        // The heater 100 V or more from a cathode, at Q or over the swing.
        {vh(Settings("common-cathode", 200, 10000, 590), -95), 1.0, "limits Vhk -"},
        {vh(Settings("cathode-follower", 200, 10000, 10000), 0), 1.0, "limits none -"},
        {vh(Settings("cathode-follower", 200, 10000, 10000), -95), 1.0, "limits Vhk -"},
        {vh(Settings("cathode-follower", 200, 10000, 10000), -80), 1.0, "limits none -"},
        {vh(Settings("cathode-follower", 200, 10000, 10000), -80), 30.0, "limits Vhk -"},
        // Only over the swing: a choke's plate far above B+, a follower's grid at 0 V.
        {choke, 20.0, "limits Vmax_peak -"},
        {Settings("cathode-follower", 200, 10000, 590), 20.0, "limits Wp_peak -"},
        {Settings("cathode-follower", 100, 10000, 220), 20.0, "limits Imax_peak,Wp_peak -"},
    };
    for (const auto& c : cases) {
        const StageDesign d = DesignStage(c.Settings, c.Drive);
        EXPECT_EQ(LimitsLine(d), c.Line) << Name(c.Settings) << " drive " << c.Drive << " Vh " << c.Settings.Vh
                                         << " peaks " << d.Peak.Vpk << " V " << d.Peak.Ip << " A " << d.Peak.Pa << " W "
                                         << d.Peak.Vhk << " V";
        for (const StageFigure& f : d.Figures) {
            if (f.Group != StageFigureGroup::Output) continue;
            const std::string name = f.Name;
            const auto broken = [&](const char* limit) {
                return std::find(d.BrokenLimits.begin(), d.BrokenLimits.end(), limit) != d.BrokenLimits.end();
            };
            if (name == "peak_vpk") {
                EXPECT_EQ(f.Flagged, broken("Vmax_peak"));
            }
            if (name == "peak_ip") {
                EXPECT_EQ(f.Flagged, broken("Imax_peak"));
            }
            if (name == "peak_pa") {
                EXPECT_EQ(f.Flagged, broken("Wp_peak"));
            }
            if (name == "vhk") {
                EXPECT_EQ(f.Flagged, broken("Vhk"));
            }
            if (name == "limits") {
                EXPECT_EQ(f.Flagged, !d.BrokenLimits.empty());
            }
        }
    }
}

}  // namespace
}  // namespace platograph
