// SPDX-License-Identifier: GPL-3.0-or-later
// The Save BMP picture: the plot squeezed by ten columns into a white frame,
// the sixteen axis-label texts around it, reduced to an 8-bit picture with a
// 256-colour halftone palette, and written as a Windows BMP file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platograph {

// The axis labels as the window shows them at the moment of saving.
struct AxisLabelCaptions {
    std::array<std::int32_t, 5> currentLefts{};  // index k-1: Left of Lbl{k}I in window coordinates
    std::array<std::string, 5> currentTexts;     // index k-1: caption of Lbl{k}I
    std::string zeroText = "0";                  // caption of LblZero
    std::array<std::string, 10> voltageTexts;    // index k-1: caption of Lbl{k}V
};

// The right edge of the window's current-axis labels Lbl1I..Lbl5I, window
// pixels: each keeps it and takes the width of its text.
inline constexpr std::int32_t kCurrentLabelsRight = 34;

// The captions the window's labels show for the redraw's texts (the current
// texts and the voltage texts, index k-1), placed as the window places them:
// each current label ends at kCurrentLabelsRight, as wide as its text in the
// axis-label font.
AxisLabelCaptions WindowLabelCaptions(const std::array<std::string, 5>& currentTexts,
                                      const std::array<std::string, 10>& voltageTexts);

struct PlacedText {
    std::int32_t x = 0;  // top-left corner in the picture
    std::int32_t y = 0;
    std::string text;
};

// The sixteen texts with their places for a plot of plotWidth x plotHeight, in
// drawing order: Lbl5I, Lbl4I, Lbl3I, Lbl2I, Lbl1I, LblZero, Lbl1V .. Lbl10V.
std::array<PlacedText, 16> PictureTextPlaces(std::int32_t plotWidth, std::int32_t plotHeight,
                                             const AxisLabelCaptions& labels);

// Squeezes src horizontally into dst at (left, top), dstWidth columns wide and
// src.height() rows high: source column sx lands in column sx * dstWidth / width
// (rounded down), and the columns that meet in one destination column are
// ANDed bit by bit, so thin dark lines on white survive. Both images RGB32;
// nothing happens when dstWidth < 1. Out-of-picture parts are clipped.
void SqueezeColumnsAnd(const QImage& src, QImage& dst, std::int32_t left, std::int32_t top,
                       std::int32_t dstWidth);

// The full-colour picture (RGB32): white, (W + 50) x (H + 30), the plot in
// (40, 5)-(W + 30, H + 5) and the texts in the default sans font, 8 points.
QImage ComposePicture(const QImage& plot, const AxisLabelCaptions& labels);

// Our 256-colour halftone palette: the 20 static colours (black, maroon, green,
// olive, navy, purple, teal, silver, money green, sky blue at 0..9; cream,
// medium grey, grey, red, lime, yellow, blue, fuchsia, aqua, white at 246..255),
// the rest of the 6x6x6 colour cube and a ramp of greys.
const QVector<QRgb>& HalftonePalette();

// Every pixel mapped to its nearest palette colour (Format_Indexed8).
QImage ReduceToHalftone(const QImage& picture);

// ComposePicture followed by ReduceToHalftone, the same pixels, made a band
// of rows at a time: beyond the plot it needs the 8-bit picture only.
QImage BuildSavePicture(const QImage& plot, const AxisLabelCaptions& labels);

// The BMP file bytes of an 8-bit picture: file header, 40-byte information
// header (positive height, 8 bits, BI_RGB, 256 colours used), palette, rows
// bottom first, each padded to four bytes.
QByteArray EncodeBmp8(const QImage& indexed8);

// Errors of saving. what() is the message the command and the exports show:
// the brief message followed by what the system says, as in "Stream write
// error: /home/me/plot.csv: No space left on device". Brief() is the message
// alone ("Stream write error"), as the window's Save BMP box shows it.
class SaveError : public std::runtime_error {
public:
    explicit SaveError(const std::string& brief) : std::runtime_error(brief), brief_(brief) {}
    SaveError(const std::string& brief, const std::string& detail)
        : std::runtime_error(brief + ": " + detail), brief_(brief) {}
    const std::string& Brief() const { return brief_; }

private:
    std::string brief_;
};

// Writes the picture to fileName through a temporary file that replaces the
// target only when complete: a failure leaves an existing file as it was and
// no partial file behind (SaveBytesWhole). Raises SaveError "Cannot create file <full name>"
// when the file cannot be created or is no regular file, and "Stream write
// error" when writing fails, each with its brief message alone (the Save BMP
// box says no more).
void SaveBmpFile(const QImage& indexed8, const QString& fileName);

}  // namespace platograph
