// SPDX-License-Identifier: GPL-3.0-or-later
// The fit: points generated from the model with known constants (each set
// within the bounds) are fitted back to the same curves, within 0.1 % without
// noise and within the noise with 1 % of it; the program's own curve data read
// back gives the typical tube; samples that cannot be fitted say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "export/curvedata.h"
#include "fit/constants.h"
#include "fit/fit.h"
#include "fit/reportlines.h"
#include "fit/tubefile.h"
#include "measure/sample.h"
#include "model/tubemath.h"
#include "support/poolsettings.h"

namespace platograph {
namespace {

struct ConstantSet {
    const char* name;
    TubeModel model;
};

// The typical tube, and sets like those fits of measured 6H30s give.
const ConstantSet kSets[] = {
    {"typical", TubeModel{}},
    {"measured-like", TubeModel{0.2, 14.3, 5.84, 4.0, 13.0, 0.000232, 1.34}},
    {"low diode ratio, steep", TubeModel{0.06, 20.0, 7.0, 2.5, 15.0, 0.0003, 1.45}},
    {"strong mu bend", TubeModel{0.4, 10.0, 5.0, 50.0, 11.0, 0.0002, 1.25}},
    // half the typical mu: the typical tube is cut off at most of its points
    {"low mu", TubeModel{0.1, 14.3, 5.84, 10.0, 6.5, 0.0002, 1.4}},
};

// A tracer's sweep: every 2 V of grid from 0 to -12 V, every 10 V of plate,
// the points between 0.5 and 60 mA; noise multiplies each current by
// 1 + noise·N(0, 1) (a fixed seed).
Sample Generated(const TubeModel& m, double noise) {
    Sample s;
    s.Name = "generated";
    s.FileName = "generated.csv";
    std::mt19937 random(20);
    std::normal_distribution<double> normal;
    int line = 2;
    for (double g = 0; g >= -12; g -= 2)
        for (double v = 10; v <= 300; v += 10) {
            const double ma = PlateCurrent(g, v, m) * 1000;
            if (ma < 0.5 || ma > 60) continue;
            s.Points.push_back({g, v, ma * (1 + noise * normal(random)), true, line++});
        }
    return s;
}

// The largest difference of the two models' currents over the sample's
// points, relative to the current there.
double LargestRelativeDifference(const Sample& s, const TubeModel& a, const TubeModel& b) {
    double worst = 0;
    for (const MeasuredPoint& p : s.Points) {
        const double ia = PlateCurrent(p.GridV, p.PlateV, a), ib = PlateCurrent(p.GridV, p.PlateV, b);
        worst = std::max(worst, std::fabs(ia - ib) / ia);
    }
    return worst;
}

class FitGenerated : public ::testing::TestWithParam<ConstantSet> {};

TEST_P(FitGenerated, RecoversTheCurvesWithoutNoise) {
    ASSERT_TRUE(WithinBounds(GetParam().model));
    const Sample s = Generated(GetParam().model, 0.0);
    const FitReport r = FitSample(s);
    EXPECT_EQ(r.Points, static_cast<int>(s.Points.size()));
    EXPECT_LT(LargestRelativeDifference(s, GetParam().model, r.Model), 0.001)
        << "rms " << r.RmsMa << " mA, max " << r.MaxMa << " mA";
    EXPECT_TRUE(WithinBounds(r.Model));
}

TEST_P(FitGenerated, RecoversTheCurvesWithinOnePercentNoise) {
    const Sample s = Generated(GetParam().model, 0.01);
    const FitReport r = FitSample(s);
    // the fitted curves lie closer to the true ones than the noisy points do
    double noise = 0, off = 0;
    for (const MeasuredPoint& p : s.Points) {
        const double truth = PlateCurrent(p.GridV, p.PlateV, GetParam().model) * 1000;
        noise += std::pow(p.PlateMa - truth, 2);
        off += std::pow(PlateCurrent(p.GridV, p.PlateV, r.Model) * 1000 - truth, 2);
    }
    EXPECT_LT(off, noise) << "rms " << r.RmsMa << " mA";
    // and nowhere further from them than the noise of the largest currents
    double largest = 0, worst = 0;
    for (const MeasuredPoint& p : s.Points) {
        const double truth = PlateCurrent(p.GridV, p.PlateV, GetParam().model) * 1000;
        largest = std::max(largest, truth);
        worst = std::max(worst, std::fabs(PlateCurrent(p.GridV, p.PlateV, r.Model) * 1000 - truth));
    }
    EXPECT_LT(worst, 0.01 * largest);
}

// The residuals are worked out in blocks on the work pool: the fit is the
// same to the bit on one thread and on eight with every job on the workers.
TEST_P(FitGenerated, SameFitOnEveryThreadCount) {
    const Sample s = Generated(GetParam().model, 0.01);
    FitReport alone, shared;
    {
        const testing::PoolSettings pool(1, false);
        alone = FitSample(s);
    }
    {
        const testing::PoolSettings pool(8, true);
        shared = FitSample(s);
    }
    const auto constants = [](const TubeModel& m) {
        return std::vector<double>{m.MuExponent, m.ExponentVolts, m.DecadeVolts, m.DiodeRatio,
                                   m.MuBase,     m.CurrentScale,  m.LawExponent};
    };
    EXPECT_EQ(constants(shared.Model), constants(alone.Model));
    EXPECT_EQ(shared.RmsMa, alone.RmsMa);
    EXPECT_EQ(shared.MaxMa, alone.MaxMa);
}

INSTANTIATE_TEST_SUITE_P(Sets, FitGenerated, ::testing::ValuesIn(kSets),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A fitted tube is named after its sample, as a tube name: a long or odd
// file name is made one.
TEST(FitName, TheSamplesNameMadeATubeName) {
    Sample s;
    s.Name = "B1";
    EXPECT_EQ(FittedTubeName(s), "6H30 \u00B7 B1");
    s.Name = "B\n1";
    EXPECT_EQ(FittedTubeName(s), "6H30 \u00B7 B\uFFFD" "1");
    s.Name = std::string(100, 'x');
    EXPECT_EQ(FittedTubeName(s), "6H30 \u00B7 " + std::string(56, 'x') + "\u2026");
    EXPECT_EQ(TubeNameProblem(FittedTubeName(s)), "");
}

TEST(FitCurveData, TheExportedCurvesGiveTheTypicalTube) {
    CurveDataSettings settings;
    settings.EndV = 300;
    settings.EndI = 80;
    const Sample s = ReadMeasurements(CurveDataCsv(settings), "curves.csv");
    const FitReport r = FitSample(s);
    EXPECT_GT(r.Points, 1000);
    Sample above1mA = s;
    std::erase_if(above1mA.Points, [](const MeasuredPoint& p) { return p.PlateMa < 1; });
    EXPECT_LT(LargestRelativeDifference(above1mA, TubeModel{}, r.Model), 0.001);
    EXPECT_LT(r.MaxMa, 0.01);
    EXPECT_EQ(r.TubeName, "6H30 \xC2\xB7 curves");

    // as the command prints it
    const std::string lines = FitReportLines(r);
    EXPECT_EQ(lines.substr(0, lines.find("rms")), "points " + std::to_string(r.Points) + " -\n");
    EXPECT_NE(lines.find("\nMuExponent "), std::string::npos);
    EXPECT_NE(lines.find("\nDiodeRatio "), std::string::npos);
    // each constant in its own unit, as the tube's table gives it
    EXPECT_NE(lines.find(" V\nDecadeVolts "), std::string::npos) << lines;
    EXPECT_NE(lines.find(" A/V^n\nLawExponent "), std::string::npos) << lines;
    EXPECT_EQ(lines.substr(lines.find("LawExponent")), "LawExponent 1.34 -\nat_bound none -\n");
}

TEST(FitReportFigures, PerGridVoltageAndCancel) {
    const Sample s = Generated(TubeModel{}, 0.01);
    const FitReport r = FitSample(s);
    ASSERT_EQ(r.PerGrid.size(), 7u);
    EXPECT_DOUBLE_EQ(r.PerGrid.front().GridV, -12);
    EXPECT_DOUBLE_EQ(r.PerGrid.back().GridV, 0);
    int points = 0;
    double squares = 0;
    for (const GridVoltageFit& g : r.PerGrid) {
        points += g.Points;
        squares += g.RmsMa * g.RmsMa * g.Points;
    }
    EXPECT_EQ(points, r.Points);
    EXPECT_NEAR(std::sqrt(squares / points), r.RmsMa, 1e-12);
    EXPECT_GE(r.MaxMa, r.RmsMa);

    double last = -1;
    EXPECT_THROW(FitSample(s, {}, [&](double f) {
                     EXPECT_GE(f, last);
                     last = f;
                     return f < 0.3;
                 }),
                 FitCancelled);
}

// Every good fixture of the readers fits to within its noise (they were drawn
// from the model with 1 % noise, 2 % for the digitised one, plus 10 uA);
// the figures are printed for the record.
struct FixtureFit {
    const char* file;
    int points;
    double rmsBelowMa;
};

const FixtureFit kFixtures[] = {
    {"B1.utd", 43, 0.5}, {"B2.dat", 22, 0.5}, {"C.csv", 16, 0.5}, {"B1.tsv", 13, 0.8}, {"typical.csv", 19, 1e-6},
};

TEST(FitFixtures, EachConverges) {
    for (const FixtureFit& f : kFixtures) {
        SCOPED_TRACE(f.file);
        const Sample s = ReadMeasurementFile(std::string(MEASURE_FIXTURES) + "/" + f.file);
        const FitReport r = FitSample(s);
        std::printf("%-12s points %3d  rms %.4f mA  max %.4f mA  starts %d  iterations %d\n", f.file, r.Points,
                    r.RmsMa, r.MaxMa, r.Starts, r.Iterations);
        EXPECT_EQ(r.Points, f.points);
        EXPECT_LT(r.RmsMa, f.rmsBelowMa);
    }
}

struct Unfittable {
    const char* name;
    const char* text;
    const char* message;
};

const Unfittable kUnfittable[] = {
    {"one grid voltage", "Vg,Va,Ia\n-2,50,1\n-2,60,2\n-2,70,3\n-2,80,4\n-2,90,5\n-2,100,6\n-2,110,7\n-2,120,8\n",
     "s.csv: one grid voltage only (-2 V); a fit needs at least two"},
    {"plate voltage never changes",
     "Vg,Va,Ia\n0,150,30\n-1,150,25\n-2,150,20\n-3,150,15\n-4,150,10\n-5,150,6\n-6,150,3\n-7,150,1\n",
     "s.csv: the plate voltage never changes (150 V); a fit needs points along the plate voltage"},
    {"too few trustworthy points", "Vg,Va,Ia\n0,50,10\n-2,60,-3\n-2,80,5\n",
     "s.csv: 2 trustworthy points; a fit needs at least 8"},
    {"no current anywhere", "Vg,Va,Ia\n0,50,0\n0,100,0\n-2,50,0\n-2,100,0\n-4,50,0\n-4,100,0\n-6,50,0\n-6,100,0\n",
     "s.csv: no point carries a current; a fit needs currents above 0 mA"},
    {"nine identical points and one more",
     "Vg,Va,Ia\n-2,100,20\n-2,100,20\n-2,100,20\n-2,100,20\n-2,100,20\n-2,100,20\n-2,100,20\n-2,100,20\n"
     "-2,100,20\n-4,150,10\n",
     "s.csv: 2 distinct points (grid and plate voltage); a fit of the 7 constants needs at least 7"},
    {"six distinct points", "Vg,Va,Ia\n0,50,10\n0,100,30\n-2,50,5\n-2,100,20\n-4,50,1\n-4,100,10\n-4,100,10.1\n0,50,10.2\n",
     "s.csv: 6 distinct points (grid and plate voltage); a fit of the 7 constants needs at least 7"},
};

TEST(FitRefuses, SamplesThatCannotBeFitted) {
    for (const Unfittable& c : kUnfittable) {
        SCOPED_TRACE(c.name);
        const Sample s = ReadMeasurements(c.text, "s.csv");
        try {
            FitSample(s);
            ADD_FAILURE() << "no error";
        } catch (const FitError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// A fit walks its constants' logarithms within the bounds; exp(log(bound))
// may round just outside one (MuExponent 9.999999999999997e-06 against 1e-05).
// Whatever a fit ends on, each constant lies within its bounds and the tube
// file of the fit reads back. A point of no current at a grid of -0 V drives
// the fit of the report to MuExponent's lower bound.
TEST(FitBounds, TheFittedTubeReadsBack) {
    // the typical tube every 2 V of grid from 0 to -10 V and every 50 V of
    // plate from 50 to 400 V, to six digits, and the point of the report
    std::string text = "Vg,Va,Ia\n";
    for (int g = 0; g >= -10; g -= 2)
        for (int v = 50; v <= 400; v += 50) {
            char line[64];
            std::snprintf(line, sizeof line, "%d,%d,%.6g\n", g, v, PlateCurrent(g, v, TubeModel{}) * 1000);
            text += line;
        }
    const Sample typical = ReadMeasurements(text, "typical48.csv");
    const Sample s = ReadMeasurements(text + "-1e-400,100,1e-999\n", "typical49.csv");
    for (const Sample* sample : {&typical, &s}) {
        SCOPED_TRACE(sample->FileName);
        const FitReport r = FitSample(*sample);
        for (const ModelConstant& c : kModelConstants) {
            EXPECT_GE(r.Model.*c.Member, c.Lower) << c.Name;
            EXPECT_LE(r.Model.*c.Member, c.Upper) << c.Name;
        }
        const TubeFile file{r.TubeName, r.Model, sample->FileName, r.Points, r.RmsMa, r.MaxMa};
        EXPECT_NO_THROW(ReadTubeFile(TubeFileText(file), "fitted.json"));
        EXPECT_EQ(TubeProblem(TubeOf(file)), "");
    }
}

// The constants on a bound, by name: every one of a corner tube, none of the
// typical tube; within 0.1 % of a bound is on it.
TEST(FitBounds, ConstantsAtBoundAreNamed) {
    EXPECT_TRUE(ConstantsAtBound(TubeModel{}).empty());
    const TubeModel corner{1.0, 500.0, 0.5, 1e5, 200.0, 1e-8, 0.5};
    EXPECT_EQ(ConstantsAtBound(corner).size(), kModelConstants.size());
    TubeModel m;
    m.MuExponent = 1e-5 * 1.0009;
    m.DiodeRatio = 1e5 / 1.0009;
    m.MuBase = 200 / 1.01;
    EXPECT_EQ(ConstantsAtBound(m), (std::vector<std::string>{"MuExponent", "DiodeRatio"}));

    FitReport r;
    r.AtBound = ConstantsAtBound(m);
    const std::string lines = FitReportLines(r);
    EXPECT_EQ(lines.substr(lines.find("\nLawExponent ") + 1), "LawExponent 1.34 -\nat_bound MuExponent,DiodeRatio -\n");
}

}  // namespace
}  // namespace platograph
