// SPDX-License-Identifier: GPL-3.0-or-later
// A measured sample's points as an item on the plot: a small marker at each
// point, one colour per grid voltage (the sample's curves in order from the
// most positive grid down), filled where the point is trustworthy, hollow
// where it is not. Samples after the first use another marker shape, so two
// samples over one plot stay apart. Points that land on one device pixel in
// one colour and fill are drawn once, at the last of them.
#pragma once

#include <array>
#include <cstdint>

#include "measure/sample.h"
#include "plot/plotitem.h"

namespace platograph {

// The colours of the grid voltages, repeated when a sample has more curves.
inline constexpr std::array<Rgb, 8> kMeasuredColours = {{
    {0, 0, 255},    // blue
    {220, 0, 0},    // red
    {0, 150, 0},    // green
    {200, 0, 200},  // purple
    {0, 160, 170},  // teal
    {230, 120, 0},  // orange
    {110, 70, 20},  // brown
    {90, 90, 90},   // grey
}};
inline constexpr int kMeasuredReach = 2;  // pixels from a marker's centre to its edge

enum class MarkerShape {
    Square,
    Diamond,
};

class MeasuredItem : public PlotItem {
public:
    // shape: Square for the first sample, Diamond for the next.
    MeasuredItem(Sample sample, MarkerShape shape);
    void Draw(const PlotView& view, Canvas& canvas) const override;
    const Sample& Points() const { return sample_; }
    // The colour of a point's grid voltage.
    Rgb ColourOf(const MeasuredPoint& p) const;

private:
    Sample sample_;
    MarkerShape shape_;
    std::vector<double> grids_;  // the sample's grid voltages, one per curve, most positive first
};

}  // namespace platograph
