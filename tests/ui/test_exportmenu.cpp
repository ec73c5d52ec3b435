// SPDX-License-Identifier: GPL-3.0-or-later
// The plot's context menu: its items and shortcuts, each export from the window
// read back by a reader of its format, the print path on a PDF printer, the
// extension rule of the file types, copying the readout, and a failed export.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "export/curvedata.h"
#include "export/spicemodel.h"
#include "output/curvedatasettings.h"
#include "output/picture.h"
#include "ui/exportmenu.h"
#include "output/identity.h"
#include "support/process.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"
#include "renderprogram.h"

namespace platograph {
namespace {

class ExportMenuTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Overlays on, so that the curve data holds every kind of row.
        for (const char* name : {"SpdBtnRk", "SpdBtnLoadLine", "SpdBtnWp"}) 
            form->findChild<QAbstractButton*>(name)->click();
    }
    // The dialog answers with name and file type `filter`, remembering what it offered.
    void Answer(std::optional<QString> name, int filter = 0) {
        form->Hooks().exportFileName = [this, name, filter](QWidget* owner, const ExportDialogSettings& s) {
            EXPECT_EQ(owner, form.get());
            offered.push_back(s);
            return name ? std::optional<ExportChoice>(ExportChoice{*name, filter}) : std::nullopt;
        };
    }
    // The menu's item of that name (its own, or the window's action it shows).
    QAction* Action(const char* name) const {
        for (QAction* a : form->PlotMenu()->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }

    std::vector<ExportDialogSettings> offered;
};

TEST_F(ExportMenuTest, TheMenuHoldsTheExportsAndPopsUpOnTheRightButton) {
    QMenu* menu = form->PlotMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Export picture…", "Print…", "Export curves as CSV…", "Export SPICE model…",
                                  "Copy readout", "Stage designer…", "Open measurements…", "Fit the model to a sample…",
                                  "Match two samples…", "Close measurements", "Use fitted tube", "Use typical 6H30",
                                  "Open fitted tube…", "Save fitted tube…"}));
    EXPECT_EQ(Action("ActExportPicture")->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(Action("ActPrint")->shortcut(), QKeySequence("Ctrl+P"));
    // The shortcuts work in the whole window, not only while the menu is open.
    EXPECT_TRUE(form->actions().contains(Action("ActExportPicture")));
    EXPECT_TRUE(form->actions().contains(Action("ActPrint")));

    QWidget* plot = form->findChild<QWidget*>("PaintBox1");
    EXPECT_FALSE(menu->isVisible());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(100, 50), plot->mapToGlobal(QPoint(100, 50)));
    QCoreApplication::sendEvent(plot, &click);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    EXPECT_TRUE(errors.isEmpty());
}

// With the focus in an entry box. (Where an entry box takes Ctrl+E as "caret
// to the end", on X11, xvfb_context_menu.sh checks the shortcut.)
TEST_F(ExportMenuTest, ShortcutsOpenTheirDialogsFromAnEntryBox) {
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QLineEdit* endV = form->findChild<QComboBox*>("CmbBxEndV")->lineEdit();
    endV->setFocus();
    Answer(std::nullopt);
    QTest::keyClick(endV, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].title, "Export picture");
    int printAsked = 0;
    form->Hooks().printDialog = [&](QWidget*, QPrinter&) { return ++printAsked, false; };
    QTest::keyClick(endV, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printAsked, 1);
    EXPECT_TRUE(Entries().isEmpty()) << "cancelled: nothing written";
    EXPECT_TRUE(errors.isEmpty());
}

TEST(ExportFileNameTest, ANameWithoutTheChosenTypesExtensionGetsIt) {
    struct Case {
        const char* name;
        const char* filter;
        const char* written;
    };
    const Case cases[] = {
        {"/t/plot", "PNG picture (*.png)", "/t/plot.png"},
        {"/t/plot.PNG", "PNG picture (*.png)", "/t/plot.PNG"},
        {"/t/plot.svg", "PDF document (*.pdf)", "/t/plot.svg.pdf"},
        {"/t/6H30", "ngspice model (*.cir *.lib)", "/t/6H30.cir"},
        {"/t/6H30.lib", "ngspice model (*.cir *.lib)", "/t/6H30.lib"},
        {"/t/6H30.cir", "LTspice model (*.lib)", "/t/6H30.cir.lib"},
        {"/t/v1.2", "CSV curve data (*.csv)", "/t/v1.2.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFilterExtension(c.name, c.filter), QString(c.written)) << c.name << " as " << c.filter;
}

// With a box still being typed the window draws nothing: the plot's exports
// refuse it before any dialog opens, with the message the command gives for
// the same texts, and write nothing (no blank picture captioned "End V  V", no
// curves of earlier settings).
TEST_F(ExportMenuTest, ExportsOfABoxStillBeingTypedAreRefusedAsTheCommandRefusesThem) {
    struct Case {
        const char* box;
        const char* caption;
        const char* option;
        const char* text;
        const char* why;
    };
    const char* kTyped = " draws nothing (a box holding 0, -, . or nothing is still being typed)";
    const Case cases[] = {
        {"CmbBxEndV", "End V", "--end-v", "", "''"},
        {"CmbBxRa", "Ra", "--ra", "-", "-"},
        {"CmbBxEndI", "End I", "--end-i", "0", "0"},
        {"CmbBxBplus", "B+", "--bplus", ".", "."},
    };
    int printAsked = 0;
    form->Hooks().printDialog = [&](QWidget*, QPrinter&) { return ++printAsked, false; };
    Answer(Path("out"));
    for (const Case& c : cases) {
        auto* box = form->findChild<QComboBox*>(c.box);
        const QString before = box->currentText();
        box->setEditText(c.text);
        QCoreApplication::processEvents();
        for (const char* action : {"ActExportPicture", "ActPrint", "ActExportCsv"}) {
            errors.clear();
            Action(action)->trigger();
            EXPECT_EQ(errors, QStringList{QString("%1: %2%3").arg(c.caption, c.why, kTyped)}) << c.box << " " << action;
        }
        const testing::ProcessResult command = testing::RunProcess(
            testing::RenderProgram(), {c.option, c.text, "--csv", "command.csv"}, testing::ProcessOptions().In(dir.path()));
        ASSERT_TRUE(command.started);
        EXPECT_EQ(command.exitCode, 1);
        EXPECT_EQ(command.Err().trimmed(),
                  QString("platograph-render: %1: %2%3").arg(c.option, c.why, kTyped));
        box->setEditText(before);
    }
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(printAsked, 0);
    EXPECT_TRUE(Entries().isEmpty());
}

// A typed name that ends in another offered type's extension chooses that
// type: "typed.svg" with PNG chosen is an SVG picture named typed.svg.
TEST_F(ExportMenuTest, ATypedExtensionChoosesItsType) {
    struct Case {
        const char* action;
        const char* typed;
        int filter;           // chosen in the dialog
        const char* written;  // the file's name
        const char* begins;   // its first bytes
    };
    const Case cases[] = {
        {"ActExportPicture", "typed.svg", 0, "typed.svg", "<?xml"},
        {"ActExportPicture", "typed.PDF", 2, "typed.PDF", "%PDF"},
        {"ActExportPicture", "twice.png", 1, "twice.png", "\x89PNG"},
        {"ActExportPicture", "typed.png", 4, "typed.png", "\x89PNG"},
        {"ActExportSpice", "typed.cir", 1, "typed.cir", "* 6H30"},
        {"ActExportSpice", "lt.lib", 1, "lt.lib", "* 6H30"},
        {"ActExportCsv", "data.svg", 0, "data.svg.csv", "kind,"},
    };
    for (const Case& c : cases) {
        Answer(Path(c.typed), c.filter);
        Action(c.action)->trigger();
        EXPECT_TRUE(Read(Path(c.written)).startsWith(c.begins)) << c.typed << " as " << c.filter;
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Entries(), (QStringList{"data.svg.csv", "lt.lib", "twice.png", "typed.cir", "typed.PDF", "typed.png",
                                      "typed.svg"}));
    // The picture's pixels follow the chosen PNG type where the typed name is a PNG's.
    const QSize size = Picture(WindowPictureSettings(*form)).Size();
    EXPECT_EQ(QImage(Path("twice.png")).size(), size * 2);
    EXPECT_EQ(QImage(Path("typed.png")).size(), size);
    // The model's dialect follows the extension where only one dialect has it.
    EXPECT_TRUE(Read(Path("typed.cir")).contains(" for ngspice\n"));
    EXPECT_TRUE(Read(Path("lt.lib")).contains(" for LTspice\n"));
}

// Each file type of each export, written from the window and read by a reader of its format.
struct ExportCase {
    const char* action;
    int filter;
    const char* written;  // file name in the folder, after the extension rule
};

class ExportFileTest : public ExportMenuTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportFileTest, WritesAFileItsReaderAccepts) {
    const ExportCase& c = GetParam();
    Answer(Path("out"), c.filter);
    Action(c.action)->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(Entries(), QStringList{c.written});
    const QString file = Path(c.written);
    const QByteArray bytes = Read(file);
    const PictureSettings picture = WindowPictureSettings(*form);
    const QSize size = Picture(picture).Size();
    const QString type = QString(c.written).section('.', -1);

    if (type == "png") {
        const QImage image(file);
        const int scale = c.filter == 0 ? 1 : c.filter == 1 ? 2 : 4;
        EXPECT_EQ(image.size(), size * scale);
        EXPECT_TRUE(bytes == PicturePng(picture, scale));
    } else if (type == "svg") {
        QSvgRenderer svg(file);
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), size));
    } else if (type == "pdf") {
        const QString info = testing::RunProcess("pdfinfo", {file}).Printed();
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    } else if (type == "csv") {
        EXPECT_EQ(bytes.toStdString(), CurveDataCsv(CurveDataSettingsOf(form->State(), form->OverlayStates())));
        const testing::ProcessResult run = testing::RunProcess(
            "python3", {"-c",
                        "import csv, sys, collections\n"
                        "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
                        "print(sorted(collections.Counter(r['kind'] for r in rows).items()))",
                        file});
        const QString counted = run.Printed();
        EXPECT_EQ(run.exitCode, 0) << counted.toStdString();
        // The window's defaults: End V 300, so 301 bias rows and the two load-line ends.
        EXPECT_TRUE(counted.startsWith("[('bias', 301), ('curve', ")) << counted.toStdString();
        EXPECT_TRUE(counted.trimmed().endsWith("('load', 2)]")) << counted.toStdString();
    } else {
        const SpiceDialect dialect = c.filter == 1 ? SpiceDialect::LTspice : SpiceDialect::Ngspice;
        EXPECT_EQ(bytes.toStdString(),
                  SpiceModelText(form->State().Tube, dialect, ProgramVersion().toStdString()));
        if (dialect == SpiceDialect::Ngspice) {
            // ngspice reads it: the plate current at Eg = -4 V, Ep = 150 V.
            QFile netlist(Path("check.net"));
            ASSERT_TRUE(netlist.open(QIODevice::WriteOnly));
            netlist.write("check the exported model\n.include " + QFile::encodeName(file) +
                          "\nvp p 0 150\nvg g 0 -4\nx1 p g 0 6H30\n"
                          ".control\nset numdgt=15\nop\nprint -i(vp)\n.endc\n.end\n");
            netlist.close();
            // (With a .control block and no .print line, ngspice -b exits 1 after "no simulations run".)
            const QString out = testing::RunProcess("ngspice", {"-n", "-b", Path("check.net")}).Printed();
            EXPECT_FALSE(out.contains("rror")) << out.toStdString();
            const QRegularExpressionMatch m = QRegularExpression("-i\\(vp\\) = ([-+0-9.e]+)").match(out);
            ASSERT_TRUE(m.hasMatch()) << out.toStdString();
            const double expected = PlateCurrent(-4, 150, form->State().Tube.Model);
            EXPECT_NEAR(m.captured(1).toDouble(), expected, 1e-12 * expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportFileTest,
                         ::testing::Values(ExportCase{"ActExportPicture", 0, "out.png"},
                                           ExportCase{"ActExportPicture", 1, "out.png"},
                                           ExportCase{"ActExportPicture", 3, "out.svg"},
                                           ExportCase{"ActExportPicture", 4, "out.pdf"},
                                           ExportCase{"ActExportCsv", 0, "out.csv"},
                                           ExportCase{"ActExportSpice", 0, "out.cir"},
                                           ExportCase{"ActExportSpice", 1, "out.lib"}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) {
                             return QString("%1_%2").arg(info.param.action).arg(info.param.filter).toStdString();
                         });

// The window's tube, not a default one, goes with the pictures, the SPICE
// model and the names the dialogs offer.
TEST_F(ExportMenuTest, TheWindowsTubeGoesWithEveryExport) {
    Tube sample;
    sample.Name = "6H30 \u00B7 B1";
    sample.Model.DiodeRatio = 3.2;
    sample.Limits.Vmax = 200;
    form->State().Tube = sample;
    form->Redraw();

    const Tube carried = WindowPictureSettings(*form).tube;
    EXPECT_EQ(carried.Name, sample.Name);
    EXPECT_EQ(carried.Model.DiodeRatio, 3.2);
    EXPECT_EQ(carried.Limits.Vmax, 200);
    EXPECT_EQ(carried.Limits.Imax, sample.Limits.Imax);

    Answer(Path("model"), 0);
    Action("ActExportSpice")->trigger();
    Answer(Path("picture"), 3);
    Action("ActExportPicture")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(offered.size(), 2u);
    // The SPICE model and its file take the name's SPICE form.
    EXPECT_EQ(offered[0].fileName, "6H30_B1");
    EXPECT_EQ(offered[1].fileName, QStringLiteral("Plate curves for 6H30 \u00B7 B1"));
    const QByteArray spice = Read(Path("model.cir"));
    EXPECT_TRUE(spice.startsWith("* 6H30_B1 triode: ")) << spice.toStdString();
    EXPECT_TRUE(spice.contains("\n.subckt 6H30_B1 P G K\n.param MuExponent=0.001\n")) << spice.toStdString();
    EXPECT_TRUE(spice.contains("\n.param DiodeRatio=3.2\n"));
    EXPECT_TRUE(spice.endsWith("\n.ends 6H30_B1\n"));
    EXPECT_TRUE(Read(Path("picture.svg")).contains("<title>Plate curves of the 6H30 \u00B7 B1</title>"));
}

TEST_F(ExportMenuTest, PrintsOnePageOnAPdfPrinter) {
    form->Hooks().printDialog = [this](QWidget* owner, QPrinter& printer) {
        EXPECT_EQ(owner, form.get());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("printed.pdf"));
        return true;
    };
    Action("ActPrint")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString info = testing::RunProcess("pdfinfo", {Path("printed.pdf")}).Printed();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
}

TEST_F(ExportMenuTest, AFailedExportShowsOneErrorAndWritesNothing) {
    Answer(Path("missing/out"), 3);
    Action("ActExportPicture")->trigger();
    EXPECT_EQ(errors, QStringList{"Cannot create file " + Path("missing/out.svg") + ": No such file or directory."});
    EXPECT_TRUE(Entries().isEmpty());
}

// The exports' error boxes name the file and give the system's reason; a
// file that was there stays as it was.
TEST_F(ExportMenuTest, AFailedExportSaysWhichFileAndWhy) {
    QFile old(Path("old.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100, 'o'));
    old.close();
    QFile readOnly(Path("read-only.csv"));
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    ASSERT_TRUE(readOnly.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
    const QString longName = Path(QString(300, QLatin1Char('a')) + ".svg");
    struct Case {
        const char* action;
        QString name;
        int filter;
        rlim_t sizeLimit;  // bytes; 0 for none
        QString message;
    };
    const Case cases[] = {
        {"ActExportCsv", Path("old.csv"), 0, 4096, "Stream write error: " + Path("old.csv") + ": File too large."},
        {"ActExportPicture", Path("new"), 0, 4096, "Stream write error: " + Path("new.png") + ": File too large."},
        {"ActExportCsv", Path("read-only.csv"), 0, 0, "Cannot create file " + Path("read-only.csv") + "."},
        {"ActExportPicture", longName, 3, 0, "Cannot create file " + longName + ": File name too long."},
    };
    for (const Case& c : cases) {
        errors.clear();
        Answer(c.name, c.filter);
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        if (c.sizeLimit != 0) small.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Action(c.action)->trigger();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(errors, QStringList{c.message}) << c.action << " " << c.name.toStdString();
    }
    EXPECT_EQ(Read(Path("old.csv")), QByteArray(100, 'o'));
    EXPECT_EQ(Entries(), (QStringList{"old.csv", "read-only.csv"}));
}

TEST_F(ExportMenuTest, CopyReadoutPutsTheLastReadoutLineOnTheClipboard) {
    QGuiApplication::clipboard()->setText("before");
    form->CopyReadout();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "no readout shown yet";
    form->ShowReadoutAt(231, 140);
    const QString shown = form->StatusText();
    form->ShowReadoutAt(-5, -5);  // the pointer leaves; the last line shown stays
    form->ShowReadoutAt(231, 140);
    Action("ActCopyReadout")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown.trimmed());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Vp=  150. v"));
}

}  // namespace
}  // namespace platograph
