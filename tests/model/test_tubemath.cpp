// SPDX-License-Identifier: GPL-3.0-or-later
// The forward model: SignedPower, Parallel, PlateCurrent, and the closed-form
// inversion PlateVoltage, checked against values worked out by hand from the
// model's formulas with the default constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "model/tubemath.h"
#include "support/digits.h"

namespace platograph {
namespace {

using testing::Sig;

// Shared by the tests below that need the default tube. The reference numbers rest on the
// constants TubeModel defaults to, so changing a default means working them out again.
const TubeModel kModel{};

// ---------------------------------------------------------------- SignedPower

struct PowerCase {
    double base, exponent, expected;
};

class SignedPowerTest : public ::testing::TestWithParam<PowerCase> {};

// The tolerance is absolute. At the largest result here, magnitude 4, 1e-15 is about one step
// between neighbouring doubles, so the odd results must match almost exactly.
TEST_P(SignedPowerTest, MatchesOddExtension) {
    const auto& c = GetParam();
    EXPECT_NEAR(SignedPower(c.base, c.exponent), c.expected, 1e-15) << c.base << " ^ " << c.exponent;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedPowerTest,
                         ::testing::Values(PowerCase{8, 1.0 / 3, 2}, PowerCase{-8, 1.0 / 3, -2},
                                           PowerCase{0, -1, 0},  // zero base wins over a negative exponent
                                           PowerCase{0, 0, 1},   // zero exponent is tested first
                                           PowerCase{-2, 0, 1}, PowerCase{-2, 2, -4},  // odd, not even
                                           PowerCase{2, -1, 0.5}, PowerCase{-0.0, 2, 0},
                                           PowerCase{-0.0, -3, 0}, PowerCase{-4, 0.5, -2}));

// EXPECT_EQ treats -0.0 and 0.0 as equal, so the first check fixes the value but not the sign of
// the zero.
TEST(SignedPower, NegativeZeroCountsAsZero) {
    EXPECT_EQ(SignedPower(-0.0, 0.5), 0.0);
    EXPECT_EQ(SignedPower(-0.0, 0.0), 1.0);
}

// 10^-400 lies below the smallest double, about 4.9e-324, so the result becomes 0, while a result
// too large is an error.
TEST(SignedPower, UnderflowIsNoFault) { EXPECT_EQ(SignedPower(10, -400), 0.0); }

TEST(SignedPower, OverflowRaises) {
    try {
        SignedPower(10, 400);
        // FAIL leaves the test at once, so the negative base further down is tried only if this
        // call raised.
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_THROW(SignedPower(-10, 400), ArithmeticError);
}

// ------------------------------------------------------------------- Parallel

struct ParallelCase {
    double a, b, expected;
    // Cases differ because a reference built from rounded terms loses accuracy: 0.0640288 ||
    // 106.600 is trusted to five digits, 0.063990.
    int digits;  // significant digits the reference carries
};

class ParallelTest : public ::testing::TestWithParam<ParallelCase> {};

// The rule is a·b / (a + b): 100 || 1 gives 100 / 101 = 0.990099. Both sides are cut to the same
// number of digits, which makes the comparison relative to the size of the value.
TEST_P(ParallelTest, CombinesLikeResistors) {
    const auto& c = GetParam();
    EXPECT_EQ(Sig(Parallel(c.a, c.b), c.digits), Sig(c.expected, c.digits)) << c.a << " || " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelTest,
    ::testing::Values(ParallelCase{2, 2, 1, 15}, ParallelCase{100, 1, 0.990099, 6},
                      // the worked terms of the model (six digits each) recombine to
                      // their plate currents within the rounding of the terms
                      ParallelCase{0.0640288, 106.600, 0.0639903, 5},
                      ParallelCase{0.258347, 0.22272, 0.119607, 6}));

TEST(Parallel, ZeroSumAndZeroTermGiveZero) {
    // The product is -9 but the sum is 0, so without its own rule for a zero sum this would divide
    // by zero.
    EXPECT_EQ(Parallel(3, -3), 0.0);
    EXPECT_EQ(Parallel(1, 0), 0.0);
    EXPECT_EQ(Parallel(0, 0), 0.0);
}

TEST(Parallel, OverflowRaises) {
    EXPECT_THROW(Parallel(1e200, 1e200), ArithmeticError);
    // The sum, 9e199, is still finite; it is the product, -1e399, that leaves the double range.
    EXPECT_THROW(Parallel(1e200, -1e199), ArithmeticError);
}

// --------------------------------------------------------------- PlateCurrent

struct CurrentCase {
    double Eg, Ep, milliamps;  // six significant digits
};

class PlateCurrentTest : public ::testing::TestWithParam<CurrentCase> {};

// PlateCurrent returns amperes, hence the factor 1000 against references in mA.
TEST_P(PlateCurrentTest, MatchesWorkedValue) {
    const auto& c = GetParam();
    EXPECT_EQ(Sig(PlateCurrent(c.Eg, c.Ep, kModel) * 1000, 6), Sig(c.milliamps, 6))
        << "Eg " << c.Eg << " Ep " << c.Ep;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, PlateCurrentTest,
    ::testing::Values(CurrentCase{0, 100, 110.927}, CurrentCase{0, 200, 280.812},
                      CurrentCase{0, 250, 378.683}, CurrentCase{-2, 100, 63.9903},
                      CurrentCase{-2, 200, 221.674}, CurrentCase{-2, 250, 320.918},
                      CurrentCase{-6, 100, 7.66909}, CurrentCase{-6, 200, 111.117},
                      CurrentCase{-6, 250, 198.470}));

// Between -8.0 V and -8.3 V the current falls about 84-fold, to 1.6 uA. Comparing significant
// digits keeps such points as strict as the 442 mA one, where a fixed tolerance in mA would hardly
// test them.
INSTANTIATE_TEST_SUITE_P(
    Other, PlateCurrentTest,
    ::testing::Values(CurrentCase{-8.0, 100, 0.138876}, CurrentCase{-8.3, 100, 0.00164408},
                      CurrentCase{-14, 300, 76.9296}, CurrentCase{2, 10, 34.8979},
                      CurrentCase{2, 100, 165.833}, CurrentCase{10, 1, 119.607},
                      CurrentCase{19.0, 100, 442.189},
                      // mu jumps from 13 to about 12.02 off zero, the current does not
                      CurrentCase{1e-9, 100, 110.927}, CurrentCase{-1e-9, 100, 110.927}));

struct PointCase {
    double Eg, Ep;
};

class PlateCurrentZeroTest : public ::testing::TestWithParam<PointCase> {};

// Compared without tolerance: outside the conducting range the model must give 0 itself, not a
// tiny remainder of the power law.
TEST_P(PlateCurrentZeroTest, IsExactlyZero) {
    const auto& c = GetParam();
    EXPECT_EQ(PlateCurrent(c.Eg, c.Ep, kModel), 0.0) << "Eg " << c.Eg << " Ep " << c.Ep;
}

// The positive-grid limit is tried at 100 V and at 10 V because it does not depend on the plate
// voltage. It lies between 19.0 V, where current still flows, and 19.2 V. Ep = 0 is tried with the
// grid below, at and above zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlateCurrentZeroTest,
    ::testing::Values(PointCase{-8.4, 100}, PointCase{-10, 100},  // cut-off
                      PointCase{-8.3349, 100}, PointCase{19.2, 100},  // positive-grid limit
                      PointCase{19.2, 10}, PointCase{-5, 0}, PointCase{0, 0},  // Ep = 0
                      PointCase{5, 0}, PointCase{18, 0}, PointCase{-1000, 50}));

// The checks close in on the boundary to 0.00002 V, from -8.33480 V with current to -8.33482 V
// without.
TEST(PlateCurrent, CutOffBoundaryLiesNearMinus8Point33481) {
    EXPECT_GT(PlateCurrent(-8.3348, 100, kModel), 0.0);
    EXPECT_EQ(PlateCurrent(-8.33482, 100, kModel), 0.0);
    EXPECT_GT(PlateCurrent(-8.33480, 100, kModel), 0.0);
}

TEST(PlateCurrent, NeverFaultsUpTo2000Volts) {
    for (int ep = 0; ep <= 2000; ep += 20) {
        // Integer tenths of a volt keep rounding errors from adding up over the steps. The range,
        // -200 V to 25 V, runs from deep cut-off to past the positive-grid limit.
        for (int tenths = -2000; tenths <= 250; tenths += 3) {
            const double Eg = tenths / 10.0;
            // Starts at a value the last check refuses, so a current that was not assigned cannot
            // pass.
            double ip = -1;
            ASSERT_NO_THROW(ip = PlateCurrent(Eg, ep, kModel)) << "Eg " << Eg << " Ep " << ep;
            ASSERT_TRUE(std::isfinite(ip));
            ASSERT_GE(ip, 0.0);
        }
    }
}

TEST(PlateCurrent, TensOfKilovoltsNearCutOffOverflow) {
    // just inside the cut-off the power law (and the power of ten) leave the double range
    for (double Eg : {-8000.0, -7000.0, -2000.0}) {
        try {
            PlateCurrent(Eg, 1e5, kModel);
            // Unlike FAIL, this records the failure and lets the loop go on to the remaining grid
            // voltages.
            ADD_FAILURE() << "no error at Eg " << Eg;
        } catch (const ArithmeticError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow") << "Eg " << Eg;
        }
    }
}

// A zero divisor has to surface as an ArithmeticError with its own message, not as an infinity
// carried on into the current.
TEST(PlateCurrent, ZeroConstantDivisorRaises) {
    TubeModel m;
    m.ExponentVolts = 0.0;
    try {
        PlateCurrent(-2, 100, m);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
}

// NaN makes every ordered comparison false, so range checks alone may let it through; it must end
// in a fault whose message differs from overflow and division by zero.
TEST(PlateCurrent, NaNInputRaisesInvalidOperation) {
    try {
        PlateCurrent(std::numeric_limits<double>::quiet_NaN(), 100, kModel);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
}

// --------------------------------------------------------------- PlateVoltage

struct VoltageCase {
    double Eg, Ip, volts;  // six significant digits
};

class PlateVoltageTest : public ::testing::TestWithParam<VoltageCase> {};

TEST_P(PlateVoltageTest, MatchesWorkedValue) {
    const auto& c = GetParam();
    EXPECT_EQ(Sig(PlateVoltage(c.Eg, c.Ip, kModel), 6), Sig(c.volts, 6))
        << "Eg " << c.Eg << " Ip " << c.Ip;
}

// With no current the result is the cut-off voltage: 23.9986 V at -2 V is 11.9993 times the grid
// voltage, and a positive grid makes it negative, as at 0.5 V. Negative current is accepted too
// and lands below cut-off, 19.4258 V at -2 V.
INSTANTIATE_TEST_SUITE_P(
    Table, PlateVoltageTest,
    ::testing::Values(VoltageCase{-2, 0, 23.9986},  // cut-off plate voltage
                      VoltageCase{-2, 0.050, 88.3035},
                      VoltageCase{-2, 0.0640288, 100.000},  // term A alone: Ep comes back
                      VoltageCase{0, 0.100, 92.4813},
                      VoltageCase{-6, 0.010, 104.559}, VoltageCase{-10, 0.020, 181.464},
                      VoltageCase{-1, 0.050, 71.7698}, VoltageCase{1, 0.050, 36.4040},
                      VoltageCase{0.5, 0, -6.99965}, VoltageCase{19.0, 0.050, -266.056},
                      VoltageCase{-2, -0.001, 19.4258}));

// The limit wins over the current, whatever its sign, and holds even at 1e6 V, where a result of 0
// takes the place of a fault.
TEST(PlateVoltage, ZeroAtAndAbovePositiveGridLimit) {
    for (double Ip : {0.0, 0.05, 10.0, -1.0}) {
        EXPECT_EQ(PlateVoltage(19.2, Ip, kModel), 0.0);
        EXPECT_EQ(PlateVoltage(1e6, Ip, kModel), 0.0);
    }
}

// At -2 V and 100 V term A is 0.0640288 A, but PlateCurrent gives the smaller 0.0639903 A after
// combining it with term B. Inverting that smaller current as if it were term A yields 99.9692 V,
// about 0.03 V short.
TEST(PlateVoltage, ExactCurrentOfAPointLandsBelowItsPlateVoltage) {
    // only term A is inverted, not its parallel combination with term B
    EXPECT_EQ(Sig(PlateVoltage(-2, PlateCurrent(-2, 100, kModel), kModel), 6), Sig(99.9692, 6));
    EXPECT_EQ(Sig(PlateVoltage(0, PlateCurrent(0, 100, kModel), kModel), 6), Sig(99.9223, 6));
}

// The 1 V window keeps the shortfall small from near cut-off up to zero grid voltage; the strict
// upper bound would catch an inversion that started to include term B.
TEST(PlateVoltage, InvertsTermAOfTheExactCurrent) {
    // back through the exact current of a model point lands slightly below Ep
    for (double Eg : {-8.0, -4.0, -1.0, 0.0}) {
        const double ip = PlateCurrent(Eg, 150, kModel);
        const double ep = PlateVoltage(Eg, ip, kModel);
        EXPECT_LT(ep, 150.0) << Eg;
        EXPECT_GT(ep, 149.0) << Eg;
    }
}

struct FaultCase {
    double Eg, Ip;
    const char* message;
};

class PlateVoltageFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PlateVoltageFaultTest, Raises) {
    const auto& c = GetParam();
    try {
        // Kept in a variable so that a missing fault reports the value returned instead.
        const double v = PlateVoltage(c.Eg, c.Ip, kModel);
        FAIL() << "no error, got " << v;
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlateVoltageFaultTest,
    ::testing::Values(FaultCase{-1810, 0.01, "Floating point overflow"},  // the power of ten in G
                      FaultCase{-5000, 0, "Floating point overflow"},
                      FaultCase{19.16, 0.5, "Floating point overflow"}));  // 1/n is huge

// Together with the fault at -1810 V this places the start of the overflow between -1700 V and
// -1810 V for 0.01 A.
TEST(PlateVoltage, FarBelowCutOffStillFiniteAboveMinus1800) {
    EXPECT_NO_THROW(PlateVoltage(-1700, 0.01, kModel));
}

// -------------------------------------------------------------- SearchCurrent

struct SearchCase {
    double Eg, amps;  // three significant digits, Ep = 100 V
};

class SearchCurrentBeyondCutOff : public ::testing::TestWithParam<SearchCase> {};

// Between -65 V and -70 V the current jumps from -326 A to +251 A. The formula a·b / (a + b) does
// this when a negative term outgrows the positive one and the sum changes sign.
TEST_P(SearchCurrentBeyondCutOff, RunsThroughThePole) {
    const auto& c = GetParam();
    EXPECT_EQ(Sig(SearchCurrent(c.Eg, 100, 0, kModel), 3), Sig(c.amps, 3)) << "Eg " << c.Eg;
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchCurrentBeyondCutOff,
                         ::testing::Values(SearchCase{-10, -0.00202}, SearchCase{-60, -52.9},
                                           SearchCase{-65, -326}, SearchCase{-70, 251}));

// The third argument is the previous current. The 0.5 A passed here must leave no trace, and the
// equality is exact.
TEST(SearchCurrent, AgreesWithPlateCurrentInsideTheModel) {
    for (double Eg : {-8.0, -2.0, 0.0, 2.0, 10.0})
        for (double Ep : {100.0, 250.0})
            EXPECT_EQ(SearchCurrent(Eg, Ep, 0.5, kModel), PlateCurrent(Eg, Ep, kModel))
                << Eg << " " << Ep;
}

// With Eg and Ep both 0 the point sits exactly on the cut-off, and the third argument comes back
// unchanged, even a negative one such as -7.
TEST(SearchCurrent, ExactCutOffKeepsThePreviousCurrent) {
    EXPECT_EQ(SearchCurrent(0, 0, 0.123, kModel), 0.123);
    EXPECT_EQ(SearchCurrent(-0.0, 0, -7, kModel), -7.0);
    EXPECT_EQ(SearchCurrent(-5, 0, 0.123, kModel), 0.0);  // beyond: evaluated, B = 0
}

// PlateCurrent gives exactly 0 at 19.2 V and 100 V. SearchCurrent keeps evaluating there, so a
// search stepping upwards meets no sudden drop to zero at that limit.
TEST(SearchCurrent, NoPositiveGridLimit) {
    EXPECT_GT(SearchCurrent(19.2, 100, 0, kModel), 0.0);
    EXPECT_GT(SearchCurrent(25, 100, 0, kModel), 0.0);
}

// SearchCurrent has no limits to shield it at either end, so callers must expect ArithmeticError
// for grid voltages far outside the working range.
TEST(SearchCurrent, FaultsRaise) {
    EXPECT_THROW(SearchCurrent(1915.38, 100, 0, kModel), ArithmeticError);  // G divides by 0
    EXPECT_THROW(SearchCurrent(-1100, 100, 0, kModel), ArithmeticError);    // power law overflows
}

}  // namespace
}  // namespace platograph
