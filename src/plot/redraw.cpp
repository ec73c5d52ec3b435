// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/redraw.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "format/axislabels.h"
#include "format/formats.h"
#include "model/arith.h"
#include "model/plotwalks.h"
#include "model/tubemath.h"
#include "plot/pixelmap.h"
#include "plot/plotitem.h"
#include "plot/voltlinepixels.h"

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

}  // namespace

void LabelVoltageAxis(EntryBoxes& boxes, AxisLabelSink& labels) {
    const std::string text = boxes.Text(Entry::EndV);
    if (IsNullEntry(text)) return;
    const auto texts = VoltageLabelTexts(EntryToFloat(text));
    for (int k = 10; k >= 1; --k) labels.SetVoltageLabel(k, texts[static_cast<std::size_t>(k - 1)]);
}

void ApplyEndIAndLabelCurrentAxis(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels) {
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

bool Redraw(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels, Canvas& canvas, const Overlays& overlays) {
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
    LabelVoltageAxis(boxes, labels);
    ApplyEndIAndLabelCurrentAxis(state, boxes, labels);

    // 8. Scale factors.
    const std::int32_t w = canvas.Width();
    const std::int32_t h = canvas.Height();
    state.VoltsPerPixel = CheckedDivide(state.EndV, w);
    state.PixelsPerMilliamp = CheckedDivide(h, state.EndI);

    // 9. The empty plot area again.
    canvas.Clear();

    // 10. Grid, curves with their labels, and the overlays in their layers;
    // later layers draw over earlier ones. The model's points of the curves
    // (and of an overlay that asks for them) are worked out on every core when
    // there are many, while this thread draws the grid and the layer over it,
    // which need none of them; the layers after it then draw the points in order.
    const PlotView view{state, PixelMap(state, h), PlotFrame::Of(state)};
    PlateCurveFamily family(state.Tube.Model, state.GridLineCount, state.StepV, state.EndV, state.EndI);
    // The tasks that work the points out map them to pixels too.
    VoltLinePixels curvePixels(view.Map, family.Curves(), family.LastVolt());
    family.SetBlockHook([&](std::size_t curve, std::int32_t first, std::int32_t end, const double* ip) {
        curvePixels.Map(curve, first, end, ip);
    });
    // The overlays that are on, in the order they are drawn.
    std::vector<std::pair<PlotLayer, std::unique_ptr<OverlayItem>>> on;
    BiasLine* poolPoints = nullptr;
    for (const OverlayRow* row : OverlayDrawingOrder()) {
        if (!(overlays.*row->on)) continue;
        on.emplace_back(row->layer, row->make(view));
        if (BiasLine* points = on.back().second->PoolPoints()) {
            if (poolPoints != nullptr) throw std::logic_error("two overlays ask for points of the work pool");
            poolPoints = points;
        }
    }
    const auto drawLayer = [&](PlotLayer layer) {
        for (const auto& [itsLayer, item] : on)
            if (itsLayer == layer) item->Draw(view, canvas);
    };
    ComputePlotPoints(poolPoints, family, [&] {
        DrawGrid(canvas);
        drawLayer(PlotLayer::OverGrid);
    });
    canvas.MoveTo(0, h);
    drawLayer(PlotLayer::UnderCurves);
    DrawCurves(state, family, curvePixels, view.Map, canvas);
    drawLayer(PlotLayer::OverCurves);
    return true;
}

}  // namespace platograph
