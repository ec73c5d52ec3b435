// The full redraw of the plot: entry texts to settings, axis labels, scale
// factors, then grid, overlays, curve family with labels and load line.
#pragma once

#include <cstdint>
#include <string>

#include "plot/canvas.h"
#include "plot/entries.h"
#include "plot/plotstate.h"

namespace platograph {

// The five overlay toggles (true while the button is down).
struct Overlays {
    bool Imax = false;
    bool Vmax = false;
    bool Wp = false;
    bool RkLine = false;
    bool LoadLine = false;
};

// The sixteen axis labels around the plot, as the redraw sees them.
class AxisLabelSink {
public:
    virtual ~AxisLabelSink() = default;
    virtual void SetVoltageLabel(int k, const std::string& text) = 0;  // k = 1..10: Lbl{k}V
    virtual void SetCurrentLabel(int k, const std::string& text) = 0;  // k = 1..5: Lbl{k}I
};

// The current of the Rk bias line, asked for volt by volt in rising order from
// 0 V: for each volt the current walks up in 0.01 mA steps from where it stood
// at the previous volt until the plate-to-cathode voltage at which the tube
// draws it, plus its drop across Rk, reaches that volt, or until it reaches End I.
class BiasLineSearch {
public:
    explicit BiasLineSearch(const PlotState& state);
    // Current in amperes at the plate-supply voltage `volts`.
    double CurrentAt(double volts);

private:
    const PlotState& state_;
    double limit_;  // End I in amperes
    double ip_ = 0;
};

// Errors leave the redraw as exceptions derived from std::exception
// (ConvertError, ArithmeticError, ...); what was drawn before stays.
void DrawGridLines(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels, Canvas& canvas,
                   const Overlays& overlays);

void EndVpChange(EntryBoxes& boxes, AxisLabelSink& labels);
void EndIChange(PlotState& state, EntryBoxes& boxes, AxisLabelSink& labels);

}  // namespace platograph
