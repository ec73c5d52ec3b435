// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's marks, an item over a real redraw: Q lands on the solved
// operating point in the curves' frame, the AC load line and the swing follow
// their slopes, and stages whose lines or point lie off the plot are clipped
// without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "design/stage.h"
#include "design/summary.h"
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

        // The AC load line, dashed away from Q and the swing: on most of the
        // columns it crosses, within a row of the exact one (rounded ends and
        // the line's own steps).
        const auto acCurrent = [&](double v) { return d.design.Q.Iq + d.design.AcLine.Slope * (v - d.design.Q.Vpk); };
        const auto green = [&](int x, int y) {
            return pixel(x, y - 1) == Of(kAcLineColour) || pixel(x, y) == Of(kAcLineColour) ||
                   pixel(x, y + 1) == Of(kAcLineColour);
        };
        int checked = 0, onLine = 0;
        for (int x = 2; x < image.width() - 2; ++x) {
            const double v = map.Volts(x);
            if (std::fabs(v - d.design.SwingLow.Vpk) < 30 || std::fabs(v - d.design.SwingHigh.Vpk) < 30) continue;
            const double ip = acCurrent(v);
            if (ip < 0.001 || ip > 0.062) continue;  // below the legend
            ++checked;
            onLine += green(x, map.Y(ip));
        }
        EXPECT_GT(checked, 20);
        EXPECT_GT(onLine, checked / 2) << onLine << " of " << checked;
        EXPECT_LT(onLine, checked) << "dashed, not solid";

        // Solid over the swing, with a square round each of its ends, the
        // instantaneous points of -drive and +drive on the line.
        for (const StagePoint& end : {d.design.SwingLow, d.design.SwingHigh}) {
            EXPECT_NEAR(end.Ip, acCurrent(end.Vpk), 1e-12);
            const int x = map.X(end.Vpk), y = map.Y(end.Ip);
            EXPECT_EQ(pixel(x, y), Of(kAcLineColour));
            bool square = false;
            for (int dy = -kSwingEndReach - 1; dy <= kSwingEndReach + 1; ++dy)
                square |= pixel(x + kSwingEndReach, y + dy) == Of(kSwingEndColour) ||
                          pixel(x - kSwingEndReach, y + dy) == Of(kSwingEndColour);
            EXPECT_TRUE(square);
        }
        const int low = map.X(std::min(d.design.SwingLow.Vpk, d.design.SwingHigh.Vpk));
        const int high = map.X(std::max(d.design.SwingLow.Vpk, d.design.SwingHigh.Vpk));
        for (int x = low + kSwingEndReach + 2; x < high - kSwingEndReach - 1; ++x) {
            const int y = map.Y(acCurrent(map.Volts(x)));
            EXPECT_TRUE(pixel(x, y) == Of(kAcLineColour) || pixel(x, y) == Of(kQPointColour)) << "column " << x;
        }

        // Drawn over the plot, nothing else changed: every changed pixel is a
        // mark's, or in the legend at the top left.
        int changed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb now = pixel(x, y);
                if (now == (d.plot->plain.pixel(x, y) & 0xffffff)) continue;
                ++changed;
                if (x < 130 && y < 46) continue;
                const bool mark = now == Of(kAcLineColour) || now == Of(kSwingEndColour) ||
                                  now == Of(kQPointColour) || now == 0xffffff ||
                                  qRed(now) > qGreen(now);  // the letter Q on its white cell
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
        bool q = false;  // outside the legend at the top left, whose cross shows what Q looks like
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                q |= (image.pixel(x, y) & 0xffffff) == Of(kQPointColour) && (x >= 130 || y >= 46);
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

TEST(StageItem, TheLegendNamesTheMarksAndTheSwingLeavingThePlot) {
    // The choke stage's plate swings far above B+: at End V 300 its swing leaves the plot.
    StageSettings choke;
    choke.Bplus = 250;
    choke.Rdc = 250;
    const struct {
        const char* name;
        const char* endV;
        StageSettings circuit;
        double drive;
        bool beyond;
    } cases[] = {
        {"defaults", "300", StageSettings{}, 1, false},
        {"choke_at_the_headroom", "300", choke, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        Draw(d, c.endV, c.circuit, c.drive);
        RecordingCanvas canvas(d.plot->Image().width(), d.plot->Image().height());
        DrawPlotItems({std::make_shared<const StageItem>(d.design)}, d.plot->state, canvas);
        std::vector<std::string> texts;
        for (const auto& text : canvas.texts) texts.push_back(text.text);
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(texts[0], "Q");
        EXPECT_EQ(texts[1], "AC load line");
        EXPECT_EQ(texts[2], "swing's extremes");
        EXPECT_EQ(texts[3], "Q");
        const double high = std::max(d.design.SwingLow.Vpk, d.design.SwingHigh.Vpk);
        EXPECT_EQ(high > 300, c.beyond) << high;
        if (c.beyond) {
            ASSERT_EQ(texts.size(), 5u);
            EXPECT_EQ(texts[4], "swing leaves the plot: Vpk to " + FormatSignificant(high, 4) + " V");
        } else {
            EXPECT_EQ(texts.size(), 4u);
        }
    }
}

TEST(StageItem, TheSwingBeyondNoteNamesWhatLeaves) {
    const struct {
        const char* name;
        StagePoint low, high;
        std::string note;
    } cases[] = {
        {"inside", {50, 0.02}, {150, 0.001}, ""},
        {"on_the_edges", {0, 0.08}, {300, 0}, ""},
        {"plate_above", {120, 0.012}, {436.44, 0.0}, "swing leaves the plot: Vpk to 436.4 V"},
        {"current_above", {20, 0.0912345}, {200, 0.001}, "swing leaves the plot: Ip to 91.23 mA"},
        {"both", {-1.5, 0.1}, {350, 0.001}, "swing leaves the plot: Vpk to 350 V, Vpk down to -1.5 V, Ip to 100 mA"},
        {"order_of_ends", {350, 0.001}, {20, 0.01}, "swing leaves the plot: Vpk to 350 V"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwingBeyondNote(c.low, c.high, 0, 300, 0, 0.08), c.note) << c.name;
}

}  // namespace
}  // namespace platograph
