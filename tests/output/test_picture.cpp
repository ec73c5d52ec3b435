// SPDX-License-Identifier: GPL-3.0-or-later
// The painter canvas against the raster canvas, and the exported picture read
// back: the SVG by Qt's XML reader, Qt's SVG renderer and rsvg-convert, the PDF
// by pdfinfo and pdftoppm (poppler), the PNG by Qt's image reader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plot/paintercanvas.h"
#include "design/stage.h"
#include "output/picture.h"
#include "plot/rastercanvas.h"
#include "plot/stageitem.h"
#include "support/recordingcanvas.h"
#include "support/fakes.h"
#include "support/guiapp.h"
#include "support/process.h"

namespace platograph {
namespace {

using testing::EnsureGuiApplication;

// Hands every call to several canvases, so that they all get the same calls.
class TeeCanvas : public Canvas {
public:
    explicit TeeCanvas(std::vector<Canvas*> canvases) : canvases_(std::move(canvases)) {}
    std::int32_t Width() const override { return canvases_.front()->Width(); }
    std::int32_t Height() const override { return canvases_.front()->Height(); }
    void Clear() override {
        for (Canvas* c : canvases_) c->Clear();
    }
    void SetPen(Rgb colour, int width) override {
        for (Canvas* c : canvases_) c->SetPen(colour, width);
    }
    void MoveTo(std::int32_t x, std::int32_t y) override {
        for (Canvas* c : canvases_) c->MoveTo(x, y);
    }
    void LineTo(std::int32_t x, std::int32_t y) override {
        for (Canvas* c : canvases_) c->LineTo(x, y);
    }
    void SetFont(const std::string& name, int pointSize, Rgb colour) override {
        for (Canvas* c : canvases_) c->SetFont(name, pointSize, colour);
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override {
        for (Canvas* c : canvases_) c->TextOut(x, y, text);
    }

private:
    std::vector<Canvas*> canvases_;
};

// ---- The SVG as an XML document -------------------------------------------

struct SvgSegment {
    QPointF from, to;  // plot coordinates
    QColor colour;
    double width = 0;
    QPointF offset;  // the translation of the path's group
};

struct SvgText {
    QString text;
    QPointF at;  // baseline start, in the group's coordinates
    QPointF offset;
    QColor colour;
    QString family;
    double size = 0;
};

struct SvgDocument {
    QSize size;
    QRectF viewBox;
    int paths = 0;
    std::vector<SvgSegment> segments;  // in document order
    std::vector<SvgText> texts;
};

QPointF TranslationOf(const QString& transform) {
    static const QRegularExpression matrix(QStringLiteral(R"(matrix\(([^)]*)\))"));
    const auto m = matrix.match(transform);
    if (!m.hasMatch()) return {};
    const QStringList v = m.captured(1).split(QLatin1Char(','));
    EXPECT_EQ(v.size(), 6);
    EXPECT_EQ(v[0].toDouble(), v[3].toDouble()) << "the picture is not distorted";
    return {v[4].toDouble(), v[5].toDouble()};
}

// "M9,0 L9,223M0,5 L3,5": one pair of points per drawn segment.
void AddPathSegments(const QString& d, const SvgSegment& pen, std::vector<SvgSegment>& out) {
    static const QRegularExpression step(QStringLiteral(R"(([ML])\s*(-?[0-9.eE+-]+)\s*,\s*(-?[0-9.eE+-]+))"));
    QPointF at;
    for (auto it = step.globalMatch(d); it.hasNext();) {
        const auto m = it.next();
        const QPointF p(m.captured(2).toDouble(), m.captured(3).toDouble());
        if (m.captured(1) == QLatin1String("L")) {
            SvgSegment s = pen;
            s.from = at;
            s.to = p;
            out.push_back(s);
        }
        at = p;
    }
}

SvgDocument ParseSvg(const QByteArray& bytes) {
    SvgDocument doc;
    QXmlStreamReader xml(bytes);
    SvgSegment pen;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '));
            if (box.size() == 4)
                doc.viewBox = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
        } else if (xml.name() == QLatin1String("g")) {
            pen.colour = QColor(a.value(QLatin1String("stroke")).toString());
            pen.width = a.value(QLatin1String("stroke-width")).toDouble();
            pen.offset = TranslationOf(a.value(QLatin1String("transform")).toString());
        } else if (xml.name() == QLatin1String("path")) {
            ++doc.paths;
            AddPathSegments(a.value(QLatin1String("d")).toString(), pen, doc.segments);
        } else if (xml.name() == QLatin1String("text")) {
            SvgText t;
            t.at = QPointF(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble());
            t.offset = pen.offset;
            t.colour = QColor(a.value(QLatin1String("fill")).toString());
            t.family = a.value(QLatin1String("font-family")).toString();
            t.size = a.value(QLatin1String("font-size")).toDouble();
            t.text = xml.readElementText();
            doc.texts.push_back(t);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return doc;
}

QColor ToQColour(Rgb c) { return QColor(c.r, c.g, c.b); }

// ---- Independent readers ---------------------------------------------------

// Runs a tool of the system; the test fails when it is missing or fails.
QByteArray RunTool(const QString& program, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/deps.sh installs it)";
        return {};
    }
    const testing::ProcessResult run = testing::RunProcess(path, args);
    EXPECT_EQ(run.exitCode, 0) << program.toStdString() << ": " << run.err.toStdString();
    return run.out;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// pdfinfo's "Pages:" and "Page size:  615 x 206 pts".
struct PdfInfo {
    int pages = 0;
    QSizeF pageSize;  // points
};

PdfInfo ReadPdfInfo(const QString& path) {
    PdfInfo info;
    const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {path}));
    const auto pages = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(text);
    const auto size = QRegularExpression(QStringLiteral(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")).match(text);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    if (size.hasMatch()) info.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

// The share of pixels of the common area where two renderings differ clearly
// (by more than a third of the range in a channel): antialiasing differs from
// reader to reader, a misplaced or missing line does not hide in it.
double ClearlyDifferentShare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(x.width(), y.width());
    const int h = std::min(x.height(), y.height());
    long differing = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > 85 || std::abs(qGreen(p) - qGreen(q)) > 85 ||
                std::abs(qBlue(p) - qBlue(q)) > 85)
                ++differing;
        }
    return w * h == 0 ? 1.0 : static_cast<double>(differing) / (double(w) * h);
}

// ---- The painter canvas against the raster canvas --------------------------

struct RedrawCase {
    const char* name;
    std::int32_t width, height;
    Overlays overlays;
    const char* endV;
    const char* endI;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class PainterAgainstRaster : public ::testing::TestWithParam<RedrawCase> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// A polyline run as the recording shows it: consecutive segments with one pen
// that join end to start and have no text between them.
int VisibleRuns(const RecordingCanvas& rec, const std::vector<bool>& visible) {
    int runs = 0;
    bool runVisible = false;
    for (std::size_t i = 0; i < rec.segments.size(); ++i) {
        const auto& s = rec.segments[i];
        bool continues = false;
        if (i > 0) {
            const auto& p = rec.segments[i - 1];
            bool textBetween = false;
            for (const auto& t : rec.texts) textBetween |= t.segmentsBefore == i;
            continues = p.to == s.from && p.colour == s.colour && p.width == s.width && !textBetween;
        }
        if (!continues) {
            runs += runVisible ? 1 : 0;
            runVisible = false;
        }
        runVisible |= visible[i];
    }
    return runs + (runVisible ? 1 : 0);
}

TEST_P(PainterAgainstRaster, SameCallsDrawTheSamePlot) {
    const RedrawCase& c = GetParam();
    const std::int32_t w = c.width, h = c.height;

    RasterCanvas raster(w, h);
    RecordingCanvas recording(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);  // a pixel the painter canvas leaves alone shows
    QBuffer svgBytes;
    svgBytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&svgBytes);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    {
        QPainter onImage(&image);
        QPainter onSvg(&svg);
        PainterCanvas imageCanvas(onImage, w, h);
        PainterCanvas svgCanvas(onSvg, w, h);
        TeeCanvas tee({&raster, &recording, &imageCanvas, &svgCanvas});
        testing::FakeEntryBoxes boxes;
        boxes.Set(Entry::EndV, c.endV).Set(Entry::EndI, c.endI);
        testing::FakeAxisLabels labels;
        PlotState state;
        platograph::Redraw(state, boxes, labels, tee, c.overlays);
    }
    ASSERT_FALSE(recording.segments.empty());

    // Pixels: the same everywhere but along sloped lines, where Qt's stepping
    // and the raster canvas's may put a pixel one row apart. Every pixel of
    // either picture has its colour within one pixel in the other.
    const QImage& ref = raster.Image();
    long differing = 0, unmatched = 0;
    const auto matchedNear = [&](const QImage& in, int x, int y, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < w && py < h && in.pixel(px, py) == colour) return true;
            }
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb a = ref.pixel(x, y), b = image.pixel(x, y);
            if (a == b) continue;
            ++differing;
            unmatched += !matchedNear(image, x, y, a);
            unmatched += !matchedNear(ref, x, y, b);
        }
    const double area = double(w) * h;
    EXPECT_LT(differing / area, 0.03) << differing << " pixels differ";
    EXPECT_LE(unmatched / area, 0.0002) << unmatched << " pixels have no match nearby";

    // The SVG: one path per run of lines with one pen, its coordinates the
    // redraw's own end points wherever they lie in the plot area, and the
    // stroke's middle on the pixel centres (half the pen width down and right).
    const SvgDocument doc = ParseSvg(svgBytes.data());
    const auto inside = [&](RecordingCanvas::Point p) { return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h; };
    // The SVG writes six significant digits: a cut point lies within a
    // thousandth of a pixel of its line.
    const auto onSegment = [](const SvgSegment& s, const RecordingCanvas::Segment& r) {
        const QPointF a(r.from.x, r.from.y), b(r.to.x, r.to.y);
        constexpr double kSlack = 1e-3;
        const auto within = [&](QPointF p) {
            const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
            return std::abs(cross) <= kSlack * std::hypot(b.x() - a.x(), b.y() - a.y()) &&
                   p.x() >= std::min(a.x(), b.x()) - kSlack && p.x() <= std::max(a.x(), b.x()) + kSlack &&
                   p.y() >= std::min(a.y(), b.y()) - kSlack && p.y() <= std::max(a.y(), b.y()) + kSlack;
        };
        return within(s.from) && within(s.to);
    };
    std::vector<bool> visible(recording.segments.size(), false);
    std::size_t next = 0;
    for (std::size_t i = 0; i < recording.segments.size(); ++i) {
        const auto& r = recording.segments[i];
        if (r.from == r.to) continue;
        const bool wholly = inside(r.from) && inside(r.to);
        if (next < doc.segments.size()) {
            const SvgSegment& s = doc.segments[next];
            const bool samePen = s.colour == ToQColour(r.colour) && s.width == r.width;
            if (wholly) {
                ASSERT_TRUE(samePen) << "segment " << i << " (" << r.from.x << "," << r.from.y << ")-(" << r.to.x << ","
                                     << r.to.y << ") width " << r.width << "; SVG (" << s.from.x() << "," << s.from.y()
                                     << ")-(" << s.to.x() << "," << s.to.y() << ") width " << s.width << " "
                                     << s.colour.name().toStdString();
                ASSERT_EQ(s.from, QPointF(r.from.x, r.from.y)) << "segment " << i;
                ASSERT_EQ(s.to, QPointF(r.to.x, r.to.y)) << "segment " << i;
            }
            if (samePen && onSegment(s, r)) {
                EXPECT_EQ(s.offset, QPointF(r.width / 2.0, r.width / 2.0));
                for (QPointF p : {s.from, s.to}) {
                    EXPECT_GE(p.x(), 1 - r.width);
                    EXPECT_GE(p.y(), 1 - r.width);
                    EXPECT_LE(p.x(), w - 1);
                    EXPECT_LE(p.y(), h - 1);
                }
                visible[i] = true;
                ++next;
                continue;
            }
        }
        ASSERT_FALSE(wholly) << "segment " << i << " in the plot area is missing from the SVG";
    }
    EXPECT_EQ(next, doc.segments.size()) << "the SVG draws more than the redraw";
    EXPECT_EQ(doc.paths, VisibleRuns(recording, visible));

    // Texts as text, where the raster canvas put them: the baseline one ascent
    // below the cell's top, in the font the raster canvas maps "ariel" to.
    ASSERT_EQ(doc.texts.size(), recording.texts.size());
    const QFont font = PainterCanvas::PlotFont("ariel", 9);
    for (std::size_t i = 0; i < doc.texts.size(); ++i) {
        const auto& r = recording.texts[i];
        const SvgText& t = doc.texts[i];
        EXPECT_EQ(t.text.toStdString(), r.text);
        EXPECT_EQ(t.at, QPointF(r.at.x, r.at.y + QFontMetrics(font).ascent()));
        EXPECT_EQ(t.colour, ToQColour(r.colour));
        EXPECT_EQ(t.family, QStringLiteral("Liberation Sans"));
        EXPECT_EQ(t.size, 12);  // 9 points on a 96-dpi surface
    }
}

constexpr Overlays kNoOverlays{};
constexpr Overlays kAllOverlays{true, true, true, true, true};

INSTANTIATE_TEST_SUITE_P(Redraws, PainterAgainstRaster,
                         ::testing::Values(RedrawCase{"DesignSize", 462, 224, kNoOverlays, "300", "80"},
                                           RedrawCase{"AllOverlays", 462, 224, kAllOverlays, "300", "80"},
                                           RedrawCase{"OddSizeSteepCurves", 301, 157, kAllOverlays, "120", "30"},
                                           RedrawCase{"LargeAndFlat", 900, 500, kAllOverlays, "600", "200"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines reaching far out of the plot area: the painter canvas cuts them to
// what can show, so that no device sees coordinates in the billions, and the
// pixels that show are the raster canvas's.
struct FarLine {
    const char* name;
    int width;
    std::int32_t x0, y0, x1, y1;
    bool shows;
};

void PrintTo(const FarLine& c, std::ostream* os) { *os << c.name; }

class FarLines : public ::testing::TestWithParam<FarLine> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

TEST_P(FarLines, ShowTheRasterPixelsWithCoordinatesInTheArea) {
    const FarLine& c = GetParam();
    constexpr std::int32_t w = 40, h = 30;
    RasterCanvas raster(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    QBuffer svgBytes;
    svgBytes.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&svgBytes);
    {
        QPainter onImage(&image);
        QPainter onSvg(&svg);
        PainterCanvas imageCanvas(onImage, w, h);
        PainterCanvas svgCanvas(onSvg, w, h);
        TeeCanvas tee({&raster, &imageCanvas, &svgCanvas});
        tee.Clear();
        tee.SetPen(kRed, c.width);
        tee.MoveTo(c.x0, c.y0);
        tee.LineTo(c.x1, c.y1);
    }
    const SvgDocument doc = ParseSvg(svgBytes.data());
    EXPECT_EQ(doc.paths, c.shows ? 1 : 0);
    for (const SvgSegment& s : doc.segments)
        for (QPointF p : {s.from, s.to}) {
            EXPECT_GE(p.x(), 1 - c.width);
            EXPECT_LE(p.x(), w - 1);
            EXPECT_GE(p.y(), 1 - c.width);
            EXPECT_LE(p.y(), h - 1);
        }
    const QImage& ref = raster.Image();
    long reds = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            reds += ref.pixel(x, y) == qRgb(255, 0, 0);
            if (c.x0 == c.x1 || c.y0 == c.y1) {  // along the axes the two agree to the pixel
                EXPECT_EQ(image.pixel(x, y), ref.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    EXPECT_EQ(reds > 0, c.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Clipping, FarLines,
    ::testing::Values(FarLine{"AcrossFromBillionsAway", 1, -2000000000, 7, 2000000000, 7, true},
                      FarLine{"DownFromBillionsAway", 1, 12, 2000000000, 12, -2000000000, true},
                      FarLine{"WidePenJustLeftOfTheArea", 2, -1, -50, -1, 50, true},
                      FarLine{"NarrowPenJustLeftOfTheArea", 1, -1, -50, -1, 50, false},
                      FarLine{"OnTheRightEdgeOutside", 1, 40, 0, 40, 30, false},
                      FarLine{"SlopedThroughTheCorner", 1, -1000000, -1000000, 1000000, 1000000, true},
                      FarLine{"SlopedWhollyOutside", 2, -100, 50, 100, 31, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The picture -----------------------------------------------------------

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    QTemporaryDir dir_;
};

PictureSettings AllOverlaysSettings() {
    PictureSettings s;
    s.overlays = kAllOverlays;
    return s;
}

TEST_F(PictureTest, AxisTextsSitOnTheMajorLinesInTheWindowsLabelFont) {
    const PictureSettings settings;
    const Picture picture(settings);
    const QFontMetrics metrics(Picture::LabelFont());
    EXPECT_EQ(Picture::LabelFont().pixelSize(), 9);
    const QPoint o = picture.PlotOrigin();
    const auto find = [&](const char* text) -> const Picture::Label* {
        for (const auto& l : picture.Labels())
            if (l.text == QLatin1String(text) && !l.isCaption) return &l;
        ADD_FAILURE() << "no label " << text;
        return nullptr;
    };
    // The current axis: 80 mA at the top edge, 64 to 16 mA on the lines a fifth apart.
    const char* currents[] = {"16 mA", "32 mA", "48 mA", "64 mA"};
    for (int k = 1; k <= 4; ++k) {
        const Picture::Label* l = find(currents[k - 1]);
        if (l == nullptr) continue;
        const double middle = l->topLeft.y() + metrics.height() / 2.0;
        const double line = o.y() + std::lround((5 - k) * 224 / 5.0) + 0.5;
        EXPECT_NEAR(middle, line, 1.0) << currents[k - 1];
        EXPECT_LT(l->topLeft.x() + metrics.horizontalAdvance(l->text), o.x()) << "left of the plot";
    }
    // The voltage axis: 30 v to 270 v under the lines a tenth apart.
    for (int k = 1; k <= 9; ++k) {
        const std::string text = std::to_string(30 * k) + " v";
        const Picture::Label* l = find(text.c_str());
        if (l == nullptr) continue;
        const double middle = l->topLeft.x() + metrics.horizontalAdvance(l->text) / 2.0;
        const double line = o.x() + std::lround(k * 462 / 10.0) + 0.5;
        EXPECT_NEAR(middle, line, 1.0) << text;
        EXPECT_GT(l->topLeft.y(), o.y() + 224) << "below the plot";
    }
    find("80 mA");
    find("300 v");
    find("0");
    // Everything in the picture.
    for (const auto& l : picture.Labels()) {
        EXPECT_GE(l.topLeft.x(), 0);
        EXPECT_GE(l.topLeft.y(), 0);
        const QFontMetrics m(l.isCaption ? Picture::CaptionFont() : Picture::LabelFont());
        EXPECT_LE(l.topLeft.x() + m.horizontalAdvance(l.text), picture.Size().width());
        EXPECT_LE(l.topLeft.y() + m.height(), picture.Size().height());
    }
}

struct CaptionCase {
    const char* name;
    const char* stepV;
    Overlays overlays;
    const char* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class PictureCaptions : public ::testing::TestWithParam<CaptionCase> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

TEST_P(PictureCaptions, SayWhatIsDrawn) {
    const CaptionCase& c = GetParam();
    PictureSettings settings;
    settings.texts[static_cast<std::size_t>(Entry::StepV)] = c.stepV;
    settings.overlays = c.overlays;
    const Picture picture(settings);
    EXPECT_EQ(picture.Caption().toStdString(), c.caption);
    // The caption is a text of the SVG, in the caption font.
    // It is text of the SVG, in the caption font (in pieces by script).
    const SvgDocument doc = ParseSvg(PictureSvg(settings));
    QString captionText;
    for (const SvgText& t : doc.texts)
        if (t.size == Picture::CaptionFont().pixelSize()) captionText += t.text;
    EXPECT_EQ(captionText, picture.Caption());

    settings.caption = false;
    const Picture bare(settings);
    EXPECT_TRUE(bare.Caption().isEmpty());
    EXPECT_LT(bare.Size().height(), picture.Size().height());
    for (const auto& l : bare.Labels()) EXPECT_FALSE(l.isCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, PictureCaptions,
    ::testing::Values(
        CaptionCase{"NoneOn", "2", kNoOverlays,
                    "6H30 \u00B7 End V 300 V \u00B7 End I 80 mA \u00B7 Step V 2 V \u00B7 B+ 200 V \u00B7 Ra 10000 \u03A9 "
                    "\u00B7 Rk 590 \u03A9"},
        CaptionCase{"AllOn", "2", kAllOverlays,
                    "6H30 \u00B7 End V 300 V \u00B7 End I 80 mA \u00B7 Step V 2 V \u00B7 B+ 200 V \u00B7 Ra 10000 \u03A9 "
                    "\u00B7 Rk 590 \u03A9 \u00B7 Imax 50 mA, Vmax 250 V, Wp 4 W, Rk bias line, Ra load line"},
        CaptionCase{"DecimalCommaAndLoadLine", "2,5", Overlays{false, false, false, false, true},
                    "6H30 \u00B7 End V 300 V \u00B7 End I 80 mA \u00B7 Step V 2.5 V \u00B7 B+ 200 V \u00B7 Ra 10000 "
                    "\u03A9 \u00B7 Rk 590 \u03A9 \u00B7 Ra load line"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, SvgReadsBackWithItsSizeAndAllSixteenAxisTexts) {
    const PictureSettings settings = AllOverlaysSettings();
    const Picture picture(settings);
    const QByteArray bytes = PictureSvg(settings);

    QSvgRenderer renderer(bytes);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), picture.Size()));
    const SvgDocument doc = ParseSvg(bytes);
    EXPECT_EQ(doc.viewBox, QRectF(QPointF(0, 0), picture.Size()));
    // The plot's lines sit at the plot's place in the picture.
    for (const SvgSegment& s : doc.segments) {
        const double half = s.width / 2;
        EXPECT_EQ(s.offset, QPointF(picture.PlotOrigin()) + QPointF(half, half));
    }
    int navy = 0;
    for (const SvgText& t : doc.texts)
        if (t.colour == QColor(0, 0, 128)) {
            ++navy;
            EXPECT_EQ(t.size, 9);
            EXPECT_EQ(t.family, QStringLiteral("Liberation Sans"));
        }
    EXPECT_EQ(navy, 16);  // ten voltages, five currents and the corner's 0
}

TEST_F(PictureTest, SvgRenderedByRsvgShowsThePngPicture) {
    const PictureSettings settings = AllOverlaysSettings();
    const Picture picture(settings);
    const QString svg = WriteFile(dir_, QStringLiteral("plot.svg"), PictureSvg(settings));
    const QString png = dir_.filePath(QStringLiteral("rsvg.png"));
    RunTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, svg});
    const QImage byRsvg(png);
    ASSERT_FALSE(byRsvg.isNull());
    // The SVG's size is in millimetres; back in pixels it may round up.
    EXPECT_NEAR(byRsvg.width(), picture.Size().width(), 1);
    EXPECT_NEAR(byRsvg.height(), picture.Size().height(), 1);
    QImage ours;
    ASSERT_TRUE(ours.loadFromData(PicturePng(settings, 1), "PNG"));
    EXPECT_LT(ClearlyDifferentShare(byRsvg, ours), 0.02);
    // The plot's top-left corner: the black outline.
    EXPECT_LT(qGray(byRsvg.pixel(picture.PlotOrigin())), 64);
}

TEST_F(PictureTest, PdfIsOnePageOfThePicturesSizeShowingThePngPicture) {
    const PictureSettings settings = AllOverlaysSettings();
    const Picture picture(settings);
    const QString pdf = WriteFile(dir_, QStringLiteral("plot.pdf"), PicturePdf(settings));
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.pageSize, QSizeF(std::ceil(picture.Size().width() * 0.75), std::ceil(picture.Size().height() * 0.75)));

    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir_.filePath(QStringLiteral("page"))});
    const QImage page(dir_.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), picture.Size().width(), 1);
    EXPECT_NEAR(page.height(), picture.Size().height(), 1);
    QImage ours;
    ASSERT_TRUE(ours.loadFromData(PicturePng(settings, 1), "PNG"));
    EXPECT_LT(ClearlyDifferentShare(page, ours), 0.02);
    // Its texts are text a reader can take out.
    const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    for (const char* piece : {"6H30", "Ra load line", "80 mA", "300 v", "-16"})
        EXPECT_TRUE(text.contains(QLatin1String(piece))) << piece;
}

TEST_F(PictureTest, PngHasScaleTimesThePixels) {
    const PictureSettings settings = AllOverlaysSettings();
    const Picture picture(settings);
    QImage twice;
    ASSERT_TRUE(twice.loadFromData(PicturePng(settings, 2), "PNG"));
    EXPECT_EQ(twice.size(), picture.Size() * 2);
    // The outline's corner pixel becomes two by two; a major line two pixels wide.
    const QPoint o = picture.PlotOrigin() * 2;
    for (QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        EXPECT_EQ(twice.pixel(o + d), qRgb(0, 0, 0));
    const int major = 2 * std::lround(224 / 5.0);  // the first blue line from the top
    const int x = o.x() + 2 * 5;                   // away from the minor lines
    EXPECT_EQ(twice.pixel(x, o.y() + major), qRgb(0, 0, 255));
    EXPECT_EQ(twice.pixel(x, o.y() + major + 1), qRgb(0, 0, 255));
    EXPECT_EQ(twice.pixel(x, o.y() + major + 2), qRgb(255, 255, 255));
}

TEST_F(PictureTest, StageMarksOnlyWhenGivenAndOnTheSolvedQ) {
    const auto fuchsia = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xffffff) == 0xff00ff;
        return n;
    };
    PictureSettings settings;
    QImage plain, marked;
    ASSERT_TRUE(plain.loadFromData(PicturePng(settings, 1), "PNG"));
    EXPECT_EQ(fuchsia(plain), 0);
    const StageDesign stage = DesignStage(StageSettings{}, 1.0);
    settings.items = {std::make_shared<const StageItem>(stage)};
    ASSERT_TRUE(marked.loadFromData(PicturePng(settings, 1), "PNG"));
    EXPECT_GT(fuchsia(marked), 10);
    // Q at (Vpk, Iq) of the default plot: 300 V across 462 pixels, 80 mA up 224.
    const QPoint q = Picture(settings).PlotOrigin() +
                     QPoint(std::lround(stage.Q.Vpk * 462 / 300), std::lround(224 - stage.Q.Iq * 1000 * 2.8));
    EXPECT_EQ(marked.pixel(q) & 0xffffff, 0xff00ffu);
}

// A level line of one colour across the plot at a current: the shortest item.
class LevelItem : public PlotItem {
public:
    LevelItem(double amperes, Rgb colour) : amperes_(amperes), colour_(colour) {}
    void Draw(const PlotView& view, Canvas& canvas) const override {
        canvas.SetPen(colour_, 3);
        DrawSegment(view, canvas, 3, {view.Frame.V0, amperes_}, {view.Frame.V1, amperes_});
    }

private:
    double amperes_;
    Rgb colour_;
};

TEST_F(PictureTest, ItemsGoOverThePlotInOrderInEveryPicture) {
    constexpr Rgb kFirst{0, 128, 128}, kSecond{128, 0, 128};
    PictureSettings settings;
    // 40 mA of the default 80: row 112 of 224. The second item covers the first; an empty entry is skipped.
    settings.items = {std::make_shared<const LevelItem>(0.040, kFirst), nullptr,
                      std::make_shared<const LevelItem>(0.040, kSecond)};
    const Picture picture(settings);
    const QPoint at = picture.PlotOrigin() + QPoint(231, 112);

    QImage png;
    ASSERT_TRUE(png.loadFromData(PicturePng(settings, 1), "PNG"));
    for (int dy : {-1, 0, 1}) EXPECT_EQ(png.pixel(at + QPoint(0, dy)), ToQColour(kSecond).rgb()) << dy;

    // In the SVG both are there, in the list's order, after everything else.
    const SvgDocument svg = ParseSvg(PictureSvg(settings));
    ASSERT_GE(svg.segments.size(), 2u);
    const SvgSegment& last = svg.segments.back();
    const SvgSegment& before = svg.segments[svg.segments.size() - 2];
    EXPECT_EQ(last.colour, ToQColour(kSecond));
    EXPECT_EQ(before.colour, ToQColour(kFirst));
    // Three pixels wide, centred on row 112: the middle of that row.
    EXPECT_EQ(last.from.y() + last.offset.y(), at.y() + 0.5);

    // The PDF, read by poppler.
    const QString pdf = WriteFile(dir_, QStringLiteral("items.pdf"), PicturePdf(settings));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir_.filePath(QStringLiteral("items"))});
    const QImage page(dir_.filePath(QStringLiteral("items.png")));
    ASSERT_FALSE(page.isNull());
    const QColor read = page.pixelColor(at);
    EXPECT_NEAR(read.red(), 128, 40);
    EXPECT_NEAR(read.green(), 0, 40);
    EXPECT_NEAR(read.blue(), 128, 40);

    // Over a redraw that ends on a box still being typed, no item is drawn.
    settings.texts[static_cast<std::size_t>(Entry::Ra)] = "-";
    ASSERT_TRUE(png.loadFromData(PicturePng(settings, 1), "PNG"));
    EXPECT_EQ(png.pixel(at), qRgb(255, 255, 255));
}

TEST_F(PictureTest, AnotherTubeIsDrawnWithItsModelItsLimitsAndItsName) {
    PictureSettings settings;
    settings.overlays.Vmax = true;
    QImage typical;
    ASSERT_TRUE(typical.loadFromData(PicturePng(settings, 1), "PNG"));

    Tube sample;
    sample.Name = "6H30-fitted";
    sample.Model.DiodeRatio = 3.2;
    sample.Model.MuExponent = 0.2;
    sample.Limits.Vmax = 200;
    settings.tube = sample;
    const Picture picture(settings);
    QImage fitted;
    ASSERT_TRUE(fitted.loadFromData(PicturePng(settings, 1), "PNG"));
    // Vmax 200 of 300 V: column 308 of 462, red, where the typical tube's 250 V line is not.
    const QPoint line = picture.PlotOrigin() + QPoint(308, 112);
    EXPECT_EQ(fitted.pixel(line), qRgb(255, 0, 0));
    EXPECT_NE(typical.pixel(line), qRgb(255, 0, 0));
    EXPECT_GT(ClearlyDifferentShare(typical, fitted), 0.001) << "the curves are the sample's";
    EXPECT_TRUE(picture.Caption().startsWith(QStringLiteral("6H30-fitted \u00B7 "))) << picture.Caption().toStdString();
    EXPECT_TRUE(picture.Caption().endsWith(QStringLiteral("Vmax 200 V"))) << picture.Caption().toStdString();
    EXPECT_TRUE(PictureSvg(settings).contains("<title>Plate curves of the 6H30-fitted</title>"));
}

TEST(PictureNames, TheTubesNameInTitlesAndOfferedFileNames) {
    Tube tube;
    EXPECT_EQ(PictureTitle(tube), QStringLiteral("Plate curves of the 6H30"));
    EXPECT_EQ(PlotFileName(tube), QStringLiteral("Plate curves for 6H30"));
    tube.Name = "6H30 \u00B7 B1/left\\2";
    EXPECT_EQ(PictureTitle(tube), QStringLiteral("Plate curves of the 6H30 \u00B7 B1/left\\2"));
    EXPECT_EQ(PlotFileName(tube), QStringLiteral("Plate curves for 6H30 \u00B7 B1-left-2"));
}

// Names a tube may be given (a tube file, a sample's file name), each with the
// name the pictures show: markup stays text, a control character is U+FFFD.
struct HostileName {
    const char* name;
    const char* shown;
};

const HostileName kHostileNames[] = {
    {"R&D <1>", "R&D <1>"},
    {"</title><script>alert(1)</script>", "</title><script>alert(1)</script>"},
    {"</desc><svg onload=\"x\">", "</desc><svg onload=\"x\">"},
    {"\"double\" 'single' `back`", "\"double\" 'single' `back`"},
    {"]]> <![CDATA[ x ]]>", "]]> <![CDATA[ x ]]>"},
    {"&amp; &#60; &#x0; &nosuch;", "&amp; &#60; &#x0; &nosuch;"},
    {"<!-- x --> <?pi x?> <!DOCTYPE x>", "<!-- x --> <?pi x?> <!DOCTYPE x>"},
    {"one\ntwo\r\nthree\tfour", "one\uFFFDtwo\uFFFD\uFFFDthree\uFFFDfour"},
    {"nul\x01\x08\x0B\x0C\x1B[31m\x7F\xC2\x85", "nul\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD[31m\uFFFD\uFFFD"},
    {"line\u2028para\u2029", "line\uFFFDpara\uFFFD"},
    {"\xFF\xFE bad UTF-8 \xC3", "\uFFFD\uFFFD bad UTF-8 \uFFFD"},
    {"\u00D6hm \u00B7 \u65E5\u672C \u03BC \U0001F600 \uFFFD", "\u00D6hm \u00B7 \u65E5\u672C \u03BC \U0001F600 \uFFFD"},
};

// The title, the description and the texts of an SVG as Qt's XML reader
// reads them, with every element's name.
struct SvgTexts {
    QString title, desc;
    QStringList texts, elements;
    QString error;
};

SvgTexts ReadSvgTexts(const QByteArray& bytes) {
    SvgTexts out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        out.elements << name;
        if (name == QLatin1String("title")) out.title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == QLatin1String("desc")) out.desc = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == QLatin1String("text")) out.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError()) out.error = xml.errorString();
    return out;
}

// Every SVG of a hostile name is well-formed XML that holds the name as text:
// read by Qt's XML reader and by Python's expat-based one, its title is the
// title and its description and drawn caption the caption, with no element
// the name brought in; the PDF's title reads back through pdfinfo.
TEST_F(PictureTest, HostileNamesStayTextInTheSvgAndThePdf) {
    QStringList files;
    QStringList titles;
    for (const HostileName& c : kHostileNames) {
        SCOPED_TRACE(c.name);
        PictureSettings settings;
        settings.tube.Name = c.name;
        const QString shown = QString::fromUtf8(c.shown);
        const QString title = QStringLiteral("Plate curves of the ") + shown;
        EXPECT_EQ(PictureTitle(settings.tube).toStdString(), title.toStdString());
        const Picture picture(settings);
        EXPECT_TRUE(picture.Caption().startsWith(shown + QStringLiteral(" \u00B7 End V 300 V")));

        const QByteArray svg = PictureSvg(settings);
        const SvgTexts read = ReadSvgTexts(svg);
        EXPECT_EQ(read.error.toStdString(), "");
        EXPECT_EQ(read.title.toStdString(), title.toStdString());
        EXPECT_EQ(read.desc.toStdString(), picture.Caption().toStdString());
        // the drawn caption, in runs of one font each
        EXPECT_TRUE(read.texts.join(QString()).contains(picture.Caption()))
            << read.texts.join(QLatin1Char('|')).toStdString();
        for (const char* element : {"script", "svg"})
            EXPECT_EQ(read.elements.count(QLatin1String(element)), element == std::string("svg") ? 1 : 0) << element;

        const QString n = QString::number(files.size());
        files << WriteFile(dir_, QStringLiteral("name%1.svg").arg(n), svg);
        titles << title;

        const QString pdf = WriteFile(dir_, QStringLiteral("name%1.pdf").arg(n), PicturePdf(settings));
        const QString info =
            QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf}));
        const auto line = QRegularExpression(QStringLiteral("^Title: +(.*)$"), QRegularExpression::MultilineOption)
                              .match(info);
        EXPECT_EQ(line.captured(1).toStdString(), title.toStdString());
    }
    // Python's XML parser, another engine: each file's title as UTF-8 hex, a
    // line a file (a parse error fails the tool and the test).
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "for path in sys.argv[1:]:\n"
        "    root = ET.parse(path).getroot()\n"
        "    ns = '{http://www.w3.org/2000/svg}'\n"
        "    assert all(e.tag != ns + 'script' for e in root.iter()), path\n"
        "    print(root.find(ns + 'title').text.encode('utf-8').hex())\n");
    const QStringList hex = QString::fromLatin1(RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + files))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(hex.size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_EQ(QByteArray::fromHex(hex[i].toLatin1()).toStdString(), titles[i].toStdString()) << kHostileNames[i].name;
}

TEST_F(PictureTest, PrintFitsThePictureToThePage) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString pdf = dir_.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(pdf);
    const PictureSettings settings = AllOverlaysSettings();
    PrintPicture(settings, printer);

    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.pageSize.width(), 842, 1);  // A4 across
    EXPECT_NEAR(info.pageSize.height(), 595, 1);
    // At 20 dpi the picture's ink spans the printable width, centred.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir_.filePath(QStringLiteral("print"))});
    const QImage page(dir_.filePath(QStringLiteral("print.png")));
    ASSERT_FALSE(page.isNull());
    int left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
    const double inkPoints = (right - left + 1) * 72.0 / 20;
    EXPECT_GT(inkPoints, 0.85 * printable.width());
    EXPECT_NEAR(left, page.width() - 1 - right, 2);
}

// Texts as long as a box takes (32,767 characters) are shortened in the
// caption, their start and end kept: the picture stays about as wide as with
// the window's own texts, not hundreds of thousands of pixels.
TEST_F(PictureTest, LongTextsAreShortenedInTheCaption) {
    PictureSettings settings;
    const int plain = Picture(settings).Size().width();
    const auto padded = [](const char* number) {
        const std::string tail(number);
        return std::string(32767 - tail.size(), '0') + tail;
    };
    settings.texts[static_cast<std::size_t>(Entry::Ra)] = padded("12");
    EXPECT_EQ(PictureCaption(settings.texts, kNoOverlays).toStdString(),
              "6H30 \u00B7 End V 300 V \u00B7 End I 80 mA \u00B7 Step V 2 V \u00B7 B+ 200 V \u00B7 Ra "
              "000000000000\u2026000000000012 \u03A9 \u00B7 Rk 590 \u03A9");
    // Every box at its longest: a caption of seven shortened texts, about
    // 1,300 pixels wide (a caption of the whole texts: over a million pixels).
    for (Entry box : kAllEntries)
        settings.texts[static_cast<std::size_t>(box)] = padded(DefaultEntryText(box).data());
    const Picture picture(settings);
    EXPECT_LT(picture.Size().width(), 3 * plain);
    // Texts of 25 characters or fewer are shown whole.
    settings.texts = DefaultEntryTextArray();
    settings.texts[static_cast<std::size_t>(Entry::Ra)] = "0000000000000000000010000";
    EXPECT_TRUE(PictureCaption(settings.texts, kNoOverlays).contains(" Ra 0000000000000000000010000 \u03A9"));
}

TEST_F(PictureTest, FaultsOfTheEntriesAndSizesLeaveBeforeAnyBytes) {
    PictureSettings bad;
    bad.texts[static_cast<std::size_t>(Entry::Ra)] = "abc";
    EXPECT_THROW(PictureSvg(bad), ConvertError);
    EXPECT_THROW(PicturePdf(bad), ConvertError);

    for (auto [w, h] : {std::pair{0, 224}, std::pair{462, -1}, std::pair{kLargestPlotSide + 1, 224}}) {
        PictureSettings s;
        s.plotWidth = w;
        s.plotHeight = h;
        EXPECT_THROW(Picture{s}, PictureError) << w << "x" << h;
    }
    for (int scale : {0, -1, static_cast<int>(kLargestPlotScale) + 1}) EXPECT_THROW(PicturePng(PictureSettings{}, scale), PictureError);
}

}  // namespace
}  // namespace platograph
