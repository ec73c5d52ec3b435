// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's frequency group: the fields of the response's parts
// stand there for the circuits that use them, its figures and Bode plot
// follow typing as the AC analysis gives them (a bad part: test_stagepanel's
// ABadFieldIsNamedInThePanel), the schematic draws the capacitors
// with their values, and the plot's exports are the files the command and
// the painter make, written whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QXmlStreamReader>
#include <cmath>
#include <string>

#include "design/acanalysis.h"
#include "design/stage.h"
#include "renderprogram.h"
#include "support/process.h"
#include "support/windowtest.h"
#include "ui/bodeplot.h"
#include "ui/frequencygroup.h"
#include "ui/mainwindow.h"
#include "ui/schematicview.h"
#include "ui/stagepanel.h"

namespace platograph {
namespace {

// Drives the stage panel through its own widgets and compares what it then shows or exports with
// the analysis functions called directly. Open brings the panel up on its frequency tab, Choose
// picks a circuit and Type fills a field, after which the panel holds a new Design, or none when
// an input is bad. The tests read that Design back, run AnalyseAc on it and expect the figures,
// the plot and the CSV to agree; the schematic is checked by the texts it draws. The last test
// paints a BodePlot alone from a computed response and counts coloured pixels.
class FrequencyGroupTest : public testing::WindowTest {
protected:
    StagePanel& Open() {
        form->ShowStagePanel();
        QCoreApplication::processEvents();
        StagePanel& panel = *form->StagePanelWindow();
        // Qt hides the pages behind the current tab, and isVisibleTo would then call their fields
        // hidden, so the frequency page has to be current before a test checks visibility.
        panel.findChild<QTabWidget*>("StageTabs")->setCurrentWidget(&panel.Frequency());
        return panel;
    }
    static void Choose(StagePanel& panel, const char* key) {
        // The box is set by the circuit's display name, so the key is looked up first. It must be
        // a key FindCircuit knows, because the result is dereferenced at once.
        panel.findChild<QComboBox*>("StageCircuit")->setCurrentText(QString::fromUtf8(FindCircuit(key)->Name));
    }
    static void Type(StagePanel& panel, const char* key, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(panel.Field(key));
        // Stops only this helper when the key names no line edit, such as a check box; the calling
        // test carries on after the recorded failure.
        ASSERT_NE(edit, nullptr) << key;
        edit->setText(QString::fromUtf8(text));
    }
};

TEST_F(FrequencyGroupTest, ThePartsOfEachCircuitStandInTheGroup) {
    StagePanel& panel = Open();
    FrequencyGroup& group = panel.Frequency();
    auto* loadType = panel.findChild<QComboBox*>("StageLoadType");
    for (const Circuit* circuit : Circuits()) {
        Choose(panel, circuit->Key);
        // Index 0 is the load without a choke and 1 the load with one. Circuits that have no choke
        // input are tried with index 0 alone.
        for (int choke : {0, 1}) {
            if (choke == 1 && !CircuitUses(*circuit, "choke")) continue;
            loadType->setCurrentIndex(choke);
            for (const CircuitInput& input : StageInputs()) {
                SCOPED_TRACE(std::string(circuit->Key) + " " + input.Key + (choke ? " with a choke" : ""));
                QWidget* field = panel.Field(input.Key);
                // Checked before the visibility: a response field belongs inside the group even
                // while hidden, and any other input must stay outside it.
                EXPECT_EQ(group.isAncestorOf(field), input.Frequency);
                if (!input.Frequency) continue;
                // The inductance needs both a circuit that can take a choke and the choke load
                // chosen. With choke 0, "choke-l" is expected hidden even where CircuitUses lists
                // it.
                const bool uses = CircuitUses(*circuit, input.Key) && (choke == 1 || std::string(input.Key) != "choke-l");
                EXPECT_EQ(field->isVisibleTo(&panel), uses);
            }
        }
        // Leaves the load without a choke for the next circuit, and for the named checks after the
        // loop.
        loadType->setCurrentIndex(0);
    }
    // Those the table names for the circuits a designer knows.
    Choose(panel, "cathode-follower");
    // The loop above takes its expectations from CircuitUses, so an error in that table could pass
    // there. These answers are written out and do not follow the table.
    EXPECT_FALSE(panel.Field("ck")->isVisibleTo(&panel));
    EXPECT_FALSE(panel.Field("cg")->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Field("cin")->isVisibleTo(&panel));
    Choose(panel, "mu-follower");
    EXPECT_TRUE(panel.Field("cg")->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Field("rb")->isVisibleTo(&panel));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FrequencyGroupTest, FiguresAndThePlotFollowTyping) {
    StagePanel& panel = Open();
    FrequencyGroup& group = panel.Frequency();
    const auto expectShown = [&] {
        ASSERT_TRUE(panel.Design().has_value()) << panel.Message().toStdString();
        // Worked out afresh from the panel's present design on each call, so a figure or plot left
        // over from an earlier input shows up as a difference.
        const AcAnalysis expected = AnalyseAc(*panel.Design());
        for (const char* key : kFrequencyFigureKeys) {
            EXPECT_EQ(group.FigureText(key), FrequencyFigureText(key, expected.Summary)) << key;
            // Two empty texts would pass the comparison above, so each figure must also have
            // something in it.
            EXPECT_FALSE(group.FigureText(key).isEmpty()) << key;
        }
        const BodeResponse& shown = group.Plot().Response();
        // An assertion rather than an expectation, since the loop below indexes both lists with
        // the same k.
        ASSERT_EQ(shown.Points.size(), expected.Rows.size());
        // Samples points 0, 20, 40 and so on. The values are compared exactly, because the same
        // design put through the same analysis gives the same doubles.
        for (std::size_t k = 0; k < shown.Points.size(); k += 20) {
            EXPECT_EQ(shown.Points[k].GainDb, expected.Rows[k].GainDb) << k;
            EXPECT_EQ(shown.Points[k].PsrrDb, expected.Rows[k].PsrrDb) << k;
        }
        EXPECT_EQ(shown.FHighHz, expected.Summary.FHighHz);
        // The reference level is the gain at 1000 Hz, computed for that one frequency and not
        // picked from the sweep's rows.
        EXPECT_DOUBLE_EQ(shown.ReferenceDb, AcRowOf(AcResponseAt(*panel.Design(), 1000)).GainDb);
    };
    expectShown();
    // Each part as typed, with its SI suffix, reaches the analysis.
    const struct {
        const char* circuit;
        const char* key;
        const char* text;
        // Points at the member of AcParts that the typed field must reach, so one loop can check a
        // different part in each row.
        double AcParts::*field;
        double value;
    } cases[] = {
        {"common-cathode", "rs", "10k", &AcParts::Rs, 10e3},
        {"common-cathode", "rg", "470k", &AcParts::Rg, 470e3},
        {"srpp", "cl", "1n", &AcParts::Cl, 1e-9},
        {"mu-follower", "rb", "2.2M", &AcParts::Rb, 2.2e6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " " + c.key + " " + c.text);
        Choose(panel, c.circuit);
        Type(panel, c.key, c.text);
        ASSERT_TRUE(panel.Design().has_value()) << panel.Message().toStdString();
        // The typed text has to arrive in base units: "2.2M" as 2.2e6, "1n" as 1e-9. The
        // comparison allows the last-digit rounding of scaling by a suffix.
        EXPECT_DOUBLE_EQ(panel.Design()->Settings.Ac.*c.field, c.value);
        expectShown();
    }
    Choose(panel, "common-cathode");
    Type(panel, "cin", "100n");
    ASSERT_TRUE(panel.Design().has_value()) << panel.Message().toStdString();
    // Cin is dereferenced here, unlike the plain double members in the table above, so it has a
    // check of its own.
    EXPECT_DOUBLE_EQ(*panel.Design()->Settings.Ac.Cin, 100e-9);
    expectShown();
    // The command's five lines follow the stage's in the copied summary.
    EXPECT_TRUE(panel.SummaryText().endsWith(QString::fromStdString(FormatAcSummary(AnalyseAc(*panel.Design()).Summary))));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FrequencyGroupTest, TheSchematicDrawsTheCapacitorsWithTheirValues) {
    StagePanel& panel = Open();
    auto* schematic = panel.findChild<SchematicView*>("StageSchematic");
    const auto written = [&] {
        // Grabbing paints the view at once, so the texts read next belong to the present design
        // and not to an earlier paint.
        schematic->grab();
        QStringList texts;
        for (const auto& text : schematic->Texts()) texts << text.Text;
        return texts;
    };
    // Ideal parts by name; Cin and CL only where given.
    QStringList texts = written();
    // The list matches whole entries: "Cout" is found only when it stands alone, without a value
    // after it.
    EXPECT_TRUE(texts.contains("Cout") && texts.contains("Ck")) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.contains("Cin") || texts.contains("CL"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Rg\n100 k\u03a9")));
    Type(panel, "cin", "100n");
    Type(panel, "ck", "100u");
    Type(panel, "cout", "1u");
    Type(panel, "cl", "2.2n");
    texts = written();
    // Whole entries again, so the line breaks, the spaces and the micro sign U+00B5 must all
    // match; the Greek letter mu would not.
    for (const char* text : {"Cin 100 nF", "Ck\n100 \u00b5F", "Cout 1 \u00b5F", "CL\n2.2 nF"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << ": " << texts.join("|").toStdString();
    // Unbypassed: no Ck, whatever its field says.
    qobject_cast<QCheckBox*>(panel.Field("unbypassed"))->setChecked(false);
    // Joined into one string, this searches for part of a text, so neither a bare "Ck" nor "Ck"
    // followed by its value may remain.
    EXPECT_FALSE(written().join("|").contains("Ck"));
    Choose(panel, "mu-follower");
    Type(panel, "cg", "470n");
    texts = written();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Cg\n470 nF"))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Rb\n1 M\u03a9")));
}

TEST_F(FrequencyGroupTest, ThePlotsExportsAreWrittenWhole) {
    StagePanel& panel = Open();
    Type(panel, "cin", "100n");
    ASSERT_TRUE(panel.Design().has_value()) << panel.Message().toStdString();
    BodePlot& plot = panel.Frequency().Plot();
    QString asked;
    QStringList filters;
    // Answers in place of the file dialog. An empty name stands for Cancel, and filters keeps what
    // the dialog would have offered, which also shows whether it was asked for at all.
    form->Hooks().exportFileName = [&](QWidget*, const ExportDialogSettings& s) -> std::optional<ExportChoice> {
        filters = s.filters;
        if (asked.isEmpty()) return std::nullopt;
        return ExportChoice{asked, 0};
    };
    const auto exportAs = [&](const char* action, const QString& name) {
        asked = name;
        auto* act = plot.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(act, nullptr) << action;
        ASSERT_TRUE(plot.actions().contains(act)) << "in the plot's context menu: " << action;
        // Runs the export before returning, so the file or the error can be checked on the next
        // line.
        act->trigger();
    };
    // The file names get their type's extension.
    exportAs("ActBodePng", Path("bode"));
    EXPECT_EQ(filters, QStringList{"PNG picture (*.png)"});
    QImage png;
    ASSERT_TRUE(png.loadFromData(Read(Path("bode.png")), "PNG"));
    EXPECT_EQ(png.size(), plot.size());
    // Images of different formats compare as unequal, so the fresh grab is first converted to the
    // format the PNG was read in.
    EXPECT_EQ(png, plot.grab().toImage().convertToFormat(png.format()));

    exportAs("ActBodeSvg", Path("bode.svg"));
    QXmlStreamReader svg(Read(Path("bode.svg")));
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_TRUE(svg.name() == u"svg");
    while (!svg.atEnd()) svg.readNext();
    // Only reading to the end proves the file whole: a document cut short leaves the reader with
    // an error.
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();

    // The CSV is the command's --ac for the same stage.
    exportAs("ActBodeCsv", Path("bode.csv"));
    EXPECT_EQ(filters, QStringList{"CSV frequency response (*.csv)"});
    EXPECT_EQ(Read(Path("bode.csv")).toStdString(), FormatAcCsv(AnalyseAc(*panel.Design())));
    // Runs in the test's own folder with only Cin given, so equal files also show that the command
    // and the panel start from the same defaults.
    const testing::ProcessResult command =
        testing::RunProcess(testing::RenderProgram(), {"--stage", "--cin", "100n", "--ac", "command.csv"},
                            testing::ProcessOptions().In(dir.path()));
    ASSERT_TRUE(command.started);
    EXPECT_EQ(command.exitCode, 0) << command.Err().toStdString();
    EXPECT_EQ(Read(Path("command.csv")), Read(Path("bode.csv")));
    QFile::remove(Path("command.csv"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // Cancelled: nothing written. A folder that is not there: the error box, no file.
    const QStringList before = Entries();
    exportAs("ActBodeCsv", QString());
    exportAs("ActBodeCsv", Path("missing/bode.csv"));
    EXPECT_EQ(Entries(), before);
    // The cancelled export adds no message, so the one found here comes from the missing folder.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Cannot create file")) << errors[0].toStdString();
    // No stage: nothing to export, and no dialog.
    Type(panel, "cin", "-1");
    // Emptied so that a call to the hook would show: it fills the list before it answers.
    filters.clear();
    exportAs("ActBodePng", Path("none.png"));
    EXPECT_TRUE(filters.isEmpty());
    EXPECT_EQ(Entries(), before);
    // The list still holds the message about the folder, so this one is the second.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains("no frequency response")) << errors[1].toStdString();
}

// The plot alone: the half-power points are dashed lines at their
// frequencies; PSRR where no ripple reaches is not drawn.
TEST(BodePlot, MarksTheHalfPowerPointsAndDrawsOnlyRealRipple) {
    BodeResponse response;
    response.FLowHz = 10;
    response.FHighHz = 1e5;
    response.ReferenceDb = 20;
    for (const double f : AcSweepFrequencies()) {
        AcRow row;
        row.FreqHz = f;
        // A band-pass: first order at 10 Hz and at 100 kHz.
        const double low = f / 10, high = f / 1e5;
        // At 10 Hz low is 1 and high nearly 0, so the gain is 20 - 10 log10(2), about 17 dB: 3 dB
        // under the reference. At 1 kHz it is within 0.001 dB of 20.
        row.GainDb = 20 - 10 * std::log10((1 + 1 / (low * low)) * (1 + high * high));
        row.PhaseDeg = (std::atan(1 / low) - std::atan(high)) * 180 / M_PI;
        row.PsrrDb = kNoRipple;
        response.Points.push_back(row);
    }
    BodePlot plot;
    // No layout sizes a plot that stands alone, so it gets its own preferred size before it is
    // painted.
    plot.resize(plot.sizeHint());
    plot.SetResponse(response);
    const QImage image = plot.grab().toImage();
    // Pixels near a colour (the traces are smoothed) in the columns x0..x1.
    const auto count = [&](QRgb colour, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts when red, green and blue are each less than 40 from the colour
                // asked for; alpha is ignored.
                n += std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                     std::abs(qBlue(p) - qBlue(colour)) < 40;
            }
        return n;
    };
    constexpr QRgb kOrange = 0xff6600, kRed = 0xdc0000, kBlue = 0x0000ff;
    // The frame runs from 44 px to 34 px before the right edge, 1 Hz to 10 MHz.
    const auto x = [&](double f) { return 44 + std::log10(f) / 7 * (image.width() - 44 - 34 - 1); };
    // 10 Hz lies one seventh of the way across the seven decades. Three columns are searched
    // because the cut to a whole pixel may differ by one from the painter's rounding.
    EXPECT_GT(count(kOrange, static_cast<int>(x(10)) - 1, static_cast<int>(x(10)) + 1), 40);
    EXPECT_GT(count(kOrange, static_cast<int>(x(1e5)) - 1, static_cast<int>(x(1e5)) + 1), 40);
    // Near 1 kHz, three sevenths across, there must be no orange at all, so the lines counted
    // above are not part of something drawn over the whole width.
    EXPECT_EQ(count(kOrange, static_cast<int>(x(1000)) - 3, static_cast<int>(x(1000)) + 3), 0);
    // Columns 44 to width - 35 are the frame from 1 Hz to 10 MHz. Enough blue there shows the plot
    // is not blank, which the small red count below could not tell.
    EXPECT_GT(count(kBlue, 44, image.width() - 35), 100);
    // Red: the legend's PSRR line alone.
    EXPECT_LT(count(kRed, 0, image.width()), 40);
}

}  // namespace
}  // namespace platograph
