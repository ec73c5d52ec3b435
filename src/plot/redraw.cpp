#include "plot/redraw.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/axislabels.h"
#include "format/formats.h"
#include "model/arith.h"
#include "model/plotwalks.h"
#include "model/tubemath.h"
#include "plot/pixelmap.h"

namespace platograph {

namespace {

// A whole-number box whose value also bounds the work of a redraw (see
// WholeNumberRange); a value outside its range is refused at its conversion
// like a text that is no number ("End V must lie between -5000 and 5000").
std::int32_t EntryToBoundedInt(Entry box, std::string_view text) {
    const std::int32_t value = EntryToInt(text);
    const auto range = WholeNumberRange(box);
    if (range && (value < range->min || value > range->max))
        throw ConvertError(std::string(EntryCaption(box)) + " must lie between " + std::to_string(range->min) +
                           " and " + std::to_string(range->max));
    return value;
}

// A box's text converted; a refusal names the box.
template <class Conversion>
auto Convert(Entry box, std::string_view text, Conversion conversion) {
    try {
        return conversion(text);
    } catch (const EntryConvertError&) {
        throw;
    } catch (const ConvertError& error) {
        throw EntryConvertError(box, error.what());
    }
}

void DrawGrid(Canvas& canvas) {
    const std::int32_t w = canvas.Width();
    const std::int32_t h = canvas.Height();

    auto verticals = [&](Rgb colour, int divisions) {
        canvas.SetPen(colour, 1);
        const double step = CheckedDivide(w, divisions);
        for (int i = 1; i < divisions; ++i) {
            const std::int32_t x = RoundPixel(i * step);
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, h);
        }
    };
    auto horizontals = [&](Rgb colour, int divisions) {
        canvas.SetPen(colour, 1);
        const double step = CheckedDivide(h, divisions);
        for (int i = 1; i < divisions; ++i) {
            const std::int32_t y = RoundPixel(i * step);
            canvas.MoveTo(0, y);
            canvas.LineTo(w, y);
        }
    };
    verticals(kSilver, 50);
    verticals(kBlue, 10);
    horizontals(kSilver, 25);
    horizontals(kBlue, 5);

    // The frame: the segments on x = W and y = H fall just outside and do not show.
    canvas.SetPen(kBlack, 1);
    canvas.MoveTo(0, 0);
    canvas.LineTo(w, 0);
    canvas.LineTo(w, h);
    canvas.LineTo(0, h);
    canvas.LineTo(0, 0);
}

void DrawVmaxLine(const PlotState& state, const PixelMap& map, Canvas& canvas) {
    canvas.SetPen(kRed, 2);
    const std::int32_t x = map.X(state.Vmax);
    canvas.MoveTo(x, Px(canvas, 2));
    canvas.LineTo(x, CheckedSub(canvas.Height(), Px(canvas, 2)));
    canvas.SetPen(kRed, 1);
}

void DrawImaxLine(const PlotState& state, const PixelMap& map, Canvas& canvas) {
    canvas.SetPen(kRed, 2);
    const std::int32_t y = map.LevelY(state.Imax);
    canvas.MoveTo(Px(canvas, 2), y);
    canvas.LineTo(CheckedSub(canvas.Width(), Px(canvas, 2)), y);
    canvas.SetPen(kRed, 1);
}

// Draws the points that collect(points) appends in one batch (Canvas::Polyline).
// When collecting raises, the points before the fault are drawn, then the
// fault propagates: as drawing each point as soon as it is worked out.
template <class Collect>
void DrawCollected(Canvas& canvas, Collect&& collect) {
    std::vector<PixelPoint> points;
    try {
        collect(points);
    } catch (...) {
        canvas.Polyline(points);
        throw;
    }
    canvas.Polyline(points);
}

void DrawHyperbola(const PlotState& state, const PixelMap& map, Canvas& canvas) {
    canvas.SetPen(kRed, 2);
    // The plate voltage at which the current at the top of the plot dissipates Wp.
    const double vTop = CheckedDivide(state.Wp, CheckedDivide(state.EndI, 1000));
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
        canvas.MoveTo(-reach, map.Y(CheckedDivide(state.Wp, map.Volts(-reach))));
    }
    DrawCollected(canvas, [&](std::vector<PixelPoint>& points) {
        if (first <= w) points.reserve(static_cast<std::size_t>(w - first + 1));
        for (std::int64_t x = first; x <= w; ++x) {
            const auto column = static_cast<std::int32_t>(x);  // 1 - R .. W
            points.push_back({column, map.Y(CheckedDivide(state.Wp, map.Volts(column)))});
        }
    });
}

// Lines of points at 0, 1, 2 ... volts (the plate curves, the bias line),
// mapped to pixels by the work pool's tasks that work the points out, so that
// drawing them is only the canvas's part: one Polyline per line.
class VoltLinePixels {
public:
    // `lines` lines of points at 0 .. lastVolt volts at most.
    VoltLinePixels(const PixelMap& map, std::size_t lines, std::int32_t lastVolt)
        : map_(map), stride_(lastVolt < 0 ? 0 : static_cast<std::size_t>(lastVolt) + 1) {
        // Left unfilled: every point drawn was mapped first.
        points_ = std::make_unique_for_overwrite<PixelPoint[]>(lines * stride_);
        marked_ = std::make_unique<std::atomic<bool>[]>(lines);
    }
    VoltLinePixels(const VoltLinePixels&) = delete;
    VoltLinePixels& operator=(const VoltLinePixels&) = delete;

    // Maps points [first, end) of line `line` (ip: its currents by volt from
    // 0 V, A), on the thread of the task that worked them out.
    void Map(std::size_t line, std::int32_t first, std::int32_t end, const double* ip) {
        PixelPoint* points = points_.get() + line * stride_;
        bool marked = false;
        for (std::int32_t v = first; v < end; ++v) {
            const auto i = static_cast<std::size_t>(v);
            PixelPoint& p = points[i];
            try {
                p.y = map_.Y(ip[i]);
            } catch (const ArithmeticError&) {
                p.y = kUnmappable;  // Y raises again when drawn
            }
            try {
                p.x = map_.X(v);
            } catch (const ArithmeticError&) {
                p.x = kUnmappable;
            }
            marked |= p.x == kUnmappable || p.y == kUnmappable;
        }
        if (marked) marked_[line].store(true, std::memory_order_relaxed);
    }

    // Draws line `line`'s points (ip: its currents by volt from 0 V, all
    // mapped) as LineTo(map.X(v), map.Y(ip[v])) for each in turn would, faults included.
    void Draw(std::size_t line, std::span<const double> ip, Canvas& canvas) const {
        const PixelPoint* points = points_.get() + line * stride_;
        std::size_t from = 0;  // the first point not drawn yet
        const bool marked = marked_[line].load(std::memory_order_relaxed);
        for (std::size_t v = 0; marked && v < ip.size(); ++v) {
            if (points[v].x != kUnmappable && points[v].y != kUnmappable) continue;
            canvas.Polyline({points + from, points + v});
            const std::int32_t y = map_.Y(ip[v]);  // row before column, as LineTo(X, Y) worked them out
            canvas.LineTo(map_.X(static_cast<std::int32_t>(v)), y);
            from = v + 1;
        }
        canvas.Polyline({points + from, points + ip.size()});
    }

private:
    // Marks a coordinate whose mapping raised; a pixel that is really this value is worked out again.
    static constexpr std::int32_t kUnmappable = INT32_MIN;
    const PixelMap& map_;
    std::size_t stride_;  // points per line
    std::unique_ptr<PixelPoint[]> points_;
    std::unique_ptr<std::atomic<bool>[]> marked_;  // per line: a point of it is marked kUnmappable
};

void DrawBiasLine(const BiasLine& line, const VoltLinePixels& pixels, Canvas& canvas) {
    canvas.SetPen(kMaroon, 2);
    line.ReplayAll([&](std::span<const double> ip) { pixels.Draw(0, ip, canvas); });
}

void DrawCurveLabel(const PlotState& state, const PixelMap& map, Canvas& canvas, double eg, std::int32_t v,
                    double ip) {
    canvas.SetFont("ariel", 9, kBlue);
    const std::string text = FormatNumber(eg);
    if (v < 0.95 * state.EndV) {
        // Ended at the current limit: on the top edge, just left of where it left the plot.
        canvas.TextOut(CheckedSub(map.X(v), Px(canvas, 3)), Px(canvas, 1), text);
    } else {
        // Ended at the voltage limit: near the right edge, just above the last point.
        canvas.TextOut(CheckedSub(canvas.Width(), Px(canvas, 25)), CheckedSub(map.Y(ip), Px(canvas, 10)), text);
    }
}

void DrawCurves(const PlotState& state, const PlateCurveFamily& family, const VoltLinePixels& pixels,
                const PixelMap& map, Canvas& canvas) {
    canvas.SetPen(kBlack, 1);
    const std::int32_t h = canvas.Height();
    family.ReplayCurves([&] { canvas.MoveTo(0, h); },
                        [&](std::size_t curve, std::span<const double> ip) { pixels.Draw(curve, ip, canvas); },
                        [&](double eg, CurveEnd end) { DrawCurveLabel(state, map, canvas, eg, end.v, end.ip); });
}

void DrawLoadLine(const PlotState& state, const PixelMap& map, Canvas& canvas) {
    canvas.SetPen(kBlue, 2);
    const LoadLineEnds ends = LoadLineSegment(state.Bplus, state.Ra, state.EndI);
    if (ends.throughTop)
        canvas.MoveTo(map.X(ends.enterV), 0);
    else
        canvas.MoveTo(0, map.Y(ends.enterA));
    canvas.LineTo(map.X(ends.endV), canvas.Height());
}

}  // namespace

void EndVpChange(EntryBoxes& boxes, AxisLabelSink& labels) {
    const std::string text = boxes.Text(Entry::EndV);
    if (IsNullEntry(text)) return;
    const auto texts = VoltageLabelTexts(EntryToFloat(text));
    for (int k = 10; k >= 1; --k) labels.SetVoltageLabel(k, texts[static_cast<std::size_t>(k - 1)]);
}

void EndIChange(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels) {
    const std::string text = boxes.Text(Entry::EndI);
    if (IsNullEntry(text)) return;
    state.EndI = EntryToInt(text);
    const auto texts = CurrentLabelTexts(EntryToFloat(text));
    for (int k = 5; k >= 1; --k) labels.SetCurrentLabel(k, texts[static_cast<std::size_t>(k - 1)]);
}

std::optional<Entry> BoxStillBeingTyped(const EntryBoxes& boxes) {
    for (Entry box : {Entry::GridLines, Entry::StepV, Entry::EndI, Entry::EndV, Entry::Ra})
        if (IsNullEntry(boxes.Text(box))) return box;
    // A null Rk that reads as zero is a valid 0 ohm; "", " ", "-", "-." and "." fail here.
    if (const std::string rk = boxes.Text(Entry::Rk); IsNullEntry(rk)) Convert(Entry::Rk, rk, EntryToFloat);
    if (IsNullEntry(boxes.Text(Entry::Bplus))) return Entry::Bplus;
    return std::nullopt;
}

bool DrawGridLines(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels, Canvas& canvas,
                   const Overlays& overlays) {
    // 1. Start from the empty plot area.
    canvas.Clear();

    // 2. Decimal commas become points.
    for (Entry box : {Entry::GridLines, Entry::StepV, Entry::EndI, Entry::EndV, Entry::Ra, Entry::Rk, Entry::Bplus})
        NormalizeDecimalComma(boxes, box);

    // 3.-5. A box that still holds a number being typed ends the redraw quietly.
    if (BoxStillBeingTyped(boxes)) return false;

    // 6. Convert, storing each setting as soon as its text is converted.
    const auto bounded = [](Entry box) { return [box](std::string_view text) { return EntryToBoundedInt(box, text); }; };
    const auto text = [&](Entry box) { return boxes.Text(box); };
    state.GridLineCount = Convert(Entry::GridLines, text(Entry::GridLines), bounded(Entry::GridLines));
    state.StepV = Convert(Entry::StepV, text(Entry::StepV), EntryToFloat);
    state.EndI = Convert(Entry::EndI, text(Entry::EndI), bounded(Entry::EndI));
    state.EndV = Convert(Entry::EndV, text(Entry::EndV), bounded(Entry::EndV));
    state.Ra = Convert(Entry::Ra, text(Entry::Ra), EntryToFloat);
    state.Rk = Convert(Entry::Rk, text(Entry::Rk), EntryToFloat);
    state.Bplus = Convert(Entry::Bplus, text(Entry::Bplus), EntryToFloat);

    // 7. Axis labels.
    EndVpChange(boxes, labels);
    EndIChange(state, boxes, labels);

    // 8. Scale factors.
    const std::int32_t w = canvas.Width();
    const std::int32_t h = canvas.Height();
    state.VoltsPerPixel = CheckedDivide(state.EndV, w);
    state.PixelsPerMilliamp = CheckedDivide(h, state.EndI);

    // 9. The empty plot area again.
    canvas.Clear();

    // 10. Grid, overlays, curves with their labels, load line; later stages draw over earlier ones.
    // The model's points of the bias line and the curves are worked out on
    // every core when there are many, while this thread draws the stages
    // that need none of them (grid, Vmax, Imax, hyperbola); the stages after
    // them then draw the points in order.
    const PixelMap map(state, h);
    PlateCurveFamily family(state.Model, state.GridLineCount, state.StepV, state.EndV, state.EndI);
    // The tasks that work the points out map them to pixels too.
    VoltLinePixels curvePixels(map, family.Curves(), family.LastVolt());
    family.SetBlockHook([&](std::size_t curve, std::int32_t first, std::int32_t end, const double* ip) {
        curvePixels.Map(curve, first, end, ip);
    });
    std::optional<BiasLine> bias;
    std::optional<VoltLinePixels> biasPixels;
    if (overlays.RkLine) {
        bias.emplace(state.Model, state.Rk, state.EndV, state.EndI);
        biasPixels.emplace(map, 1, state.EndV);
        bias->SetRangeHook([&](std::int32_t first, std::int32_t end, const double* ip) {
            biasPixels->Map(0, first, end, ip);
        });
    }
    ComputePlotPoints(bias ? &*bias : nullptr, family, [&] {
        DrawGrid(canvas);
        if (overlays.Vmax) DrawVmaxLine(state, map, canvas);
        if (overlays.Imax) DrawImaxLine(state, map, canvas);
        if (overlays.Wp) DrawHyperbola(state, map, canvas);
    });
    canvas.MoveTo(0, h);
    if (bias) DrawBiasLine(*bias, *biasPixels, canvas);
    DrawCurves(state, family, curvePixels, map, canvas);
    if (overlays.LoadLine) DrawLoadLine(state, map, canvas);
    return true;
}

}  // namespace platograph
