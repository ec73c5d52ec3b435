// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor readout of every corner tube (each constant on a bound) over a
// grid of pixels of two plots, each pixel read twice in a row so the second
// search starts from the rp the first one kept: every call ends, and what it
// shows and keeps is finite, with rp a resistance of 0 and up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "plot/plotstate.h"
#include "plot/readout.h"
#include "support/cornertubes.h"

namespace platograph {
namespace {

using testing::CornerText;
using testing::EachWithinTimeLimit;
using testing::CornerTube;
using testing::kCornerTubes;
using testing::WithinTimeLimit;

struct Plot {
    std::int32_t EndV, EndI;  // V, mA
};

constexpr std::int32_t kWidth = 462, kHeight = 224;

// What one readout showed and kept.
struct Shown {
    std::string Text;
    double Mu, Gm, Rp;
};

TEST(ReadoutCorners, EveryCallEndsWithFiniteFigures) {
    std::vector<std::array<std::int32_t, 2>> pixels;
    for (std::int32_t y = -8; y <= kHeight + 8; y += 29)
        for (std::int32_t x = -10; x <= kWidth + 10; x += 37) {
            pixels.push_back({x, y});
            pixels.push_back({x, y});
        }
    int unresolved = 0, calls = 0;
    for (const Plot plot : {Plot{300, 80}, Plot{2000, 500}}) {
        for (unsigned corner = 0; corner < kCornerTubes; ++corner) {
            PlotState state;
            state.Tube.Model = CornerTube(corner);
            state.EndV = plot.EndV;
            state.EndI = plot.EndI;
            state.VoltsPerPixel = static_cast<double>(plot.EndV) / kWidth;
            state.PixelsPerMilliamp = static_cast<double>(kHeight) / plot.EndI;
            const auto where = [&](std::size_t i) {
                return CornerText(corner) + " on a plot to " + std::to_string(plot.EndV) + " V, " +
                       std::to_string(plot.EndI) + " mA, at pixel " + std::to_string(pixels[i][0]) + "," +
                       std::to_string(pixels[i][1]) + (i % 2 == 1 ? " again" : "");
            };
            std::vector<Shown> shown(pixels.size());
            EachWithinTimeLimit(
                pixels.size(),
                [&](std::size_t i) {
                    try {
                        shown[i].Text = CursorReadout(state, pixels[i][0], pixels[i][1], kHeight);
                    } catch (const std::exception& e) {
                        shown[i].Text = std::string("raised: ") + e.what();
                    }
                    shown[i].Mu = state.CursorMu;
                    shown[i].Gm = state.CursorGm;
                    shown[i].Rp = state.CursorRp;
                },
                where);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const Shown& s = shown[i];
                ++calls;
                ASSERT_EQ(s.Text.rfind("| Vp=", 0), 0u) << where(i) << ": " << s.Text;
                ASSERT_TRUE(std::isfinite(s.Mu) && std::isfinite(s.Gm)) << where(i);
                ASSERT_TRUE(std::isfinite(s.Rp) && s.Rp >= 0.0) << where(i) << ": rp " << s.Rp;
                ASSERT_EQ(s.Text.find("nan"), std::string::npos) << where(i) << ": " << s.Text;
                ASSERT_EQ(s.Text.find("inf"), std::string::npos) << where(i) << ": " << s.Text;
                ASSERT_EQ(s.Text.find("rp= -"), std::string::npos) << where(i) << ": " << s.Text;
                if (s.Mu == 0.0 && s.Gm == 0.0) ++unresolved;
            }
        }
    }
    RecordProperty("calls", calls);
    RecordProperty("unresolved", unresolved);
}

// The tube of the report that hung: the second readout at the same pixel
// started its search from the first one's rp of about -4.9e20 ohm.
TEST(ReadoutCorners, SecondReadoutOfTheBoundsTubeEnds) {
    PlotState state;
    state.Tube.Model = TubeModel{1.0, 500.0, 0.5, 1e5, 200.0, 1e-8, 0.5};
    state.EndV = 300;
    state.EndI = 80;
    state.VoltsPerPixel = 300.0 / kWidth;
    state.PixelsPerMilliamp = static_cast<double>(kHeight) / 80;
    for (int again = 0; again < 2; ++again) {
        const std::string text = WithinTimeLimit([&state] { return CursorReadout(state, 231, 140, kHeight); },
                                                 "readout " + std::to_string(again + 1) + " at 231,140");
        EXPECT_TRUE(std::isfinite(state.CursorRp) && state.CursorRp >= 0.0) << state.CursorRp;
        EXPECT_EQ(text.find("rp= -"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace platograph
