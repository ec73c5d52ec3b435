// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's marks, an item over a real redraw: Q lands on the solved
// operating point in the curves' frame, the AC load line and the swing follow
// their slopes, and stages whose lines or point lie off the plot are clipped
// without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "design/stage.h"
#include "plot/stageitem.h"
#include "redrawnplot.h"
#include "support/recordingcanvas.h"

namespace platograph {
namespace {

// The plot of the circuit's B+, Ra and Rk with every overlay, and the stage's
// marks over it, designed as the window would from the plot's state.
struct Drawn {
    std::optional<RedrawnPlot> plot;
    StageDesign design;
};

void Draw(Drawn& d, const char* endV, const StageSettings& circuit, double drive) {
    testing::FakeEntryBoxes boxes;
    boxes.Set(Entry::EndV, endV);
    boxes.Set(Entry::Ra, std::to_string(circuit.Ra));
    boxes.Set(Entry::Bplus, std::to_string(circuit.Bplus));
    boxes.Set(Entry::Rk, std::to_string(circuit.Rk));
    d.plot.emplace(boxes, Overlays{true, true, true, true, true});
    const PlotState& state = d.plot->state;
    StageSettings solved = circuit;
    solved.Ra = state.Ra;
    solved.Bplus = state.Bplus;
    solved.Rk = state.Rk;
    d.design = DesignStage(solved, drive, state.Tube);
    d.plot->Draw({std::make_shared<const StageItem>(d.design)});
}

struct OnPlotCase {
    const char* name;
    StageSettings circuit;
    double drive;  // V peak
};

TEST(StageItem, MarksLieOnTheSolvedStage) {
    const OnPlotCase cases[] = {
        {"defaults", {200, 10000, 590, kNoLoad, true}, 1},
        {"unbypassed_100k", {200, 10000, 590, 100000, false}, 3},
        {"heavy_load", {250, 4700, 1000, 4700, true}, 2},
    };
    for (const OnPlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        Draw(d, "300", c.circuit, c.drive);
        const QImage& image = d.plot->Image();
        const PixelMap map = d.plot->Map();
        const auto pixel = [&](int x, int y) { return d.plot->Pixel(x, y); };

        // Q on its curve, at Vpk: Iq·Rk left of where the drawn lines cross.
        EXPECT_EQ(pixel(map.X(d.design.Q.Vpk), map.Y(d.design.Q.Iq)), Of(kQPointColour));

        // The AC load line, away from Q and the swing, on every fifth column it crosses.
        const auto acCurrent = [&](double v) { return d.design.Q.Iq + d.design.AcLine.Slope * (v - d.design.Q.Vpk); };
        int checked = 0;
        for (int x = 2; x < image.width() - 2; x += 5) {
            const double v = map.Volts(x);
            if (std::fabs(v - d.design.SwingLow.Vpk) < 30 || std::fabs(v - d.design.SwingHigh.Vpk) < 30) continue;
            const double ip = acCurrent(v);
            if (ip < 0.001 || ip > 0.079) continue;
            // Rounded ends and the line's own steps: within a row of the exact one.
            const int y = map.Y(ip);
            EXPECT_TRUE(pixel(x, y - 1) == Of(kAcLineColour) || pixel(x, y) == Of(kAcLineColour) ||
                        pixel(x, y + 1) == Of(kAcLineColour))
                << "column " << x;
            ++checked;
        }
        EXPECT_GT(checked, 3);

        // The swing's ends, on the line at the instantaneous points of ±drive.
        for (const StagePoint& end : {d.design.SwingLow, d.design.SwingHigh}) {
            EXPECT_NEAR(end.Ip, acCurrent(end.Vpk), 1e-12);
            EXPECT_EQ(pixel(map.X(end.Vpk), map.Y(end.Ip)), Of(kSwingColour));
        }

        // Drawn over the plot, nothing else changed: every changed pixel is a mark's.
        int changed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb now = pixel(x, y);
                if (now == (d.plot->plain.pixel(x, y) & 0xffffff)) continue;
                ++changed;
                const bool mark = now == Of(kAcLineColour) || now == Of(kSwingColour) || now == Of(kQPointColour) ||
                                  now == 0xffffff || qRed(now) > qGreen(now);  // the letter Q on its white cell
                EXPECT_TRUE(mark) << x << "," << y;
            }
        EXPECT_GT(changed, 100);
    }
}

TEST(StageItem, MarksOffThePlotAreClippedQuietly) {
    const struct {
        const char* name;
        const char* endV;
        StageSettings circuit;
        bool qShows;
    } cases[] = {
        {"q_right_of_the_plot", "50", {200, 10000, 590, kNoLoad, true}, false},
        {"steep_ac_line", "300", {200, 10000, 590, 1, true}, true},
        {"flat_ac_line", "300", {200, 1e9, 590, kNoLoad, false}, true},
        {"negative_end_v", "-300", {200, 10000, 590, kNoLoad, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        ASSERT_NO_THROW(Draw(d, c.endV, c.circuit, 1));
        const QImage& image = d.plot->Image();
        bool q = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) q |= (image.pixel(x, y) & 0xffffff) == Of(kQPointColour);
        EXPECT_EQ(q, c.qShows);
    }
}

TEST(StageItem, EachSectionsQWithItsLabel) {
    Drawn d;
    Draw(d, "300", StageSettings{}, 1);
    const StagePoint lower{d.design.Q.Vpk, d.design.Q.Iq};
    const struct {
        const char* name;
        StagePoint upper;
        std::vector<std::string> labels;
    } cases[] = {
        {"apart", {150, 0.02}, {"1", "2"}},
        {"on_one_pixel", lower, {"1,2"}},  // an SRPP with Rk2 = Rk: both sections at one point
        {"upper_off_the_plot", {400, 0.02}, {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StageDesign design;
        for (const auto& [at, label] : {std::pair{lower, "1"}, std::pair{c.upper, "2"}}) {
            StageMark mark;
            mark.Kind = MarkKind::Point;
            mark.A = at;
            mark.Label = label;
            design.Marks.push_back(mark);
        }
        RecordingCanvas canvas(462, 224);
        DrawPlotItems({std::make_shared<const StageItem>(design)}, d.plot->state, canvas);
        std::vector<std::string> labels;
        for (const auto& text : canvas.texts) labels.push_back(text.text);
        EXPECT_EQ(labels, c.labels);
    }
}

}  // namespace
}  // namespace platograph
