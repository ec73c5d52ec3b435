// SPDX-License-Identifier: GPL-3.0-or-later
// The window's design taken into a document and put back (see windowdesign.h).
#include "ui/windowdesign.h"

#include <QFile>
#include <exception>
#include <functional>
#include <optional>

#include "fit/tubefile.h"
#include "measure/sample.h"
#include "plot/designoverlays.h"
#include "ui/mainwindow.h"
#include "ui/measurements.h"
#include "ui/stagepanel.h"

namespace platograph {

namespace {

bool SameTube(const Tube& a, const Tube& b) {
    if (a.Name != b.Name) return false;
    for (const TubeConstant& c : kTubeConstants)
        if (a.Model.*c.Member != b.Model.*c.Member) return false;
    return a.Limits.Vmax == b.Limits.Vmax && a.Limits.Imax == b.Limits.Imax && a.Limits.Wp == b.Limits.Wp;
}

// A step that ends in a redraw: what the redraw raises is said once, by the
// redraw at the end of ApplyDesign; the step's own change is made before it.
void RedrawSaidLater(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

DesignDocument TakeDesign(const MainWindow& window) {
    DesignDocument design;
    design.Entries = window.EntryTexts();
    design.Overlays = DesignOverlaysOf(window.OverlayStates());
    if (const StagePanel* panel = window.StagePanelWindow()) {
        design.Stage.Open = panel->isVisible();
        design.Stage.Circuit = panel->CircuitKey();
        design.Stage.Choke = panel->ChokeLoad();
        design.Stage.Inputs = panel->InputTexts();
    }
    design.Tube = window.State().Tube;
    design.Samples = window.MeasuredSamples().Samples();
    return design;
}

void ApplyDesign(MainWindow& window, const DesignDocument& design) {
    window.SetEntryTexts(design.Entries);
    window.SetOverlayStates(OverlaysOf(design.Overlays));
    window.MadeStagePanel().SetInputTexts(design.Stage.Circuit, design.Stage.Choke, design.Stage.Inputs);

    Measurements& measured = window.MeasuredSamples();
    if (SameTube(design.Tube, Typical6H30())) {
        RedrawSaidLater([&] { measured.UseTube(std::nullopt); });
    } else {
        // The design's tube is a fitted one as far as the window knows: "Use
        // fitted tube" offers it, "Save fitted tube" saves it.
        const TubeFile tube{design.Tube.Name, design.Tube.Model, {}, 0, 0, 0};
        measured.SetLastFitted(tube);
        RedrawSaidLater([&] { measured.UseTube(tube); });
        window.State().Tube = design.Tube;  // its own limits too
    }
    RedrawSaidLater([&] { measured.SetSamples(design.Samples); });

    StagePanel& panel = window.MadeStagePanel();
    if (design.Stage.Open) window.ShowStagePanel();
    else if (panel.isVisible()) RedrawSaidLater([&] { panel.hide(); });
    window.Guarded([&] { window.Redraw(); });
}

void OpenDesignOrSample(MainWindow& window, const QString& path) {
    const std::string file = QFile::encodeName(path).toStdString();
    if (FileLooksLikeDesign(file)) ApplyDesign(window, ReadDesignFile(file));
    else window.MeasuredSamples().Open({path});
}

}  // namespace platograph
