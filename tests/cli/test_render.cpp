// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render end to end: the built program run as a user would run it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include "renderprogram.h"
#include "support/process.h"

namespace {

using platograph::testing::RenderProgram;
using platograph::testing::ProcessOptions;
using platograph::testing::ProcessResult;
using platograph::testing::RunProcess;

// Runs the built program in an empty scratch folder and checks what a user would see: the exit
// status, both output streams and the files left behind. RenderTest::Start launches it without a
// display and hands back an Outcome, which the tests compare with expected text, picture sizes or
// whole file bytes. Exit 0 goes with success, 1 with a refused value or file, and 2 with a
// malformed command line, which also prints a hint. Later runs in a test see the files of earlier
// ones, so several tests remove or reuse them on purpose. The last test hands each export to an
// independent reader.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Fixture for all tests of this file. GoogleTest builds a new object for each test, so each one
// starts with its own empty folder, and the relative names in the arguments land there.
class RenderTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a program that was not built
    // gives one clear message instead of a row of failed comparisons.
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(RenderProgram()).isExecutable()) << RenderProgram().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // Runs the program once to its end with the scratch folder as working directory. It can be
    // called repeatedly in one test; the folder is not emptied in between.
    Outcome Start(const QStringList& args) {
        // No display at all: the program must not need one.
        const ProcessResult done = RunProcess(
            RenderProgram(), args,
            ProcessOptions().In(dir.path()).Unset({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}));
        // An EXPECT, because the ASSERT macros return without a value and so do not compile in a
        // function that returns an Outcome.
        EXPECT_TRUE(done.started);
        return {done.exitCode, done.Out(), done.Err()};
    }
    // Absolute path of a name in the scratch folder, needed wherever the test process itself opens
    // a file, as its own working directory is a different one.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Names in the scratch folder, sorted by name, which is why the expected lists are written in
    // alphabetical order. Hidden entries are included so that a temporary dot file left behind
    // fails the comparison too.
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); }
    // Deleted with all its contents when the fixture is destroyed, after each test.
    QTemporaryDir dir;
};

// Checks the two default pictures against each other: the bare plot is 462x224, and the -o picture
// adds 50 pixels of width and 30 of height around it, giving 512x254.
TEST_F(RenderTest, DefaultsGiveAn8BitPalettePictureOfTheDesignSize) {
    const Outcome run = Start({"-o", "plot.bmp", "--plot", "plot.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Compares the whole listing, so an extra file fails as surely as a missing one.
    EXPECT_EQ(Entries(), (QStringList{"plot.bmp", "plot.png"}));
    const QImage png(Path("plot.png"));
    EXPECT_EQ(png.size(), QSize(462, 224));

    // The palette is checked with an outside tool, because loading the file through QImage would
    // only show that Qt can read it, not how another program classifies it.
    const QString identify = QStandardPaths::findExecutable("identify");
    ASSERT_FALSE(identify.isEmpty()) << "ImageMagick's identify is needed";
    // The format asks for the file type, the size, the bit depth, the class and the number of
    // colours, in that order. PseudoClass is ImageMagick's word for a picture with a palette.
    const QString described =
        RunProcess(identify, {"-format", "%m %wx%h %z %r %[colors]", Path("plot.bmp")}).Out();
    // Only the beginning is compared, so the colour space and the number of colours actually used
    // may vary without failing the test.
    EXPECT_TRUE(described.startsWith("BMP3 512x254 8 PseudoClass")) << described.toStdString();
    // The default listing reports the palette's 256 entries, which the formatted query above does
    // not pin down.
    EXPECT_TRUE(RunProcess(identify, {Path("plot.bmp")}).Out().contains(" 8-bit sRGB 256c "));
}

// Three readouts in one command give three lines in the order given, with both spellings of the
// option, "--readout x,y" and "--readout=x,y", mixed on purpose.
TEST_F(RenderTest, ReadoutsOfTheWorkedExampleInOrder) {
    const Outcome run = Start({"--readout", "231,140", "--readout", "0,223", "--readout=308,84"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The figures follow from pixel positions on axes of 300 V over 462 pixels and 80 mA over 224,
    // counted from the top. For 231,140 that is 231/462 x 300 = 150 V and (224 - 140)/224 x 80 =
    // 30 mA, hence 4.50 W. For 0,223 one pixel row is left, 80/224 = .36 mA, and at 0 V the power
    // is 0. Spacing and the number of digits are part of the comparison.
    EXPECT_EQ(run.out.toStdString(),
              " Vp=  150. v    Vg= -7.10 v    Ip= 30.0 ma    P= 4.50 w    mu=  15.6    gm= 13.3 ma/v    rp= 1.18 k\n"
              " Vp=  0.00 v    Vg=  101. v    Ip= .36 ma    P= 0 w    mu=  0    gm= 0 ma/v    rp= 1.18 k\n"
              " Vp=  200. v    Vg= -8.96 v    Ip= 50.0 ma    P= 10.0 w    mu=  15.7    gm= 16.6 ma/v    rp= 944. ohm\n");
    // Readouts go to standard output alone; without an output option no file may appear.
    EXPECT_TRUE(Entries().isEmpty());
}

// Sets nearly all drawing options at once. "--step-v 1,5" is written with a decimal comma, so the
// run also shows that such an entry is accepted.
TEST_F(RenderTest, SizeAndSettingsShapeThePicture) {
    const Outcome run = Start({"--size", "465x200", "--end-v", "400", "--end-i", "50", "--ra", "5000", "--bplus",
                           "300", "--rk", "1000", "--step-v", "1,5", "--grid-lines", "5", "--imax", "--vmax",
                           "--wp", "--rk-line", "--load-line", "-o", "wide.bmp", "--plot", "wide.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The same margins as at the default size: 465 + 50 = 515 and 200 + 30 = 230.
    EXPECT_EQ(QImage(Path("wide.bmp")).size(), QSize(515, 230));
    const QImage plot(Path("wide.png"));
    // An ASSERT, since the pixel count below says nothing about the overlays if the picture could
    // not be loaded or has another size.
    ASSERT_EQ(plot.size(), QSize(465, 200));
    // The overlays are red, maroon or another colour than the grid's: count reds.
    int red = 0;
    // Each comparison is a bool added as 0 or 1. Strong red with little green picks out the red
    // overlays and leaves white paper out, whose green is high as well.
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x) red += qRed(plot.pixel(x, y)) > 200 && qGreen(plot.pixel(x, y)) < 80;
    // A loose lower bound: it proves that overlays are drawn without fixing their exact pixels.
    EXPECT_GT(red, 100);
}

// --scale draws the bare plot larger, with the same readouts and the same Save BMP picture.
TEST_F(RenderTest, ScaleEnlargesOnlyTheBarePlot) {
    // The same positions are used at each scale. They are in pixels of the unscaled plot, so the
    // lines must not change when the picture grows.
    const QStringList readouts{"--readout", "230,140", "--readout", "308,84", "--readout", "0,222"};
    const Outcome plain = Start(QStringList{"-o", "one.bmp", "--plot", "one.png"} + readouts);
    // The plain run is the reference for all cases below, so the test stops here if it failed.
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    struct Case { const char* scale; QSize size; };
    // Sizes are the default 462x224 times the scale, for example 462 x 1.5 = 693 and 224 x 1.5 =
    // 336. Both products are whole numbers, so no rounding rule is involved.
    for (const Case c : {Case{"2", QSize(924, 448)}, Case{"1.5", QSize(693, 336)}, Case{"3", QSize(1386, 672)}}) {
        // Each scale writes to names of its own, such as s1.5.bmp, so one.bmp stays untouched as
        // the reference.
        const QString bmp = QStringLiteral("s%1.bmp").arg(c.scale), png = QStringLiteral("s%1.png").arg(c.scale);
        const Outcome run = Start(QStringList{"--scale", c.scale, "-o", bmp, "--plot", png} + readouts);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, plain.out) << c.scale;
        EXPECT_EQ(QImage(Path(png)).size(), c.size) << c.scale;
        QFile a(Path("one.bmp")), b(Path(bmp));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Byte equality, not just equal size: --scale must leave no trace in the -o picture,
        // headers included.
        EXPECT_EQ(a.readAll(), b.readAll()) << c.scale;
    }
}

// A run with --plot and a readout prints one line and leaves one file; in particular the -o
// picture is not written under some default name.
TEST_F(RenderTest, OnlyTheNamedFilesAreWritten) {
    const Outcome run = Start({"--plot", "only.png", "--readout", "10,10"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_EQ(Entries(), QStringList{"only.png"});
}

// A value that cannot be used stops the whole command: exit 1, one message naming the option, and
// no output, even though each case also asks for a file or a readout.
TEST_F(RenderTest, RefusedEntryPrintsTheMessageAndExits1) {
    struct Case { QStringList args; QString message; };
    // The cases cover text that is no number, a number beyond the range of a double (1e999), a
    // value outside its limits, and zero or empty entries that would draw nothing. Where a valid
    // option stands beside the bad one, the message must name the bad one.
    const Case cases[] = {
        {{"--end-v", "abc", "-o", "x.bmp"}, "platograph-render: --end-v: 'abc' is not a valid integer value."},
        {{"--ra", "1e999", "-o", "x.bmp"}, "platograph-render: --ra: '1e999' is not a valid floating point value."},
        {{"--size", "462x224", "--grid-lines", "x", "--readout", "1,1"},
         "platograph-render: --grid-lines: 'x' is not a valid integer value."},
        {{"--end-v", "9000", "-o", "x.bmp"}, "platograph-render: --end-v: End V must lie between -5000 and 5000."},
        {{"--ra", "0", "-o", "x.bmp"},
         "platograph-render: --ra: 0 draws nothing (a box holding 0, -, . or nothing is still being typed)"},
        {{"--bplus", "", "--csv", "x.csv"},
         "platograph-render: --bplus: '' draws nothing (a box holding 0, -, . or nothing is still being typed)"},
    };
    for (const Case& c : cases) {
        // All cases share one folder, so a file left by any of them shows up in the check of the
        // listing at once.
        const Outcome run = Start(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(run.err.trimmed(), c.message);
        }
        EXPECT_FALSE(run.err.trimmed().isEmpty());
        // Shows that the entries are checked before the output file is created.
        EXPECT_TRUE(Entries().isEmpty());
    }
}

TEST_F(RenderTest, AFileThatCannotBeCreatedExits1) {
    // The folder "missing" does not exist. The message gives the full path although the argument
    // was relative, and the system's reason after it; the folder must not be created on the way.
    const Outcome run = Start({"-o", "missing/x.bmp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.trimmed(),
              "platograph-render: Cannot create file " + Path("missing/x.bmp") + ": No such file or directory.");
    EXPECT_TRUE(Entries().isEmpty());
}

// The worked example of the stage designer's document (docs/designer.md): the
// indented lines after "Worked example".
QString DesignerDocWorkedExample() {
    // The path of the document is fixed when the test is built, through the
    // PLATOGRAPH_DESIGNER_DOC macro. If it cannot be opened the result is empty, which the caller
    // notices by its line count.
    QFile readme(QStringLiteral(PLATOGRAPH_DESIGNER_DOC));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split('\n');
    QString example;
    bool in = false;
    // Lines before the heading are skipped. After it, indented lines are collected, and text or
    // blank lines ahead of the first one are passed over. The first line without the indent after
    // that ends the example, so a blank line in the middle would cut it short.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Worked example"))) in = true;
        if (!in) continue;
        // Drops the four spaces that mark a code block, so the text equals what the program
        // prints, with a newline after each line.
        if (line.startsWith(QLatin1String("    "))) example += line.mid(4) + '\n';
        else if (!example.isEmpty()) break;
    }
    return example;
}

TEST_F(RenderTest, StageSummaryAtTheDefaultsIsTheDesignerDocsWorkedExample) {
    const QString example = DesignerDocWorkedExample();
    // Guards the comparison below: an unreadable document gives an empty text with 0 newlines,
    // which would otherwise match a program that prints nothing. A change in the number of summary
    // lines has to be made here and in the document.
    ASSERT_EQ(example.count('\n'), 31) << example.toStdString();
    const Outcome run = Start({"--stage"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, example);
    EXPECT_TRUE(run.err.isEmpty());
    // The same stage spelled out; the designer's options change what they say.
    EXPECT_EQ(Start({"--stage", "--rl", "none", "--drive=1", "--bplus", "200"}).out, example);
    // RL, an unbypassed cathode and another drive must each be able to reach the calculation, so
    // the output has to differ from the example and carry the new gain on a line of its own.
    const Outcome loaded = Start({"--stage", "--rl", "100k", "--unbypassed", "--drive", "3"});
    EXPECT_EQ(loaded.exitCode, 0);
    EXPECT_TRUE(loaded.out.contains(QLatin1String("\ngain -6.62353 -\n")) && loaded.out != example) << loaded.out.toStdString();
    EXPECT_TRUE(Entries().isEmpty());
}

// Every circuit prints the 31 lines (32 with RL: the clean output's power),
// the SRPP and the mu-follower five more for the upper section.
TEST_F(RenderTest, StageCircuits) {
    // Each row gives the arguments after --stage, the number of lines and one text to find. The
    // counts add up from the base: 31, 31 + 1 = 32 with --rl, and 31 + 5 = 36 for the two circuits
    // with an upper section. Some texts span several lines, which fixes the order of those lines
    // too; others stop early, such as "Vp 196.", and leave the remaining digits open.
    const struct {
        QStringList args;
        int lines;
        const char* line;  // one line it prints
    } cases[] = {
        {{"--topology", "common-cathode", "--choke", "200", "--rl", "10k", "--sections", "2"}, 32, "Vp 196."},
        {{"--topology", "cathode-follower", "--rk", "10000", "--vg", "100"}, 31, "Vp 200 V"},
        {{"--topology", "srpp", "--rk2", "590"}, 36, "Vp2 200 V"},
        {{"--topology", "mu-follower", "--rk2", "590", "--rm", "10k", "--unbypassed"}, 36, "Pa2 "},
        // The follower into 300 ohm: lopsided, over Wp at Q and over the swing.
        {{"--topology", "cathode-follower", "--bplus", "250", "--rl", "300"}, 32,
         "out_neg 4.51024 Vpk\npeak_vpk 237.252 V\npeak_ip 25.9466 mA\npeak_pa 6.1226 W\nvhk 14.0303 V\nlimits Wp,Wp_peak -\n"},
        // The heater's potential and the THD limit change what they should.
        {{"--vh", "-95", "--thd-limit", "0,1"}, 31, "max_out 1.57765 Vrms\n"},
        {{"--vh", "-95"}, 31, "vhk 100.649 V\nlimits Vhk -\n"},
        {{"--thd-limit", "60"}, 31, "max_out none Vrms\nmax_out_drive none Vpk\nmax_out_dbv none dBV\nclip_pos"},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(QStringList{"--stage"} + c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.count('\n'), c.lines) << run.out.toStdString();
        // The newline in front ties the text to the start of a line, so "Vp 200 V" cannot match
        // inside a longer name. It also means that the first line of the summary cannot be used as
        // the text.
        EXPECT_TRUE(run.out.contains(QLatin1String("\n") + QLatin1String(c.line))) << run.out.toStdString();
        // A calculation that broke down would print one of these words instead of a figure.
        EXPECT_FALSE(run.out.contains(QLatin1String("nan")) || run.out.contains(QLatin1String("inf")));
    }
}

TEST_F(RenderTest, StageMarksOnlyWithStage) {
    // Runs the program and counts the pixels of stage.png that are exactly magenta. The mask
    // removes the alpha byte before the comparison. Each call overwrites the picture of the one
    // before, so the arguments must write to that name.
    const auto marks = [&](const QStringList& args) {
        const Outcome run = Start(args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage plot(Path("stage.png"));
        int q = 0;
        for (int y = 0; y < plot.height(); ++y)
            for (int x = 0; x < plot.width(); ++x) q += (plot.pixel(x, y) & 0xffffff) == 0xff00ff;
        return q;
    };
    // This comes first as the baseline: if the normal plot already held magenta, the count with
    // --stage would prove nothing.
    EXPECT_EQ(marks({"--plot", "stage.png"}), 0);
    EXPECT_GT(marks({"--stage", "--plot", "stage.png", "-o", "stage.bmp"}), 10);
    EXPECT_EQ(Entries(), (QStringList{"stage.bmp", "stage.png"}));
}

// Separates the two kinds of failure: exit 1 for a value or a design that cannot be computed, exit
// 2 for options that are misspelt, lack a value or do not belong together. Neither may print part
// of a summary.
TEST_F(RenderTest, StageErrorsExit1AndMalformedOptions2) {
    struct Case {
        QStringList args;
        int exitCode;
        QString message;  // the whole of stderr for exit 1, its first line for exit 2
    };
    // Limits are probed at their edge where it matters: a THD limit of exactly 0 and of exactly
    // 100 are both refused. Options of one circuit are refused with another rather than ignored,
    // and the stage options are refused without --stage. Some rows ask for a picture as well, to
    // show that it is not written.
    const Case cases[] = {
        {{"--stage", "--drive", "0", "--plot", "x.png"}, 1, "platograph-render: --drive: The drive must be a number above 0 V."},
        {{"--stage", "--drive", "-1"}, 1, "platograph-render: --drive: The drive must be a number above 0 V."},
        {{"--stage", "--drive", "abc"}, 1, "platograph-render: --drive: The drive must be a number above 0 V."},
        {{"--stage", "--bplus", "-10", "-o", "x.bmp"}, 1, "platograph-render: No operating point: B+ must be above 0 V."},
        {{"--stage", "--rl", "0"}, 1, "platograph-render: No output: RL must be above 0 ohm, or none."},
        {{"--stage", "--thd-limit", "0"}, 1,
         "platograph-render: --thd-limit: The THD limit must be a number of percent above 0 and below 100."},
        {{"--stage", "--thd-limit", "100"}, 1,
         "platograph-render: --thd-limit: The THD limit must be a number of percent above 0 and below 100."},
        {{"--stage", "--thd-limit", "1%"}, 1,
         "platograph-render: --thd-limit: The THD limit must be a number of percent above 0 and below 100."},
        {{"--stage", "--vh", "inf"}, 1, "platograph-render: --vh: Vh must be a number of volts."},
        {{"--thd-limit", "1"}, 2, "platograph-render: --thd-limit: means nothing without --stage"},
        {{"--stage", "--rl", "ten"}, 1,
         "platograph-render: --rl: RL must be a resistance in ohms (e.g. 100000 or 100k), or none."},
        {{"--drive", "1"}, 2, "platograph-render: --drive: means nothing without --stage"},
        {{"--unbypassed"}, 2, "platograph-render: --unbypassed: means nothing without --stage"},
        {{"--stage=yes"}, 2, "platograph-render: --stage: takes no value"},
        {{"--stage", "--rl"}, 2, "platograph-render: --rl: needs a value"},
        {{"--stage", "--topology", "cathode-follower", "--rk", "0.5", "--vg", "-1000"}, 1,
         "platograph-render: No operating point: the tube is cut off at this bias, set by Vg -1000 V and Rk 0.5 ohm."},
        {{"--stage", "--topology", "srpp", "--rk2", "-5"}, 1,
         "platograph-render: --rk2: Rk2 must be a resistance of 0 ohm or more, such as 590 or 1k."},
        {{"--stage", "--topology", "mu-follower", "--rm", "0"}, 1,
         "platograph-render: No operating point: Rm must be above 0 ohm."},
        {{"--stage", "--rk", "1e50"}, 1, "platograph-render: No gain: the tube is cut off at this bias, set by Rk 1e+50 ohm."},
        // A mistyped design is never solved as another one.
        {{"--stage", "--topology", "triode"}, 2,
         "platograph-render: --topology: unknown circuit 'triode' (common-cathode, cathode-follower, srpp, mu-follower)"},
        {{"--stage", "--sections", "3"}, 2, "platograph-render: --sections: '3' is not 1 or 2"},
        {{"--stage", "--vg", "5"}, 2, "platograph-render: --vg: not used by the common-cathode circuit"},
        {{"--stage", "--topology", "cathode-follower", "--unbypassed"}, 2,
         "platograph-render: --unbypassed: not used by the cathode-follower circuit"},
        {{"--stage", "--topology", "srpp", "--rm", "1k"}, 2, "platograph-render: --rm: not used by the srpp circuit"},
        {{"--stage", "--topology", "srpp", "--choke", "100"}, 2,
         "platograph-render: --choke: not used by the srpp circuit"},
        {{"--topology", "srpp"}, 2, "platograph-render: --topology: means nothing without --stage"},
    };
    for (const Case& c : cases) {
        const Outcome run = Start(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        // With exit 2 the hint follows on the next line, so only the first line is compared; with
        // exit 1 the message has to be the whole output apart from surrounding white space.
        EXPECT_EQ(c.exitCode == 1 ? run.err.trimmed() : run.err.section('\n', 0, 0), c.message);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // One check after the loop is enough, since nothing in the loop removes a file that a case has
    // left.
    EXPECT_TRUE(Entries().isEmpty());
}

// A command that asks for nothing says so, with the hint of any usage error.
TEST_F(RenderTest, NothingAskedForExits2AndVersionPrintsTheNameAndVersion) {
    // Compared in full, so a new output option that is added to the program's message has to be
    // added here as well.
    const QString nothing =
        "platograph-render: nothing was asked for (give -o, --plot, --png, --svg, --pdf, --csv, --spice, --readout, "
        "--stage, --fit or --match)\nTry 'platograph-render --help'.\n";
    // Options that only set something are not a request: an axis, an overlay or a measured file
    // alone gives the same message as an empty command line. The third row shows that a closing
    // "--" does not change that.
    for (const QStringList& args : {QStringList{}, QStringList{"--end-v", "300"}, QStringList{"--imax", "--"},
                                    QStringList{"--measured", MEASURE_FIXTURES "/B1.utd"}}) {
        const Outcome none = Start(args);
        EXPECT_EQ(none.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(none.err, nothing);
        EXPECT_TRUE(none.out.isEmpty());
    }
    const Outcome version = Start({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Name, one space, four numbers separated by dots and a newline. The numbers themselves are
    // left open, so a new version does not break the test.
    EXPECT_TRUE(QRegularExpression("^platograph-render \\d+\\.\\d+\\.\\d+\\.\\d+\n$").match(version.out).hasMatch())
        << version.out.toStdString();
    // --help is honoured after another option too, and ends with 0 although no output was asked
    // for.
    const Outcome help = Start({"--end-v", "400", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("\nExamples:\n")) << help.out.toStdString();
    EXPECT_TRUE(Entries().isEmpty());
}

// "-" sends an output to standard output: the same bytes as its file.
TEST_F(RenderTest, ADashWritesTheOutputToStandardOutput) {
    // Three text formats. Their output passes through QString in Start, and text in valid UTF-8
    // comes back from toUtf8 with the same bytes, so the comparison with the file stays exact.
    for (const char* option : {"--csv", "--spice", "--svg"}) {
        const Outcome file = Start({"--load-line", option, "out.file"});
        ASSERT_EQ(file.exitCode, 0) << file.err.toStdString();
        const Outcome piped = Start({"--load-line", option, "-"});
        ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        QFile written(Path("out.file"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(piped.out.toUtf8(), written.readAll()) << option;
        // Closes and deletes the file, so that the next option cannot be compared with the
        // previous one's output and the folder is empty for the last check.
        written.remove();
    }
    EXPECT_TRUE(Entries().isEmpty());
}

// "-" names standard input for --fit, --measured and --tube (read once): the
// same figures and pictures as the file itself gives.
TEST_F(RenderTest, ADashReadsStandardInput) {
    const QString b1 = QStringLiteral(MEASURE_FIXTURES "/B1.utd");
    // Starts the program directly through QProcess with a file as its standard input and waits up
    // to 60 seconds. Standard output and standard error are joined into one text, so comparing it
    // with the output of another run also shows that nothing was written to standard error.
    const auto piped = [&](const QString& input, const QStringList& args) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setStandardInputFile(input);
        process.start(RenderProgram(), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                                process.readAllStandardError())};
    };
    // Makes the reference figures and also file.json, which serves further down as the tube file.
    const Outcome fromFile = Start({"--fit", b1, "--tube-out", "file.json"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    const auto [fitStatus, fitText] = piped(b1, {"--fit", "-", "--tube-out", "stdin.json"});
    ASSERT_EQ(fitStatus, 0) << fitText.toStdString();
    EXPECT_EQ(fitText, fromFile.out);
    QFile file(Path("file.json")), stdinFile(Path("stdin.json"));
    // Both files are opened here because the reads that follow give empty arrays on a closed file,
    // and two empty arrays would compare as equal.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly) && stdinFile.open(QIODevice::ReadOnly));
    // the same tube, but the sample is named for where it came from
    const QByteArray a = file.readAll(), b = stdinFile.readAll();
    // The two escaped bytes are the UTF-8 form of the middle dot between the tube's name and the
    // source.
    EXPECT_TRUE(b.contains("\"6H30 \xC2\xB7 standard input\"")) << b.toStdString();
    // Cuts out the part from "constants" up to "sample" in both files and compares only that,
    // because the sample's name differs by design. It relies on "constants" standing before
    // "sample" in the file.
    EXPECT_EQ(a.mid(a.indexOf("\"constants\""), a.indexOf("\"sample\"") - a.indexOf("\"constants\"")),
              b.mid(b.indexOf("\"constants\""), b.indexOf("\"sample\"") - b.indexOf("\"constants\"")));

    const Outcome tubeFile = Start({"--tube", "file.json", "--readout", "231,140"});
    // Feeds back the tube file written by the fit above, so the readout runs on a file the program
    // made itself.
    const auto [tubeStatus, tubeText] = piped(Path("file.json"), {"--tube", "-", "--readout", "231,140"});
    EXPECT_EQ(tubeStatus, 0);
    EXPECT_EQ(tubeText, tubeFile.out);
    ASSERT_EQ(Start({"--measured", b1, "--svg", "file.svg"}).exitCode, 0);
    const auto [measuredStatus, measuredText] = piped(b1, {"--measured", "-", "--svg", "stdin.svg"});
    EXPECT_EQ(measuredStatus, 0) << measuredText.toStdString();
    QFile svgFile(Path("file.svg")), svgStdin(Path("stdin.svg"));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly) && svgStdin.open(QIODevice::ReadOnly));
    // The picture does not carry the name of its source, so here the files can be compared as a
    // whole.
    EXPECT_EQ(svgFile.readAll(), svgStdin.readAll());
}

// Files that are no regular file, or too large, fail at once, with the file,
// the reason and sizes that differ.
TEST_F(RenderTest, OversizedInputsNameTheirSizeInBytes) {
    QFile tube(Path("huge.json")), sample(Path("big.utd"));
    // 2 << 30 is 2147483648, one more than a 32-bit int holds, hence the qint64. Resizing sets the
    // length without writing the data, so the test needs no time to fill the file.
    ASSERT_TRUE(tube.open(QIODevice::WriteOnly) && tube.resize(qint64{2} << 30));
    // 16 << 20 is 16777216, the limit for measurement files, and 80 more gives 16777296. In
    // rounded megabytes both sizes would read the same; the message has to give bytes to tell them
    // apart.
    ASSERT_TRUE(sample.open(QIODevice::WriteOnly) && sample.resize((qint64{16} << 20) + 80));
    const Outcome huge = Start({"--tube", "huge.json", "--readout", "1,1"});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_EQ(huge.err, "platograph-render: huge.json: 2147483648 bytes is more than a tube file holds (at most "
                        "1048576 bytes)\n");
    const Outcome big = Start({"--fit", "big.utd"});
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_EQ(big.err, "platograph-render: big.utd: 16777296 bytes is more than a measurement file holds (at most "
                       "16777216 bytes)\n");
    // The scratch folder itself is given as the tube file.
    const Outcome folder = Start({"--tube", ".", "--readout", "1,1"});
    EXPECT_EQ(folder.err, "platograph-render: .: is a folder, not a file\n");
}

// A usage error is its one line and the hint, not the whole usage.
TEST_F(RenderTest, BadOptionsPrintTheirLineAndTheHintAndExit2) {
    // Malformed in different ways: unknown option, missing or surplus value, wrong separator, a
    // zero or huge side, a scale outside its range or not a number. In "--size 4000x100 --scale 3"
    // each value is fine alone, but 4000 x 3 = 12000 pixels is too wide. After "--" even --help is
    // only a stray argument and must not print the help.
    const QStringList cases[] = {{"--bogus"}, {"--size", "12"}, {"--size", "0x10"}, {"--readout", "1;2"},
                                 {"-o"},      {"--imax=1"},     {"--end-v"},        {"--size", "10x99999"},
                                 {"--scale", "0.5"}, {"--scale", "8.5"}, {"--scale", "2x"}, {"--scale", "nan"},
                                 {"--size", "4000x100", "--scale", "3"}, {"--plot", "x.png", "--", "y.png"},
                                 {"--", "--help"}};
    for (const QStringList& args : cases) {
        const Outcome run = Start(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        const QStringList lines = run.err.split('\n');
        // Message, hint and the empty piece after the final newline make three. It is an ASSERT
        // because the lines are indexed next.
        ASSERT_EQ(lines.size(), 3) << run.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("platograph-render: ")) << run.err.toStdString();
        EXPECT_EQ(lines[1], "Try 'platograph-render --help'.");
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(Start({"--plot", "x.png", "--", "y.png"}).err.section('\n', 0, 0),
              "platograph-render: unexpected argument 'y.png' after -- (the command takes options only)");
    EXPECT_TRUE(Entries().isEmpty());
    // "--" ends the options: nothing after it, and a command before it runs.
    const Outcome ended = Start({"--plot", "x.png", "--"});
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    EXPECT_EQ(Entries(), QStringList{"x.png"});
}

}  // namespace

namespace {

// Runs a program and returns its exit status and everything it printed.
std::pair<int, QString> Reader(const QString& program, const QStringList& args) {
    // Run without the options that Start sets, so the arguments passed to a reader have to be
    // absolute paths or need no path at all.
    const ProcessResult done = RunProcess(program, args);
    // A reader that is not installed puts "did not start" into the failure message, which sets it
    // apart from one that ran and rejected the file.
    return {done.exitCode, done.started ? done.Printed() : "did not start"};
}

// Writes all exports in one command and lets a separate program or library open each one. The
// second half checks the options that shape an export: scale, caption and SPICE dialect.
TEST_F(RenderTest, EveryExportIsWrittenAndReadBackByItsReader) {
    const Outcome run = Start({"--load-line", "--rk-line", "--wp", "--png", "p.png", "--svg", "p.svg", "--pdf",
                               "p.pdf", "--csv", "p.csv", "--spice", "p.cir", "--readout", "231,140"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Checked before the readers run, because rsvg-convert adds its own svg.png to the folder
    // afterwards.
    EXPECT_EQ(Entries(), (QStringList{"p.cir", "p.csv", "p.pdf", "p.png", "p.svg"}));
    EXPECT_EQ(run.out.count('\n'), 1);

    const QImage png(Path("p.png"));
    ASSERT_FALSE(png.isNull());
    const auto [svgStatus, svgText] = Reader("rsvg-convert", {"-o", Path("svg.png"), Path("p.svg")});
    EXPECT_EQ(svgStatus, 0) << svgText.toStdString();
    // rsvg-convert rounds the SVG's size in millimetres up to whole pixels.
    const QSize rendered = QImage(Path("svg.png")).size();
    // Adds the differences of width and height, so rounding up by one pixel in each direction is
    // just allowed.
    EXPECT_LE(std::abs(rendered.width() - png.width()) + std::abs(rendered.height() - png.height()), 2)
        << "the SVG has the picture's size";
    const auto [pdfStatus, pdfText] = Reader("pdfinfo", {Path("p.pdf")});
    EXPECT_EQ(pdfStatus, 0);
    EXPECT_TRUE(pdfText.contains(QRegularExpression("Pages:\\s+1\\n"))) << pdfText.toStdString();
    // Python's csv module parses the file; the script prints the header row and whether the kinds
    // in the first column are exactly curve, load and bias. The two overlay options of the command
    // supply load and bias, so dropping one of them would turn True into False.
    const auto [csvStatus, csvText] =
        Reader("python3", {"-c",
                           "import csv, sys\n"
                           "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                           "print(rows[0], {r[0] for r in rows[1:]} == {'curve', 'load', 'bias'})",
                           Path("p.csv")});
    EXPECT_EQ(csvText.trimmed(), "['kind', 'grid_v', 'plate_v', 'plate_ma'] True") << csvStatus;
    QFile model(Path("p.cir"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QString spice = QString::fromUtf8(model.readAll());
    // The newlines on both sides require the .subckt statement to be a line by itself, with the
    // pins in this order.
    EXPECT_TRUE(spice.contains("\n.subckt 6H30 P G K\n")) << spice.toStdString();
    // A question mark between spaces is the conditional operator in an expression, which marks the
    // dialect here.
    EXPECT_TRUE(spice.contains(" ? ")) << "the ngspice dialect by default";

    // A scale multiplies the pixels; without the caption the picture is lower.
    const Outcome scaled = Start({"--png", "p2.png", "--scale", "2", "--no-caption", "--png=p3.png", "--spice",
                                  "p.lib", "--spice-dialect", "ltspice"});
    ASSERT_EQ(scaled.exitCode, 0) << scaled.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("p2.png"))) << "the last --png counts";
    // A picture without caption at the normal scale, as the reference for both comparisons below.
    ASSERT_EQ(Start({"--png", "p1.png", "--no-caption"}).exitCode, 0);
    const QImage bare(Path("p1.png")), bareScaled(Path("p3.png"));
    // Exactly twice in both directions: p3.png was drawn at scale 2 and also without a caption, so
    // no caption height disturbs the factor.
    EXPECT_EQ(bareScaled.size(), 2 * bare.size());
    EXPECT_LT(bare.height(), png.height());
    QFile lib(Path("p.lib"));
    ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lib.readAll().contains("pwrs(")) << "the LTspice dialect's signed power";
}

}  // namespace
