// SPDX-License-Identifier: GPL-3.0-or-later
// The exported picture of the plot: the plot as the redraw draws it, its axis
// texts at the major grid lines in the window's label font and colour, and a
// one-line caption beneath that says what is drawn. Made as SVG, PDF or PNG
// bytes (the caller writes them whole or not at all) or painted onto the pages
// of a printer. Every picture is drawn through the painter canvas, so the
// lines are the redraw's own polylines and the texts stay text.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot/entries.h"
#include "plot/plotitem.h"
#include "plot/plotsize.h"
#include "plot/redraw.h"

class QPainter;
class QPagedPaintDevice;

namespace platograph {

// What a picture shows: the same inputs the window's redraw takes.
struct PictureSettings {
    // The entry texts as typed, indexed by Entry (End I, Step V, # Grid Lines,
    // End V, Ra, B+, Rk); here the texts the window starts with.
    std::array<std::string, 7> texts = DefaultEntryTextArray();
    Overlays overlays;
    Tube tube = Typical6H30();  // the curves' model, the limits' values, the caption's and title's name
    std::int32_t plotWidth = kDesignPlotWidth;    // pixels, 1 to kLargestPlotSide
    std::int32_t plotHeight = kDesignPlotHeight;  // pixels, 1 to kLargestPlotSide
    bool caption = true;            // the line beneath that says what is drawn
    // Drawn over the plot after everything else, in order (the stage
    // designer's marks as the window shows them while its panel is open, ...).
    PlotItems items;
};

// A picture that cannot be made: a plot size or scale out of range, a device
// that cannot be painted on. what() is the message the user sees. Faults of
// the entries leave as the redraw raises them (ConvertError, ArithmeticError).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture laid out. Lengths are in picture pixels (1/96 inch): the plot
// area's pixels are picture pixels.
class Picture {
public:
    // Runs the redraw once to find the axis texts and to raise the faults of
    // the entries before anything is painted.
    explicit Picture(const PictureSettings& settings);

    QSize Size() const { return size_; }
    // Top-left corner of the plot area in the picture.
    QPoint PlotOrigin() const { return plotOrigin_; }
    // The caption line, empty when switched off.
    const QString& Caption() const { return caption_; }

    // A text outside the plot area: an axis label or the caption.
    struct Label {
        QPoint topLeft;  // picture pixels
        QString text;
        bool isCaption = false;
    };
    const std::vector<Label>& Labels() const { return labels_; }

    // Paints the whole picture at (0, 0) of the painter's coordinates, one
    // unit a picture pixel: a white ground, the plot, the labels, the caption.
    void Paint(QPainter& painter) const;

    // The window's axis-label font (Arial, 9 pixels; drawn navy) and the
    // caption's (Arial, 11 pixels, the size of the entry captions; drawn black).
    static QFont LabelFont();
    static QFont CaptionFont();

private:
    PictureSettings settings_;
    QSize size_;
    QPoint plotOrigin_;
    QString caption_;
    std::vector<Label> labels_;
};

// The caption: tube, End V, End I, Step V, B+, Ra, Rk and the overlays that are
// on, e.g. "6H30 · End V 300 V · End I 80 mA · Step V 2 V · B+ 200 V · Ra 10000 Ω · Rk 590 Ω · Wp 4 W".
QString PictureCaption(const std::array<std::string, 7>& texts, const Overlays& overlays,
                       const Tube& tube = Typical6H30());
// The SVG's and PDF's title: "Plate curves of the 6H30".
QString PictureTitle(const Tube& tube);
// The name the save and export dialogs offer: "Plate curves for 6H30".
QString PlotFileName(const Tube& tube);
// The tube's name as a part of a file name: '/' and '\\' become '-' (a name
// read from a tube file may hold them), the rest stays ("6H30 · B1").
QString TubeFileNamePart(const Tube& tube);

// SVG 1.2 Tiny document, picture pixels as user units at 96 dpi.
QByteArray PictureSvg(const PictureSettings& settings);
// One-page vector PDF; the page is the picture's size (0.75 points a pixel,
// rounded up to whole points).
QByteArray PicturePdf(const PictureSettings& settings);
// Full-colour PNG at `scale` (kSmallestPlotScale to kLargestPlotScale) times
// the pixels, each side rounded to whole pixels.
QByteArray PicturePng(const PictureSettings& settings, double scale);
// The picture fitted to the first page of a printer (a QPrinter) or any other
// paged device: as large as the printable area allows, centred across it.
void PrintPicture(const PictureSettings& settings, QPagedPaintDevice& printer);

}  // namespace platograph
