// SPDX-License-Identifier: GPL-3.0-or-later
// The raster canvas: the empty plot area, lines without their end points,
// wide pens, clipping of far-away end points, and opaque text cells.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plot/rastercanvas.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

QRgb Qt(Rgb c) { return qRgb(c.r, c.g, c.b); }

// The pixels of the image that have the given colour.
std::set<std::pair<int, int>> PixelsOf(const QImage& image, Rgb colour) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == Qt(colour)) out.insert({x, y});
    return out;
}

// Paints the whole area in one colour, outline included.
void Fill(RasterCanvas& canvas, Rgb colour) {
    canvas.SetPen(colour, 1);
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        canvas.MoveTo(0, y);
        canvas.LineTo(canvas.Width(), y);
    }
}

TEST(RasterCanvas, ClearGivesWhiteAreaWithBlackOutline) {
    RasterCanvas canvas(7, 5);
    canvas.SetPen(kRed, 1);
    canvas.MoveTo(0, 2);
    canvas.LineTo(7, 2);
    canvas.Clear();
    const QImage& image = canvas.Image();
    ASSERT_EQ(image.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool edge = x == 0 || y == 0 || x == 6 || y == 4;
            EXPECT_EQ(image.pixel(x, y), Qt(edge ? kBlack : kWhite)) << x << "," << y;
        }
}

struct LineCase {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    int width;
    std::set<std::pair<int, int>> pixels;
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, DrawExactlyTheirPixels) {
    const LineCase& c = GetParam();
    RasterCanvas canvas(10, 8);
    Fill(canvas, kWhite);
    canvas.SetPen(kRed, c.width);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(PixelsOf(canvas.Image(), kRed), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    EndPointLeftOut, Lines,
    ::testing::Values(
        LineCase{"Horizontal", 1, 2, 5, 2, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        LineCase{"Leftward", 5, 2, 1, 2, 1, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        LineCase{"Vertical", 3, 1, 3, 4, 1, {{3, 1}, {3, 2}, {3, 3}}},
        LineCase{"Diagonal", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}}},
        LineCase{"Shallow", 0, 0, 4, 2, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        LineCase{"Steep", 1, 0, 2, 4, 1, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        LineCase{"ZeroLength", 4, 4, 4, 4, 1, {}},
        LineCase{"WideHorizontal", 1, 2, 4, 2, 2, {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        LineCase{"WideVertical", 3, 1, 3, 3, 2, {{3, 1}, {3, 2}, {4, 1}, {4, 2}}},
        LineCase{"WideAlongBottomEdge", 0, 8, 3, 8, 2, {}},
        LineCase{"WideJustAboveTop", 0, -1, 3, -1, 2, {{0, 0}, {1, 0}, {2, 0}}},
        LineCase{"AlongRowBelowImage", 0, 8, 10, 8, 1, {}},
        LineCase{"HugeHorizontal", kMin, 7, kMax, 7, 1,
                 {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}}},
        LineCase{"HugeVerticalUpward", 9, kMax, 9, kMin, 1,
                 {{9, 0}, {9, 1}, {9, 2}, {9, 3}, {9, 4}, {9, 5}, {9, 6}, {9, 7}}},
        LineCase{"HugeDiagonal", -1000000000, -1000000000, 1000000000, 1000000000, 1,
                 {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        LineCase{"HugeHalfSlope", -2000000000, -1000000000, 2000000000, 1000000000, 1,
                 {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}}},
        LineCase{"HugeMissingTheImage", kMin, kMin, kMax, kMin + 5, 1, {}},
        LineCase{"CornerToCorner", kMin, kMin, kMax, kMax, 1,
                 {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three columns of the default dissipation hyperbola, (93, 39) to (96, 44) on
// the plot, moved to (3, 3): a steep step, a 45-degree one, a steep one. Each
// segment keeps its pixels and companions; each start point's 2 x 2 square
// fills what lay between the companions of two segments, here (5, 5).
TEST(RasterCanvas, WideSegmentsJoinWithoutHoles) {
    const std::pair<int, int> points[] = {{3, 3}, {4, 5}, {5, 6}, {6, 8}};
    RasterCanvas thin(10, 12), wide(10, 12);
    for (RasterCanvas* canvas : {&thin, &wide}) {
        Fill(*canvas, kWhite);
        canvas->SetPen(kRed, canvas == &wide ? 2 : 1);
        canvas->MoveTo(points[0].first, points[0].second);
        for (std::size_t i = 1; i < std::size(points); ++i) canvas->LineTo(points[i].first, points[i].second);
    }
    const std::set<std::pair<int, int>> centre = PixelsOf(thin.Image(), kRed);
    EXPECT_EQ(centre, (std::set<std::pair<int, int>>{{3, 3}, {4, 4}, {4, 5}, {5, 6}, {6, 7}}));
    const std::set<std::pair<int, int>> drawn = PixelsOf(wide.Image(), kRed);
    EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{3, 3}, {4, 3}, {3, 4}, {4, 4}, {5, 4},  // steep, and its start
                                                     {4, 5}, {5, 5}, {4, 6},                    // 45 degrees
                                                     {5, 6}, {6, 6}, {5, 7}, {6, 7}, {7, 7}}));  // steep
    for (const auto& p : centre) EXPECT_TRUE(drawn.count(p)) << p.first << "," << p.second;
    // No white pixel is left with red on three or four sides.
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 9; ++x) {
            if (drawn.count({x, y})) continue;
            const int sides = static_cast<int>(drawn.count({x - 1, y}) + drawn.count({x + 1, y}) +
                                               drawn.count({x, y - 1}) + drawn.count({x, y + 1}));
            EXPECT_LT(sides, 3) << x << "," << y;
        }
}

// A clipped line has exactly the pixels of the same line in a larger image.
TEST(RasterCanvas, ClippingKeepsThePixelsOfTheUnclippedLine) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-60, 160);
    std::uniform_int_distribution<int> widths(1, 2);
    const int offX = 30, offY = 40;  // the small image's place in the large one
    for (int trial = 0; trial < 600; ++trial) {
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng), w = widths(rng);
        RasterCanvas big(240, 240);
        RasterCanvas small(100, 60);
        big.SetPen(kRed, w);
        small.SetPen(kRed, w);
        big.MoveTo(x0 + 70, y0 + 70);
        big.LineTo(x1 + 70, y1 + 70);
        small.MoveTo(x0 - offX, y0 - offY);
        small.LineTo(x1 - offX, y1 - offY);
        const QImage expected = big.Image().copy(70 + offX, 70 + offY, 100, 60);
        ASSERT_EQ(PixelsOf(small.Image(), kRed), PixelsOf(expected, kRed))
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") width " << w;
    }
}

TEST(RasterCanvas, PolylineIsContinuousAndPenStaysAtEndPoint) {
    RasterCanvas canvas(10, 10);
    Fill(canvas, kWhite);
    canvas.SetPen(kBlue, 1);
    canvas.MoveTo(1, 1);
    canvas.LineTo(5, 1);
    canvas.LineTo(5, 4);
    EXPECT_EQ(PixelsOf(canvas.Image(), kBlue),
              (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}}));
}

TEST(RasterCanvas, ImageHandedOutIsNotChangedByLaterDrawing) {
    RasterCanvas canvas(10, 10);
    const QImage before = canvas.Image();
    canvas.SetPen(kRed, 1);
    canvas.MoveTo(1, 5);
    canvas.LineTo(9, 5);
    EXPECT_EQ(before.pixel(3, 5), Qt(kWhite));
    EXPECT_EQ(canvas.Image().pixel(3, 5), Qt(kRed));
}

class RasterText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
};

TEST_F(RasterText, ArielIsLiberationSansAtTwelvePixels) {
    RasterCanvas canvas(50, 30);
    canvas.SetFont("ariel", 9, kBlue);  // installs the substitution
    QFont font(QStringLiteral("ariel"));
    font.setPixelSize(12);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(RasterText, TextCellIsOpaqueWhiteWithBlueGlyphs) {
    RasterCanvas canvas(60, 30);
    Fill(canvas, kBlack);  // a black background to see the cell on
    canvas.SetFont("ariel", 9, kBlue);
    canvas.TextOut(5, 3, "-12");
    const QImage& image = canvas.Image();
    int blue = 0, white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > qRed(p) + 100 && qBlue(p) > qGreen(p) + 100) ++blue;  // glyphs may be smoothed
            if (p == Qt(kWhite)) ++white;
            const bool inCell = x >= 5 && x < 5 + 18 && y >= 3 && y < 3 + 13;
            if (!inCell && (x >= 5 + 30 || y >= 3 + 20)) {
                EXPECT_EQ(p, Qt(kBlack)) << x << "," << y;
            }
        }
    EXPECT_GT(blue, 10);
    EXPECT_GT(white, 100);
    EXPECT_EQ(image.pixel(5, 3), Qt(kWhite));  // top-left corner of the cell
    EXPECT_EQ(image.pixel(4, 3), Qt(kBlack));
    EXPECT_EQ(image.pixel(5, 2), Qt(kBlack));
}

TEST_F(RasterText, TextFarOutsideDrawsNothing) {
    RasterCanvas canvas(40, 20);
    const QImage before = canvas.Image().copy();
    canvas.SetFont("ariel", 9, kBlue);
    for (auto [x, y] : {std::pair{kMax, 1}, std::pair{kMin, 1}, std::pair{3, kMin}, std::pair{3, kMax},
                        std::pair{-200, 5}, std::pair{40, 5}, std::pair{5, 20}})
        canvas.TextOut(x, y, "-1.5 K");
    EXPECT_EQ(canvas.Image(), before);
}

TEST_F(RasterText, TextPartlyOutsideIsClipped) {
    RasterCanvas canvas(40, 20);
    canvas.SetFont("ariel", 9, kBlue);
    canvas.TextOut(30, 12, "-1.5 K");
    EXPECT_EQ(canvas.Image().pixel(29, 12), Qt(kWhite));  // inside the outline, untouched
    EXPECT_EQ(canvas.Image().pixel(39, 19), Qt(kWhite));  // the cell covers the outline corner
}

// A label drawn again looks exactly as it did the first time: the first time
// it is painted, later from its cell, or painted again when it is wider than
// the image (a grid voltage of hundreds of digits on a small plot).
class RepeatedLabel : public RasterText, public ::testing::WithParamInterface<std::string> {};

TEST_P(RepeatedLabel, LooksTheSameEveryTime) {
    RasterCanvas canvas(50, 25);
    canvas.SetFont("ariel", 9, kBlue);
    Fill(canvas, kBlack);
    const QImage blank = canvas.Image().copy();
    std::vector<QImage> drawn;
    for (int time = 0; time < 3; ++time) {
        Fill(canvas, kBlack);
        canvas.TextOut(12, 6, GetParam());
        drawn.push_back(canvas.Image().copy());
    }
    EXPECT_NE(drawn[0], blank);
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[2], drawn[0]);
}

INSTANTIATE_TEST_SUITE_P(NarrowAndWide, RepeatedLabel,
                         ::testing::Values(std::string("-12"), "-1" + std::string(200, '0')),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return std::string(info.param.size() < 10 ? "Narrow" : "WiderThanTheImage");
                         });

}  // namespace
}  // namespace platograph

namespace platograph {
namespace {

// A clear copies back only the chunks of rows drawn on since the clear
// before, so whatever was drawn must be gone after it: rounds of random
// lines (pens 1 to 3, end points far outside), polylines of short and long
// steps, labels (in and across the edges), vertical lines taken into a
// pending clear and scale changes, each round drawn over the last one's
// picture, give the picture of a fresh canvas.
TEST(RasterCanvas, ARedrawnCanvasLooksLikeAFreshOne) {
    testing::EnsureGuiApplication();
    std::mt19937 random(7);
    const auto coordinate = [&](std::int32_t size) {
        std::uniform_int_distribution<std::int32_t> near(-20, size + 20), far(-100000, 100000);
        return random() % 16 == 0 ? far(random) : near(random);
    };
    struct Round {
        double scale;
        std::vector<std::array<std::int32_t, 5>> lines;  // x0, y0, x1, y1, pen
        std::vector<PixelPoint> polyline;
        std::vector<std::pair<PixelPoint, std::string>> labels;
        std::vector<std::int32_t> columns;  // vertical lines drawn while the clear is pending
    };
    for (const auto& size : {std::pair{462, 224}, std::pair{3840, 300}, std::pair{70, 5}}) {
        const int width = size.first, height = size.second;  // (a lambda below takes them)
        std::vector<Round> rounds(12);
        for (std::size_t r = 0; r < rounds.size(); ++r) {
            Round& round = rounds[r];
            round.scale = r % 5 == 4 ? 2.0 : 1.0;
            // Short lines, so that each marks little, and far-reaching ones in every fourth round.
            for (int k = 0; k < 30; ++k) {
                const std::int32_t x = coordinate(width), y = coordinate(height);
                const auto step = [&] { return static_cast<std::int32_t>(random() % 41) - 20; };
                round.lines.push_back({x, y, x + step(), y + step(), 1 + static_cast<std::int32_t>(random() % 3)});
            }
            if (r % 4 == 0)
                round.lines.push_back({coordinate(width), coordinate(height), coordinate(width), coordinate(height), 2});
            PixelPoint p{coordinate(width), coordinate(height)};
            for (int k = 0; k < 200; ++k) {
                const bool jump = random() % 10 == 0;
                p = jump ? PixelPoint{coordinate(width), coordinate(height)}
                         : PixelPoint{p.x + static_cast<std::int32_t>(random() % 5) - 2,
                                      p.y + static_cast<std::int32_t>(random() % 5) - 2};
                round.polyline.push_back(p);
            }
            // Labels in every third round (one painted out of its cell makes
            // the next clear a whole one), across the edges or inside.
            for (int k = 0; k < (r % 3 == 1 ? 4 : 0); ++k) {
                const bool inside = r % 2 == 1;
                const PixelPoint at = inside ? PixelPoint{static_cast<std::int32_t>(random() % std::max(1, width - 30)),
                                                          static_cast<std::int32_t>(random() % std::max(1, height - 16))}
                                             : PixelPoint{coordinate(width), coordinate(height)};
                round.labels.push_back({at, std::to_string(r * 10 + k)});
            }
            if (r % 5 == 0) round.columns = {width / 3, width / 2};
        }
        const auto draw = [&](RasterCanvas& canvas, const Round& round) {
            canvas.SetScale(round.scale);
            canvas.Clear();
            canvas.SetPen(kBlue, 1);
            for (std::int32_t x : round.columns) {
                canvas.MoveTo(x, 0);
                canvas.LineTo(x, height);
            }
            for (const auto& l : round.lines) {
                canvas.SetPen(kRed, l[4]);
                canvas.MoveTo(l[0], l[1]);
                canvas.LineTo(l[2], l[3]);
            }
            for (int pen : {1, 2}) {
                canvas.SetPen(kBlack, pen);
                canvas.MoveTo(round.polyline.front().x, round.polyline.front().y + pen);
                canvas.Polyline(round.polyline);
            }
            canvas.SetFont("ariel", 9, kBlue);
            for (const auto& [at, text] : round.labels) canvas.TextOut(at.x, at.y, text);
        };
        RasterCanvas reused(width, height);
        for (std::size_t r = 0; r < rounds.size(); ++r) {
            draw(reused, rounds[r]);
            RasterCanvas fresh(width, height);
            draw(fresh, rounds[r]);
            ASSERT_TRUE(reused.Image() == fresh.Image()) << width << " x " << height << ", round " << r;
        }
    }
}

}  // namespace
}  // namespace platograph
