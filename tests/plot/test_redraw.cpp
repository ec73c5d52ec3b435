// SPDX-License-Identifier: GPL-3.0-or-later
// The full redraw: entry texts to settings, early exits, axis labels, scale
// factors, and the geometry of grid, overlays, curves, labels and load line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/arith.h"
#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"
#include "support/recordingcanvas.h"

namespace platograph {
namespace {

using testing::FakeAxisLabels;
using testing::FakeEntryBoxes;
using Point = RecordingCanvas::Point;
using Segment = RecordingCanvas::Segment;

// The initialisers are positional, in the order Imax, Vmax, Wp, RkLine, LoadLine that the cases of
// WideLinesHaveNoHoles spell out. Every brace list of Overlays here depends on that order.
constexpr Overlays kAllOverlays{true, true, true, true, true};

// Each test gets a fresh fixture, but within a test the state, boxes, labels and canvas live on
// from one Redraw() to the next. Tests use this to compare a plot or its settings before and after
// an entry changes. The canvas is 462 by 224 pixels, and the expected coordinates below are worked
// out for that size.
class RedrawTest : public ::testing::Test {
protected:
    void Redraw() { platograph::Redraw(state, boxes, labels, canvas, overlays); }

    // The message of the error the redraw ends with, or "" when it completes.
    std::string RedrawError() {
        try {
            Redraw();
        } catch (const std::exception& e) {
            return e.what();
        }
        // A redraw that stops early without an error also gives "", so tests of quiet exits check
        // the empty canvas as well.
        return "";
    }

    // The width is needed beside the colour: blue at width 1 is a major grid line, while blue at
    // width 2 is the load line.
    std::vector<Segment> SegmentsOf(Rgb colour, int width) const {
        std::vector<Segment> out;
        for (const auto& s : canvas.segments)
            if (s.colour == colour && s.width == width) out.push_back(s);
        return out;
    }

    // The settings a PlotState holds after a redraw of the default texts.
    static PlotState DefaultState() {
        // Local objects keep the fixture's own boxes, labels and canvas out of this, so a test can
        // change those without affecting the result.
        PlotState s;
        FakeEntryBoxes b;
        FakeAxisLabels l;
        RecordingCanvas c(462, 224);
        platograph::Redraw(s, b, l, c, Overlays{});
        return s;
    }

    PlotState state;
    FakeEntryBoxes boxes;
    FakeAxisLabels labels;
    RecordingCanvas canvas{462, 224};
    Overlays overlays;
};

// The comparison is exact even for the doubles, because callers expect untouched values rather
// than recomputed ones. The tube and the cursor figures are not compared.
void ExpectSettingsEqual(const PlotState& a, const PlotState& b) {
    EXPECT_EQ(a.GridLineCount, b.GridLineCount);
    EXPECT_EQ(a.StepV, b.StepV);
    EXPECT_EQ(a.EndI, b.EndI);
    EXPECT_EQ(a.EndV, b.EndV);
    EXPECT_EQ(a.Ra, b.Ra);
    EXPECT_EQ(a.Rk, b.Rk);
    EXPECT_EQ(a.Bplus, b.Bplus);
    EXPECT_EQ(a.VoltsPerPixel, b.VoltsPerPixel);
    EXPECT_EQ(a.PixelsPerMilliamp, b.PixelsPerMilliamp);
}

TEST_F(RedrawTest, DefaultTextsGiveDefaultSettingsAndScale) {
    Redraw();
    EXPECT_EQ(state.GridLineCount, 8);
    EXPECT_EQ(state.StepV, 2.0);
    EXPECT_EQ(state.EndI, 80);
    EXPECT_EQ(state.EndV, 300);
    EXPECT_EQ(state.Ra, 10000.0);
    EXPECT_EQ(state.Bplus, 200.0);
    EXPECT_EQ(state.Rk, 590.0);
    // 300 V over 462 pixels. The current scale below runs the other way, pixels per unit: 224 / 80
    // mA = 2.8.
    EXPECT_EQ(state.VoltsPerPixel, 0.6493506493506493);
    EXPECT_EQ(state.PixelsPerMilliamp, 2.8);
    EXPECT_EQ(RoundPixel(150 / state.VoltsPerPixel), 231);
    // Pixel rows count downwards from the top, so a current is subtracted from the height: 40 mA *
    // 2.8 = 112 pixels above the bottom row 224.
    EXPECT_EQ(RoundPixel(224 - 0.040 * 1000 * state.PixelsPerMilliamp), 112);
    EXPECT_EQ(canvas.clears, 2);
}

TEST_F(RedrawTest, AxisLabelsFollowTheEntriesInOrder) {
    Redraw();
    EXPECT_EQ(labels.voltage, (std::array<std::string, 10>{"30 v", "60 v", "90 v", "120 v", "150 v", "180 v",
                                                           "210 v", "240 v", "270 v", "300 v"}));
    EXPECT_EQ(labels.current, (std::array<std::string, 5>{"16 mA", "32 mA", "48 mA", "64 mA", "80 mA"}));
    // Labels are written from the axis end down to the first, the voltage axis before the current
    // axis.
    EXPECT_EQ(labels.order, (std::vector<std::string>{"V10", "V9", "V8", "V7", "V6", "V5", "V4", "V3", "V2", "V1",
                                                      "I5", "I4", "I3", "I2", "I1"}));
}

// The label shows k tenths of End V or k fifths of End I.
struct RelabelCase {
    Entry box;
    const char* text;
    int k;  // Lbl{k}V or Lbl{k}I
    const char* label;
};

class Relabel : public RedrawTest, public ::testing::WithParamInterface<RelabelCase> {};

// The labelling functions are called directly, without a redraw. Of the two, the current one also
// stores its axis end in the state, so only that branch checks a setting.
TEST_P(Relabel, LabelTakesItsShareOfTheAxisEnd) {
    boxes.Set(GetParam().box, GetParam().text);
    if (GetParam().box == Entry::EndV) {
        LabelVoltageAxis(boxes, labels);
        EXPECT_EQ(labels.voltage.at(static_cast<std::size_t>(GetParam().k - 1)), GetParam().label);
    } else {
        ApplyEndIAndLabelCurrentAxis(state, boxes, labels);
        EXPECT_EQ(labels.current.at(static_cast<std::size_t>(GetParam().k - 1)), GetParam().label);
        EXPECT_EQ(state.EndI, EntryToInt(GetParam().text));
    }
}

// Traced: 1675 * 3 / 5 = 1005 mA, which passes into amperes and rounds to 1.01 A. 3 * 1 / 5 gives
// ".6 mA" without a leading zero, whereas 1 * 5 / 10 on the voltage axis keeps it as "0.5 v".
INSTANTIATE_TEST_SUITE_P(
    Axes, Relabel,
    ::testing::Values(RelabelCase{Entry::EndV, "2000", 10, "2 kv"}, RelabelCase{Entry::EndV, "2000", 1, "200 v"},
                      RelabelCase{Entry::EndV, "1000", 9, "900 v"}, RelabelCase{Entry::EndV, "1", 5, "0.5 v"},
                      RelabelCase{Entry::EndI, "1000", 5, "1 A"}, RelabelCase{Entry::EndI, "1000", 4, "800 mA"},
                      RelabelCase{Entry::EndI, "1675", 3, "1.01 A"}, RelabelCase{Entry::EndI, "3", 1, ".6 mA"}));

TEST_F(RedrawTest, NullAxisEndsLeaveLabelsAndEndI) {
    // 42 matches none of the texts tried, so a stored zero or a default would show up at the end.
    state.EndI = 42;
    for (const char* text : {"", "0", "0.0", "-"}) {
        boxes.Set(Entry::EndV, text).Set(Entry::EndI, text);
        LabelVoltageAxis(boxes, labels);
        ApplyEndIAndLabelCurrentAxis(state, boxes, labels);
    }
    EXPECT_TRUE(labels.order.empty());
    EXPECT_EQ(state.EndI, 42);
}

TEST_F(RedrawTest, DecimalCommaBecomesPointWithCaretAtEnd) {
    boxes.Set(Entry::StepV, "2,5");
    Redraw();
    EXPECT_EQ(boxes.Text(Entry::StepV), "2.5");
    EXPECT_EQ(state.StepV, 2.5);
    for (Entry box : kAllEntries) EXPECT_EQ(boxes.Caret(box), static_cast<int>(boxes.Text(box).size()));
    // Every box is written back exactly once, in this order, including those whose text had no
    // comma to replace.
    EXPECT_EQ(boxes.writes, (std::vector<Entry>{Entry::GridLines, Entry::StepV, Entry::EndI, Entry::EndV, Entry::Ra,
                                                Entry::Rk, Entry::Bplus}));
}

// The normalized text is what the box holds after the redraw. A comma is turned into a point even
// when the redraw then stops, so "0," must read "0." afterwards.
struct NullCase {
    Entry box;
    const char* text;
    const char* normalized;
};

class NullEntryRedraw : public RedrawTest, public ::testing::WithParamInterface<NullCase> {};

// A number still being typed blanks the plot quietly and changes no setting or label.
TEST_P(NullEntryRedraw, EndsQuietlyWithEmptyPlot) {
    // A complete redraw first puts segments and texts on the canvas and real values in the labels.
    // Without it the empty plot and unchanged labels checked below would prove nothing.
    Redraw();
    const PlotState before = state;
    const FakeAxisLabels labelsBefore = labels;
    boxes.Set(GetParam().box, GetParam().text);
    EXPECT_EQ(RedrawError(), "");
    EXPECT_TRUE(canvas.segments.empty());
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_EQ(boxes.Text(GetParam().box), GetParam().normalized);
    ExpectSettingsEqual(state, before);
    EXPECT_EQ(labels.voltage, labelsBefore.voltage);
    EXPECT_EQ(labels.current, labelsBefore.current);
}

// Rk is absent because a zero there is a valid value and a text without digits is an error; ZeroRk
// and NoNumberRk cover it.
INSTANTIATE_TEST_SUITE_P(Boxes, NullEntryRedraw,
                         ::testing::Values(NullCase{Entry::EndV, "", ""}, NullCase{Entry::EndV, "0", "0"},
                                           NullCase{Entry::GridLines, "-", "-"},
                                           NullCase{Entry::StepV, "0,", "0."}, NullCase{Entry::EndI, ".", "."},
                                           NullCase{Entry::Ra, ",000", ".000"},
                                           NullCase{Entry::Bplus, " ", " "}));

class ZeroRk : public RedrawTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZeroRk, IsAValidCathodeResistor) {
    // A start value other than 0 shows that the zero was really stored.
    state.Rk = 123;
    boxes.Set(Entry::Rk, GetParam());
    overlays.RkLine = true;
    EXPECT_EQ(RedrawError(), "");
    EXPECT_EQ(state.Rk, 0.0);
    // Nine labels, for the default 8 grid lines plus the curve at 0, show that the plot was drawn
    // to the end instead of being left blank.
    EXPECT_EQ(canvas.texts.size(), 9u);
    EXPECT_FALSE(SegmentsOf(kMaroon, 2).empty());
}

// "0,00" passes only because the comma becomes a point before the text is converted.
INSTANTIATE_TEST_SUITE_P(NullTextsReadingZero, ZeroRk, ::testing::Values("0", ".0", "0.", "0,00", ".000000"));

class NoNumberRk : public RedrawTest, public ::testing::WithParamInterface<const char*> {};

// Grid Lines holds a valid "3" and is the first setting to be stored, yet it must stay unchanged:
// the text of Rk is converted before the storing begins.
TEST_P(NoNumberRk, FailsConversionBeforeAnySettingIsStored) {
    boxes.Set(Entry::GridLines, "3").Set(Entry::Rk, GetParam());
    const PlotState before = state;
    EXPECT_EQ(RedrawError(), "'" + std::string(GetParam()) + "' is not a valid floating point value");
    ExpectSettingsEqual(state, before);
    EXPECT_TRUE(canvas.segments.empty());
    // "design" is the text the fake labels start with, so finding it means that no label was
    // written.
    EXPECT_EQ(labels.voltage[9], "design");
}

INSTANTIATE_TEST_SUITE_P(NullTextsThatAreNoNumber, NoNumberRk, ::testing::Values("", " ", "-", "-.", "."));

// With both boxes empty the error of Rk wins, so Rk is checked before a null B+ can end the redraw
// quietly. Once Rk reads "0", the empty B+ does just that.
TEST_F(RedrawTest, NullBplusEndsQuietlyAfterRkIsChecked) {
    boxes.Set(Entry::Rk, "").Set(Entry::Bplus, "");
    EXPECT_EQ(RedrawError(), "'' is not a valid floating point value");
    boxes.Set(Entry::Rk, "0");
    EXPECT_EQ(RedrawError(), "");
    EXPECT_TRUE(canvas.segments.empty());
}

// Unlike "0" and "0.0", the text "00" does not count as null. It converts to 0 and gets as far as
// the scale step, where 224 / 0 faults. By then all settings are stored and both axes are
// labelled.
TEST_F(RedrawTest, DoubleZeroEndIFailsAfterStoringAllAndRelabelling) {
    Redraw();
    const double ppmBefore = state.PixelsPerMilliamp;
    boxes.Set(Entry::EndI, "00").Set(Entry::EndV, "400").Set(Entry::Bplus, "250").Set(Entry::Rk, "1000");
    labels.order.clear();
    const int clearsBefore = canvas.clears;
    EXPECT_EQ(RedrawError(), "Floating point division by zero");
    EXPECT_EQ(state.EndI, 0);
    EXPECT_EQ(state.EndV, 400);
    EXPECT_EQ(state.Bplus, 250.0);
    EXPECT_EQ(state.Rk, 1000.0);
    // The voltage scale is computed before the current scale that fails, so the new one is kept
    // next to the old pixels per milliamp.
    EXPECT_EQ(state.VoltsPerPixel, 400.0 / 462);
    EXPECT_EQ(state.PixelsPerMilliamp, ppmBefore);
    EXPECT_EQ(labels.voltage[9], "400 v");
    // Ten voltage and five current labels.
    EXPECT_EQ(labels.order.size(), 15u);
    EXPECT_TRUE(canvas.segments.empty());
    EXPECT_EQ(canvas.clears, clearsBefore + 1);  // the plot area is not cleared a second time
}

// Settings are converted and stored one after another in the order Grid Lines, Step V, End I, End
// V, and then the rest. A failure halfway therefore leaves the earlier ones new and the later ones
// old, with no rollback. The labels and scale factors come after all of them and stay as they
// were.
TEST_F(RedrawTest, LettersInEndVStoreTheFieldsBeforeIt) {
    Redraw();
    const PlotState before = state;
    boxes.Set(Entry::GridLines, "5").Set(Entry::StepV, "3").Set(Entry::EndI, "60").Set(Entry::EndV, "abc");
    boxes.Set(Entry::Ra, "5000").Set(Entry::Bplus, "300").Set(Entry::Rk, "100");
    labels.order.clear();
    EXPECT_EQ(RedrawError(), "'abc' is not a valid integer value");
    EXPECT_EQ(state.GridLineCount, 5);
    EXPECT_EQ(state.StepV, 3.0);
    EXPECT_EQ(state.EndI, 60);
    EXPECT_EQ(state.EndV, before.EndV);
    EXPECT_EQ(state.Ra, before.Ra);
    EXPECT_EQ(state.Bplus, before.Bplus);
    EXPECT_EQ(state.Rk, before.Rk);
    EXPECT_EQ(state.VoltsPerPixel, before.VoltsPerPixel);
    EXPECT_EQ(state.PixelsPerMilliamp, before.PixelsPerMilliamp);
    EXPECT_TRUE(labels.order.empty());
    EXPECT_TRUE(canvas.segments.empty());
}

// The text is judged, not the value: 8.0 is whole but still refused.
TEST_F(RedrawTest, WholeNumberBoxRefusesDecimals) {
    boxes.Set(Entry::GridLines, "8.0");
    EXPECT_EQ(RedrawError(), "'8.0' is not a valid integer value");
}

TEST_F(RedrawTest, NegativeEndVDrawsNoCurvePointsAndStacksTheLabels) {
    boxes.Set(Entry::EndV, "-300");
    Redraw();
    EXPECT_EQ(state.EndV, -300);
    EXPECT_LT(state.VoltsPerPixel, 0);
    EXPECT_EQ(canvas.texts.size(), 9u);
    // The labels still appear, one for each curve, but all in the same place: x 437 is where
    // labels at the right edge go, and y 214 is 10 above the bottom.
    for (const auto& t : canvas.texts) EXPECT_EQ(t.at, (Point{437, 214})) << t.text;
    // Only grid and frame: 49 + 9 + 24 + 4 lines and four frame sides.
    EXPECT_EQ(canvas.segments.size(), 90u);
}

TEST_F(RedrawTest, NegativeStepVGivesPositiveGridVoltages) {
    boxes.Set(Entry::StepV, "-2").Set(Entry::GridLines, "3");
    Redraw();
    std::vector<std::string> texts;
    for (const auto& t : canvas.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "2", "4", "6"}));
}

// The number of curves is Grid Lines + 1, as the curve at 0 is always among them: 20 gives 21, and
// -1 gives none. Zero has to be typed as "00" here, since "0" is a null text and would blank the
// plot.
TEST_F(RedrawTest, CurveCountFollowsGridLines) {
    for (auto [text, curves] : {std::pair{"00", 1u}, std::pair{"-1", 0u}, std::pair{"20", 21u}}) {
        boxes.Set(Entry::GridLines, text);
        Redraw();
        EXPECT_EQ(canvas.texts.size(), curves) << text;
    }
}

TEST_F(RedrawTest, GridLinePositions) {
    // With no curves and no overlays, the segments are those of the grid and frame alone.
    boxes.Set(Entry::GridLines, "-1");
    Redraw();
    std::vector<int> silverX, blueX, silverY, blueY;
    for (const auto& s : canvas.segments) {
        if (s.colour == kBlack) continue;  // the frame
        const bool vertical = s.from.x == s.to.x;
        if (vertical) EXPECT_EQ(std::pair(s.from.y, s.to.y), std::pair(0, 224));
        else EXPECT_EQ(std::pair(s.from.x, s.to.x), std::pair(0, 462));
        if (s.colour == kSilver) (vertical ? silverX : silverY).push_back(vertical ? s.from.x : s.from.y);
        if (s.colour == kBlue) (vertical ? blueX : blueY).push_back(vertical ? s.from.x : s.from.y);
    }
    // Minor columns lie 462 / 50 = 9.24 pixels apart, each rounded on its own so that errors don't
    // add up: 27.72 becomes 28 and 36.96 becomes 37. Minor rows are 224 / 25 = 8.96 apart.
    ASSERT_EQ(silverX.size(), 49u);
    ASSERT_EQ(silverY.size(), 24u);
    EXPECT_EQ(std::vector<int>(silverX.begin(), silverX.begin() + 10),
              (std::vector<int>{9, 18, 28, 37, 46, 55, 65, 74, 83, 92}));
    // Every fifth minor column is also a major one, 46.2 pixels apart, so 46 and 92 occur in both
    // lists. Silver has to be drawn first for blue to show there.
    EXPECT_EQ(blueX, (std::vector<int>{46, 92, 139, 185, 231, 277, 323, 370, 416}));
    EXPECT_EQ(std::vector<int>(silverY.begin(), silverY.begin() + 10),
              (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 81, 90}));
    EXPECT_EQ(blueY, (std::vector<int>{45, 90, 134, 179}));
    // The frame comes last, black, round the plot area.
    const std::vector<Segment> frame(canvas.segments.end() - 4, canvas.segments.end());
    // The frame is one closed path from the top left corner: right, down, left and up again.
    const std::vector<Point> corners{{462, 0}, {462, 224}, {0, 224}, {0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frame[i].to, corners[i]);
        EXPECT_EQ(frame[i].colour, kBlack);
    }
    EXPECT_EQ(frame[0].from, (Point{0, 0}));
}

// Checks the colours that end up in the image, where lines drawn later cover earlier ones; a
// recorded list of segments cannot show that.
TEST(RedrawPixels, GridAndFrame) {
    testing::EnsureGuiApplication();
    PlotState state;
    FakeEntryBoxes boxes;
    boxes.Set(Entry::GridLines, "-1");
    FakeAxisLabels labels;
    RasterCanvas canvas(462, 224);
    platograph::Redraw(state, boxes, labels, canvas, Overlays{});
    const QImage& image = canvas.Image();
    const QRgb black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), silver = qRgb(192, 192, 192);
    for (int x = 0; x < 462; ++x) EXPECT_EQ(image.pixel(x, 0), black) << x;
    for (int y = 0; y < 224; ++y) EXPECT_EQ(image.pixel(0, y), black) << y;
    // The right and bottom sides of the frame are at x 462 and y 224, just beyond the last pixel
    // 461,223. The black found here lies under the grid lines, so it was put there before them.
    EXPECT_EQ(image.pixel(461, 223), black);
    const std::set<int> majorRows{45, 90, 134, 179};
    std::set<int> minorRows;
    for (int i = 1; i < 25; ++i) minorRows.insert(static_cast<int>(std::nearbyint(i * 224 / 25.0)));
    for (int y = 1; y < 224; ++y) {
        // Major rows must be tested first, because minorRows holds them too: 5 * 224 / 25 = 44.8
        // rounds to 45.
        const QRgb expected = majorRows.count(y) ? blue : minorRows.count(y) ? silver : black;
        EXPECT_EQ(image.pixel(461, y), expected) << y;
    }
    EXPECT_EQ(image.pixel(46, 223), blue);   // a major column crosses the bottom outline
    EXPECT_EQ(image.pixel(9, 223), silver);  // a minor one too
    EXPECT_EQ(image.pixel(46, 45), blue);    // horizontal lines lie over vertical ones
    EXPECT_EQ(image.pixel(9, 45), blue);
    EXPECT_EQ(image.pixel(46, 9), silver);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

// Every wide overlay on the default plot, alone over a plot without curves:
// no white pixel is left with pixels of the overlay on three or four sides.
// The overlay's pixels are those that differ from the plot without it.
TEST(RedrawPixels, WideLinesHaveNoHoles) {
    testing::EnsureGuiApplication();
    // Each call draws with new objects, so two images differ only by the overlay. The copy is a
    // deep one and stays valid after the local canvas is gone.
    const auto draw = [](Overlays on) {
        PlotState state;
        FakeEntryBoxes boxes;
        boxes.Set(Entry::GridLines, "-1");
        FakeAxisLabels labels;
        RasterCanvas canvas(462, 224);
        platograph::Redraw(state, boxes, labels, canvas, on);
        return canvas.Image().copy();
    };
    const QImage plain = draw(Overlays{});
    const std::pair<const char*, Overlays> cases[] = {{"Imax", {true, false, false, false, false}},
                                                      {"Vmax", {false, true, false, false, false}},
                                                      {"Wp", {false, false, true, false, false}},
                                                      {"RkLine", {false, false, false, true, false}},
                                                      {"LoadLine", {false, false, false, false, true}}};
    for (const auto& [name, on] : cases) {
        const QImage image = draw(on);
        // A pixel where the overlay has the same colour as the grid below it, such as the blue
        // load line on a blue grid line, does not count as part of the line.
        const auto line = [&](int x, int y) { return image.pixel(x, y) != plain.pixel(x, y) ? 1 : 0; };
        int linePixels = 0, holes = 0;
        // The outermost pixels are skipped so that all four neighbours lie inside the image.
        for (int y = 1; y < 223; ++y)
            for (int x = 1; x < 461; ++x) {
                linePixels += line(x, y);
                if (image.pixel(x, y) != qRgb(255, 255, 255)) continue;
                // The sum is compared first, so each pixel adds 0 or 1 to the count.
                holes += line(x - 1, y) + line(x + 1, y) + line(x, y - 1) + line(x, y + 1) >= 3;
            }
        // Guards against an overlay that was not drawn at all, which would have no holes either.
        EXPECT_GT(linePixels, 100) << name;
        EXPECT_EQ(holes, 0) << name;
    }
    // The hole a user saw first: between three red neighbours on the hyperbola.
    EXPECT_EQ(draw(cases[2].second).pixel(95, 41), qRgb(255, 0, 0));
}

TEST_F(RedrawTest, CurvesEndWhereTheyLeaveTheRange) {
    Redraw();
    ASSERT_EQ(canvas.texts.size(), 9u);
    // The last voltage each curve is drawn to. For curve 0, 76 V * 462 / 300 = 117.04, so it ends
    // at x 117.
    const int endVolts[] = {76, 110, 143, 176, 208, 239, 270, 286, 286};
    for (std::size_t i = 0; i < 9; ++i) {
        // segmentsBefore is the number of segments already on the canvas when the label was
        // written. A label follows its curve, so the segment just before it is the curve's last.
        const Segment& last = canvas.segments.at(canvas.texts[i].segmentsBefore - 1);
        EXPECT_EQ(last.to.x, RoundPixel(endVolts[i] * 462 / 300.0)) << "curve " << i;
        EXPECT_EQ(last.colour, kBlack);
    }
    // Every curve starts at the bottom-left corner with one segment per volt.
    const std::size_t firstCurveSegment = 90;
    EXPECT_EQ(canvas.segments[firstCurveSegment].from, (Point{0, 224}));
    // 77 segments for the voltages 0 to 76, both ends included, after the 90 of grid and frame.
    EXPECT_EQ(canvas.texts[0].segmentsBefore - firstCurveSegment, 77u);
}

TEST_F(RedrawTest, CurveLabelsAtTopAndRightEdge) {
    Redraw();
    struct Expected {
        const char* text;
        Point at;
    };
    // A curve that leaves through the top has its label 3 pixels left of its end, at y 1: curve 0
    // ends at x 117 and its label starts at 114. The last two curves reach the right edge instead,
    // where x is fixed at 437 and the height varies.
    const Expected expected[] = {{"0", {114, 1}},   {"-2", {166, 1}},  {"-4", {217, 1}},
                                 {"-6", {268, 1}},  {"-8", {317, 1}},  {"-10", {365, 1}},
                                 {"-12", {413, 1}}, {"-14", {437, 48}}, {"-16", {437, 130}}};
    ASSERT_EQ(canvas.texts.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(canvas.texts[i].text, expected[i].text);
        EXPECT_EQ(canvas.texts[i].at, expected[i].at) << expected[i].text;
        EXPECT_EQ(canvas.texts[i].fontName, "ariel");
        EXPECT_EQ(canvas.texts[i].pointSize, 9);
        EXPECT_EQ(canvas.texts[i].colour, kBlue);
    }
}

TEST_F(RedrawTest, LargeGridVoltageLabel) {
    boxes.Set(Entry::GridLines, "15").Set(Entry::StepV, "100");
    Redraw();
    ASSERT_EQ(canvas.texts.size(), 16u);
    // The last line is at 15 * 100 = 1500 V, and from there the label changes to thousands.
    EXPECT_EQ(canvas.texts.back().text, "-1.5 K");
}

// Vmax is drawn before Imax whatever the order of the flags. x 385 is 250 V at 300 V per 462
// pixels, and y 84 is (224 - 84) / 2.8 = 50 mA. Both lines stop 2 pixels short of the plot's
// edges.
TEST_F(RedrawTest, LimitLines) {
    overlays.Vmax = overlays.Imax = true;
    Redraw();
    const auto red = SegmentsOf(kRed, 2);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0].from, (Point{385, 2}));
    EXPECT_EQ(red[0].to, (Point{385, 222}));
    EXPECT_EQ(red[1].from, (Point{2, 84}));
    EXPECT_EQ(red[1].to, (Point{460, 84}));
}

TEST_F(RedrawTest, DissipationHyperbola) {
    overlays.Wp = true;
    Redraw();
    const auto red = SegmentsOf(kRed, 2);
    // One segment per pixel column, from where the hyperbola enters at the top to the right edge.
    // Column 77 is 50 V, which at 80 mA makes 4 W.
    ASSERT_EQ(red.size(), 462u - 77u);
    EXPECT_EQ(red.front().from, (Point{77, 0}));
    EXPECT_EQ(red.front().to, (Point{78, 3}));
    // 4 W at 300 V is 13.33 mA, or 37.3 pixels, so y is 224 - 37.3 = 186.7, rounded to 187.
    EXPECT_EQ(red.back().to, (Point{462, 187}));
    for (Point p : {Point{100, 52}, Point{200, 138}, Point{300, 167}, Point{400, 181}})
        EXPECT_EQ(red.at(static_cast<std::size_t>(p.x - 78)).to, p);
}

// At the right edge, 300 V, the 4 W hyperbola is still at 13.3 mA, above an axis that ends at 5
// mA. The overlay is left out and the rest of the plot is drawn as usual.
TEST_F(RedrawTest, NoHyperbolaWhenItMissesTheTopEdge) {
    overlays.Wp = true;
    boxes.Set(Entry::EndI, "5");
    Redraw();
    EXPECT_TRUE(SegmentsOf(kRed, 2).empty());
    EXPECT_EQ(canvas.texts.size(), 9u);
}

TEST_F(RedrawTest, NegativeEndIFailsWhereTheHyperbolaPassesZeroVolts) {
    overlays.Wp = true;
    boxes.Set(Entry::EndI, "-1");
    EXPECT_EQ(RedrawError(), "Floating point division by zero");
    // The hyperbola comes before the curves, so its fault leaves no curve label on the canvas.
    EXPECT_TRUE(canvas.texts.empty());
}

TEST_F(RedrawTest, BiasLineCurrents) {
    const PlotState s = DefaultState();
    BiasLineSearch search(s.Tube.Model, s.Rk, s.EndI);
    std::vector<double> ip(301);
    // One search object is asked volt by volt in rising order. The figures below hold for that
    // walk. They are in amperes, while the axis end given to the search is in milliamperes.
    for (int v = 0; v <= 300; ++v) ip[static_cast<std::size_t>(v)] = search.CurrentAt(v);
    EXPECT_EQ(ip[0], 0.0);
    EXPECT_NEAR(ip[1], 0.08e-3, 1e-12);
    EXPECT_NEAR(ip[10], 0.9e-3, 1e-12);
    EXPECT_NEAR(ip[100], 9.2e-3, 1e-12);
    EXPECT_NEAR(ip[200], 18.15e-3, 1e-12);
    EXPECT_NEAR(ip[300], 27.3e-3, 1e-12);
    for (std::size_t v = 1; v <= 300; ++v) EXPECT_GE(ip[v], ip[v - 1]);
}

TEST_F(RedrawTest, BiasLineSegments) {
    overlays.RkLine = true;
    Redraw();
    const auto maroon = SegmentsOf(kMaroon, 2);
    ASSERT_EQ(maroon.size(), 301u);
    EXPECT_EQ(maroon.front().from, (Point{0, 224}));
    // 27.3 mA at 300 V, the last value checked in BiasLineCurrents, gives 224 - 27.3 * 2.8 =
    // 147.6, so y is 148.
    EXPECT_EQ(maroon.back().to, (Point{462, 148}));
}

TEST_F(RedrawTest, BiasLineStopsAtTheTopOfTheCurrentAxis) {
    PlotState s = DefaultState();
    s.EndI = 5;
    s.Rk = -100;  // the tested sum then stays below the volt
    BiasLineSearch search(s.Tube.Model, s.Rk, s.EndI);
    double ip = 0;
    for (int v = 0; v <= 300; ++v) ip = search.CurrentAt(v);
    EXPECT_NEAR(ip, 5e-3, 1e-5);
    // The search may pass the axis end but not stop short of it: the result is 5 mA or less than
    // 0.01 mA above.
    EXPECT_GE(ip, 5e-3);
}

TEST_F(RedrawTest, LoadLine) {
    overlays.LoadLine = true;
    Redraw();
    auto blue = SegmentsOf(kBlue, 2);
    ASSERT_EQ(blue.size(), 1u);
    // 200 V over 10000 ohm is 20 mA at 0 V, or 56 pixels, so the line starts at y 168. It meets
    // zero current at 200 V, which is x 308.
    EXPECT_EQ(blue[0].from, (Point{0, 168}));
    EXPECT_EQ(blue[0].to, (Point{308, 224}));
    boxes.Set(Entry::Ra, "1000");
    Redraw();
    blue = SegmentsOf(kBlue, 2);
    ASSERT_EQ(blue.size(), 1u);
    // With 1000 ohm the current at 0 V would be 200 mA, beyond the 80 mA axis. The line is
    // therefore cut at the top edge, where the voltage is 200 - 0.080 * 1000 = 120 V, or x 185.
    EXPECT_EQ(blue[0].from, (Point{185, 0}));
    EXPECT_EQ(blue[0].to, (Point{308, 224}));
}

TEST_F(RedrawTest, StagesInOrder) {
    overlays = kAllOverlays;
    Redraw();
    // Runs of segments of one pen, in drawing order.
    std::vector<std::pair<Rgb, int>> runs;
    // Neighbouring segments with the same pen merge into one run, so the limit lines and the
    // hyperbola together make up the single red entry.
    for (const auto& s : canvas.segments)
        if (runs.empty() || runs.back() != std::pair(s.colour, s.width)) runs.push_back({s.colour, s.width});
    const std::vector<std::pair<Rgb, int>> expected{{kSilver, 1}, {kBlue, 1},   {kSilver, 1},
                                                    {kBlue, 1},   {kBlack, 1},  {kRed, 2},
                                                    {kMaroon, 2}, {kBlack, 1},  {kBlue, 2}};
    EXPECT_EQ(runs, expected);
    // Each label follows its curve: the first comes after the bias line, the last before the load line.
    ASSERT_EQ(canvas.texts.size(), 9u);
    // Grid and frame, two limit lines, 385 hyperbola segments and 301 bias line segments all come
    // before the first curve.
    EXPECT_GT(canvas.texts.front().segmentsBefore, 90u + 2u + 385u + 301u);
    EXPECT_EQ(canvas.texts.back().segmentsBefore, canvas.segments.size() - 1);
}

struct DrawErrorCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique in its suite.
    const char* name;
    Entry box;
    const char* text;
    Overlays overlays;
    const char* message;
};

class DrawErrors : public RedrawTest, public ::testing::WithParamInterface<DrawErrorCase> {};

// An arithmetic fault while drawing ends the redraw; the grid drawn before stays.
TEST_P(DrawErrors, KeepWhatWasDrawn) {
    boxes.Set(GetParam().box, GetParam().text);
    overlays = GetParam().overlays;
    EXPECT_EQ(RedrawError(), GetParam().message);
    EXPECT_GE(canvas.segments.size(), 90u);
    // Segment 89 is the last side of the frame, which ends back in the top left corner, so grid
    // and frame were complete before the fault.
    EXPECT_EQ(canvas.segments[89].to, (Point{0, 0}));
}

// A zero End V passes the scale step, as 0 / 462 is simply 0, and fails only in the first stage
// that divides by it. That is why the message depends on the overlays. "00" and "-0" get this far
// because they are not null texts. A Step V of 1e308 overflows once it is doubled for the second
// line.
INSTANTIATE_TEST_SUITE_P(
    Stages, DrawErrors,
    ::testing::Values(
        DrawErrorCase{"ZeroEndVInCurves", Entry::EndV, "00", Overlays{}, "Invalid floating point operation"},
        DrawErrorCase{"ZeroEndVInVmax", Entry::EndV, "-0", Overlays{false, true}, "Floating point division by zero"},
        DrawErrorCase{"ZeroRaInLoadLine", Entry::Ra, "00", Overlays{false, false, false, false, true},
                      "Floating point division by zero"},
        DrawErrorCase{"HugeRkInBiasLine", Entry::Rk, "1e300", Overlays{false, false, false, true, false},
                      "Floating point overflow"},
        DrawErrorCase{"GridVoltageOverflows", Entry::StepV, "1e308", Overlays{}, "Floating point overflow"},
        DrawErrorCase{"HugeBplus", Entry::Bplus, "1e12", Overlays{false, false, false, false, true},
                      "Pixel coordinate out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RedrawTest, NextRedrawStartsAfresh) {
    testing::EnsureGuiApplication();
    RasterCanvas raster(462, 224), fresh(462, 224);
    PlotState freshState;
    FakeEntryBoxes freshBoxes;
    FakeAxisLabels freshLabels;
    overlays = kAllOverlays;
    // A zero Ra fails only in the load line, the last stage, so the failed redraw leaves an almost
    // complete plot behind. Any remnant of it would make the two images differ.
    boxes.Set(Entry::Ra, "00");
    EXPECT_THROW(platograph::Redraw(state, boxes, labels, raster, overlays), ArithmeticError);
    boxes.Set(Entry::Ra, "10000");
    platograph::Redraw(state, boxes, labels, raster, overlays);
    platograph::Redraw(freshState, freshBoxes, freshLabels, fresh, overlays);
    EXPECT_EQ(raster.Image(), fresh.Image());
}

struct ExampleCase {
    const char* name;
    // Holds only the entries that differ from the defaults; the other boxes keep their texts.
    std::vector<std::pair<Entry, const char*>> texts;
};

class SpecialEntries : public RedrawTest, public ::testing::WithParamInterface<ExampleCase> {};

// Entries outside the drop-down lists that must still plot, with every overlay on.
TEST_P(SpecialEntries, Plot) {
    for (const auto& [box, text] : GetParam().texts) boxes.Set(box, text);
    overlays = kAllOverlays;
    EXPECT_EQ(RedrawError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SpecialEntries,
    ::testing::Values(ExampleCase{"EndV1", {{Entry::EndV, "1"}}},
                      ExampleCase{"EndI1675", {{Entry::EndI, "1675"}}},
                      ExampleCase{"EndI1000", {{Entry::EndI, "1000"}}},
                      ExampleCase{"FifteenCurvesOf100V", {{Entry::GridLines, "15"}, {Entry::StepV, "100"}}},
                      ExampleCase{"Heaviest",
                                  {{Entry::EndV, "2000"}, {Entry::EndI, "500"}, {Entry::GridLines, "20"},
                                   {Entry::StepV, "1"}, {Entry::Rk, "4990"}, {Entry::Ra, "1000000"},
                                   {Entry::Bplus, "2000"}}},
                      ExampleCase{"StepV700", {{Entry::StepV, "700"}, {Entry::GridLines, "20"}}},
                      ExampleCase{"SmallRa", {{Entry::Ra, "100"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    Entry box;
    const char* text;
    const char* message;
};

class OversizeEntries : public RedrawTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(OversizeEntries, AreRefusedAtTheirConversion) {
    Redraw();
    const PlotState before = state;
    boxes.Set(Entry::StepV, "3").Set(GetParam().box, GetParam().text);
    EXPECT_EQ(RedrawError(), GetParam().message);
    EXPECT_EQ(state.StepV, GetParam().box == Entry::GridLines ? before.StepV : 3.0);
    EXPECT_EQ(state.EndV, before.EndV);
    EXPECT_TRUE(canvas.segments.empty());
}

// The bounds themselves are accepted; 5001, 2001 and -51 are the nearest whole numbers outside
// them.
INSTANTIATE_TEST_SUITE_P(
    Bounds, OversizeEntries,
    ::testing::Values(
        RangeCase{"EndVMillion", Entry::EndV, "1000000", "End V must lie between -5000 and 5000"},
        RangeCase{"EndVJustOver", Entry::EndV, "5001", "End V must lie between -5000 and 5000"},
        RangeCase{"EndVNegative", Entry::EndV, "-5001", "End V must lie between -5000 and 5000"},
        RangeCase{"EndIMillion", Entry::EndI, "1000000", "End I must lie between -2000 and 2000"},
        RangeCase{"EndIJustOver", Entry::EndI, "2001", "End I must lie between -2000 and 2000"},
        RangeCase{"GridLinesHuge", Entry::GridLines, "2147483647", "# Grid Lines must lie between -50 and 50"},
        RangeCase{"GridLinesNegative", Entry::GridLines, "-51", "# Grid Lines must lie between -50 and 50"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest accepted entries, every overlay on, in the real canvas: they end
// normally or with an arithmetic fault. Their speed is held by the redraw fuzz
// target, whose corpus carries them.
TEST(BoundedWork, SlowestAcceptedRedrawsEndNormallyOrWithAnArithmeticFault) {
    testing::EnsureGuiApplication();
    const std::vector<std::vector<std::pair<Entry, const char*>>> cases{
        {{Entry::EndV, "5000"}, {Entry::EndI, "2000"}, {Entry::GridLines, "50"}, {Entry::StepV, "100"},
         {Entry::Rk, "-0.001"}},
        {{Entry::EndV, "5000"}, {Entry::EndI, "2000"}, {Entry::GridLines, "50"}, {Entry::StepV, "-1"},
         {Entry::Rk, "-1000"}},
        {{Entry::EndV, "5000"}, {Entry::EndI, "-2000"}, {Entry::GridLines, "50"}, {Entry::StepV, "20"}},
        {{Entry::EndV, "1"}, {Entry::EndI, "-1"}},
    };
    for (const auto& texts : cases) {
        PlotState state;
        FakeEntryBoxes boxes;
        for (const auto& [box, text] : texts) boxes.Set(box, text);
        FakeAxisLabels labels;
        RasterCanvas canvas(462, 224);
        try {
            // Nothing is asserted about the result. An exception of another type is not caught
            // here and makes the test fail.
            platograph::Redraw(state, boxes, labels, canvas, kAllOverlays);
        } catch (const ArithmeticError&) {
        }
    }
}

}  // namespace
}  // namespace platograph
