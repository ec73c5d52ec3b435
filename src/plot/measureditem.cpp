#include "plot/measureditem.h"

#include <algorithm>
#include <functional>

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
    for (const MeasuredPoint& p : sample_.Points) {
        const PlotPoint at{p.PlateV, p.PlateMa / 1000.0};
        if (!view.Frame.Contains(at)) continue;
        const std::int32_t x = view.Map.X(at.V), y = view.Map.Y(at.I);
        canvas.SetPen(ColourOf(p), 1);
        if (p.Trusted) {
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
