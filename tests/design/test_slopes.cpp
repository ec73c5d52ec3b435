// SPDX-License-Identifier: GPL-3.0-or-later
// The exact derivatives of the plate current against eighth-order central
// differences of PlateCurrent itself, so a slip in the hand-derived formula
// (a missing term of the exponent, the wrong weight of the diode term) shows.
#include <gtest/gtest.h>

#include <cmath>

#include "design/slopes.h"

namespace platograph {
namespace {

const TubeModel kModel{};

// Eighth-order central difference of f at x with step h.
template <typename F>
double Derivative8(F f, double x, double h) {
    const double c[] = {4.0 / 5, -1.0 / 5, 4.0 / 105, -1.0 / 280};
    double sum = 0;
    for (int k = 1; k <= 4; ++k) sum += c[k - 1] * (f(x + k * h) - f(x - k * h));
    return sum / h;
}

struct Point {
    double Eg, Ep;
};

class SlopesTest : public ::testing::TestWithParam<Point> {};

TEST_P(SlopesTest, MatchHighOrderDifferences) {
    const double Eg = GetParam().Eg, Ep = GetParam().Ep;
    const PlateSlopes s = PlateCurrentSlopes(Eg, Ep, kModel);
    const double gm = Derivative8([&](double g) { return PlateCurrent(g, Ep, kModel); }, Eg, 0.01);
    const double ga = Derivative8([&](double p) { return PlateCurrent(Eg, p, kModel); }, Ep, 0.05);
    EXPECT_NEAR(s.Gm, gm, 2e-9 * std::fabs(gm)) << "Eg " << Eg << " Ep " << Ep;
    EXPECT_NEAR(s.Ga, ga, 2e-9 * std::fabs(ga)) << "Eg " << Eg << " Ep " << Ep;
}

// From near the diode line (low Ep, where term B dominates) to near cut-off,
// and up to 2 kV where the exponent term of G turns the grid slope around.
INSTANTIATE_TEST_SUITE_P(Grid, SlopesTest,
                         ::testing::Values(Point{-0.5, 20}, Point{-0.5, 150}, Point{-2, 40}, Point{-4, 100},
                                           Point{-5.64944, 98.5974}, Point{-8, 300}, Point{-12, 160},
                                           Point{-16, 200.5}, Point{-3, 1000}, Point{-20, 2000}, Point{2, 100}));

TEST(Slopes, ZeroInCutOff) {
    const PlateSlopes s = PlateCurrentSlopes(-20, 100, kModel);
    EXPECT_EQ(s.Gm, 0.0);
    EXPECT_EQ(s.Ga, 0.0);
}

// At Eg = 0 exactly the model's factor Eg·(MuBase - |Eg|^e) is differentiated
// from the grid side: a backward difference over a microvolt agrees to 1e-4,
// while the factor's value at the point (MuBase) would be off by about 8 %.
TEST(Slopes, GridSideAtZeroBias) {
    const double Ep = 120;
    const PlateSlopes s = PlateCurrentSlopes(0.0, Ep, kModel);
    const double h = 1e-6;
    const double backward = (PlateCurrent(0.0, Ep, kModel) - PlateCurrent(-h, Ep, kModel)) / h;
    EXPECT_NEAR(s.Gm, backward, 1e-4 * backward);
    const PlateSlopes below = PlateCurrentSlopes(-kGridSideOffset, Ep, kModel);
    EXPECT_EQ(s.Gm, below.Gm);
    EXPECT_EQ(s.Ga, below.Ga);
}

}  // namespace
}  // namespace platograph
