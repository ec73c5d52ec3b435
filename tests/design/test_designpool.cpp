// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer gives the same doubles whether its large-signal work
// (the swings' limits, the period's halves, the half drives, the sweep's
// periods and ladder rungs) runs on the calling thread alone or on the work
// pool: every circuit of the table, one and two sections, loaded, unbypassed
// and choke variants, drives below the small-drive cap, at 1 V and beyond the
// headroom, designed on 1 thread and on 2 and 8 with every job sent to the
// workers, compared bit for bit, message for message; and the ladder's rung
// worked out ahead gives what the ladder's own would.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/circuit.h"
#include "design/largesignal.h"
#include "design/stage.h"
#include "design/summary.h"
#include "support/poolsettings.h"

namespace platograph {
namespace {

// Every double a design and its sweep give, as bits, and its texts.
struct Result {
    std::vector<std::uint64_t> bits;
    std::string texts;
};

void Add(Result& r, double v) { r.bits.push_back(std::bit_cast<std::uint64_t>(v)); }

Result Design(const StageSettings& s, double drive) {
    Result r;
    try {
        const StageDesign d = DesignStage(s, drive);
        for (const StageFigure& f : d.Figures) Add(r, f.Value);
        for (double v : {d.Room.Peak, d.Room.Swing, d.Distortion.OutputPeak, d.Distortion.Thd, d.FivePoint.Hd2,
                         d.FivePoint.Hd3, d.FivePoint.Hd4, d.SwingLow.Vpk, d.SwingLow.Ip, d.SwingHigh.Vpk,
                         d.SwingHigh.Ip})
            Add(r, v);
        for (double v : d.Distortion.Hd) Add(r, v);
        r.texts = FormatStageSummary(d) + d.Note + (d.BeyondHeadroom ? " beyond" : "") +
                  (d.ClippedAtGrid ? " grid" : "") + (d.ClippedAtCutoff ? " cutoff" : "");
        for (const Harmonics& h : DistortionSweep(d)) {
            for (double v : {h.Drive, h.OutputPeak, h.Thd}) Add(r, v);
            for (double v : h.Hd) Add(r, v);
        }
        // The machinery's own entry points on the design's solution.
        const Headroom room = HeadroomOf(*d.Solution);
        for (double v : {room.Peak, room.Swing}) Add(r, v);
        for (const SampleState& x : SinePeriod(*d.Solution, 0.5 * drive, 64)) {
            Add(r, x.X);
            Add(r, x.Out);
        }
    } catch (const std::exception& e) {
        r.texts += std::string(" fault: ") + e.what();
    }
    return r;
}

struct Case {
    std::string name;
    StageSettings settings;
    double drive;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Circuit* c : Circuits()) {
        for (int sections = 1; sections <= 2; ++sections) {
            for (int variant = 0; variant < 3; ++variant) {
                StageSettings s;
                s.Topology = c->Key;
                s.Sections = sections;
                s.Rk2 = 590;
                if (s.Topology == "cathode-follower") {
                    s.Rk = 10000;
                    s.Vg = 100;
                }
                if (variant == 1) {
                    s.RL = 100000;
                    s.Bypassed = false;
                }
                if (variant == 2) {
                    s.RL = 10000;
                    if (s.Topology == "common-cathode") s.Rdc = 200;
                }
                for (double drive : {0.05, 1.0, 40.0}) {
                    std::string name = std::string(c->Key) + "_" + std::to_string(sections) + "_" +
                                       std::to_string(variant) + "_" + std::to_string(int(drive * 100));
                    for (char& ch : name)
                        if (ch == '-') ch = '_';
                    cases.push_back({name, s, drive});
                }
            }
        }
    }
    // A stage with no solution at large drives (B+ far too low for Rk).
    StageSettings starved;
    starved.Bplus = 2;
    cases.push_back({"starved", starved, 1.0});
    return cases;
}

class DesignOnThePool : public ::testing::TestWithParam<Case> {};

TEST_P(DesignOnThePool, SameDoublesOnEveryThreadCount) {
    const Case& c = GetParam();
    Result alone;
    {
        const testing::PoolSettings pool(1, false);
        alone = Design(c.settings, c.drive);
    }
    ASSERT_FALSE(alone.bits.empty() && alone.texts.empty());
    for (int threads : {2, 8}) {
        const testing::PoolSettings pool(threads, true);
        const Result shared = Design(c.settings, c.drive);
        EXPECT_EQ(shared.texts, alone.texts) << threads << " threads";
        EXPECT_EQ(shared.bits, alone.bits) << threads << " threads";
    }
}

// The ladder's first rung, worked out ahead beside the period, gives the
// harmonics the ladder gives when it works the rung out itself; it is worked
// out only for a drive below the small-drive cap.
TEST_P(DesignOnThePool, RungWorkedOutAheadIsTheLaddersOwn) {
    const Case& c = GetParam();
    std::shared_ptr<const CircuitSolution> sol;
    try {
        sol = DesignStage(c.settings, c.drive).Solution;
    } catch (const std::exception&) {
        return;  // no design: nothing to compare
    }
    const testing::PoolSettings pool(8, true);
    const DriveSolution large = SolveDrive(*sol, c.drive, 1024);
    const double cap = SmallDriveCap(large.Room.Peak);
    if (large.FirstRung) {
        EXPECT_GT(cap, c.drive);
    }
    const auto harmonics = [&](const std::optional<LadderRung>& ahead) {
        Result r;
        try {
            const Harmonics h = HarmonicsAt(*sol, c.drive, large.Period, cap, ahead);
            for (double v : {h.OutputPeak, h.Thd}) Add(r, v);
            for (double v : h.Hd) Add(r, v);
        } catch (const std::exception& e) {
            r.texts = e.what();
        }
        return r;
    };
    const Result ahead = harmonics(large.FirstRung), own = harmonics(std::nullopt);
    EXPECT_EQ(ahead.bits, own.bits);
    EXPECT_EQ(ahead.texts, own.texts);
}

INSTANTIATE_TEST_SUITE_P(Circuits, DesignOnThePool, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace platograph
