// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's frequency group: the fields of the parts that shape the
// stage's response (capacitors, the source's and the grid's resistors; the
// panel puts the rows there, only those the chosen circuit uses), the five
// figures a designer reads off the response (the half-power points, the
// capacitance into the grid at 1 kHz, the supply rejection at 100 Hz, the
// input noise at 1 kHz) and the Bode plot, whose context menu exports it as
// PNG, SVG or the command's CSV through the window's file dialog.
#pragma once

#include <QWidget>
#include <QString>
#include <functional>
#include <string>

#include "ui/bodeplot.h"

class QFormLayout;
class QLabel;

namespace platograph {

class OpenDesign;

// The figures' keys as the command prints them, in their order.
inline constexpr const char* kFrequencyFigureKeys[] = {"f_low", "f_high", "cin_1k", "psrr_100", "noise_1k"};

class FrequencyGroup : public QWidget {  // objectName "StageFrequency": the panel's "Frequency" tab
public:
    // design: the window whose dialogs and guard the exports use (nullptr: no exports).
    FrequencyGroup(OpenDesign* design, QWidget* parent);

    // Where the panel puts the rows of the part fields.
    QFormLayout& Form() const { return *form_; }

    // A solved response: its figures, its plot, and its CSV (the command's --ac) for the export.
    void Show(BodeResponse response, const AcSummary& figures, std::function<std::string()> csv);
    // No response: the figures empty, `note` in the plot.
    void Clear(const QString& note);

    BodePlot& Plot() const { return *plot_; }
    // A figure as shown ("12.34 Hz"), by its key; empty when none.
    QString FigureText(const char* key) const;

    // The exports of the plot's context menu: each asks for a file name and
    // writes the file whole; errors go to the window's error box.
    void ExportPng();
    void ExportSvg();
    void ExportCsv();

private:
    void Export(const QString& title, const QString& filter, const std::function<QByteArray()>& bytes);

    OpenDesign* design_;
    QFormLayout* form_ = nullptr;
    QLabel* figures_[5] = {};  // in the order of kFrequencyFigureKeys
    BodePlot* plot_ = nullptr;
    std::function<std::string()> csv_;
};

// A figure as a designer reads it: "12.34 Hz", "below 1 mHz", "28.93 pF", "-42.1 dB", "3.2 nV/√Hz".
QString FrequencyFigureText(const char* key, const AcSummary& figures);

}  // namespace platograph
