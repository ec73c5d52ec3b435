// SPDX-License-Identifier: GPL-3.0-or-later
// The family of plate curves worked out in blocks on the work pool, with the
// diode term from the shared table, hands out exactly what the volt-by-volt
// walk with its own evaluator per curve gave: every point's bits, every stop
// and end, every fault at the same point, on 1 to 8 threads.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/curvecurrent.h"
#include "model/curvefamily.h"
#include "model/tubemath.h"
#include "support/models.h"
#include "support/poolsettings.h"

namespace platograph {
namespace {

// What a walk hands out, as text: one line per start, point, end or fault.
using Events = std::vector<std::string>;
using testing::With;

std::string Bits(double x) { return std::to_string(std::bit_cast<std::uint64_t>(x)); }

struct Recorder {
    Events events;
    void Start() { events.push_back("start"); }
    void Point(double eg, std::int32_t v, double ip) {
        events.push_back("p " + Bits(eg) + " " + std::to_string(v) + " " + Bits(ip));
    }
    void End(double eg, CurveEnd e) { events.push_back("end " + Bits(eg) + " " + std::to_string(e.v) + " " + Bits(e.ip)); }
    void Fault(const ArithmeticError& e) { events.push_back(std::string("fault ") + e.what()); }
};

// The walk as the redraw did it volt by volt, one evaluator per curve.
Events Walked(const TubeModel& model, std::int32_t gridLines, double stepV, std::int32_t endV, std::int32_t endI) {
    Recorder r;
    try {
        const double currentStop = 0.95 * endI, voltageStop = 0.95 * endV;
        for (std::int64_t m = 0; m >= -std::int64_t{gridLines}; --m) {
            r.Start();
            const double eg = CurveGridVoltage(m, stepV);
            const CurveCurrent current(eg, model);
            double ip = 0;
            std::int32_t v = 0;
            while (v <= endV) {
                ip = current(v);
                if (ip < 0) ip = 0;
                r.Point(eg, v, ip);
                if (ip * 1000 > currentStop) break;
                if (v > voltageStop) break;
                v = CheckedAdd(v, 1);
            }
            r.End(eg, CurveEnd{v, ip});
        }
    } catch (const ArithmeticError& e) {
        r.Fault(e);
    }
    return r.events;
}

Events Computed(const TubeModel& model, std::int32_t gridLines, double stepV, std::int32_t endV, std::int32_t endI) {
    Recorder r;
    PlateCurveFamily family(model, gridLines, stepV, endV, endI);
    family.Compute();
    try {
        family.Replay([&] { r.Start(); }, [&](double eg, std::int32_t v, double ip) { r.Point(eg, v, ip); },
                      [&](double eg, CurveEnd e) { r.End(eg, e); });
    } catch (const ArithmeticError& e) {
        r.Fault(e);
    }
    return r.events;
}

struct FamilyCase {
    const char* name;
    TubeModel model;
    std::int32_t gridLines;
    double stepV;   // V
    std::int32_t endV;  // V
    std::int32_t endI;  // mA
};

const FamilyCase kFamilies[] = {
    {"defaults", {}, 8, 2, 300, 80},
    {"heaviest", {}, 20, 1, 2000, 500},
    {"widest", {}, 50, 100, 5000, 2000},
    {"positive_grids", {}, 10, -3, 400, 300},
    {"one_volt", {}, 8, 2, 1, 80},
    {"zero_volts", {}, 8, 2, 0, 80},
    {"negative_end_v", {}, 8, 2, -50, 80},
    {"negative_end_i", {}, 8, 2, 300, -5},
    {"no_curves", {}, -3, 2, 300, 80},
    {"grid_voltage_overflows", {}, 3, 1e308, 300, 80},
    {"grid_factor_overflows", {}, 8, 300, 3000, 80},
    {"diode_term_overflows", With(&TubeModel::DiodeRatio, 1e308), 4, 2, 500, 2000},
    {"diode_exponent", With(&TubeModel::LawExponent, 1.5), 8, 2, 300, 80},
    {"zero_decade", With(&TubeModel::DecadeVolts, 0.0), 4, 2, 300, 80},
    {"zero_mu_base", With(&TubeModel::MuBase, 0.0), 4, 2, 300, 80},
    // The current rises as the grid goes negative: the last curve passes End I
    // first, so the blocks given out stop short and the others walk on.
    {"current_rises_below", With(&TubeModel::DecadeVolts, -5.84), 8, 4, 2000, 2000},
};

class CurveFamilyMatchesWalk : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CurveFamilyMatchesWalk, OnEveryThreadCount) {
    const FamilyCase& c = GetParam();
    const Events walked = Walked(c.model, c.gridLines, c.stepV, c.endV, c.endI);
    for (int threads : {1, 2, 8}) {
        const testing::PoolSettings pool(threads, true);
        EXPECT_EQ(Computed(c.model, c.gridLines, c.stepV, c.endV, c.endI), walked) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CurveFamilyMatchesWalk, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's powers are DiodePower's, also past the table's usual end.
TEST(DiodePowerTable, HoldsDiodePower) {
    const TubeModel model;
    const auto table = DiodePowerTable::For(model, 7000);
    ASSERT_GE(table->LastVolt(), 7000);
    for (std::int32_t v = 0; v <= 7000; ++v)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(table->At(v)), std::bit_cast<std::uint64_t>(DiodePower(v, model)));
}

}  // namespace
}  // namespace platograph
