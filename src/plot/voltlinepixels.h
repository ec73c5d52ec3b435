// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of points at 0, 1, 2 ... volts (the plate curves, the bias line),
// mapped to pixels by the work pool's tasks that work the points out, so that
// drawing them is only the canvas's part: one Polyline per line.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/arith.h"
#include "plot/canvas.h"
#include "plot/pixelmap.h"

namespace platograph {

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

}  // namespace platograph
