// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor readout: texts of a sequence of mouse positions, the cursor values
// it keeps between events, and what survives a fault in the model steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "model/gridsearch.h"
#include "model/tubemath.h"
#include "plot/plotstate.h"
#include "plot/readout.h"
#include "support/digits.h"

namespace platograph {
namespace {

using testing::Sig;

// The default plot after start: 462 x 224 pixels, End V 300, End I 80.
class ReadoutTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 462;
    static constexpr std::int32_t kHeight = 224;

    ReadoutTest() {
        state.EndV = 300;
        state.EndI = 80;
        state.VoltsPerPixel = 300.0 / kWidth;
        state.PixelsPerMilliamp = static_cast<double>(kHeight) / 80;
    }

    std::string At(std::int32_t x, std::int32_t y) { return CursorReadout(state, x, y, kHeight); }

    void ExpectCursor(double mu, double gm, double rp) {
        EXPECT_EQ(Sig(state.CursorMu, 6), Sig(mu, 6));
        EXPECT_EQ(Sig(state.CursorGm, 6), Sig(gm, 6));
        EXPECT_EQ(Sig(state.CursorRp, 6), Sig(rp, 6));
    }

    PlotState state;
};

TEST_F(ReadoutTest, WorkedSequenceOfThreeReadouts) {
    // first readout after start: the search starts from rp = 0
    EXPECT_EQ(Sig(GridVoltage(0.03, 150, 0, state.Tube.Model), 6), Sig(-7.09846, 6));
    EXPECT_EQ(At(231, 140),
              "| Vp=  150. v    Vg= -7.10 v    Ip= 30.0 ma    P= 4.50 w    mu=  15.6    "
              "gm= 13.3 ma/v    rp= 1.18 k");
    ExpectCursor(15.6166, 0.0132639, 1177.37);

    // the left edge at the bottom row: no current at 0 V, the search climbs past
    // +100 V, both derivatives vanish and rp stays
    const double ipBottom = (1.0 / 2.8) / 1000;
    const GridSearch s = SearchGridVoltage(ipBottom, 0, state.CursorRp, state.Tube.Model);
    EXPECT_NEAR(s.Start, 0.032344, 2e-6);
    EXPECT_EQ(Sig(s.Eg, 6), Sig(101.132, 6));
    EXPECT_EQ(At(0, 223),
              "| Vp=  0.00 v    Vg=  101. v    Ip= .36 ma    P= 0 w    mu=  0    gm= 0 ma/v    "
              "rp= 1.18 k");
    EXPECT_EQ(state.CursorMu, 0.0);
    EXPECT_EQ(state.CursorGm, 0.0);
    EXPECT_EQ(Sig(state.CursorRp, 6), Sig(1177.37, 6));

    // the search now starts from the kept rp
    EXPECT_EQ(Sig(GridVoltage(0.05, 200, state.CursorRp, state.Tube.Model), 6), Sig(-8.95625, 6));
    EXPECT_EQ(At(308, 84),
              "| Vp=  200. v    Vg= -8.96 v    Ip= 50.0 ma    P= 10.0 w    mu=  15.7    "
              "gm= 16.6 ma/v    rp= 944. ohm");
    ExpectCursor(15.6524, 0.0165793, 944.093);
}

TEST_F(ReadoutTest, SamePointRightAfterStartEndsOnTheOtherSide) {
    EXPECT_EQ(Sig(GridVoltage(0.05, 200, 0, state.Tube.Model), 6), Sig(-8.95462, 6));
    const std::string text = At(308, 84);
    EXPECT_NE(text.find("    Vg= -8.95 v    "), std::string::npos) << text;
}

TEST_F(ReadoutTest, BottomEdgeIsZeroCurrent) {
    const std::string text = At(231, kHeight);
    EXPECT_EQ(text.rfind("| Vp=  150. v    Vg= ", 0), 0u) << text;
    EXPECT_NE(text.find("    Ip= 0 A    P= 0 w    mu=  "), std::string::npos) << text;
}

TEST_F(ReadoutTest, LeftOfThePlotGivesNegativePlateVoltage) {
    const std::string text = At(-10, 140);  // Ep = -6.49 V, shown as whole volts
    EXPECT_EQ(text.rfind("| Vp= -6.00 v    Vg= ", 0), 0u) << text;
    EXPECT_NE(text.find("    Ip= 30.0 ma    P= -195 mw    "), std::string::npos) << text;
}

TEST_F(ReadoutTest, BelowThePlotGivesNegativeCurrent) {
    const std::string text = At(231, kHeight + 14);  // -5 mA
    EXPECT_NE(text.find("    Ip= -5.00 ma    P= -750 mw    "), std::string::npos) << text;
}

TEST_F(ReadoutTest, VpIsRoundedToWholeVoltsHalvesToEven) {
    // 1.5 V and 2.5 V both show as 2 V; P keeps the unrounded voltage
    state.VoltsPerPixel = 0.5;
    EXPECT_EQ(At(3, 140).rfind("| Vp=  2.00 v    ", 0), 0u);
    EXPECT_EQ(At(5, 140).rfind("| Vp=  2.00 v    ", 0), 0u);
    EXPECT_NE(At(5, 140).find("    P= 75 mw    "), std::string::npos);
}

// A readout whose model steps fail keeps the cursor values the failing step
// and the steps after it would have written.
class ReadoutFaultTest : public ReadoutTest {
protected:
    void SetUp() override {
        state.CursorMu = 11;
        state.CursorGm = 0.002;
        state.CursorRp = 5500;
    }
};

TEST_F(ReadoutFaultTest, FailingPlateVoltageKeepsAllThree) {
    // 24 kV on the plate with rp·Ip = 0: the search starts at -1853.8 V, fails
    // at once and returns the start, where the power of ten in G overflows
    state.VoltsPerPixel = 100;
    state.CursorRp = 0;
    const std::string text = At(241, 140);
    EXPECT_EQ(state.CursorMu, 11.0);
    EXPECT_EQ(state.CursorGm, 0.002);
    EXPECT_EQ(state.CursorRp, 0.0);
    EXPECT_EQ(text.rfind("| Vp=  24.1 kv    Vg= -1.85 kv    Ip= 30.0 ma    ", 0), 0u) << text;
    EXPECT_NE(text.find("    mu=  11.0    gm= 2.00 ma/v    rp= "), std::string::npos) << text;
}

TEST_F(ReadoutFaultTest, FailingPlateCurrentKeepsGmAndRp) {
    // the search fails at its start -1500 V, where PlateVoltage still works but
    // the power law of PlateCurrent at 24.1 kV overflows
    state.VoltsPerPixel = 100;
    const double Ip = 0.05, Ep = 24100;
    state.CursorRp = (Ep - 1500 * state.Tube.Model.MuBase) / Ip;
    const std::string text = At(241, 84);
    EXPECT_NE(state.CursorMu, 11.0);
    EXPECT_GT(state.CursorMu, 0.0);
    EXPECT_EQ(state.CursorGm, 0.002);
    EXPECT_EQ(state.CursorRp, (Ep - 1500 * state.Tube.Model.MuBase) / Ip);
    EXPECT_EQ(text.rfind("| Vp=  24.1 kv    Vg= -1.5 kv    Ip= 50.0 ma    ", 0), 0u) << text;
    EXPECT_NE(text.find("    gm= 2.00 ma/v    rp= 92.0 k"), std::string::npos) << text;
}

TEST_F(ReadoutFaultTest, ZeroTransconductanceKeepsRp) {
    At(0, 100);  // no current at 0 V
    EXPECT_EQ(state.CursorMu, 0.0);
    EXPECT_EQ(state.CursorGm, 0.0);
    EXPECT_EQ(state.CursorRp, 5500.0);
}

TEST_F(ReadoutTest, ZeroPixelsPerMilliampRaises) {
    state.PixelsPerMilliamp = 0;
    try {
        At(10, 10);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    EXPECT_THROW(At(10, kHeight), ArithmeticError);  // 0/0
}

TEST_F(ReadoutTest, RowDifferenceOverflowRaises) {
    try {
        At(10, std::numeric_limits<std::int32_t>::min());
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
    }
}

}  // namespace
}  // namespace platograph
