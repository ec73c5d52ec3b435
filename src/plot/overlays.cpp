// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/overlays.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "model/arith.h"
#include "model/biasline.h"
#include "model/plotwalks.h"
#include "plot/canvas.h"
#include "plot/voltlinepixels.h"

namespace platograph {

namespace {

// Vmax: a wide red line down the plot, 2 pixels short of either edge.
class VmaxLine : public OverlayItem {
public:
    void Draw(const PlotView& view, Canvas& canvas) const override {
        canvas.SetPen(kRed, 2);
        const std::int32_t x = view.Map.X(view.State.Tube.Limits.Vmax);
        canvas.MoveTo(x, Px(canvas, 2));
        canvas.LineTo(x, CheckedSub(canvas.Height(), Px(canvas, 2)));
        canvas.SetPen(kRed, 1);
    }
};

// Imax: a wide red line across the plot, 2 pixels short of either edge.
class ImaxLine : public OverlayItem {
public:
    void Draw(const PlotView& view, Canvas& canvas) const override {
        canvas.SetPen(kRed, 2);
        const std::int32_t y = view.Map.LevelY(view.State.Tube.Limits.Imax * 1000);
        canvas.MoveTo(Px(canvas, 2), y);
        canvas.LineTo(CheckedSub(canvas.Width(), Px(canvas, 2)), y);
        canvas.SetPen(kRed, 1);
    }
};

// Wp: the hyperbola of the plate dissipation, column by column from where it
// enters through the top edge to the right edge.
class WpHyperbola : public OverlayItem {
public:
    void Draw(const PlotView& view, Canvas& canvas) const override {
        const PlotState& state = view.State;
        const PixelMap& map = view.Map;
        const double wp = state.Tube.Limits.Wp;
        canvas.SetPen(kRed, 2);
        // The plate voltage at which the current at the top of the plot dissipates Wp.
        const double vTop = CheckedDivide(wp, CheckedDivide(state.EndI, 1000));
        if (!(state.EndV > vTop)) return;
        const std::int32_t x0 = map.X(vTop);
        canvas.MoveTo(x0, 0);
        const std::int32_t w = canvas.Width();
        std::int64_t first = std::int64_t{x0} + 1;
        // R = 3 at scale 1: the wide pen is Px(2) pixels.
        const std::int32_t reach = Px(canvas, 2) + 1;
        if (first < 1 - reach && state.VoltsPerPixel > 0) {
            // A negative End I starts the hyperbola far left of the plot. Columns left
            // of 2 - R never show, even with the last pixel of the wide pen, and their
            // y only falls towards the fault range as x nears 0: a column skipped here
            // could fail only if column -R fails the same way. So the walk starts at
            // column -R instead of millions of columns out.
            first = 1 - reach;
            canvas.MoveTo(-reach, map.Y(CheckedDivide(wp, map.Volts(-reach))));
        }
        DrawCollected(canvas, [&](std::vector<PixelPoint>& points) {
            if (first <= w) points.reserve(static_cast<std::size_t>(w - first + 1));
            for (std::int64_t x = first; x <= w; ++x) {
                const auto column = static_cast<std::int32_t>(x);  // 1 - R .. W
                points.push_back({column, map.Y(CheckedDivide(wp, map.Volts(column)))});
            }
        });
    }
};

// The bias line of Rk: its currents volt by volt, worked out on the work pool
// with the curves' and mapped to pixels there.
class RkBiasLine : public OverlayItem {
public:
    explicit RkBiasLine(const PlotView& view)
        : line_(view.State.Tube.Model, view.State.Rk, view.State.EndV, view.State.EndI),
          pixels_(view.Map, 1, view.State.EndV) {
        line_.SetRangeHook(
            [this](std::int32_t first, std::int32_t end, const double* ip) { pixels_.Map(0, first, end, ip); });
    }
    BiasLine* PoolPoints() override { return &line_; }
    // From the pen's position, through the line's points in turn.
    void Draw(const PlotView&, Canvas& canvas) const override {
        canvas.SetPen(kMaroon, 2);
        line_.ReplayAll([&](std::span<const double> ip) { pixels_.Draw(0, ip, canvas); });
    }

private:
    BiasLine line_;
    VoltLinePixels pixels_;
};

// The load line of Ra: from where it enters the plot down to B+ on the bottom edge.
class RaLoadLine : public OverlayItem {
public:
    void Draw(const PlotView& view, Canvas& canvas) const override {
        const PlotState& state = view.State;
        const PixelMap& map = view.Map;
        canvas.SetPen(kBlue, 2);
        const LoadLineEnds ends = LoadLineSegment(state.Bplus, state.Ra, state.EndI);
        if (ends.throughTop)
            canvas.MoveTo(map.X(ends.enterV), 0);
        else
            canvas.MoveTo(0, map.Y(ends.enterA));
        canvas.LineTo(map.X(ends.endV), canvas.Height());
    }
};

template <class Item>
std::unique_ptr<OverlayItem> Make(const PlotView&) {
    return std::make_unique<Item>();
}

constexpr GlyphPoint kImaxGlyph[] = {{0, 4}, {15, 4}};
constexpr GlyphPoint kVmaxGlyph[] = {{11, 0}, {11, 15}};
// y = 15 - 36 / x in whole pixels.
constexpr GlyphPoint kWpGlyph[] = {{3, 3},   {4, 6},   {5, 8},   {6, 9},   {7, 10},  {8, 11}, {9, 11},
                                   {10, 12}, {11, 12}, {12, 12}, {13, 13}, {14, 13}, {15, 13}};
constexpr GlyphPoint kRkGlyph[] = {{0, 15}, {15, 6}};
constexpr GlyphPoint kLoadGlyph[] = {{0, 1}, {14, 15}};

const OverlayRow kOverlayRows[] = {
    {&Overlays::Imax, PlotLayer::OverGrid, 1, Make<ImaxLine>,
     {"SpdBtnImax", "Imax", 93, 52, "|Press to see the maximuim current specified for this tube.", true},
     kImaxGlyph, "Imax {} mA", "--imax", "shows the plate-current limit Imax, {} mA",
     [](const TubeLimits& limits) { return limits.Imax * 1000; }},
    {&Overlays::Vmax, PlotLayer::OverGrid, 0, Make<VmaxLine>,
     {"SpdBtnVmax", "Vmax", 195, 55, "|Press to see the maximuim voltage specified for this tube.", true},
     kVmaxGlyph, "Vmax {} V", "--vmax", "shows the plate-voltage limit Vmax, {} V",
     [](const TubeLimits& limits) { return limits.Vmax; }},
    {&Overlays::Wp, PlotLayer::OverGrid, 2, Make<WpHyperbola>,
     {"SpdBtnWp", " Wp ", 146, 48, "|Press to see the maximuim wattage dissipation specified for this tube.", true},
     kWpGlyph, "Wp {} W", "--wp", "shows the dissipation limit Wp, the {} W hyperbola",
     [](const TubeLimits& limits) { return limits.Wp; }},
    {&Overlays::RkLine, PlotLayer::UnderCurves, 0,
     [](const PlotView& view) -> std::unique_ptr<OverlayItem> { return std::make_unique<RkBiasLine>(view); },
     {"SpdBtnRk", "Rk Bias Line", 251, 95, "|Press to see the bias line imposed by the cathode resistor.", false},
     kRkGlyph, "Rk bias line", "--rk-line", "shows the bias line of Rk", nullptr},
    {&Overlays::LoadLine, PlotLayer::OverCurves, 0, Make<RaLoadLine>,
     {"SpdBtnLoadLine", "Ra Load Line", 347, 98, "|Press to see the load line imposed by the plate load resistor.",
      true},
     kLoadGlyph, "Ra load line", "--load-line", "shows the load line of Ra from B+", nullptr},
};

}  // namespace

std::span<const OverlayRow> OverlayRows() { return kOverlayRows; }

std::span<const OverlayRow* const> OverlayDrawingOrder() {
    static const std::vector<const OverlayRow*> order = [] {
        std::vector<const OverlayRow*> rows;
        for (const OverlayRow& row : kOverlayRows) rows.push_back(&row);
        std::stable_sort(rows.begin(), rows.end(), [](const OverlayRow* a, const OverlayRow* b) {
            return a->layer != b->layer ? a->layer < b->layer : a->stack < b->stack;
        });
        return rows;
    }();
    return order;
}

std::string WithValue(const std::string& text, const std::string& value) {
    std::string result = text;
    if (const auto at = result.find("{}"); at != std::string::npos) result.replace(at, 2, value);
    return result;
}

}  // namespace platograph
