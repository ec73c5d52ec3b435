// SPDX-License-Identifier: GPL-3.0-or-later
// The grid-voltage search: start estimate, which stage sequence runs, the
// result on the 0.01 V lattice, the bounds, and the early end on a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "model/gridsearch.h"
#include "model/tubemath.h"
#include "support/cornertubes.h"

namespace platograph {
namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

const TubeModel kModel{};

constexpr auto kRising = SearchSequence::Rising;
constexpr auto kFalling = SearchSequence::Falling;

struct SearchCase {
    const char* name;
    double Ip, Ep, rp;
    double start;  // to four decimals
    SearchSequence sequence;
    double result;
    int decimals;  // of the result
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class GridVoltageTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(GridVoltageTest, StartSequenceAndResult) {
    const auto& c = GetParam();
    const GridSearch s = SearchGridVoltage(c.Ip, c.Ep, c.rp, kModel);
    EXPECT_NEAR(s.Start, c.start, 0.00005);
    EXPECT_EQ(s.Sequence, c.sequence);
    EXPECT_FALSE(s.Faulted);
    EXPECT_EQ(Fixed(s.Eg, c.decimals), Fixed(c.result, c.decimals));
    EXPECT_EQ(GridVoltage(c.Ip, c.Ep, c.rp, kModel), s.Eg);
}

// Points of known curves: Ip = PlateCurrent(curve Eg, Ep), for rp = 0 and 1000 ohm.
INSTANTIATE_TEST_SUITE_P(
    KnownCurves, GridVoltageTest,
    ::testing::Values(
        SearchCase{"m4_200_rp0", 0.163793, 200, 0, -15.3846, kRising, -4.0046, 4},
        SearchCase{"m4_200_rp1k", 0.163793, 200, 1000, -2.7852, kFalling, -3.9952, 4},
        SearchCase{"m2_100_rp0", 0.0639903, 100, 0, -7.6923, kRising, -2.0023, 4},
        SearchCase{"m2_100_rp1k", 0.0639903, 100, 1000, -2.7700, kRising, -2.0100, 4},
        SearchCase{"m6_250_rp0", 0.198470, 250, 0, -19.2308, kRising, -6.0008, 4},
        SearchCase{"m6_250_rp1k", 0.198470, 250, 1000, -3.9638, kFalling, -5.9938, 4},
        SearchCase{"m10_300_rp0", 0.178766, 300, 0, -23.0769, kRising, -10.0069, 4},
        SearchCase{"m10_300_rp1k", 0.178766, 300, 1000, -9.3257, kFalling, -9.9957, 4},
        SearchCase{"0_100_rp0", 0.110927, 100, 0, -7.6923, kRising, -0.0023, 4},
        SearchCase{"0_100_rp1k", 0.110927, 100, 1000, 0.8405, kFalling, 0.0005, 4}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    OtherPoints, GridVoltageTest,
    ::testing::Values(
        SearchCase{"30mA_150V_rp0", 0.030, 150, 0, -11.5385, kRising, -7.0985, 4},
        SearchCase{"30mA_150V_rp2k", 0.030, 150, 2000, -6.9231, kFalling, -7.0931, 4},
        SearchCase{"tenthmA_100V", 0.0001, 100, 0, -7.6923, kFalling, -8.0423, 4},
        // one 10 V step past the cut-off, where the current replaced by 0 stops stage 1
        SearchCase{"zero_current", 0, 100, 0, -7.6923, kFalling, -17.6923, 4},
        // no current at Ep = 0: up in 10 V steps to the bound, then eleven 0.1 V steps
        SearchCase{"Ep0_rp0", 0.010, 0, 0, 0, kRising, 101.1, 4},
        SearchCase{"Ep0_rp1k", 0.010, 0, 1000, 0.7692, kRising, 101.869, 3},
        // more current than the model reaches at 20 V
        SearchCase{"500mA_20V", 0.5, 20, 0, -1.5385, kRising, 109.562, 3},
        // a start where the current already falls as the grid rises
        SearchCase{"164mA_200V_rp5k", 0.164, 200, 5000, 47.6923, kRising, 108.792, 3},
        // a start above +100 V: stage 1 takes no step, stage 3 adds 1 V
        SearchCase{"start_above_bound", 0.050, 100, 100e3, 376.9231, kRising, 377.923, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridVoltage, ExactCurrentAtStartReturnsStartUnchanged) {
    const double Ep = 150, rp = 0, Ip0 = 0.02;
    const double start = -(Ep - rp * Ip0) / kModel.MuBase;
    const double Ip = SearchCurrent(start, Ep, 0, kModel);
    ASSERT_GT(Ip, 0.0);
    const GridSearch s = SearchGridVoltage(Ip, Ep, rp, kModel);
    EXPECT_EQ(s.Sequence, kFalling);
    EXPECT_EQ(s.Evaluations, 1);
    EXPECT_EQ(s.Eg, start);
}

TEST(GridVoltage, StartBeyondFaultRangeIsReturned) {
    const GridSearch s = SearchGridVoltage(0.250, 100, 100e3, kModel);
    EXPECT_EQ(Fixed(s.Start, 2), "1915.38");
    EXPECT_TRUE(s.Faulted);
    EXPECT_EQ(s.Sequence, SearchSequence::None);
    EXPECT_EQ(s.Evaluations, 1);
    EXPECT_EQ(s.Eg, s.Start);
    EXPECT_EQ(GridVoltage(0.250, 100, 100e3, kModel), s.Start);
}

// The lowest grid voltage at which SearchCurrent still evaluates at Ep, to 1 uV.
double LowestEvaluable(double Ep) {
    double lo = -1200, hi = -900;
    while (hi - lo > 1e-6) {
        const double mid = (lo + hi) / 2;
        bool ok = true;
        try {
            SearchCurrent(mid, Ep, 0, kModel);
        } catch (const ArithmeticError&) {
            ok = false;
        }
        (ok ? hi : lo) = mid;
    }
    return hi;
}

// rp·Ip − Ep = MuBase·start: the current that puts the start where wanted
double CurrentForStart(double start, double Ep, double rp) {
    return (kModel.MuBase * start + Ep) / rp;
}

TEST(GridVoltage, StartPastThePoleBelowTheBoundWalksAboutOneVoltDown) {
    // a negative rp·Ip puts the start past the pole, where the current is large
    // and positive: the falling sequence, no 10 V step below -100 V, stage 3
    // takes ten or eleven 0.1 V steps
    const double rp = 1e6, Ep = 100;
    const GridSearch s = SearchGridVoltage(CurrentForStart(-500, Ep, rp), Ep, rp, kModel);
    EXPECT_NEAR(s.Start, -500, 1e-9);
    EXPECT_EQ(s.Sequence, kFalling);
    EXPECT_FALSE(s.Faulted);
    EXPECT_NEAR(s.Eg, -501.0, 0.1 + 1e-9);
}

TEST(GridVoltage, StartPastThePoleAboveTheBoundStepsDownToIt) {
    const double rp = 1e6, Ep = 100;
    const GridSearch s = SearchGridVoltage(CurrentForStart(-75, Ep, rp), Ep, rp, kModel);
    EXPECT_EQ(s.Sequence, kFalling);
    EXPECT_FALSE(s.Faulted);
    EXPECT_NEAR(s.Eg, -106.0, 0.1 + 1e-9);  // -105 after stage 1, then about 1 V down
}

TEST(GridVoltage, FaultInALaterStageEndsOnTheValueJustSteppedTo) {
    // start half a volt above the lowest evaluable grid voltage: stage 3 walks
    // down in 0.1 V steps into the overflow and the search stops right there
    const double Ep = 100, rp = 1e6;
    const double lowest = LowestEvaluable(Ep);
    ASSERT_LT(lowest, -1000.0);  // "below about -1050 V"
    ASSERT_GT(lowest, -1100.0);
    const double start = lowest + 0.55;
    const GridSearch s = SearchGridVoltage(CurrentForStart(start, Ep, rp), Ep, rp, kModel);
    ASSERT_NEAR(s.Start, start, 1e-9);
    EXPECT_EQ(s.Sequence, kFalling);
    EXPECT_TRUE(s.Faulted);
    EXPECT_LT(s.Eg, lowest);
    EXPECT_GT(s.Eg, lowest - 0.1);
    EXPECT_THROW(SearchCurrent(s.Eg, Ep, 0, kModel), ArithmeticError);
    EXPECT_EQ(s.Evaluations, 7);  // the start and six steps, the last one failing
}

TEST(GridVoltage, FaultAtTheStartReturnsTheStart) {
    const double Ep = 100, rp = 1e6;
    const double start = LowestEvaluable(Ep) - 0.5;
    const GridSearch s = SearchGridVoltage(CurrentForStart(start, Ep, rp), Ep, rp, kModel);
    EXPECT_TRUE(s.Faulted);
    EXPECT_EQ(s.Sequence, SearchSequence::None);
    EXPECT_EQ(s.Eg, s.Start);
}

TEST(GridVoltage, NonFiniteStartEndsAtZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const GridSearch s = SearchGridVoltage(1.0, 100, inf, kModel);
    EXPECT_TRUE(s.Faulted);
    EXPECT_EQ(s.Eg, 0.0);
    EXPECT_EQ(GridVoltage(std::numeric_limits<double>::quiet_NaN(), 100, 0, kModel), 0.0);
}

TEST(GridVoltage, AtMostAboutFiftyFiveEvaluationsFromInsideTheBounds) {
    for (int ep = 0; ep <= 600; ep += 25)
        for (int ma = 0; ma <= 500; ma += 10)
            for (double rp : {0.0, 500.0, 2000.0}) {
                const GridSearch s = SearchGridVoltage(ma / 1000.0, ep, rp, kModel);
                if (std::fabs(s.Start) > 100) continue;
                EXPECT_LE(s.Evaluations, 56) << ma << " mA " << ep << " V rp " << rp;
                EXPECT_FALSE(s.Faulted);
            }
}

TEST(GridVoltage, WithinOneHundredthOfTheCrossing) {
    // on a steadily rising stretch the result brackets the crossing within 0.01 V,
    // below it after the rising sequence, above it after the falling one
    int rising = 0, falling = 0;
    for (double curveEg : {-9.0, -7.5, -5.0, -3.3, -1.0, 0.5, 3.0})
        for (double Ep : {120.0, 200.0, 300.0})
            for (double rp : {0.0, 800.0, 1500.0}) {
                const double Ip = PlateCurrent(curveEg, Ep, kModel);
                const GridSearch s = SearchGridVoltage(Ip, Ep, rp, kModel);
                // a start above the crossing may lie past the current's peak
                if (Ip <= 0 || s.Start > 5) continue;
                EXPECT_NEAR(s.Eg, curveEg, 0.0101) << curveEg << " " << Ep << " " << rp;
                const double at = SearchCurrent(s.Eg, Ep, 0, kModel);
                if (s.Sequence == kRising) {
                    ++rising;
                    EXPECT_LE(at, Ip);
                } else {
                    ++falling;
                    EXPECT_GE(at, Ip);
                }
            }
    EXPECT_GT(rising, 10);
    EXPECT_GT(falling, 10);
}

// Every search ends after a bounded number of evaluations, whatever the tube
// within its bounds and whatever rp the caller hands in: a start beyond the
// limit ends at once on the start, and from within it the stages walk at most
// the limit to the bound and back.
TEST(GridVoltage, EverySearchOfEveryCornerTubeEnds) {
    struct Search {
        double Ip, Ep, rp;  // A, V, ohm
    };
    const double kStarts[] = {-1e300, -7e16, -4.0001e4, -4e4, -3.3e4, -2000, -150, -1, 0, 1, 150, 2000, 3.3e4, 4e4, 1e300};
    for (unsigned corner = 0; corner < testing::kCornerTubes; ++corner) {
        const TubeModel m = testing::CornerTube(corner);
        std::vector<Search> searches;
        for (double Ep : {-20.0, 0.0, 150.0, 2000.0})
            for (double Ip : {-0.01, 0.0, 1e-9, 0.03, 5.0})
                for (double start : kStarts)  // the rp that gives this start, where Ip is not 0
                    searches.push_back({Ip, Ep, Ip == 0.0 ? 0.0 : (m.MuBase * start + Ep) / Ip});
        std::vector<GridSearch> found(searches.size());
        testing::EachWithinTimeLimit(
            searches.size(),
            [&](std::size_t i) { found[i] = SearchGridVoltage(searches[i].Ip, searches[i].Ep, searches[i].rp, m); },
            [&](std::size_t i) {
                return testing::CornerText(corner) + ": the search of " + std::to_string(searches[i].Ip) + " A at " +
                       std::to_string(searches[i].Ep) + " V from rp " + std::to_string(searches[i].rp);
            });
        for (const GridSearch& s : found) {
            EXPECT_LE(s.Evaluations, 4100) << testing::CornerText(corner) << " start " << s.Start;
            if (std::isfinite(s.Start) && std::fabs(s.Start) > kSearchStartLimitV) {
                EXPECT_TRUE(s.Faulted);
                EXPECT_EQ(s.Evaluations, 0);
                EXPECT_EQ(s.Eg, s.Start);
            }
        }
    }
}

// The tube of a report with every constant on a bound: a start near -7e16 V
// (an rp of -4.85e20 ohm) walked up in 10 V steps for ever.
TEST(GridVoltage, FarStartOfTheBoundsTubeEndsAtOnce) {
    const TubeModel m{1.0, 500.0, 0.5, 1e5, 200.0, 1e-8, 0.5};
    const GridSearch s = testing::WithinTimeLimit([&] { return SearchGridVoltage(0.03, 150, -4.85e20, m); },
                                                  "the search from rp -4.85e20 ohm");
    EXPECT_LT(s.Start, -7e16);
    EXPECT_TRUE(s.Faulted);
    EXPECT_EQ(s.Eg, s.Start);
}

}  // namespace
}  // namespace platograph
