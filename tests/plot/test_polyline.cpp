// SPDX-License-Identifier: GPL-3.0-or-later
// The raster canvas's batch of lines: Polyline gives exactly the pixels of
// LineTo to each point in turn, and leaves the pen at the same place, for
// zero-length, one-pixel and long steps, points billions of pixels away,
// every pen width and scale, and lines drawn while a clear is pending; and
// whole redraws, faults part way included, draw the same through it as line
// by line.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using Points = std::vector<PixelPoint>;

// Steps of at most `stepMax` pixels each way (zero-length ones included), now
// and then a jump of up to `jump` pixels, from `start`: a random walk that
// wanders in and out of the image.
Points RandomWalk(unsigned seed, PixelPoint start, int count, int stepMax, int jumpEvery, std::int32_t jump) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-stepMax, stepMax), pick(0, jumpEvery), far(-jump, jump);
    Points points;
    PixelPoint p = start;
    for (int i = 0; i < count; ++i) {
        const bool jumps = pick(rng) == 0;
        const std::int64_t x = std::int64_t{p.x} + (jumps ? far(rng) : step(rng));
        const std::int64_t y = std::int64_t{p.y} + (jumps ? far(rng) : step(rng));
        p = {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, kMin, kMax)),
             static_cast<std::int32_t>(std::clamp<std::int64_t>(y, kMin, kMax))};
        points.push_back(p);
        if (pick(rng) == 1) points.push_back(p);  // a zero-length step
    }
    return points;
}

// Points anywhere: near the image, far away and at the ends of the range.
Points RandomAnywhere(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 3), near(-30, 500);
    std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
    const std::int32_t ends[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    std::uniform_int_distribution<int> end(0, 6);
    auto coordinate = [&] {
        switch (kind(rng)) {
            case 0:
            case 1: return near(rng);
            case 2: return any(rng);
            default: return ends[end(rng)];
        }
    };
    Points points;
    for (int i = 0; i < count; ++i) points.push_back({coordinate(), coordinate()});
    return points;
}

// A plate curve's shape: End V 2000 over 462 columns, rising ever faster to the top.
Points CurveLike() {
    Points points;
    for (int v = 0; v <= 2000; ++v) {
        const double x = v * 462.0 / 2000.0, y = 224.0 - 0.00006 * v * v;
        points.push_back({static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
    }
    return points;
}

const Points kHandPicked{
    {5, 5},   {5, 5},   {6, 5},     {6, 6},     {6, 6},   {5, 7},    {4, 6},    {4, 5},   {5, 4},  // short steps
    {40, 9},  {40, 9},  {41, 10}, {43, 11}, {41, 13}, {42, 15}, {42, 13}, {40, 13}, {42, 12},  // two pixels
    {40, 9},  {40, 9},  {41, 10},   {2, 30},    {3, 31},  {3, 31},   {0, 0},    {-1, -1}, {0, 0},  // long, the corner
    {-1, 0},  {-2, 3},  {-1, 4},    {-1, 5},    {0, 6},   {461, 223}, {462, 224}, {461, 223},      // left and far corner
    {462, 223}, {463, 222}, {6, 223}, {6, 224}, {6, 225}, {7, 224},  {kMax, 5}, {kMax, 6},        // bottom edge, far right
    {10, 10}, {kMin, kMin}, {kMin + 1, kMin}, {20, 20}, {kMax, kMin}, {kMin, kMax}, {30, 2},      // the range's ends
    {-2000000000, 100}, {2000000000, 101}, {2000000000, 102}, {8, 8}, {8, 9}, {9, 9}, {9, 9},
    {300, 150}, {300, 150}};  // ends with a zero-length step where nothing else was drawn

struct PolylineCase {
    const char* name;
    std::int32_t width, height;  // pixels
    PixelPoint start;            // the pen before the batch
    Points points;
};

const std::vector<PolylineCase>& Cases() {
    static const std::vector<PolylineCase> cases{
        {"HandPicked", 462, 224, {0, 224}, kHandPicked},
        {"HandPickedSmallImage", 7, 5, {3, 3}, kHandPicked},
        {"HandPickedOnePixelImage", 1, 1, {0, 0}, kHandPicked},
        {"HandPickedNoImage", 0, 0, {0, 0}, kHandPicked},
        {"WalkAcrossEdges", 40, 30, {-3, -3}, RandomWalk(1, {-3, -3}, 4000, 1, 60, 12)},
        {"WideWalkAcrossEdges", 12, 8, {-3, -3}, RandomWalk(6, {-3, -3}, 6000, 3, 80, 9)},
        {"WalkWithLongJumps", 462, 224, {0, 224}, RandomWalk(2, {0, 224}, 4000, 2, 20, 400)},
        {"WalkFromFarAway", 462, 224, {0, 0}, RandomWalk(3, {0, 0}, 2000, 2, 10, 2000000000)},
        {"Anywhere", 462, 224, {0, 0}, RandomAnywhere(4, 3000)},
        {"AnywhereSmallImage", 9, 6, {0, 0}, RandomAnywhere(5, 3000)},
        {"CurveLike", 462, 224, {0, 224}, CurveLike()},
        {"Empty", 462, 224, {3, 4}, {}},
    };
    return cases;
}

struct Pen {
    int width;
    double scale;
    bool clearPending;  // Clear() just before: vertical lines go into the clear's rows
};

std::string Describe(const PolylineCase& c, const Pen& pen) {
    return std::string(c.name) + ", pen " + std::to_string(pen.width) + " at scale " + std::to_string(pen.scale) +
           (pen.clearPending ? ", clear pending" : "");
}

void Prepare(RasterCanvas& canvas, const PolylineCase& c, const Pen& pen) {
    canvas.SetScale(pen.scale);
    canvas.Resize(c.width, c.height);
    canvas.Clear();
    if (!pen.clearPending) canvas.Image();  // the clear done
    canvas.SetPen(kRed, pen.width);
    canvas.MoveTo(c.start.x, c.start.y);
}

// The first pixel where two images differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

TEST(Polyline, DrawsExactlyThePixelsOfLineToEachPoint) {
    const Pen pens[] = {{1, 1.0, false}, {2, 1.0, false}, {3, 1.0, false}, {1, 2.0, false},
                        {2, 2.0, false}, {1, 1.0, true},  {2, 1.0, true}};
    // The pen's own steps into and through the clear's rows, ahead of the others.
    Points verticals{{10, 224}, {10, -1}, {10, 230}, {11, 230}, {11, -5}};
    for (const PolylineCase& c : Cases())
        for (const Pen& pen : pens) {
            RasterCanvas batch, single;
            Prepare(batch, c, pen);
            Prepare(single, c, pen);
            Points points = c.points;
            if (pen.clearPending) points.insert(points.begin(), verticals.begin(), verticals.end());
            batch.Polyline(points);
            for (const PixelPoint& p : points) single.LineTo(p.x, p.y);
            ASSERT_EQ(batch.Image(), single.Image())
                << Describe(c, pen) << ": " << FirstDifference(batch.Image(), single.Image());
            // The pen stays at the last point: a further line starts there in both.
            for (RasterCanvas* canvas : {&batch, &single}) {
                canvas->SetPen(kBlue, 1);
                canvas->LineTo(c.width / 2, c.height / 2);
            }
            ASSERT_EQ(batch.Image(), single.Image()) << Describe(c, pen) << ", the pen after the batch";
        }
}

// A canvas without a batch path: Canvas::Polyline's LineTo to each point,
// into the raster canvas underneath.
class LineByLine : public Canvas {
public:
    explicit LineByLine(RasterCanvas& canvas) : canvas_(canvas) {}
    std::int32_t Width() const override { return canvas_.Width(); }
    std::int32_t Height() const override { return canvas_.Height(); }
    double Scale() const override { return canvas_.Scale(); }
    void Clear() override { canvas_.Clear(); }
    void SetPen(Rgb colour, int width) override { canvas_.SetPen(colour, width); }
    void MoveTo(std::int32_t x, std::int32_t y) override { canvas_.MoveTo(x, y); }
    void LineTo(std::int32_t x, std::int32_t y) override { canvas_.LineTo(x, y); }
    void SetFont(const std::string& name, int pointSize, Rgb colour) override {
        canvas_.SetFont(name, pointSize, colour);
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override { canvas_.TextOut(x, y, text); }

private:
    RasterCanvas& canvas_;
};

struct RedrawCase {
    const char* name;
    std::array<const char*, 7> texts;  // tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk
    std::int32_t width, height;
    const char* error;    // the message the redraw ends with, "" for none
    bool overlays = true;  // all five on, or all off
};

const RedrawCase kRedraws[] = {
    {"Heaviest", {"500", "1", "20", "2000", "10000", "200", "4990"}, 462, 224, ""},
    {"Default", {"80", "2", "8", "300", "10000", "200", "590"}, 462, 224, ""},
    {"Widest", {"2000", "100", "50", "5000", "1000", "400", "10"}, 462, 224, ""},
    {"NegativeRk", {"100", "5", "12", "1000", "5000", "400", "-590"}, 462, 224, ""},
    {"TinyPlot", {"80", "2", "8", "300", "10000", "200", "590"}, 3, 2, ""},
    // Curves at grid voltages of +10 kV and up, far outside the plot, then a load line out of range.
    {"HugeGridVoltagesAndBplus", {"7", "-1e4", "20", "2000", "10000", "1e300", "1e8"}, 462, 224,
     "Pixel coordinate out of range"},
    {"BiasLineOverflows", {"1200", "2", "8", "5000", "10000", "200", "1e300"}, 462, 224, "Floating point overflow"},
    {"GridVoltageOverflows", {"80", "1e308", "8", "300", "10000", "200", "590"}, 462, 224,
     "Floating point overflow"},
    // The first curve's column at 0 V is 0 / 0: the point is drawn by LineTo and
    // fails there (without the Vmax line, which would fail first).
    {"ZeroEndV", {"80", "2", "8", "00", "10000", "200", "590"}, 462, 224, "Invalid floating point operation", false},
    {"HyperbolaThroughZeroVolts", {"-80", "2", "8", "300", "10000", "200", "590"}, 462, 224,
     "Floating point division by zero"},
};

struct Redrawn {
    QImage image;
    std::string error;
};

Redrawn Redraw(const RedrawCase& c, double scale, bool batch) {
    testing::EnsureGuiApplication();
    testing::FakeEntryBoxes boxes;
    for (std::size_t i = 0; i < kAllEntries.size(); ++i) boxes.Set(kAllEntries[i], c.texts[i]);
    testing::FakeAxisLabels labels;
    RasterCanvas raster;
    raster.SetScale(scale);
    raster.Resize(c.width, c.height);
    LineByLine lineByLine(raster);
    PlotState state;
    Redrawn r;
    try {
        platograph::Redraw(state, boxes, labels, batch ? static_cast<Canvas&>(raster) : lineByLine,
                      Overlays{c.overlays, c.overlays, c.overlays, c.overlays, c.overlays});
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    r.image = raster.Image().copy();
    return r;
}

TEST(Polyline, RedrawsDrawTheSameAsLineByLine) {
    for (const RedrawCase& c : kRedraws)
        for (double scale : {1.0, 2.0}) {
            const Redrawn batch = Redraw(c, scale, true), single = Redraw(c, scale, false);
            EXPECT_EQ(batch.error, c.error) << c.name << " at scale " << scale;
            EXPECT_EQ(single.error, c.error) << c.name << " at scale " << scale;
            EXPECT_EQ(batch.image, single.image)
                << c.name << " at scale " << scale << ": " << FirstDifference(batch.image, single.image);
        }
}

}  // namespace
}  // namespace platograph
