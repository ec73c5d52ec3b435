// SPDX-License-Identifier: GPL-3.0-or-later
// The curve data: the points follow the redraw exactly (every curve point,
// load-line end and bias-line point lands on the pixel the redraw drew, bias
// currents equal the plot's BiasLineSearch), and the CSV text, read back by
// Python's csv module without options, gives PlateCurrent on every curve row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/fakes.h"
#include "export/curvedata.h"
#include "model/arith.h"
#include "model/tubemath.h"
#include "support/recordingcanvas.h"
#include "output/curvedatasettings.h"
#include "plot/redraw.h"

namespace platograph {
namespace {

using testing::FakeAxisLabels;
using testing::FakeEntryBoxes;
using Point = RecordingCanvas::Point;

constexpr std::int32_t kWidth = 462, kHeight = 224;

// The settings of a completed redraw, as the window hands them to the export.
CurveDataSettings SettingsOf(const PlotState& s, const Overlays& o) { return CurveDataSettingsOf(s, o); }

struct PlotCase {
    const char* name;
    const char* gridLines;
    const char* gridV;
    const char* endV;
    const char* endI;
    const char* ra;
    const char* bplus;
    const char* rk;
};

// Curves that end at the current limit and at the voltage limit, a load line
// that enters through the left edge and one through the top, more volts than
// pixels, fractional and negative steps.
const PlotCase kPlots[] = {
    {"window defaults", "8", "2", "300", "80", "10000", "200", "590"},
    {"load line through the top edge", "8", "2", "300", "80", "1000", "250", "590"},
    {"curves end at End V", "5", "3", "120", "2000", "10000", "100", "1000"},
    {"more volts than pixels", "10", "1.5", "1000", "40", "47000", "900", "2200"},
    {"positive grids", "4", "-1", "200", "100", "5000", "180", "0"},
};

class CurveDataTest : public ::testing::TestWithParam<PlotCase> {
protected:
    void Redraw() {
        const auto& c = GetParam();
        boxes.Set(Entry::GridLines, c.gridLines).Set(Entry::StepV, c.gridV).Set(Entry::EndV, c.endV);
        boxes.Set(Entry::EndI, c.endI).Set(Entry::Ra, c.ra).Set(Entry::Bplus, c.bplus).Set(Entry::Rk, c.rk);
        platograph::Redraw(state, boxes, labels, canvas, overlays);
    }
    Point Map(double volts, double milliamps) const {
        return {RoundPixel(CheckedDivide(volts, state.VoltsPerPixel)),
                RoundPixel(kHeight - milliamps * state.PixelsPerMilliamp)};
    }
    std::vector<RecordingCanvas::Segment> SegmentsOf(Rgb colour, int width) const {
        std::vector<RecordingCanvas::Segment> out;
        for (const auto& s : canvas.segments)
            if (s.colour == colour && s.width == width) out.push_back(s);
        return out;
    }

    PlotState state;
    FakeEntryBoxes boxes;
    FakeAxisLabels labels;
    RecordingCanvas canvas{kWidth, kHeight};
    Overlays overlays{false, false, false, true, true};
};

TEST_P(CurveDataTest, PointsLandWhereTheRedrawDrewThem) {
    Redraw();
    const auto points = CurveDataPoints(SettingsOf(state, overlays));

    std::vector<CurvePoint> curve, load, bias;
    for (const auto& p : points) {
        auto& list = p.Kind == CurvePointKind::Curve ? curve : p.Kind == CurvePointKind::Load ? load : bias;
        list.push_back(p);
    }
    // the kinds come in blocks: curves, load, bias
    ASSERT_EQ(points.size(), curve.size() + load.size() + bias.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto expected = i < curve.size()                 ? CurvePointKind::Curve
                              : i < curve.size() + load.size() ? CurvePointKind::Load
                                                               : CurvePointKind::Bias;
        ASSERT_EQ(points[i].Kind, expected) << i;
    }

    // The curves: black one-pixel segments after the four of the frame, one per point.
    const auto black = SegmentsOf(kBlack, 1);
    ASSERT_EQ(black.size(), 4 + curve.size());
    int curvesStarted = 0;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_EQ(black[4 + i].to, Map(curve[i].PlateV, curve[i].PlateMa)) << "curve point " << i;
        if (curve[i].PlateV == 0) {
            EXPECT_EQ(*curve[i].GridV, -curvesStarted * state.StepV);
            ++curvesStarted;
        }
        EXPECT_EQ(curve[i].GridV, curve[i - (curve[i].PlateV == 0 ? 0 : 1)].GridV) << "one grid voltage per curve";
    }
    EXPECT_EQ(curvesStarted, state.GridLineCount + 1);

    // The load line: one wide blue segment between the two end points.
    const auto blue = SegmentsOf(kBlue, 2);
    ASSERT_EQ(blue.size(), 1u);
    ASSERT_EQ(load.size(), 2u);
    EXPECT_EQ(blue[0].from, Map(load[0].PlateV, load[0].PlateMa));
    EXPECT_EQ(blue[0].to, Map(load[1].PlateV, load[1].PlateMa));
    for (const auto& p : load) {
        EXPECT_FALSE(p.GridV.has_value());
        EXPECT_NEAR(p.PlateMa, (state.Bplus - p.PlateV) / state.Ra * 1000, 1e-12 * state.EndI) << "on the load line";
    }

    // The bias line: one maroon point per whole volt, currents as the plot's
    // own search gives them; a row for each that lies on the line (where the
    // plot holds the line at End I along the top edge, none).
    const auto maroon = SegmentsOf(kMaroon, 2);
    ASSERT_EQ(maroon.size(), static_cast<std::size_t>(state.EndV) + 1);
    BiasLineSearch search(state.Tube.Model, state.Rk, state.EndI);
    std::size_t row = 0;
    for (std::int32_t v = 0; v <= state.EndV; ++v) {
        const double ip = search.CurrentAt(v);
        if (search.HeldAtEndI()) continue;
        ASSERT_LT(row, bias.size()) << v << " V";
        EXPECT_EQ(bias[row].PlateV, static_cast<double>(v));
        EXPECT_EQ(bias[row].PlateMa, ip * 1000) << v << " V";
        EXPECT_EQ(*bias[row].GridV, -state.Rk * ip) << v << " V";
        EXPECT_EQ(maroon[static_cast<std::size_t>(v)].to, Map(bias[row].PlateV, bias[row].PlateMa)) << v << " V";
        ++row;
    }
    EXPECT_EQ(row, bias.size());
}

// Every bias row lies on the bias line: its plate-supply voltage is reached
// at its current (PlateVoltage at grid -Rk·Ip, plus Rk·Ip) and not yet one
// search step below it, also where the line leaves the plot through the top
// edge and the plot draws it along that edge.
TEST(CurveData, BiasRowsLieOnTheBiasLine) {
    struct Case {
        std::int32_t endV, endI;
        double rk;
        bool inside;  // the line stays inside the plot: a row for every volt
    };
    for (const Case& c : {Case{300, 80, 590, true}, Case{300, 10, 100, false}, Case{200, 100, 0, false}}) {
        CurveDataSettings s;
        s.EndV = c.endV;
        s.EndI = c.endI;
        s.Rk = c.rk;
        s.Bplus = 200;
        s.BiasLine = true;
        std::size_t rows = 0;
        for (const CurvePoint& p : CurveDataPoints(s)) {
            if (p.Kind != CurvePointKind::Bias) continue;
            ++rows;
            const double ip = p.PlateMa / 1000;
            const auto total = [&](double a) { return PlateVoltage(-c.rk * a, a, s.Model) + c.rk * a; };
            EXPECT_GE(total(ip), p.PlateV) << p.PlateV << " V, Rk " << c.rk;
            if (ip > 0) {
                EXPECT_LT(total(ip - 1e-5), p.PlateV) << p.PlateV << " V, Rk " << c.rk;
            }
            EXPECT_LE(p.PlateMa, c.endI);
        }
        if (c.inside)
            EXPECT_EQ(rows, static_cast<std::size_t>(c.endV) + 1);
        else
            EXPECT_LT(rows, static_cast<std::size_t>(c.endV)) << "Rk " << c.rk << ": leaves through the top";
        EXPECT_GT(rows, 10u);
    }
}

TEST_P(CurveDataTest, PythonReadsTheCsvAndEveryCurveRowIsPlateCurrent) {
    Redraw();
    const auto settings = SettingsOf(state, overlays);
    const auto points = CurveDataPoints(settings);

    const auto dir = std::filesystem::temp_directory_path();
    const auto csvPath = dir / ("platograph-curves-" + std::to_string(::getpid()) + ".csv");
    const auto outPath = dir / ("platograph-curves-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(csvPath, std::ios::binary) << CurveDataCsv(settings);
    // Python's csv module with its defaults; each number printed in hexadecimal, exactly.
    const std::string script =
        "import csv, sys\n"
        "with open(sys.argv[1], newline='') as f:\n"
        "    rows = list(csv.DictReader(f))\n"
        "for r in rows:\n"
        "    g = float.hex(float(r['grid_v'])) if r['grid_v'] else '-'\n"
        "    print(r['kind'], g, float.hex(float(r['plate_v'])), float.hex(float(r['plate_ma'])))\n";
    const std::string command = "python3 -c \"" + script + "\" '" + csvPath.string() + "' > '" + outPath.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 could not read the CSV";
    std::ifstream out(outPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    std::filesystem::remove(csvPath);
    std::filesystem::remove(outPath);

    ASSERT_EQ(lines.size(), points.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string kind, grid, plate, ma;
        fields >> kind >> grid >> plate >> ma;
        const double v = std::strtod(plate.c_str(), nullptr);
        const double milliamps = std::strtod(ma.c_str(), nullptr);
        EXPECT_EQ(kind, CurvePointKindName(points[i].Kind));
        EXPECT_EQ(v, points[i].PlateV) << i;
        EXPECT_EQ(milliamps, points[i].PlateMa) << i;
        if (kind == "curve") {
            const double eg = std::strtod(grid.c_str(), nullptr);
            EXPECT_EQ(milliamps, std::max(0.0, PlateCurrent(eg, v, settings.Model)) * 1000)
                << "Eg " << eg << " V, Ep " << v << " V";
        }
        if (kind == "load") {
            EXPECT_EQ(grid, "-");
        }
    }
}

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Plots, CurveDataTest, ::testing::ValuesIn(kPlots));

TEST(CurveData, OverlaysOffGiveCurveRowsOnly) {
    CurveDataSettings s;
    s.EndV = 300;
    s.EndI = 80;
    s.Bplus = 200;
    for (const auto& p : CurveDataPoints(s)) EXPECT_EQ(p.Kind, CurvePointKind::Curve);
}

TEST(CurveData, NegativeEndVDrawsNothingAndZeroRaIsAnError) {
    CurveDataSettings s;
    s.EndV = -10;
    s.EndI = 80;
    s.BiasLine = true;
    EXPECT_TRUE(CurveDataPoints(s).empty());
    s.EndV = 300;
    s.LoadLine = true;
    s.Ra = 0;
    s.Bplus = 200;
    EXPECT_THROW(CurveDataPoints(s), ArithmeticError);
}

// ----------------------------------------------------------------------- CSV text

TEST(Csv, HeaderAndRowsEndInCrLf) {
    const std::string text = CurvePointsCsv({{CurvePointKind::Curve, -2.0, 100, 0.1 + 0.2},
                                             {CurvePointKind::Load, std::nullopt, 200, 0},
                                             {CurvePointKind::Bias, -0.0, 0, 0}});
    EXPECT_EQ(text,
              "kind,grid_v,plate_v,plate_ma\r\n"
              "curve,-2,100,0.30000000000000004\r\n"
              "load,,200,0\r\n"
              "bias,0,0,0\r\n");
}

struct FieldCase {
    const char* text;
    const char* written;
};

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesOnlyWhatNeedsIt) { EXPECT_EQ(CsvField(GetParam().text), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest,
                         ::testing::Values(FieldCase{"", ""}, FieldCase{"curve", "curve"},
                                           FieldCase{"-1.5e-07", "-1.5e-07"}, FieldCase{"a,b", "\"a,b\""},
                                           FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           FieldCase{"two\nlines", "\"two\nlines\""},
                                           FieldCase{"cr\r", "\"cr\r\""}, FieldCase{" padded ", " padded "}));

TEST(Csv, NonFiniteNumberIsAnError) {
    EXPECT_THROW(CurvePointsCsv({{CurvePointKind::Curve, 0.0, 1, std::nan("")}}), ArithmeticError);
    EXPECT_THROW(CurvePointsCsv({{CurvePointKind::Curve, HUGE_VAL, 1, 1}}), ArithmeticError);
}

}  // namespace
}  // namespace platograph
