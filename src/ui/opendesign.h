// SPDX-License-Identifier: GPL-3.0-or-later
// The open design as the parts of the window see it: the plot's state (its
// settings and the tube), the items drawn over the plot, the redraw, the
// guard where events enter, and the dialogs the window asks through. The
// main window implements it; the exports, shortcuts, measured samples and
// their dialogs take this and never the window itself.
#pragma once

#include <QImage>
#include <QSize>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "plot/plotitem.h"
#include "plot/plotstate.h"
#include "plot/entries.h"
#include "plot/redraw.h"  // Overlays
#include "ui/windowhooks.h"

class QMenu;
class QWidget;

namespace platograph {

class OpenDesign {
public:
    virtual ~OpenDesign() = default;

    // The window: the owner of dialogs, menus and actions.
    virtual QWidget& Window() = 0;
    // The plot's settings, scale factors and tube.
    virtual PlotState& State() = 0;
    virtual const PlotState& State() const = 0;
    // Everything drawn over the plot, in order (the exports carry these).
    virtual PlotItems Items() const = 0;
    // The full redraw; raises what the redraw raises.
    virtual void Redraw() = 0;
    // Where events enter: runs body and returns true, or shows the error box
    // for what it threw and returns false.
    virtual bool Guarded(const std::function<void()>& body) = 0;

    // The seven entry boxes' texts, indexed by Entry, and the overlay toggles.
    virtual std::array<std::string, 7> EntryTexts() const = 0;
    virtual Overlays OverlayStates() const = 0;
    // The box whose text is a number still being typed, or none.
    virtual std::optional<Entry> BoxStillTyped() const = 0;
    // The plot's size in logical pixels, and its image in device pixels.
    virtual QSize LogicalPlotSize() const = 0;
    virtual const QImage& PlotImage() const = 0;
    // The plot's context menu; others add to it.
    virtual QMenu* PlotMenu() const = 0;

    // The window's handlers that the shortcuts share.
    virtual void CopyReadout() = 0;
    virtual void ShowAbout() = 0;
    virtual void SaveBmp() = 0;

    // The dialogs and services to ask (empty members: the real ones).
    virtual const WindowHooks& Hooks() const = 0;

protected:
    OpenDesign() = default;
    OpenDesign(const OpenDesign&) = default;
    OpenDesign& operator=(const OpenDesign&) = default;
};

}  // namespace platograph
