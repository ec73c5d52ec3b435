// SPDX-License-Identifier: GPL-3.0-or-later
// The bias line's search gives the walk's currents and faults, volt for volt,
// bit for bit, however many threads share it; and the two facts the search
// rests on hold over every step it can test (the walk's sum rises strictly,
// and the steps that fail all lie beyond those that do not).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/biasline.h"
#include "model/tubemath.h"
#include "support/poolsettings.h"

namespace platograph {
namespace {

struct LineOutcome {
    std::vector<std::uint64_t> bits;  // the current at each volt before the fault
    std::vector<bool> onLine;         // and whether it is on the line (not held at End I)
    std::string fault;                // the message raised after them, or empty
    friend bool operator==(const LineOutcome&, const LineOutcome&) = default;
};

LineOutcome Walked(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI) {
    LineOutcome o;
    BiasLineSearch search(model, rk, endI);
    try {
        for (std::int32_t v = 0; v <= endV; ++v) {
            o.bits.push_back(std::bit_cast<std::uint64_t>(search.CurrentAt(v)));
            o.onLine.push_back(!search.HeldAtEndI());
        }
    } catch (const ArithmeticError& e) {
        o.fault = e.what();
    }
    return o;
}

LineOutcome Searched(const TubeModel& model, double rk, std::int32_t endV, std::int32_t endI) {
    LineOutcome o;
    BiasLine line(model, rk, endV, endI);
    line.Compute();
    try {
        line.Replay([&](double, double ip, bool onLine) {
            o.bits.push_back(std::bit_cast<std::uint64_t>(ip));
            o.onLine.push_back(onLine);
        });
    } catch (const ArithmeticError& e) {
        o.fault = e.what();
    }
    return o;
}

struct LineCase {
    double rk;           // ohm
    std::int32_t endV;   // V
    std::int32_t endI;   // mA
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// The drop-down settings' corners, the search's edges (End I 1200, Rk 0 and
// -0), settings whose walk overflows part way (drops past 1800 V), and the
// settings the walk keeps (negative, infinite or NaN Rk, End I above 1200).
const LineCase kLines[] = {
    {590, 300, 80},      {4990, 2000, 500},   {590, 5000, 2000},    {10, 5000, 1200},  {0, 300, 80},
    {-0.0, 300, 80},     {1, 2000, 1200},     {100, 1000, 5},       {590, 300, -10},   {590, 300, 0},
    {590, 0, 80},        {590, -20, 80},      {1e5, 5000, 1200},    {1e6, 5000, 1200}, {1e300, 300, 80},
    {4e-320, 300, 80},   {22000, 5000, 1200}, {-100, 300, 5},       {-1e6, 300, 80},   {kInf, 300, 80},
    {std::nan(""), 300, 80}, {590, 300, 1300}, {47, 4321, 777},
};

TEST(BiasLine, SearchGivesTheWalksCurrentsAndFaults) {
    const TubeModel model;
    for (int threads : {1, 3, 8}) {
        const testing::PoolSettings pool(threads, true);
        for (const LineCase& c : kLines)
            ASSERT_EQ(Searched(model, c.rk, c.endV, c.endI), Walked(model, c.rk, c.endV, c.endI))
                << "Rk " << c.rk << ", End V " << c.endV << ", End I " << c.endI << ", " << threads << " threads";
    }
}

TEST(BiasLine, OtherModelsKeepTheWalk) {
    TubeModel model;
    model.LawExponent = 1.5;
    EXPECT_FALSE(BiasLineSearchIsExact(model, 590, 80));
    EXPECT_TRUE(BiasLineSearchIsExact(TubeModel{}, 590, 80));
    EXPECT_EQ(Searched(model, 590, 300, 80), Walked(model, 590, 300, 80));
}

TEST(BiasLine, SearchTakesFarFewerModelCalls) {
    BiasLine line(TubeModel{}, 590, 300, 80);
    line.Compute();
    // The walk calls PlateVoltage about 3000 times here (2730 steps and a repeat per volt).
    EXPECT_LT(line.Evaluations(), 1200);
}

// The sum the walk tests at each step up to 1.2 A, for Rk from 0 to 1e300:
// strictly rising while it can be worked out, and once a step fails, every
// later step fails too (with the same message).
TEST(BiasLine, SumRisesStrictlyAndFailuresComeLast) {
    const TubeModel model;
    const std::vector<double>& steps = BiasLineSteps();
    ASSERT_GE(steps.back(), kBiasSearchMaxEndI / 1000.0);
    for (double rk : {0.0, 1e-300, 1e-9, 0.01, 1.0, 10.0, 100.0, 590.0, 1500.0, 4990.0, 1e4, 1e5, 1e6, 1e8, 1e12,
                      1e100, 1e300, 1.7e308}) {
        bool failed = false;
        std::string firstFault;
        double previous = -kInf;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const double ip = steps[k];
            try {
                const double drop = CheckFinite(rk * ip);
                const double total = CheckFinite(PlateVoltage(-drop, ip, model) + drop);
                ASSERT_FALSE(failed) << "Rk " << rk << ": step " << k << " works after a failing one";
                ASSERT_GT(total, previous) << "Rk " << rk << ": the sum does not rise at step " << k;
                previous = total;
            } catch (const ArithmeticError& e) {
                if (!failed) firstFault = e.what();
                failed = true;
                ASSERT_EQ(std::string(e.what()), firstFault);
            }
        }
    }
}

}  // namespace
}  // namespace platograph
