// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/measureditem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_set>
#include <vector>

namespace platograph {

namespace {

// Grid voltages within this of each other are one curve (V).
constexpr double kSameCurveV = 0.05;

}  // namespace

MeasuredItem::MeasuredItem(Sample sample, MarkerShape shape) : sample_(std::move(sample)), shape_(shape) {
    std::vector<double> grids;
    for (const MeasuredPoint& p : sample_.Points) grids.push_back(p.GridV);
    std::sort(grids.begin(), grids.end(), std::greater<>());
    for (double g : grids)
        if (grids_.empty() || grids_.back() - g > kSameCurveV) grids_.push_back(g);
}

Rgb MeasuredItem::ColourOf(const MeasuredPoint& p) const {
    // the first curve (from the most positive) whose voltage lies within reach
    const auto at = std::find_if(grids_.begin(), grids_.end(), [&](double g) { return g - p.GridV <= kSameCurveV; });
    const std::size_t index = static_cast<std::size_t>(at - grids_.begin());
    return kMeasuredColours[index % kMeasuredColours.size()];
}

void MeasuredItem::Draw(const PlotView& view, Canvas& canvas) const {
    const std::int32_t r = Px(canvas, kMeasuredReach);
    // Each point on the plot as its marker: device pixel, colour, fill.
    struct Marker {
        std::int32_t x, y;  // device pixels
        Rgb colour;
        bool filled;
    };
    std::vector<Marker> markers;
    for (const MeasuredPoint& p : sample_.Points) {
        const PlotPoint at{p.PlateV, p.PlateMa / 1000.0};
        if (!view.Frame.Contains(at)) continue;
        markers.push_back({view.Map.X(at.V), view.Map.Y(at.I), ColourOf(p), p.Trusted});
    }
    // A marker that a later one repeats (the same pixel, colour and fill)
    // paints the very pixels the later one paints over again: only the last
    // of them is drawn, so a dense sample (a million points on a few thousand
    // pixels) draws each marker once, and every canvas shows the same picture.
    std::vector<bool> drawn(markers.size(), true);
    std::unordered_set<std::uint64_t> later;
    constexpr std::int32_t kKeyed = 1 << 18;  // pixels each way from 0 a key holds; a plot is far smaller
    for (std::size_t i = markers.size(); i-- > 0;) {
        const Marker& m = markers[i];
        if (m.x <= -kKeyed || m.x >= kKeyed || m.y <= -kKeyed || m.y >= kKeyed) continue;
        // 19 bits x, 19 bits y, 24 bits colour, 1 bit fill
        const std::uint64_t key = static_cast<std::uint64_t>(m.x + kKeyed) << 44 |
                                  static_cast<std::uint64_t>(m.y + kKeyed) << 25 |
                                  static_cast<std::uint64_t>(m.colour.r) << 17 |
                                  static_cast<std::uint64_t>(m.colour.g) << 9 |
                                  static_cast<std::uint64_t>(m.colour.b) << 1 | (m.filled ? 1u : 0u);
        drawn[i] = later.insert(key).second;
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (!drawn[i]) continue;
        const auto [x, y, colour, filled] = markers[i];
        canvas.SetPen(colour, 1);
        if (filled) {
            // filled: one row at a time, each row's end pixel included
            for (std::int32_t dy = -r; dy <= r; ++dy) {
                const std::int32_t w = shape_ == MarkerShape::Square ? r : r - std::abs(dy);
                canvas.MoveTo(x - w, y + dy);
                canvas.LineTo(x + w + 1, y + dy);
            }
        } else if (shape_ == MarkerShape::Square) {
            canvas.MoveTo(x - r, y - r);
            canvas.LineTo(x + r, y - r);
            canvas.LineTo(x + r, y + r);
            canvas.LineTo(x - r, y + r);
            canvas.LineTo(x - r, y - r);
        } else {
            canvas.MoveTo(x, y - r);
            canvas.LineTo(x + r, y);
            canvas.LineTo(x, y + r);
            canvas.LineTo(x - r, y);
            canvas.LineTo(x, y - r);
        }
    }
}

}  // namespace platograph
