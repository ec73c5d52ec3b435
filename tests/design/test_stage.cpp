// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer: the operating point to full precision, the small-signal
// gain and output impedance against the large-signal solution itself, the
// headroom at its definition, distortion of a linear tube, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "design/circuitsolution.h"
#include "design/largesignal.h"
#include "design/stage.h"
#include "design/summary.h"
#include "settings.h"

namespace platograph {
namespace {

const TubeModel kModel{};

StageSettings Circuit(double bplus, double ra, double rk, double rl = kNoLoad, bool bypassed = true) {
    return Settings("common-cathode", bplus, ra, rk, rl, bypassed);
}

// The operating point of a circuit.
OperatingPoint SolveOperatingPoint(const StageSettings& c) { return DesignStage(c, 1.0).Q; }

// The output (less its value at Q) and the input position at input v.
double Out(const StageDesign& d, double v) { return d.Solution->At(v).Out; }
PositionState Input(const StageDesign& d, double v, int position = 0) {
    PositionState p[2];
    d.Solution->Positions(v, d.Solution->At(v), p);
    return p[position];
}

double Step(double x, int ulps) {
    for (int i = 0; i < std::abs(ulps); ++i) x = std::nextafter(x, ulps > 0 ? INFINITY : -INFINITY);
    return x;
}

// ------------------------------------------------------------ operating point

class OperatingPointTest : public ::testing::TestWithParam<StageSettings> {};

// The root lies within four units in the last place: the residual of the
// equation changes sign across that interval.
TEST_P(OperatingPointTest, SolvesItsEquationToFullPrecision) {
    const StageSettings c = GetParam();
    const OperatingPoint q = SolveOperatingPoint(c);
    const auto f = [&](double i) { return i - PlateCurrent(-i * c.Rk, c.Bplus - i * (c.Ra + c.Rk), kModel); };
    EXPECT_LT(f(Step(q.Iq, -4)), 0.0) << q.Iq;
    EXPECT_GT(f(Step(q.Iq, 4)), 0.0) << q.Iq;
    EXPECT_DOUBLE_EQ(q.Vk, q.Iq * c.Rk);
    EXPECT_DOUBLE_EQ(q.Vp, c.Bplus - q.Iq * c.Ra);
    EXPECT_NEAR(q.Vpk, q.Vp - q.Vk, 1e-12 * c.Bplus);
    EXPECT_EQ(q.Vgk, -q.Vk);
    EXPECT_DOUBLE_EQ(q.Pa, q.Vpk * q.Iq);
}

INSTANTIATE_TEST_SUITE_P(Stages, OperatingPointTest,
                         ::testing::Values(Circuit(200, 10000, 590), Circuit(200, 10000, 0), Circuit(300, 47000, 1500),
                                           Circuit(100, 1000, 100), Circuit(250, 5000, 3000), Circuit(1, 100000, 10),
                                           Circuit(200, 1, 1000), Circuit(450, 2000, 220)));

struct LimitCase {
    StageSettings Circuit;
    bool Vmax, Imax, Wp;
};

class LimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitsTest, FlagsWhatTheOperatingPointBreaks) {
    const auto& lc = GetParam();
    const OperatingPoint q = SolveOperatingPoint(lc.Circuit);
    EXPECT_EQ(q.OverVmax, lc.Vmax) << q.Vpk;
    EXPECT_EQ(q.OverImax, lc.Imax) << q.Iq;
    EXPECT_EQ(q.OverWp, lc.Wp) << q.Pa;
}

INSTANTIATE_TEST_SUITE_P(Stages, LimitsTest,
                         ::testing::Values(LimitCase{Circuit(200, 10000, 590), false, false, false},
                                           LimitCase{Circuit(450, 100000, 10000), true, false, false},
                                           LimitCase{Circuit(200, 1000, 50), false, true, true},
                                           LimitCase{Circuit(300, 5000, 100), false, false, true}));

// ------------------------------------------------ gain and output impedance

// The gain as the slope of the large-signal solution and the output impedance
// as its Thevenin resistance: tests/design/test_circuits.cpp, for these
// stages among every circuit's.

// With no cathode resistor the grid sits at 0 V, where the figures are taken
// from the grid side: the gain is the slope of the solution just below Q.
TEST(Gain, ZeroBiasFromTheGridSide) {
    const StageDesign d = DesignStage(Circuit(200, 10000, 0), 1.0);
    const SmallSignal& s = d.Small;
    const double h = 1e-6;
    const double backward = (Out(d, 0) - Out(d, -h)) / h;
    EXPECT_NEAR(s.Gain, backward, 2e-4 * std::fabs(backward));
}

TEST(Gain, ExpectedFormulaCases) {
    // The four combinations of the window's defaults with and without the
    // cathode capacitor and a 100 k load: the figures of the formula by hand.
    for (bool bypassed : {true, false})
        for (double rl : {kNoLoad, 100000.0}) {
            const StageSettings c = Circuit(200, 10000, 590, rl, bypassed);
            const SmallSignal s = DesignStage(c, 1.0).Small;
            const double rac = rl == kNoLoad ? 10000.0 : 10000.0 * rl / (10000.0 + rl);
            const double rku = bypassed ? 0.0 : 590.0;
            EXPECT_DOUBLE_EQ(s.Rac, rac);
            EXPECT_NEAR(s.Gain, -s.Mu * rac / (rac + s.Rp + (s.Mu + 1) * rku), 1e-12);
            const double inner = s.Rp + (s.Mu + 1) * rku;
            EXPECT_NEAR(s.Zout, 10000.0 * inner / (10000.0 + inner), 1e-9);
        }
}

// ------------------------------------------------------------------ headroom

struct HeadroomCase {
    StageSettings Circuit;
    bool GridLimited;
};

class HeadroomTest : public ::testing::TestWithParam<HeadroomCase> {};

// At the headroom the limiting side sits exactly at its limit and the other
// side within it; a hair beyond, the limit is passed.
TEST_P(HeadroomTest, MeetsItsDefinition) {
    const auto& hc = GetParam();
    const StageDesign d = DesignStage(hc.Circuit, 1.0);
    const double H = d.Room.Peak;
    ASSERT_GT(H, 0.0);
    EXPECT_EQ(d.Room.GridLimited, hc.GridLimited);
    const auto grid = [&](double v) { return Input(d, v).Vgk; };
    const auto current = [&](double v) { return Input(d, v).Ip; };
    if (hc.GridLimited) {
        EXPECT_NEAR(grid(H), 0.0, 1e-12);
        EXPECT_GT(grid(H * (1 + 1e-9)), 0.0);
        EXPECT_GT(current(-H), 0.0);
    } else {
        EXPECT_LT(current(-H), 1e-15);
        EXPECT_EQ(current(-H * (1 + 1e-9)), 0.0);
        EXPECT_GT(current(-H * (1 - 1e-9)), 0.0);
        EXPECT_LT(grid(H), 0.0);
    }
    const double swing = 0.5 * (Out(d, -H) - Out(d, H));
    EXPECT_NEAR(d.Room.Swing, swing, 1e-12 * swing);
}

INSTANTIATE_TEST_SUITE_P(Stages, HeadroomTest,
                         ::testing::Values(HeadroomCase{Circuit(200, 10000, 590), true},
                                           HeadroomCase{Circuit(200, 10000, 590, kNoLoad, false), true},
                                           HeadroomCase{Circuit(200, 10000, 3000), false},
                                           HeadroomCase{Circuit(200, 10000, 3000, 100000, false), false},
                                           HeadroomCase{Circuit(300, 100000, 1500, 47000), true}));

TEST(Headroom, BypassedGridLimitIsTheBias) {
    const StageDesign d = DesignStage(Circuit(200, 10000, 590), 1.0);
    EXPECT_EQ(d.Room.Peak, d.Q.Vk);
}

TEST(Headroom, ZeroWithoutCathodeResistor) {
    const StageDesign d = DesignStage(Circuit(200, 10000, 0), 1.0);
    EXPECT_EQ(d.Room.Peak, 0.0);
    EXPECT_EQ(d.Room.Swing, 0.0);
    EXPECT_TRUE(d.BeyondHeadroom);
    EXPECT_TRUE(DistortionSweep(d).empty());
    EXPECT_TRUE(d.ClippedAtGrid);
    for (const StageFigure& line : StageSummaryLines(d)) EXPECT_TRUE(std::isfinite(line.Value)) << line.Name;
}

// ---------------------------------------------------------------- distortion

// A tube with a linear characteristic, Ip = S·(Ep + 12·Eg) (no mu term, no
// exponent term, a diode term a billion times stronger): a sine in gives a
// sine out, so any harmonic above rounding is a fault of the sampling, the
// solver or the transform.
TEST(Distortion, LinearTubeGivesNone) {
    TubeModel linear;
    linear.MuExponent = 0;  // |Eg|^0 = 1: mu = MuBase - 1 = 12
    linear.ExponentVolts = 1e300;
    linear.DecadeVolts = 1e300;
    linear.LawExponent = 1;
    linear.DiodeRatio = 1e15;
    for (bool bypassed : {true, false})
        for (double rl : {kNoLoad, 100000.0}) {
            const StageSettings c = Circuit(200, 10000, 590, rl, bypassed);
            const StageDesign d = DesignStage(c, 2.0, WithModel(linear));
            const double rp = 1 / linear.CurrentScale, rac = d.Small.Rac, rku = bypassed ? 0 : 590;
            EXPECT_NEAR(d.Small.Mu, 12, 1e-9);
            EXPECT_NEAR(d.Small.Rp, rp, 1e-9 * rp);
            const double gain = -12 * rac / (rac + rp + 13 * rku);
            EXPECT_NEAR(d.Small.Gain, gain, 1e-9 * std::fabs(gain));
            EXPECT_NEAR(d.Distortion.OutputPeak, 2 * std::fabs(gain), 1e-9 * std::fabs(gain));
            for (double hd : d.Distortion.Hd) EXPECT_LT(hd, 1e-10);
            EXPECT_LT(d.FivePoint.Hd2, 1e-10);
            EXPECT_LT(d.FivePoint.Hd3, 1e-10);
        }
}

// A curve with only a second harmonic, sampled on the period's grid:
// HarmonicsOf finds its amplitude and no other.
TEST(Distortion, TransformFindsEachHarmonic) {
    for (int h = 2; h <= 5; ++h) {
        std::vector<double> ip(1024);
        for (int k = 0; k < 1024; ++k) {
            const double t = 2 * std::numbers::pi * k / 1024;
            ip[k] = 0.01 + 1e-3 * std::sin(t) + 2e-5 * std::cos(h * t + 0.3);
        }
        for (double& x : ip) x = (x - 0.01) * 10000;
        const Harmonics r = HarmonicsOf(ip, 1.0);
        EXPECT_NEAR(r.OutputPeak, 10, 1e-12);
        for (int j = 2; j <= 5; ++j) EXPECT_NEAR(r.Hd[j - 2], j == h ? 0.02 : 0.0, 1e-13) << h << " " << j;
        EXPECT_NEAR(r.Thd, 0.02, 1e-13);
    }
}

// The five-point schedule is exact for a response of degree 4, so at drives
// where higher orders are negligible it agrees with the transform.
TEST(Distortion, FivePointAgreesWithTransform) {
    for (bool bypassed : {true, false})
        for (double drive : {0.1, 1.0}) {
            const StageDesign d = DesignStage(Circuit(200, 10000, 590, kNoLoad, bypassed), drive);
            EXPECT_NEAR(d.FivePoint.Hd2, d.Distortion.Hd[0], 1e-4 * d.Distortion.Hd[0]) << bypassed << drive;
            EXPECT_NEAR(d.FivePoint.Hd3, d.Distortion.Hd[1], 1e-3 * d.Distortion.Hd[1]) << bypassed << drive;
        }
}

// The sweep's 256 samples per period give the figures of the 1024-sample
// summary, on drives from 10 mV to the headroom evenly spaced on a log axis.
TEST(Distortion, SweepMatchesSummaryAndSpansTheHeadroom) {
    for (bool bypassed : {true, false}) {
        const StageSettings c = Circuit(200, 10000, 590, kNoLoad, bypassed);
        const StageDesign d = DesignStage(c, 1.0);
        const std::vector<Harmonics> sweep = DistortionSweep(d, 40, 256);
        ASSERT_EQ(sweep.size(), 40u);
        EXPECT_EQ(sweep.front().Drive, kSweepStart);
        EXPECT_EQ(sweep.back().Drive, d.Room.Peak);
        const double ratio = sweep[1].Drive / sweep[0].Drive;
        for (size_t i = 1; i < sweep.size(); ++i)
            EXPECT_NEAR(sweep[i].Drive / sweep[i - 1].Drive, ratio, 1e-12);
        const StageDesign atTop = DesignStage(c, d.Room.Peak);
        // At the headroom the grid touches 0 V, where the model's factor
        // |Eg|^0.001 bends sharply: the coarser sampling aliases about 3e-8 of HD4.
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(sweep.back().Hd[j], atTop.Distortion.Hd[j], 1e-7 * atTop.Distortion.Hd[j]) << j;
    }
}

// ----------------------------------------------------------------- bad input

struct BadCase {
    StageSettings Circuit;
    double Drive;
    const char* Message;
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, GivesAClearMessage) {
    const auto& bc = GetParam();
    try {
        DesignStage(bc.Circuit, bc.Drive);
        FAIL() << "no error for " << bc.Message;
    } catch (const StageError& e) {
        EXPECT_STREQ(e.what(), bc.Message);
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadCase{Circuit(0, 10000, 590), 1, "No operating point: B+ must be above 0 V"},
        BadCase{Circuit(-5, 10000, 590), 1, "No operating point: B+ must be above 0 V"},
        BadCase{Circuit(kNaN, 10000, 590), 1, "No operating point: B+ is not a finite number"},
        BadCase{Circuit(200, INFINITY, 590), 1, "No operating point: Ra is not a finite number"},
        BadCase{Circuit(200, 0, 0), 1, "No operating point: Ra + Rk must be above 0 ohm"},
        BadCase{Circuit(200, -100, 590), 1, "No operating point: Ra must not be negative"},
        BadCase{Circuit(200, 10000, -10), 1, "No operating point: Rk must not be negative"},
        BadCase{Circuit(200, 0, 590), 1, "No output: Ra must be above 0 ohm for a signal at the plate"},
        BadCase{Circuit(200, 10000, 590, 0), 1, "No output: RL must be above 0 ohm, or none"},
        BadCase{Circuit(200, 10000, 590, kNaN), 1, "No output: RL must be above 0 ohm, or none"},
        BadCase{Circuit(200, 10000, 590), 0, "The drive must be a number above 0 V"},
        BadCase{Circuit(200, 10000, 590), -1, "The drive must be a number above 0 V"},
        BadCase{Circuit(200, 10000, 590), kNaN, "The drive must be a number above 0 V"},
        BadCase{Circuit(200, 10000, 590), INFINITY, "The drive must be a number above 0 V"},
        BadCase{Circuit(1e300, 10000, 590), 1, "The tube model fails on this stage at B+ 1e+300 V: Floating point overflow"},
        BadCase{Circuit(200, 10000, 590, 1e308), 1, "The tube model fails on this stage at RL 1e+308 ohm: Floating point overflow"}));

// Valid stages far from the usual ones (a millivolt supply, a plate near
// 1000 V where the model's gm turns negative, megohm resistors, no cathode
// resistor): every figure is a finite number. Driven 100 V past the
// headroom, a stage either still gives finite figures or says why not; the
// plate near 1000 V and the 15 nA of the millivolt supply say that the
// model does not resolve them.
TEST(BadInput, ExtremeStagesStayFinite) {
    const StageSettings stages[] = {Circuit(0.001, 10000, 590), Circuit(1000, 100, 0, 1e-3),
                                   Circuit(200, 1e9, 1e6, kNoLoad, false), Circuit(200, 10000, 0, kNoLoad, false)};
    for (const StageSettings& c : stages)
        for (double drive : {1e-6, 1.0, 100.0}) {
            StageDesign d;
            try {
                d = DesignStage(c, drive);
            } catch (const StageError& e) {
                if (c.Bplus == 1000) {
                    EXPECT_STREQ(e.what(), "The tube's model does not resolve this stage: its current falls as the "
                                           "grid rises (mu -33.2913)");
                    continue;
                }
                if (c.Bplus == 0.001) {
                    EXPECT_STREQ(e.what(), "The tube's model does not resolve this stage: Iq 1.47617e-05 mA is below "
                                           "5e-05 mA, a millionth of Imax");
                    continue;
                }
                EXPECT_EQ(drive, 100.0) << e.what();
                EXPECT_STREQ(e.what(), "No signal reaches the output at this drive");
                continue;
            }
            for (const StageFigure& line : StageSummaryLines(d))
                EXPECT_TRUE(std::isfinite(line.Value)) << line.Name << " B+ " << c.Bplus << " drive " << drive;
            for (const Harmonics& h : DistortionSweep(d))
                EXPECT_TRUE(std::isfinite(h.Thd)) << h.Drive;
        }
}

}  // namespace
}  // namespace platograph
