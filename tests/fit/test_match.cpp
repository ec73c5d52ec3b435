// SPDX-License-Identifier: GPL-3.0-or-later
// Matching: the figures at the operating point are the model's own (the
// typical tube's grid voltage at 150 V and 30 mA, gm·rp = mu), and two samples
// that differ only by a bias offset match once the offset is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fit/match.h"
#include "fit/reportlines.h"
#include "model/tubemath.h"

namespace platograph {
namespace {

TEST(Match, FiguresAreTheModelsOwn) {
    const TubeModel m;
    const OperatingFigures f = FiguresAt(m, {});
    EXPECT_NEAR(PlateCurrent(f.GridV, 150, m) * 1000, 30, 1e-9);
    EXPECT_NEAR(f.Mu, f.GmMaPerV / 1000 * f.RpOhm, 1e-9);
    // the derivatives against wider differences of the model itself
    const double h = 0.01;
    EXPECT_NEAR(f.GmMaPerV, (PlateCurrent(f.GridV + h, 150, m) - PlateCurrent(f.GridV - h, 150, m)) / (2 * h) * 1000,
                1e-4);
    EXPECT_NEAR(1 / f.RpOhm, (PlateCurrent(f.GridV, 150 + h, m) - PlateCurrent(f.GridV, 150 - h, m)) / (2 * h), 1e-9);
    EXPECT_THROW(FiguresAt(m, {150, 1e6}), FitError);
}

// A sample drawn from the model with every grid voltage shifted by offset (a
// shift the model can follow only nearly: its grid terms are not shift-free).
Sample Shifted(double offset, const char* name) {
    Sample s;
    s.Name = name;
    s.FileName = std::string(name) + ".csv";
    const TubeModel m;
    for (double g = 0; g >= -12; g -= 2)
        for (double v = 20; v <= 300; v += 10) {
            const double ma = PlateCurrent(g, v, m) * 1000;
            if (ma >= 0.5 && ma <= 60) s.Points.push_back({g + offset, v, ma, true, 0});
        }
    return s;
}

// The match's progress runs once through both fits, rising to 1 (the first
// fit up to one half); a progress that answers false during the second fit
// cancels the match.
TEST(Match, ProgressFollowsBothFitsAndCancels) {
    const Sample a = Shifted(0, "A"), b = Shifted(0.5, "B");
    std::vector<double> seen;
    (void)MatchSamples(a, b, {}, std::nullopt, [&](double fraction) {
        seen.push_back(fraction);
        return true;
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0.5), seen.end());  // the first fit's end
    EXPECT_THROW((void)MatchSamples(a, b, {}, std::nullopt, [](double fraction) { return fraction < 0.6; }),
                 FitCancelled);
}

TEST(Match, ABiasOffsetIsRemoved) {
    const MatchReport r = MatchSamples(Shifted(0, "A"), Shifted(0.5, "B"));
    EXPECT_LT(r.FitA.RmsMa, 1e-3);
    EXPECT_NEAR(r.B.GridV - r.A.GridV, 0.5, 0.01);
    EXPECT_NEAR(r.A.GmMaPerV, r.B.GmMaPerV, 0.02 * r.A.GmMaPerV);
    EXPECT_NEAR(r.A.Mu, r.B.Mu, 0.01 * r.A.Mu);
    EXPECT_NEAR(r.Distance.MeanV, -0.5, 0.02);
    EXPECT_NEAR(r.Distance.RmsV, 0.5, 0.03);
    EXPECT_LT(r.Distance.RmsOffsetRemovedV, 0.1);
    EXPECT_GT(r.Distance.Points, 100);
    EXPECT_GE(r.Region.PlateV1, 20);
    EXPECT_LE(r.Region.PlateV2, 300);

    // as the command prints it: ten lines of name, value and unit
    const std::string lines = MatchReportLines(r);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 10);
    char name[40], unit[16];
    double value;
    ASSERT_EQ(std::sscanf(lines.c_str(), "%39s %lf %15s", name, &value, unit), 3);
    EXPECT_STREQ(name, "vg_a");
    EXPECT_STREQ(unit, "V");
    EXPECT_NEAR(value, r.A.GridV, 1e-8 * std::fabs(r.A.GridV));
    EXPECT_NE(lines.find("\ndvg_rms_offset_removed "), std::string::npos);
    EXPECT_NE(lines.find(" ohm\nrp_b "), std::string::npos);
}

std::string FitMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const FitError& e) {
        return e.what();
    }
    return "no error";
}

// Points and regions the fitted models cannot resolve, or where neither
// sample was measured, are refused, before any fit for the latter.
TEST(Match, UnresolvablePointsAndRegionsAreRefused) {
    const TubeModel m;
    // differences across cut-off gave mu 253 and rp 3.6e10 ohm
    EXPECT_EQ(FitMessage([&] { FiguresAt(m, {150, 1e-300}); }),
              "150 V, 1e-300 mA: the models resolve gm, mu and rp from 0.01 mA at plate voltages above 0 V only");
    EXPECT_EQ(FitMessage([&] { FiguresAt(m, {-20, 30}); }),
              "-20 V, 30 mA: the models resolve gm, mu and rp from 0.01 mA at plate voltages above 0 V only");
    EXPECT_NO_THROW(FiguresAt(m, {150, 0.01}));
    EXPECT_EQ(FitMessage([&] { DistanceOver(m, m, {-500, -100, 1, 50}); }),
              "the region to compare the curves over (-500 V to -100 V, 1 mA to 50 mA) reaches below 0 V or 0 mA, "
              "where the models resolve nothing");

    const Sample a = Shifted(0, "A"), b = Shifted(0.5, "B");
    const auto never = [](double) {
        ADD_FAILURE() << "a fit started";
        return false;
    };
    const std::string at = FitMessage([&] { (void)MatchSamples(a, b, {150, 1e-300}, std::nullopt, never); });
    EXPECT_EQ(at.rfind("150 V, 1e-300 mA lies outside where A.csv and B.csv were measured (", 0), 0u)
        << at;
    const std::string region =
        FitMessage([&] { (void)MatchSamples(a, b, {}, MatchRegion{-500, -100, 1, 50}, never); });
    EXPECT_EQ(region.rfind("the region -500 V to -100 V, 1 mA to 50 mA lies outside where A.csv and B.csv were "
                           "measured (",
                           0),
              0u)
        << region;
    EXPECT_NE(FitMessage([&] { (void)MatchSamples(a, b, {350, 30}, std::nullopt, never); }), "no error");
}

}  // namespace
}  // namespace platograph
