// SPDX-License-Identifier: GPL-3.0-or-later
// CurveCurrent (and the cache of recent ones) must give exactly PlateCurrent:
// the same bits for every result and the same ArithmeticError message for
// every fault, at the same volt.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/curvecurrent.h"
#include "model/tubemath.h"
#include "support/models.h"

namespace platograph {
namespace {

struct Outcome {
    bool raised = false;
    std::string message;
    std::uint64_t bits = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename F>
Outcome Evaluate(F f) {
    Outcome o;
    try {
        o.bits = std::bit_cast<std::uint64_t>(f());
    } catch (const ArithmeticError& e) {
        o.raised = true;
        o.message = e.what();
    }
    return o;
}

std::vector<double> PlateVoltages() {
    std::vector<double> v;
    for (int ep = -5; ep <= 2100; ++ep) v.push_back(ep);
    for (double ep : {17800.0, 20000.0, 1e6, 1e300, -1e300, 0.5, 1e-300, -0.0})
        v.push_back(ep);
    return v;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const double kGridVoltages[] = {0.0,    -0.0,   1e-9,   -1e-9,  -2.0,  -8.33481, -16.0, -84.4, -167.0,
                                -1800.0, -2000.0, 19.16, 19.2,   25.0,  1891.0,   -1e300, 1e300, 5e-324,
                                kNaN,   kInf,   -kInf};

class CurveCurrentMatches : public ::testing::TestWithParam<testing::NamedModel> {};

TEST_P(CurveCurrentMatches, PlateCurrentBitForBit) {
    const TubeModel& model = GetParam().model;
    const std::vector<double> plateVoltages = PlateVoltages();
    for (double eg : kGridVoltages) {
        const CurveCurrent curve(eg, model);
        for (double ep : plateVoltages) {
            const Outcome plain = Evaluate([&] { return PlateCurrent(eg, ep, model); });
            const Outcome fast = Evaluate([&] { return curve(ep); });
            ASSERT_EQ(fast, plain) << "Eg " << eg << ", Ep " << ep << ": " << plain.message << " / "
                                   << fast.message;
        }
    }
}

// The cache of recent evaluators, asked for grid voltages in an order that
// hits both slots, misses and evicts (three voltages round robin, 0 and -0,
// NaN), gives PlateCurrent's bits and faults.
TEST_P(CurveCurrentMatches, RecentCurvesBitForBit) {
    const TubeModel& model = GetParam().model;
    RecentCurves recent;
    const double grids[] = {-2.0, -2.0, -8.33481, -2.0, -16.0, -8.33481, 0.0, -0.0, 0.0, kNaN, kNaN, 1e300, -2.0};
    for (int ep = -3; ep <= 600; ep += 7)
        for (double eg : grids) {
            const Outcome plain = Evaluate([&] { return PlateCurrent(eg, ep, model); });
            const Outcome cached = Evaluate([&] { return recent.For(eg, model)(ep); });
            ASSERT_EQ(cached, plain) << "Eg " << eg << ", Ep " << ep;
        }
}

INSTANTIATE_TEST_SUITE_P(Models, CurveCurrentMatches, ::testing::ValuesIn(testing::EdgeCaseModels()),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy of the cache starts empty: its evaluators would refer to the model
// of the object it was copied from (gone here; the sanitizer build sees a use).
TEST(RecentCurves, ACopyStartsEmpty) {
    auto model = std::make_unique<TubeModel>();
    RecentCurves recent;
    const double before = recent.For(-2.0, *model)(150.0);
    const TubeModel other = testing::With(&TubeModel::MuBase, 20.0);
    RecentCurves copy = recent;
    model.reset();
    EXPECT_EQ(copy.For(-2.0, other)(150.0), PlateCurrent(-2.0, 150.0, other));
    EXPECT_NE(copy.For(-2.0, other)(150.0), before);
    copy = RecentCurves();
    EXPECT_EQ(copy.For(-2.0, other)(150.0), PlateCurrent(-2.0, 150.0, other));
}

// Grid voltages of the curve families the drop-down settings can draw.
TEST(CurveCurrent, EveryDropDownCurveFamily) {
    const TubeModel model;
    for (double step : {1.0, 2.0, 12.0, 100.0, 700.0})
        for (int m = 0; m >= -20; --m) {
            const double eg = m * step;
            const CurveCurrent curve(eg, model);
            for (int ep = 0; ep <= 2000; ++ep)
                ASSERT_EQ(Evaluate([&] { return curve(ep); }), Evaluate([&] { return PlateCurrent(eg, ep, model); }))
                    << "Eg " << eg << ", Ep " << ep;
        }
}

}  // namespace
}  // namespace platograph
