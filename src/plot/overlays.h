// SPDX-License-Identifier: GPL-3.0-or-later
// The overlays: lines the redraw draws over the plot while their toolbar
// toggle is down (the tube's limits Imax, Vmax and Wp, the bias line of Rk,
// the load line of Ra). They are plot items with a layer, drawn inside the
// redraw. One table gives each its switch, layer and drawing, its toolbar
// toggle and glyph, its words in the picture caption and its command-line
// option: the window, the command and the pictures read it. A new overlay is
// one row of that table (overlays.cpp) and its switch in Overlays.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "model/tube.h"
#include "plot/plotitem.h"

namespace platograph {

class BiasLine;

// The overlays' switches (true while the toggle is down).
struct Overlays {
    bool Imax = false;
    bool Vmax = false;
    bool Wp = false;
    bool RkLine = false;
    bool LoadLine = false;
};

// Where an overlay lies in the redraw's picture, bottom to top. The plot's
// other items (PlotItems) go over all of them after the redraw.
enum class PlotLayer {
    OverGrid,     // over the grid, drawn while the work pool works out the curves' points
    UnderCurves,  // under the curves, its points worked out on the work pool with theirs
    OverCurves,   // over the curves
};

// An overlay as one redraw draws it, with that redraw's settings and scale factors.
class OverlayItem : public PlotItem {
public:
    // A line whose points the work pool works out with the curves' before
    // Draw (the redraw maps them to pixels as they come); none by default.
    // Only an UnderCurves overlay has one, and one such overlay at most is on.
    virtual BiasLine* PoolPoints() { return nullptr; }
};

// A point of a 16 x 16 toolbar glyph, in pixels from its top-left corner.
struct GlyphPoint {
    int x, y;
};

// The overlay's button on the window's toolbar.
struct OverlayToggle {
    const char* objectName;  // "SpdBtnImax"
    const char* text;        // beside its glyph
    int left, width;         // pixels at the window's design size, on the toolbar's row
    const char* hint;        // "short|long"
    bool tips;               // the short part of the hint pops up
};

struct OverlayRow {
    bool Overlays::*on;  // its switch
    PlotLayer layer;
    int stack;  // its place among the overlays of its layer, drawn lowest first
    // The overlay drawn by a redraw whose settings and scale factors view holds
    // (the redraw keeps view alive while it draws).
    std::unique_ptr<OverlayItem> (*make)(const PlotView& view);
    OverlayToggle toggle;
    // The glyph's red stroke, over a family of black curves: a line through the points.
    std::span<const GlyphPoint> glyph;
    // The picture caption's words for it; "{}" stands for the value of the limit.
    const char* caption;
    // The command's switch and its --help line ("{}": the typical tube's limit).
    const char* option;
    const char* description;
    // The tube's limit it shows, in the caption's unit; nullptr: none.
    double (*limit)(const TubeLimits& limits);
};

// Every overlay, in the order the command's options and the caption list them.
std::span<const OverlayRow> OverlayRows();

// The rows in the order the redraw draws them: by layer, then by stack.
std::span<const OverlayRow* const> OverlayDrawingOrder();

// text with "{}" replaced by value (unchanged without one).
std::string WithValue(const std::string& text, const std::string& value);

}  // namespace platograph
