// SPDX-License-Identifier: GPL-3.0-or-later
// The Save BMP picture: geometry, the AND squeeze, the palette, the BMP bytes
// and the file writing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "output/bitmapexport.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

// Text drawing needs a QGuiApplication.
class BitmapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureGuiApplication(); }
};

// Index 0 is the lowest current, 20mA, and index 4 the highest, 100mA, whose left edge is 5
// instead of 10. zeroText keeps its default, which the places test expects to be "0".
AxisLabelCaptions DesignLabels() {
    AxisLabelCaptions labels;
    labels.currentLefts = {10, 10, 10, 10, 5};
    labels.currentTexts = {"20mA", "40mA", "60mA", "80mA", "100mA"};
    labels.voltageTexts = {"50v", "100v", "150v", "200v", "250v", "300v", "350v", "400v", "450v", "500v"};
    return labels;
}

// The frame and tiny-plot tests need a picture with no text in it, so the zero caption, which has
// a default text, is cleared here.
AxisLabelCaptions EmptyLabels() {
    AxisLabelCaptions labels;
    labels.zeroText.clear();
    return labels;
}

// RGB32 has no transparency, so pixel() returns full alpha and compares equal to qRgb values.
QImage SolidPlot(int w, int h, QRgb colour) {
    QImage plot(w, h, QImage::Format_RGB32);
    plot.fill(colour);
    return plot;
}

// The bytes are copied because BMP fields sit at offsets such as 2 and 10, which are not aligned
// for a 32-bit read. There is no bounds check, so the caller must first make sure that at + 4 lies
// within b.
std::uint32_t U32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;  // the test machines are little-endian like the file
}
std::uint16_t U16(const QByteArray& b, int at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}
std::int32_t S32(const QByteArray& b, int at) { return static_cast<std::int32_t>(U32(b, at)); }

// The picture is 50 wider and 30 taller than the plot. The plot loses 10 columns in the squeeze:
// 462 become 452, filling x 40 to 491, while its 224 rows stay whole at y 5 to 228.
TEST_F(BitmapTest, DesignSizePictureHoldsThePlotInItsFrame) {
    const QImage picture = ComposePicture(SolidPlot(462, 224, qRgb(0, 0, 0)), EmptyLabels());
    ASSERT_EQ(picture.size(), QSize(512, 254));
    struct Probe { int x, y; bool black; };
    // The first row holds the four corners of the plot area. The others lie just outside those
    // corners or in the picture's own corners, so a shift by one pixel in any direction fails.
    const Probe probes[] = {
        {40, 5, true},    {491, 5, true},    {40, 228, true},  {491, 228, true},
        {39, 5, false},   {492, 5, false},   {40, 4, false},   {40, 229, false},
        {0, 0, false},    {511, 253, false}, {491, 229, false}, {492, 228, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(picture.pixel(p.x, p.y), p.black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
            << "at " << p.x << "," << p.y;
}

struct PlaceCase {
    int w, h;
    std::array<std::int32_t, 5> ys;      // Lbl5I .. Lbl1I
    std::array<std::int32_t, 11> xs;     // LblZero, Lbl1V .. Lbl10V
};

// The voltage captions sit at 25 + k * W / 10 for k = 1 to 9, but the tenth at 20 + W and the zero
// at 30. For W = 462 the first is 71.2, so 71, and the tenth is 482. The current captions have y =
// 3 for the top one and then 2H/10, 4H/10, 6H/10 and 8H/10: for H = 224, 44.8 gives 45.
TEST_F(BitmapTest, TextPlacesFollowTheLabelsAndRoundHalvesToEven) {
    const PlaceCase cases[] = {
        {462, 224, {3, 45, 90, 134, 179}, {30, 71, 117, 164, 210, 256, 302, 348, 395, 441, 482}},
        // 71.5, 164.5, 257.5, 350.5, 443.5 go to the even neighbour
        {465, 224, {3, 45, 90, 134, 179}, {30, 72, 118, 164, 211, 258, 304, 350, 397, 444, 485}},
        // 2.5 * 2 = 5 rows: 2H/10 = 5 exactly, 4H/10 = 10, 6H/10 = 15, 8H/10 = 20
        {20, 25, {3, 5, 10, 15, 20}, {30, 27, 29, 31, 33, 35, 37, 39, 41, 43, 40}},
        // H = 15: 3, 6, 9, 12 exactly; H = 5: 1, 2, 3, 4
        {0, 5, {3, 1, 2, 3, 4}, {30, 25, 25, 25, 25, 25, 25, 25, 25, 25, 20}},
    };
    const AxisLabelCaptions labels = DesignLabels();
    for (const PlaceCase& c : cases) {
        const auto places = PictureTextPlaces(c.w, c.h, labels);
        // The places run from the top current caption down, then the zero, then the voltages from
        // left to right: 5 + 1 + 10 = 16.
        const char* order[16] = {"100mA", "80mA", "60mA", "40mA", "20mA", "0", "50v", "100v",
                                 "150v",  "200v", "250v", "300v", "350v", "400v", "450v", "500v"};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(places[i].text, order[i]) << i;
        for (int i = 0; i < 5; ++i) {
            // The labels count currents upwards and the places count them downwards, hence 4 - i.
            // The text starts one pixel right of the label's left edge.
            EXPECT_EQ(places[i].x, labels.currentLefts[4 - i] + 1) << "W " << c.w << " text " << i;
            EXPECT_EQ(places[i].y, c.ys[i]) << "H " << c.h << " text " << i;
        }
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(places[5 + i].x, c.xs[i]) << "W " << c.w << " text " << 5 + i;
            EXPECT_EQ(places[5 + i].y, c.h + 6);
        }
    }
}

TEST_F(BitmapTest, TextsAreBlackOnWhiteCellsAtTheirPlaces) {
    // The plot is black everywhere, so a text drawn over the plot shows its white cell.
    AxisLabelCaptions labels = EmptyLabels();
    labels.voltageTexts[4] = "250v";   // Lbl5V at (256, 230): below the plot
    labels.currentLefts[0] = 100;      // Lbl1I at (101, 179): over the plot
    labels.currentTexts[0] = "20mA";
    const QImage picture = ComposePicture(SolidPlot(462, 224, qRgb(0, 0, 0)), labels);
    // The cell starts at its top-left corner: white over the black plot there.
    EXPECT_EQ(picture.pixel(101, 179), qRgb(255, 255, 255));
    // The neighbours to the left and above are still plot, which fixes the corner of the white
    // cell to the exact pixel.
    EXPECT_EQ(picture.pixel(100, 179), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(101, 178), qRgb(0, 0, 0));
    // Some black glyph pixels in the row of voltage texts, all within the text's cell.
    int black = 0;
    // The plot ends at row 228, so black from row 230 down can come from the voltage caption
    // alone.
    for (int y = 224 + 6; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == qRgb(0, 0, 0)) {
                ++black;
                EXPECT_GE(x, 256);
                EXPECT_LT(x, 256 + 40);
            }
    // Without this count a picture with no caption at all would pass the range checks above.
    EXPECT_GT(black, 10);
    // Only black and white: the text is not antialiased.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
        }
}

// Squeezing 462 columns into 452 makes some neighbours share a target column. A black line must
// win over its white neighbour there, or thin curves and grid lines would get gaps. Each source
// column is tried in turn.
TEST_F(BitmapTest, EveryOnePixelBlackLineSurvivesTheSqueeze) {
    const int w = 462, h = 4;
    QImage dst(w + 50, h, QImage::Format_RGB32);
    for (int sx = 0; sx < w; ++sx) {
        QImage plot = SolidPlot(w, h, qRgb(255, 255, 255));
        for (int y = 0; y < h; ++y) plot.setPixel(sx, y, qRgb(0, 0, 0));
        // The picture is reused for each line, so the previous line has to be wiped first.
        dst.fill(Qt::white);
        SqueezeColumnsAnd(plot, dst, 40, 0, w - 10);
        // The integer division rounds down: source columns 46 and 47 both give 45, so both land in
        // column 85, and the last one, 461, gives 451 and lands in column 491.
        const int expected = 40 + sx * (w - 10) / w;
        for (int x = 0; x < dst.width(); ++x)
            ASSERT_EQ(dst.pixel(x, 2), x == expected ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << "line at " << sx << ", column " << x;
    }
}

// The third case shows that whole bits are combined, not the darker colour picked: 0xf0 and 0x3c
// give 0x30, which is in neither input.
TEST_F(BitmapTest, MergedColumnsAreAndedPerChannel) {
    // 20 columns into 10: pairs merge.
    struct Case { QRgb a, b, merged; };
    const Case cases[] = {
        {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)},
        {qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(192, 192, 192)},
        {qRgb(0xf0, 0x0f, 0xff), qRgb(0x3c, 0xff, 0x81), qRgb(0x30, 0x0f, 0x81)},
    };
    for (const Case& c : cases) {
        QImage plot(20, 1, QImage::Format_RGB32);
        // Source columns 2k and 2k + 1 both map to k, so each target column receives one a and one
        // b.
        for (int x = 0; x < 20; x += 2) {
            plot.setPixel(x, 0, c.a);
            plot.setPixel(x + 1, 0, c.b);
        }
        // The target is two columns wider than the squeezed plot. The spare ones at 0 and 11 must
        // stay white, which catches writes outside the range.
        QImage dst(12, 1, QImage::Format_RGB32);
        dst.fill(Qt::white);
        SqueezeColumnsAnd(plot, dst, 1, 0, 10);
        EXPECT_EQ(dst.pixel(0, 0), qRgb(255, 255, 255));
        for (int x = 1; x <= 10; ++x) EXPECT_EQ(dst.pixel(x, 0), c.merged) << x;
        EXPECT_EQ(dst.pixel(11, 0), qRgb(255, 255, 255));
    }
}

// The squeezed width is w - 10, so it is zero or negative for these widths and nothing may be
// drawn, even though the plot is black.
TEST_F(BitmapTest, TinyPlotsLeaveTheFrameWhite) {
    for (int w : {1, 2, 10}) {
        const QImage picture = ComposePicture(SolidPlot(w, 3, qRgb(0, 0, 0)), EmptyLabels());
        ASSERT_EQ(picture.size(), QSize(w + 50, 33));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << w;
    }
    // A null image counts as 0 by 0, which leaves just the margins.
    EXPECT_EQ(ComposePicture(QImage(), EmptyLabels()).size(), QSize(50, 30));
}

TEST_F(BitmapTest, PaletteHas256DistinctColoursWithTheStaticOnesExact) {
    const QVector<QRgb>& palette = HalftonePalette();
    ASSERT_EQ(palette.size(), 256);
    // A set drops duplicates, so a size of 256 proves that no two entries are equal.
    EXPECT_EQ(QSet<QRgb>(palette.begin(), palette.end()).size(), 256);
    EXPECT_EQ(palette[0], qRgb(0, 0, 0));
    EXPECT_EQ(palette[255], qRgb(255, 255, 255));
    const QRgb exact[] = {qRgb(0, 0, 0),   qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(0, 0, 255),
                          qRgb(255, 0, 0), qRgb(128, 0, 0),     qRgb(0, 0, 128),     qRgb(0, 128, 128),
                          qRgb(51, 102, 153)};
    QImage picture(static_cast<int>(std::size(exact)), 1, QImage::Format_RGB32);
    for (int i = 0; i < picture.width(); ++i) picture.setPixel(i, 0, exact[i]);
    const QImage reduced = ReduceToHalftone(picture);
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    // pixel() looks the index up in the colour table, so this compares real colours and does not
    // depend on where an entry stands in the palette.
    for (int i = 0; i < picture.width(); ++i) EXPECT_EQ(reduced.pixel(i, 0), exact[i]) << i;
}

// Distances are compared instead of colours, because two palette entries can be equally near and
// either is then a correct answer. The nearest distance is found here by trying the whole palette.
TEST_F(BitmapTest, OffPaletteColoursGoToTheirNearestPaletteColour) {
    const QVector<QRgb>& palette = HalftonePalette();
    auto distance = [](QRgb a, QRgb b) {
        const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
        return dr * dr + dg * dg + db * db;
    };
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * 7 + y * 13) % 256));
    const QImage reduced = ReduceToHalftone(picture);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb c = picture.pixel(x, y);
            int best = distance(c, palette[0]);
            for (QRgb p : palette) best = std::min(best, distance(c, p));
            ASSERT_EQ(distance(c, reduced.pixel(x, y)), best) << x << "," << y;
        }
    EXPECT_EQ(reduced.pixel(0, 0), qRgb(0, 0, 0) & 0xffffffff);
}

TEST_F(BitmapTest, BmpBytesHaveTheWindowsLayout) {
    struct Case { int w, h, stride; };
    // Rows are padded to a multiple of 4 bytes: 13 becomes 16, 1 becomes 4 and 6 becomes 8, while
    // 512 needs no padding.
    for (const Case& c : {Case{512, 254, 512}, Case{13, 3, 16}, Case{1, 2, 4}, Case{6, 1, 8}}) {
        QImage picture(c.w, c.h, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixel(0, 0, qRgb(255, 0, 0));           // top-left red
        picture.setPixel(c.w - 1, c.h - 1, qRgb(0, 0, 128));  // bottom-right navy
        const QImage reduced = ReduceToHalftone(picture);
        const QByteArray b = EncodeBmp8(reduced);
        // The file header, the info header and 256 palette entries of 4 bytes make 1078, where the
        // pixels begin.
        const int offset = 14 + 40 + 256 * 4;
        // This has to stop the test on a mismatch, since the reads below rely on the full length.
        ASSERT_EQ(b.size(), offset + c.stride * c.h) << c.w;
        EXPECT_EQ(b.left(2), QByteArray("BM"));
        EXPECT_EQ(U32(b, 2), static_cast<std::uint32_t>(b.size()));
        EXPECT_EQ(U32(b, 10), static_cast<std::uint32_t>(offset));
        EXPECT_EQ(U32(b, 14), 40u);
        EXPECT_EQ(S32(b, 18), c.w);
        EXPECT_EQ(S32(b, 22), c.h);  // positive: bottom row first
        EXPECT_EQ(U16(b, 26), 1u);
        EXPECT_EQ(U16(b, 28), 8u);
        EXPECT_EQ(U32(b, 30), 0u);  // BI_RGB
        EXPECT_EQ(U32(b, 46), 256u);
        const QVector<QRgb>& palette = HalftonePalette();
        for (int i = 0; i < 256; ++i) {
            const auto* e = reinterpret_cast<const unsigned char*>(b.constData() + 54 + 4 * i);
            // BMP stores a palette entry as blue, green, red and a zero byte, so the indexes run
            // backwards.
            ASSERT_EQ(qRgb(e[2], e[1], e[0]), palette[i]) << i;
            ASSERT_EQ(e[3], 0) << i;
        }
        const auto* pixels = reinterpret_cast<const unsigned char*>(b.constData() + offset);
        const int lastRow = (c.h - 1) * c.stride;
        EXPECT_EQ(palette[pixels[lastRow]], qRgb(255, 0, 0));             // top row stored last
        EXPECT_EQ(palette[pixels[c.w - 1]], qRgb(0, 0, 128));             // bottom row stored first
        // With a width of 1 the next byte is padding, not a pixel.
        if (c.w > 1) {
            EXPECT_EQ(palette[pixels[lastRow + 1]], qRgb(255, 255, 255));
        }
    }
}

// Files: a fresh folder per test.
class BitmapFileTest : public BitmapTest {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened reads as empty, so tests that expect emptiness also check
    // Entries().
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden files are listed too, so that a leftover temporary file with a dotted name would show
    // up.
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QImage Picture() const { return BuildSavePicture(SolidPlot(462, 224, qRgb(0, 0, 128)), DesignLabels()); }
};

TEST_F(BitmapFileTest, SavedFileReadsBackAsTheSamePicture) {
    const QImage picture = Picture();
    SaveBmpFile(picture, Path("plot.bmp"));
    const QImage back(Path("plot.bmp"));
    ASSERT_EQ(back.size(), QSize(512, 254));
    // Both sides are converted because the reader may choose another pixel format; what has to
    // match is the colours.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Read(Path("plot.bmp")), EncodeBmp8(picture));
    EXPECT_EQ(Entries(), QStringList{"plot.bmp"});
}

TEST_F(BitmapFileTest, AFolderThatCannotHoldTheFileNamesTheFullName) {
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // In turn: a regular file used as a folder, a folder that does not exist, and a target that is
    // itself a folder.
    const QString cases[] = {Path("plain/x.bmp"), Path("missing/x.bmp"), dir.path()};
    for (const QString& target : cases) {
        try {
            SaveBmpFile(Picture(), target);
            ADD_FAILURE() << "saved " << target.toStdString();
        } catch (const SaveError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + target.toStdString());
        }
    }
    EXPECT_EQ(Entries(), QStringList{"plain"});
    EXPECT_TRUE(Read(Path("plain")).isEmpty());
}

TEST_F(BitmapFileTest, RelativeNamesAreReportedInFull) {
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    try {
        SaveBmpFile(Picture(), "nowhere/x.bmp");
        ADD_FAILURE();
    } catch (const SaveError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + QDir(dir.path()).filePath("nowhere/x.bmp").toStdString());
    }
    // The working folder belongs to the whole process, so it is put back before the temporary one
    // is removed.
    QDir::setCurrent(old);
}

TEST_F(BitmapFileTest, AFailedWriteLeavesTheOldFileAndNoPartOfTheNewOne) {
    const QByteArray old("an older picture");
    {
        QFile f(Path("plot.bmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // A file size limit makes the write fail as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The picture needs far more than 4096 bytes. Just the soft limit is lowered, so it can be
    // raised again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and checked after the limit is restored, so that the test's own output
    // is not cut short by it. It stays empty if nothing is thrown, which fails the check.
    std::string message;
    try {
        SaveBmpFile(Picture(), Path("plot.bmp"));
    } catch (const SaveError& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Read(Path("plot.bmp")), old);
    EXPECT_EQ(Entries(), QStringList{"plot.bmp"});
}

TEST_F(BitmapFileTest, SavingOverAnExistingFileReplacesIt) {
    {
        QFile f(Path("plot.bmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file is longer than the new one, 300000 bytes against 131126, so a leftover tail
        // would be noticed.
        f.write(QByteArray(300000, 'x'));
    }
    SaveBmpFile(Picture(), Path("plot.bmp"));
    EXPECT_EQ(Read(Path("plot.bmp")), EncodeBmp8(Picture()));
}

}  // namespace
}  // namespace platograph
