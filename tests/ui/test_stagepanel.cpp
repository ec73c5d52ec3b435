// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer in the window: opened by Ctrl+D and the plot's menu, it
// follows B+, Ra and Rk as they are typed, says what is wrong in its own
// message line (never in the error box), copies its summary, and its marks
// show on the plot only while it is open.
#include <gtest/gtest.h>

#include <QMenu>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "design/acanalysis.h"
#include "design/stage.h"
#include "design/summary.h"
#include "plot/pixelmap.h"
#include "plot/stageitem.h"
#include "support/windowtest.h"
#include "ui/distortionplot.h"
#include "ui/exportmenu.h"
#include "ui/frequencygroup.h"
#include "ui/mainwindow.h"
#include "ui/schematicview.h"
#include "ui/stagepanel.h"
#include "ui/stagepanelfigures.h"

namespace platograph {
namespace {

// Drives the main window and its stage panel through their widgets and compares the panel's
// message, summary, table, schematic and plot pixels with what DesignStage gives for the same
// settings. Text entered in a window box or panel field yields a new Design() at once, while the
// clean output, the sweep and so the full summary follow from the event loop, which is why many
// tests call processEvents before comparing. The window, its list of error texts and a snapshot of
// the untouched plot are shared through the fixture. The later tests need no window and check
// number formatting, grouping, sizing, placement and schematic layout directly.
constexpr QRgb kQPixel = 0xff00ff;

// The lines the command prints for a stage: its figures, then its response's five.
std::string Summary(const StageDesign& design) {
    // The expected text comes from the design layer's own formatters, so a comparison with it
    // shows that the panel agrees with that layer, not that the numbers are right. Literal numbers
    // such as 9.575 mA are pinned separately in the worked example.
    return FormatStageSummary(design) + FormatAcSummary(AnalyseAc(design).Summary);
}

// Fixture for the tests that need a window. The helpers look things up through
// form->StagePanelWindow(), so Open() or another way of showing the panel has to come before
// PanelChild() or Figure().
class StagePanelTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Needs form, so it has to follow the base SetUp. copy() gives the snapshot its own
        // pixels, and tests can demand that closing the panel or removing the items brings back
        // exactly this picture.
        plain = form->PlotImage().copy();
    }
    // Shows the panel and runs the event loop once, so the work the panel defers is done when a
    // test reads it. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value; a null panel is therefore reported but still handed back. Calling it
    // again after a close reopens the panel.
    StagePanel* Open() {
        form->ShowStagePanel();
        QCoreApplication::processEvents();
        StagePanel* panel = form->StagePanelWindow();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Finds a widget by type and object name anywhere below the panel. The type matters too: a
    // right name with the wrong T gives null, which is reported here with the name and then
    // returned. The panel itself must already exist.
    template <typename T>
    T* PanelChild(const char* name) const {
        T* child = form->StagePanelWindow()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The value beside a figure's name in the figures table.
    QString Figure(const char* name) const {
        // Column 0 holds the names and column 1 the values; rows without a name cell are passed
        // over. The first match wins, and a missing name gives an empty string, so the caller's
        // comparison fails instead of the lookup.
        auto* table = PanelChild<QTableWidget>("StageFigures");
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == QLatin1String(name))
                return table->item(row, 1)->text();
        return {};
    }
    // pixel() returns alpha as well, so an opaque Q pixel reads 0xffff00ff; the mask leaves
    // 0xff00ff for the comparison. One such pixel is enough: this tells that a mark is somewhere
    // on the plot, and the tests that care about its position probe the mapped pixel themselves.
    bool QOnPlot() const {
        const QImage& image = form->PlotImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == kQPixel) return true;
        return false;
    }

    QImage plain;  // the plot before the designer was opened
};

TEST_F(StagePanelTest, OpensWithCtrlDAndFromThePlotsMenu) {
    // Shortcuts are delivered to the active window, so the test waits for activation before it
    // sends any key. Without the wait the key press could come too early and the panel would not
    // open.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Ctrl+D, also while an entry box has the focus.
    Box("CmbBxRa")->lineEdit()->setFocus();
    // The key goes to whichever widget has the focus, here the line edit of the Ra box, to prove
    // that the shortcut wins over text entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(form->StagePanelWindow(), nullptr);
    EXPECT_TRUE(form->StagePanelWindow()->isVisible());
    EXPECT_TRUE(form->StagePanelWindow()->isWindow());
    EXPECT_FALSE(form->StagePanelWindow()->isModal());
    EXPECT_EQ(Box("CmbBxRa")->lineEdit()->text(), "10000");  // the key did not reach the box
    // The panel has to be closed again here, because the same action closes an open panel;
    // triggering it from the menu below is then expected to open it.
    form->StagePanelWindow()->close();

    // The plot's context menu holds the same action.
    ASSERT_NE(form->PlotMenu(), nullptr);
    QAction* stage = nullptr;
    // Matches by the full visible text, including the single ellipsis character. A changed caption
    // leaves the pointer null and stops the test at the assertion before it is dereferenced.
    for (QAction* a : form->PlotMenu()->actions())
        if (a->text() == QString::fromUtf8("Stage designer\u2026")) stage = a;
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    stage->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->StagePanelWindow()->isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, WorkedExampleAtTheDefaultsAndQOnThePlot) {
    StagePanel* panel = Open();
    ASSERT_TRUE(panel->Design().has_value());
    // Default StageSettings stand for the window's untouched boxes and 1.0 for the drive field's
    // starting value. If a default changes on one side alone, this comparison and the literals
    // below fail.
    const StageDesign expected = DesignStage(StageSettings{}, 1.0);
    EXPECT_EQ(panel->SummaryText().toStdString(), Summary(expected));
    EXPECT_EQ(Figure("Iq"), "9.575 mA");
    EXPECT_EQ(Figure("gain"), "-12.44");
    // The drive is entered as a peak value: 1 V peak is 1/√2 = 0.7071 V rms, and 20·log10(0.7071)
    // is -3.01 dBV.
    EXPECT_EQ(PanelChild<QLabel>("StageDriveUnits")->text(), "0.7071 V rms, -3.01 dBV");
    EXPECT_TRUE(panel->Message().isEmpty()) << panel->Message().toStdString();

    // Q where the solved point lies on its curve.
    const PixelMap map(form->State(), form->PlotImage().height());
    // The map is built from the window's present axes and picture height, the same scale the plot
    // was drawn with, so the solved voltage and current land on the pixel where the mark must be.
    EXPECT_EQ(form->PlotImage().pixel(map.X(expected.Q.Vpk), map.Y(expected.Q.Iq)) & 0xffffff, kQPixel);

    // The distortion against drive comes after, from the event loop, up to the headroom.
    QCoreApplication::processEvents();
    // The assertion that the sweep is not empty must come first, since front() and back() are
    // undefined on an empty container. The two ends pin the drive range from kSweepStart to the
    // peak headroom of the expected design.
    const auto& sweep = PanelChild<DistortionPlot>("StageDistortion")->Sweep();
    ASSERT_FALSE(sweep.empty());
    EXPECT_DOUBLE_EQ(sweep.front().Drive, kSweepStart);
    EXPECT_DOUBLE_EQ(sweep.back().Drive, expected.Room.Peak);
}

TEST_F(StagePanelTest, FollowsBplusRaAndRkAsTheyAreTyped) {
    StagePanel* panel = Open();
    const struct {
        const char* box;
        const char* text;
    } steps[] = {{"CmbBxBplus", "250"}, {"CmbBxRa", "4700"}, {"CmbBxRk", "1000"}, {"CmbBxRk", "0"}};
    // The settings are kept across the steps just as the boxes keep their text, so each step is
    // checked with all earlier ones in force. After the last one the circuit has B+ 250, Ra 4700
    // and Rk 0.
    StageSettings circuit;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.box);
        QLineEdit* edit = Box(step.box)->lineEdit();
        edit->selectAll();
        // Keys are sent one by one, and selectAll makes the first replace the old text. The panel
        // therefore passes through part-typed values, for 250 first 2 and then 25, and has to end
        // at the figures for the whole number.
        QTest::keyClicks(edit, step.text);
        const double value = std::stod(step.text);
        if (std::string(step.box) == "CmbBxBplus") circuit.Bplus = value;
        if (std::string(step.box) == "CmbBxRa") circuit.Ra = value;
        if (std::string(step.box) == "CmbBxRk") circuit.Rk = value;
        const StageDesign expected = DesignStage(circuit, 1.0);
        ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        // Exact equality of doubles is intended: panel and test run the same solver on the same
        // inputs. This is read before the event loop runs, so it also shows that the operating
        // point does not wait for the deferred work.
        EXPECT_EQ(panel->Design()->Q.Iq, expected.Q.Iq);
        QCoreApplication::processEvents();  // the clean output follows from the event loop
        EXPECT_EQ(panel->SummaryText().toStdString(), Summary(expected));
        const PixelMap map(form->State(), form->PlotImage().height());
        EXPECT_EQ(form->PlotImage().pixel(map.X(expected.Q.Vpk), map.Y(expected.Q.Iq)) & 0xffffff, kQPixel);
    }
    // At Rk 0 the bias is 0 V and so is the headroom.
    EXPECT_EQ(Figure("headroom"), "0 Vpk");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(StagePanelTest, BrokenLimitsAreRed) {
    Open();
    auto* table = PanelChild<QTableWidget>("StageFigures");
    // A figure's name and value are red together.
    const auto red = [&](const char* name) {
        // Both cells must have the exact red for a true result, so a row with only its name or
        // only its value coloured counts as not red. A name that is not in the table is a failure
        // of its own, otherwise EXPECT_FALSE(red(...)) would pass for a row that is missing.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == QLatin1String(name))
                return table->item(row, 0)->foreground().color() == QColor(220, 0, 0) &&
                       table->item(row, 1)->foreground().color() == QColor(220, 0, 0);
        ADD_FAILURE() << name << " not in the table";
        return false;
    };
    EXPECT_FALSE(red("Iq") || red("Vpk") || red("Pa") || red("headroom"));
    // 400 V through 2 k: Q at about 72 mA and 18 W below Vmax, and a drive past the headroom.
    Box("CmbBxBplus")->setEditText("400");
    // With Rk 150 the drop over both resistors at 72 mA is 0.072 × 2150 = 155 V, which leaves
    // about 245 V across the tube and 245 × 0.072, or nearly 18 W. That exceeds the current and
    // power limits but not the voltage limit.
    Box("CmbBxRa")->setEditText("2000");
    Box("CmbBxRk")->setEditText("150");
    PanelChild<QLineEdit>("Stage_drive")->setText("20");
    const StageDesign& d = *form->StagePanelWindow()->Design();
    // Confirms the premise before the colours are judged: three limits broken and Vmax kept. If
    // the tube data or the solver change, the test stops here instead of blaming the table.
    ASSERT_TRUE(d.Q.OverImax && d.Q.OverWp && !d.Q.OverVmax && d.BeyondHeadroom);
    EXPECT_TRUE(red("Iq") && red("Pa") && red("headroom"));
    EXPECT_FALSE(red("Vpk"));
    EXPECT_FALSE(red("Vp"));
    EXPECT_FALSE(red("gain"));
    EXPECT_TRUE(form->StagePanelWindow()->Message().contains("Pa is above Wp (4 W)"));
}

TEST_F(StagePanelTest, ItsOwnInputsChangeTheStage) {
    StagePanel* panel = Open();
    PanelChild<QLineEdit>("Stage_rl")->setText("100k");
    // Despite the widget's name, its checked state means that the cathode resistor is bypassed:
    // clearing it has to give Bypassed = false in the settings.
    PanelChild<QCheckBox>("Stage_unbypassed")->setChecked(false);
    PanelChild<QLineEdit>("Stage_drive")->setText("3");
    StageSettings circuit;
    circuit.RL = 100000;
    circuit.Bypassed = false;
    ASSERT_TRUE(panel->Design().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->SummaryText().toStdString(), Summary(DesignStage(circuit, 3.0)));
    // 3 V peak divided by √2 is 2.121 V rms, and 20·log10(2.121) is 6.532 dBV.
    EXPECT_EQ(PanelChild<QLabel>("StageDriveUnits")->text(), "2.121 V rms, 6.532 dBV");
}

TEST_F(StagePanelTest, BadInputsAreSaidInThePanelWithoutAnErrorBox) {
    const struct {
        const char* name;
        const char* rl;
        const char* drive;
        const char* box;  // a window box and its text, or nullptr
        const char* text;
        const char* message;
    } cases[] = {
        {"drive_zero", "", "0", nullptr, nullptr, "The drive must be a number above 0 V."},
        {"drive_negative", "", "-1", nullptr, nullptr, "The drive must be a number above 0 V."},
        {"drive_text", "", "abc", nullptr, nullptr, "The drive must be a number above 0 V."},
        {"drive_empty", "", "", nullptr, nullptr, "The drive must be a number above 0 V."},
        {"rl_text", "ten", "1", nullptr, nullptr, "RL must be a resistance in ohms (e.g. 100000 or 100k), or none."},
        {"rl_zero", "0", "1", nullptr, nullptr, "No output: RL must be above 0 ohm, or none."},
        {"bplus_typing", "", "1", "CmbBxBplus", "-", "The window's entries: B+ is still being typed."},
        {"end_v_typing", "", "1", "CmbBxEndV", "", "The window's entries: End V is still being typed."},
        {"bplus_negative", "", "1", "CmbBxBplus", "-10", "No operating point: B+ must be above 0 V."},
        {"rk_huge", "", "1", "CmbBxRk", "1e200",
         "No gain: the tube is cut off at this bias, set by Rk 1e+200 ohm."},
    };
    StagePanel* panel = Open();
    // Each case starts from a good stage, spoils one entry, checks the panel and puts the entry
    // back. The restoring part is needed for the next case, whose exact message would otherwise be
    // mixed up with the error left by this one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelChild<QLineEdit>("Stage_rl")->setText(c.rl);
        PanelChild<QLineEdit>("Stage_drive")->setText(c.drive);
        if (c.box != nullptr) Box(c.box)->setEditText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->Message().toStdString(), c.message);
        // A bad entry must leave nothing of the former stage behind: no design, no table rows, no
        // distortion sweep and no Q on the plot. Old figures beside an error message would look as
        // if they belonged to the new input.
        EXPECT_FALSE(panel->Design().has_value());
        EXPECT_EQ(PanelChild<QTableWidget>("StageFigures")->rowCount(), 0);
        EXPECT_TRUE(PanelChild<DistortionPlot>("StageDistortion")->Sweep().empty());
        EXPECT_FALSE(QOnPlot());
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // Back to a good stage: the figures return.
        if (c.box != nullptr) Box(c.box)->setEditText(c.box == std::string("CmbBxEndV") ? "300" : c.box == std::string("CmbBxRk") ? "590" : "200");
        // An empty RL field means no load, which differs from the 0 refused above, and 1 is the
        // drive the panel starts with. With the window box also set back, a design and its mark
        // must return without reopening the panel.
        PanelChild<QLineEdit>("Stage_rl")->setText("");
        PanelChild<QLineEdit>("Stage_drive")->setText("1");
        EXPECT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        EXPECT_TRUE(QOnPlot());
    }

    // A window entry the window refuses: its error box says so once, as it
    // always has; the panel says it too, and its own changes add no box.
    Box("CmbBxEndV")->setEditText("abc");
    // Unlike the half-typed entries above, which add nothing to the error list, this text is
    // reported by the window itself. Comparing the whole list shows that it was reported exactly
    // once.
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_EQ(panel->Message(), "The window's entries: 'abc' is not a valid integer value.");
    PanelChild<QLineEdit>("Stage_drive")->setText("2");
    PanelChild<QCheckBox>("Stage_unbypassed")->setChecked(false);
    form->StagePanelWindow()->close();
    form->ShowStagePanel();
    QCoreApplication::processEvents();
    // Changing the drive and the bypass box, closing and reopening all make the panel deal with
    // the bad End V again. The list still has one entry, so none of these steps may raise the
    // window's error a second time.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StagePanelTest, ItsShortcutLettersDifferFromTheWindowsAndEachOther) {
    // Collects the letter after the first ampersand of every label and button, in lower case
    // because Alt shortcuts ignore case. For example "&Drive" gives "d"; a text without an
    // ampersand, or with one at its very end, gives nothing.
    const auto letters = [](const QWidget& root, bool panel) {
        QStringList found;
        for (const QWidget* w : root.findChildren<QWidget*>()) {
            // The panel is a child of the window, so findChildren on the window would also return
            // the panel's widgets once it exists. Without this test the panel's letters would be
            // counted as the window's and clash with themselves.
            if (!panel && w->window() != &root) continue;  // the window's own, not the panel's
            QString text;
            if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
            if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
            const qsizetype amp = text.indexOf('&');
            if (amp >= 0 && amp + 1 < text.size()) found << text.mid(amp + 1, 1).toLower();
        }
        return found;
    };
    const QStringList window = letters(*form, false);
    StagePanel* panel = Open();
    const QStringList own = letters(*panel, true);
    // A lower bound, so that the loop below cannot pass merely because no letters were found.
    EXPECT_GE(own.size(), 9) << own.join(",").toStdString();  // the selector, the plate load and the fields
    for (const QString& letter : own) {
        EXPECT_FALSE(window.contains(letter)) << letter.toStdString();
        EXPECT_EQ(own.count(letter), 1) << letter.toStdString();
    }
}

TEST_F(StagePanelTest, ItsAcceleratorsAreItsOwn) {
    // The window's Alt keys stay live in its tool windows: the panel's letters differ.
    StagePanel* panel = Open();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    // Each letter has to act on the panel's own widget while the panel is active: D moves the
    // focus to the drive, A to the plate load and Y switches the bypass box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(PanelChild<QLineEdit>("Stage_drive")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(PanelChild<QLineEdit>("Stage_rl")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
    // A button's accelerator clicks it with a short animation.
    auto* bypassed = PanelChild<QCheckBox>("Stage_unbypassed");
    // The state changes only when the click animation ends, so the test polls for up to five
    // seconds instead of reading the box at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bypassed->isChecked(); }, 5000));
    EXPECT_FALSE(panel->Design()->Settings.Bypassed);
    // Ctrl+D from the panel closes it, and brings no second one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
    // The panel is hidden, not replaced: one StagePanel child remains under the window, so a
    // shortcut handled by both windows would show up here or in the visibility check above.
    EXPECT_EQ(form->findChildren<StagePanel*>().size(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, CtrlCCopiesTheSummary) {
    StagePanel* panel = Open();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QApplication::clipboard()->clear();
    // The same shortcut is tried from a table, a check box and a line edit without a selection,
    // since these widgets treat Ctrl+C differently on their own. In each of them the whole summary
    // must reach the clipboard.
    for (const char* focus : {"StageFigures", "Stage_unbypassed", "Stage_drive"}) {
        SCOPED_TRACE(focus);
        // A known old text is put in before every round; otherwise a key press that did nothing
        // would pass on the summary left by the round before.
        QApplication::clipboard()->setText("old");
        auto* widget = PanelChild<QWidget>(focus);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Summary(DesignStage(StageSettings{}, 1.0)));
    }
    // Text selected in a box: Ctrl+C copies that, as anywhere.
    auto* drive = PanelChild<QLineEdit>("Stage_drive");
    drive->setFocus();
    drive->selectAll();
    QTest::keyClick(drive, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1");
}

TEST_F(StagePanelTest, MarksShowOnlyWhileThePanelIsOpen) {
    for (const char* toggle : {"SpdBtnImax", "SpdBtnVmax", "SpdBtnWp", "SpdBtnRk", "SpdBtnLoadLine"})
        form->findChild<QAbstractButton*>(QString::fromLatin1(toggle))->click();
    // The reference is taken after the five toggles were clicked, so it differs from the fixture's
    // snapshot in purpose: closing the panel must restore the plot for the toggles as they now
    // stand, not the plot at start-up.
    const QImage specified = form->PlotImage().copy();
    EXPECT_FALSE(QOnPlot());

    StagePanel* panel = Open();
    EXPECT_TRUE(QOnPlot());
    EXPECT_NE(form->PlotImage(), specified);
    panel->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PlotImage(), specified);

    // Closed, typing redraws the plain plot.
    Box("CmbBxBplus")->setEditText("250");
    EXPECT_FALSE(QOnPlot());
    Box("CmbBxBplus")->setEditText("200");
    // With B+ back at 200 the picture must equal the reference pixel for pixel, which shows that
    // redraws made while the panel is closed carry no trace of its marks.
    EXPECT_EQ(form->PlotImage(), specified);
    EXPECT_TRUE(errors.isEmpty());
}

// An item of one colour over the whole plot area's middle row.
class RowItem : public PlotItem {
public:
    // Draws in the plot's own voltage and current units. Halving I0 + I1 gives the middle current,
    // and keeping it the same at V0 and V1 makes the line level, so it runs across the middle
    // pixel row that the test below scans.
    void Draw(const PlotView& view, Canvas& canvas) const override {
        canvas.SetPen(kTeal, 1);
        const double middle = (view.Frame.I0 + view.Frame.I1) / 2;
        DrawSegment(view, canvas, 1, {view.Frame.V0, middle}, {view.Frame.V1, middle});
    }
    static constexpr Rgb kTeal{0, 128, 128};
};

TEST_F(StagePanelTest, TheWindowCarriesItsItemsToThePlotAndTheExports) {
    const auto teal = [this] {
        // Counts pixels of the item's colour, 0x008080 for (0, 128, 128), in the middle row. More
        // than half the width is asked for, not all of it, because the frame and other parts of
        // the plot may take some pixels of that row.
        const QImage& image = form->PlotImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, image.height() / 2) & 0xffffff) == 0x008080;
        return n;
    };
    const auto row = std::make_shared<const RowItem>();
    form->SetPlotItems({row});
    // The tests redraw explicitly after changing the list, so the picture that is examined is sure
    // to be drawn with the new items.
    form->Redraw();
    EXPECT_GT(teal(), form->PlotImage().width() / 2);
    EXPECT_EQ(WindowPictureSettings(*form).items, PlotItems{row});

    // The designer's marks come first while its panel shows them, then the items set.
    StagePanel* panel = Open();
    ASSERT_NE(panel->Item(), nullptr);
    // The order is part of the contract: the panel's item comes first and the items set by
    // SetPlotItems follow. The exports must get this same list, and closing the panel must take
    // out its item alone.
    EXPECT_EQ(form->Items(), (PlotItems{panel->Item(), row}));
    EXPECT_EQ(WindowPictureSettings(*form).items, form->Items());
    EXPECT_TRUE(QOnPlot());
    panel->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Items(), PlotItems{row});

    // No items: the plot the window draws without any.
    form->SetPlotItems({});
    form->Redraw();
    EXPECT_EQ(form->PlotImage(), plain);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, InTheWindowsFontBesideTheWindow) {
    StagePanel* panel = Open();
    EXPECT_EQ(panel->font(), form->font());
    EXPECT_EQ(PanelChild<QTableWidget>("StageFigures")->font(), form->font());
    // Opened again after it was moved away, it comes back beside the window.
    panel->move(0, 0);
    panel->close();
    form->ShowStagePanel();
    QCoreApplication::processEvents();
    // The offscreen screen is too small for both side by side: the panel
    // leaves the window's left edge, with the current axis, in view.
    const QRect window = form->frameGeometry(), beside = panel->frameGeometry();
    // The expected corner is computed from the real frame sizes, whatever the platform gives them,
    // so this shows that the panel uses PanelPlace on reopening. The arithmetic of PanelPlace has
    // its own test with fixed numbers.
    EXPECT_EQ(beside.topLeft(), PanelPlace(window, beside.size(), form->screen()->availableGeometry()));
    EXPECT_GT(beside.left(), window.left() + 37);
}

TEST_F(StagePanelTest, EscapeAndCtrlWCloseCtrlDToggles) {
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
        StagePanel* panel = Open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        // Both keys are tried from a line edit and from a check box, because a focused widget
        // could take the key for itself before the panel sees it.
        for (const char* focus : {"Stage_drive", "Stage_unbypassed"}) {
            SCOPED_TRACE(focus);
            // The first round finds the panel open from the call above; the second finds it closed
            // by the key just tested and has to open it again. The pointer stays valid because
            // closing does not delete the panel.
            if (!panel->isVisible()) Open();
            ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
            PanelChild<QWidget>(focus)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            EXPECT_FALSE(panel->isVisible());
            EXPECT_FALSE(QOnPlot());  // closed, the plot is the plain one
        }
    }
    // Ctrl+D in the window opens it and closes it again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(form->StagePanelWindow()->isVisible());
    // Opening the panel may have made it the active window. The main window is activated again so
    // that the second Ctrl+D tests closing from there, not from the panel.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(form->StagePanelWindow()->isVisible());
    EXPECT_EQ(form->PlotImage(), plain);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, TheSchematicShowsThePartsAndTheSolvedNodes) {
    Open();
    auto* schematic = PanelChild<SchematicView>("StageSchematic");
    // Tells a missing key from an empty value, which mean different things here: a bypass
    // capacitor without a given size is present with an empty text, while "(none)" says that the
    // part is not in the circuit at all.
    const auto value = [&](const char* key) {
        const auto it = schematic->Values().find(QString::fromLatin1(key));
        return it == schematic->Values().end() ? std::string("(none)") : it->second.toStdString();
    };
    EXPECT_EQ(schematic->Drawing(), FindSchematic("common-cathode"));
    EXPECT_EQ(value("Ra"), "10 kΩ");
    EXPECT_EQ(value("Rk"), "590 Ω");
    EXPECT_EQ(value("B+"), "200 V");
    // The node voltages follow from the 9.575 mA of the worked example: 200 V less 95.75 V over 10
    // kΩ is 104.2 V at the plate, and 9.575 mA through 590 Ω is 5.649 V at the cathode.
    EXPECT_EQ(value("Vp"), "104.2 V");
    EXPECT_EQ(value("Vk"), "5.649 V");
    EXPECT_EQ(value("RL"), "(none)");
    EXPECT_EQ(value("Ck"), "");
    // The voltages are written beside their nodes.
    schematic->grab();
    // The texts are read after the view has been painted by grab(), since they describe what was
    // drawn and where. Checking them as well as Values() shows that the values reach the drawing.
    QStringList written;
    for (const auto& text : schematic->Texts()) written << text.Text;
    EXPECT_TRUE(written.contains("104.2 V") && written.contains("5.649 V")) << written.join("|").toStdString();
    EXPECT_TRUE(written.contains(QString::fromUtf8("Ra\n10 kΩ")));

    PanelChild<QLineEdit>("Stage_rl")->setText("47k");
    PanelChild<QCheckBox>("Stage_unbypassed")->setChecked(false);
    EXPECT_EQ(value("RL"), "47 kΩ");
    EXPECT_EQ(value("Ck"), "(none)");
    // No stage: the parts stay, the voltages go.
    PanelChild<QLineEdit>("Stage_drive")->setText("0");
    // A drive of 0 leaves no solved stage, so the voltages are removed instead of being shown from
    // the last good one. Ra is an input and stays.
    EXPECT_EQ(value("Vp"), "(none)");
    EXPECT_EQ(value("Ra"), "10 kΩ");
}

// Chooses a circuit in the selector by its key.
void Choose(StagePanel& panel, const char* key) {
    // The selector lists display names, so the key is first translated into the circuit's name.
    // The assertion leaves only this helper, not the calling test, but it does prevent a null
    // circuit from being read.
    auto* selector = panel.findChild<QComboBox*>("StageCircuit");
    ASSERT_NE(FindCircuit(key), nullptr) << key;
    selector->setCurrentText(QString::fromUtf8(FindCircuit(key)->Name));
}

TEST_F(StagePanelTest, TheSelectorShowsTheFieldsTheCircuitReads) {
    StagePanel* panel = Open();
    auto* selector = PanelChild<QComboBox>("StageCircuit");
    QStringList names;
    for (int k = 0; k < selector->count(); ++k) names << selector->itemText(k);
    EXPECT_EQ(names, (QStringList{"Common cathode", "Cathode follower", "SRPP", "Mu-follower"}));
    auto* loadType = PanelChild<QComboBox>("StageLoadType");
    // The fields of the frequency response stand in their tab.
    PanelChild<QTabWidget>("StageTabs")->setCurrentIndex(1);
    for (const Circuit* circuit : Circuits()) {
        SCOPED_TRACE(circuit->Key);
        Choose(*panel, circuit->Key);
        // Goes through every input the design layer knows, not a list written out here, so a new
        // input is covered without a change to this test. A field must show exactly when the
        // circuit reads it, except that the two choke fields also need the choke load type.
        for (const CircuitInput& input : StageInputs()) {
            const bool shown = panel->Field(input.Key)->isVisibleTo(panel);
            const bool chokeHidden =
                (std::string(input.Key) == "choke" || std::string(input.Key) == "choke-l") && loadType->currentIndex() == 0;
            EXPECT_EQ(shown, CircuitUses(*circuit, input.Key) && !chokeHidden) << input.Key;
        }
        EXPECT_EQ(loadType->isVisibleTo(panel), CircuitUses(*circuit, "choke"));
        EXPECT_EQ(PanelChild<SchematicView>("StageSchematic")->Drawing(), FindSchematic(circuit->Key));
        // The panel solves what the design layer solves for the same settings.
        ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        // Default settings with just the topology changed are what the panel should hold after the
        // selector was used, so any value left over from the circuit before it shows up as a
        // different summary.
        StageSettings settings;
        settings.Topology = circuit->Key;
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->SummaryText().toStdString(), Summary(DesignStage(settings, 1.0)));
    }
    // The choke: its Rdc field with the load type, the window's Ra no longer read.
    Choose(*panel, "common-cathode");
    loadType->setCurrentIndex(1);
    EXPECT_TRUE(panel->Field("choke")->isVisibleTo(panel));
    static_cast<QLineEdit*>(panel->Field("choke"))->setText("250");
    ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
    EXPECT_EQ(panel->Design()->Settings.Rdc, 250.0);
    // The schematic swaps one part for the other: with the choke chosen it gets Rdc and no longer
    // has Ra, just as the solver stops reading Ra.
    EXPECT_EQ(PanelChild<SchematicView>("StageSchematic")->Values().count("Rdc"), 1);
    EXPECT_EQ(PanelChild<SchematicView>("StageSchematic")->Values().count("Ra"), 0);
    loadType->setCurrentIndex(0);
    EXPECT_FALSE(panel->Design()->Settings.Rdc.has_value());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, ABadFieldIsNamedInThePanel) {
    const struct {
        const char* circuit;
        const char* key;
        const char* text;
        const char* named;  // the field the message names
    } cases[] = {
        {"srpp", "rk2", "abc", "Rk2"},         {"mu-follower", "rm", "-5", "Rm"},
        {"mu-follower", "rk2", "1x", "Rk2"},   {"cathode-follower", "vg", "high", "Vg"},
        {"common-cathode", "choke", "", "Rdc"}, {"common-cathode", "choke", "ten", "Rdc"},
        {"srpp", "rl", "0", "RL"},             {"cathode-follower", "drive", "-1", "drive"},
        // The parts of the frequency response: no figure of it is left, none is NaN.
        {"common-cathode", "cin", "-100n", "Cin"}, {"common-cathode", "ck", "0", "Ck"},
        {"srpp", "cout", "1uu", "Cout"},           {"cathode-follower", "cl", "-1p", "CL"},
        {"mu-follower", "cg", "nan", "Cg"},        {"mu-follower", "cgk", "inf", "Cgk"},
        {"common-cathode", "cgp", "1e999", "Cgp"}, {"srpp", "rs", "-600", "Rs"},
        {"common-cathode", "choke-l", "0", "Choke L"},
    };
    StagePanel* panel = Open();
    // Held by reference, so every case reads the group's present state after its own edit.
    const FrequencyGroup& frequency = panel->Frequency();
    auto* choke = static_cast<QLineEdit*>(panel->Field("choke"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " " + c.key + " '" + c.text + "'");
        Choose(*panel, c.circuit);
        // The choke fields count only with the choke load type; with the resistor chosen a bad
        // text in them would not be read and the design would stay valid.
        if (std::string(c.key).starts_with("choke")) PanelChild<QComboBox>("StageLoadType")->setCurrentIndex(1);
        // The inductance is judged together with Rdc, so Rdc gets a good value first. The message
        // can then only be about the field under test.
        if (std::string(c.key) == "choke-l") choke->setText("250");
        auto* edit = static_cast<QLineEdit*>(panel->Field(c.key));
        // Saved after the circuit and load type are set, because choosing the choke can itself
        // fill in the resistance field. The text put back is then the one the field had in this
        // setup.
        const QString before = edit->text();
        edit->setText(c.text);
        EXPECT_FALSE(panel->Design().has_value());
        EXPECT_TRUE(panel->Message().contains(c.named)) << panel->Message().toStdString();
        EXPECT_FALSE(panel->Message().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        // The response figures and curve must vanish together with the design, for a bad capacitor
        // as much as for a bad resistor, so no figure computed from the earlier value stays on
        // view.
        for (const char* key : kFrequencyFigureKeys) EXPECT_TRUE(frequency.FigureText(key).isEmpty()) << key;
        EXPECT_TRUE(frequency.Plot().Response().Points.empty());
        EXPECT_FALSE(QOnPlot());
        edit->setText(before);
        choke->clear();
        // The choke field is emptied and the load type set back to the resistor so that the next
        // case starts from the common state. The design is required to be valid again, which
        // proves that the cleanup worked.
        PanelChild<QComboBox>("StageLoadType")->setCurrentIndex(0);
        EXPECT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        EXPECT_FALSE(frequency.FigureText("f_high").isEmpty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(StagePanelTest, EachSectionsQOnThePlot) {
    StagePanel* panel = Open();
    Choose(*panel, "srpp");
    static_cast<QComboBox*>(panel->Field("sections"))->setCurrentText("2");
    ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
    const StageDesign& d = *panel->Design();
    ASSERT_EQ(d.Sections.size(), 2u);
    const PixelMap map(form->State(), form->PlotImage().height());
    int labelled = 0;
    for (const StageMark& mark : d.Marks) {
        // Lines have no single pixel to probe, so only point marks are checked. The count below
        // then demands exactly two marks labelled 1 or 2, which the loop alone would not notice if
        // one were absent.
        if (mark.Kind != MarkKind::Point) continue;
        labelled += mark.Label == "1" || mark.Label == "2";
        // Per section: half the position's current.
        EXPECT_EQ(form->PlotImage().pixel(map.X(mark.A.Vpk), map.Y(mark.A.Ip)) & 0xffffff, kQPixel) << mark.Label;
    }
    EXPECT_EQ(labelled, 2);
    EXPECT_EQ(PanelChild<SchematicView>("StageSchematic")->Values().at("V2"), QString::fromUtf8("\u00d72"));
    panel->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PlotImage(), plain);
}

TEST_F(StagePanelTest, ChoosingTheChokeStartsWithAValue) {
    StagePanel* panel = Open();
    auto* loadType = PanelChild<QComboBox>("StageLoadType");
    auto* rdc = static_cast<QLineEdit*>(panel->Field("choke"));
    ASSERT_TRUE(rdc->text().isEmpty());
    loadType->setCurrentIndex(1);
    // The field is filled with 250 because it was empty, so that changing the load type gives a
    // stage that can be solved at once and not an error about Rdc.
    EXPECT_EQ(rdc->text(), "250");
    ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
    EXPECT_EQ(panel->Design()->Settings.Rdc, 250.0);
    // A value the user typed stays when the load type changes back and forth.
    rdc->setText("1k");
    loadType->setCurrentIndex(0);
    // With the resistor load the setting has no Rdc even though the field still holds 1k. Going
    // back to the choke must find that text again instead of the starting value, and read it as
    // 1000 Ω.
    EXPECT_FALSE(panel->Design()->Settings.Rdc.has_value());
    loadType->setCurrentIndex(1);
    EXPECT_EQ(rdc->text(), "1k");
    EXPECT_EQ(panel->Design()->Settings.Rdc, 1000.0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(StagePanelTest, NamesItsTubeAndWhatTwoSectionsCarry) {
    StagePanel* panel = Open();
    EXPECT_EQ(PanelChild<QLabel>("StageTube")->text(), QString::fromStdString(form->State().Tube.Name));
    EXPECT_EQ(PanelChild<QLabel>("StageTube")->text(), "6H30");
    auto* table = PanelChild<QTableWidget>("StageFigures");
    // Reads the third column, which says whose share a figure is. A missing row adds a failure,
    // since its empty string would otherwise match the cases where an empty cell is expected.
    const auto beside = [&](const char* name) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == QLatin1String(name))
                return table->item(row, 2)->text();
        ADD_FAILURE() << name << " not in the table";
        return QString();
    };
    const struct {
        const char* circuit;
        const char* sections;
        std::vector<std::pair<const char*, const char*>> said;
    } cases[] = {
        {"common-cathode", "1", {{"Iq", ""}, {"Pa", ""}}},
        {"common-cathode", "2", {{"Iq", "total"}, {"Pa", "per section"}, {"Vpk", ""}}},
        {"srpp", "2", {{"Iq", "total"}, {"Pa", "per section"}, {"Pa2", "per section"}}},
    };
    // With one section the column stays empty, as there is nothing to tell apart. With two the
    // current is marked as the total and each dissipation as per section, while the voltage across
    // the tube stays unmarked.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " x" + c.sections);
        Choose(*panel, c.circuit);
        static_cast<QComboBox*>(panel->Field("sections"))->setCurrentText(c.sections);
        ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        for (const auto& [name, text] : c.said) EXPECT_EQ(beside(name), text) << name;
    }
}

TEST_F(StagePanelTest, FitsItsScreenAndScrolls) {
    StagePanel* panel = Open();
    const QRect room = panel->screen()->availableGeometry();
    EXPECT_LE(panel->frameGeometry().height(), room.height());
    EXPECT_LE(panel->frameGeometry().width(), room.width());
    auto* scroll = PanelChild<QScrollArea>("StageScroll");
    auto* content = PanelChild<QWidget>("StageContent");
    EXPECT_EQ(scroll->widget(), content);
    // Every circuit's content is reachable: taller than the view, it scrolls.
    for (const Circuit* circuit : Circuits()) {
        SCOPED_TRACE(circuit->Key);
        Choose(*panel, circuit->Key);
        QCoreApplication::processEvents();
        EXPECT_LE(panel->frameGeometry().height(), room.height());
        // (The schematic's room shrinks first: the content scrolls below its least height.)
        const int hidden = content->minimumSizeHint().height() - scroll->viewport()->height();
        // Only a content taller than the view needs the bar. If, for example, the least height is
        // 700 and the view has 600, the bar must be able to travel at least 100.
        if (hidden > 0) { EXPECT_GE(scroll->verticalScrollBar()->maximum(), hidden); }
    }
}

// With the red message line showing, for every circuit: the panel grows to its
// content where its screen has room (the ctest run StagePanel_on_1920x1080
// gives it room), else it is as tall as the screen and scrolls; the content is
// never cut off at the bottom nor squashed below its least height.
TEST_F(StagePanelTest, GrowsToItsMessageLineElseScrolls) {
    StagePanel* panel = Open();
    auto* scroll = PanelChild<QScrollArea>("StageScroll");
    auto* content = PanelChild<QWidget>("StageContent");
    PanelChild<QTabWidget>("StageTabs")->setCurrentIndex(1);
    const struct {
        const char* circuit;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* said;
    } cases[] = {
        {"mu-follower", {{"rl", "100k"}, {"cin", "100n"}, {"ck", "100u"}, {"cout", "1u"}}, "Vhk"},
        {"common-cathode", {{"drive", "-1"}}, "drive"},
        {"cathode-follower", {{"drive", "-1"}}, "drive"},
        {"srpp", {{"drive", "-1"}}, "drive"},
        {"mu-follower", {{"drive", "-1"}}, "drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " " + c.said);
        Choose(*panel, c.circuit);
        // Keeps the old texts together with their fields, so that the end of the round can undo
        // every edit, whichever fields the case used. The last case uses the first one's circuit
        // again and relies on this.
        std::vector<std::pair<QLineEdit*, QString>> before;
        for (const auto& [key, text] : c.typed) {
            auto* edit = static_cast<QLineEdit*>(panel->Field(key));
            before.emplace_back(edit, edit->text());
            edit->setText(QString::fromUtf8(text));
        }
        QCoreApplication::processEvents();
        // A second pass lets layout or resizing that was queued during the first one settle before
        // the geometry is read.
        QCoreApplication::processEvents();
        ASSERT_TRUE(PanelChild<QLabel>("StageMessage")->isVisible());
        EXPECT_TRUE(panel->Message().contains(QLatin1String(c.said))) << panel->Message().toStdString();
        const QLayout& layout = *content->layout();
        // Not squashed: the content as tall as its least height at its width.
        const int least = std::max(layout.totalMinimumSize().height(),
                                   layout.hasHeightForWidth() ? layout.totalMinimumHeightForWidth(content->width()) : 0);
        EXPECT_GE(content->height(), least);
        // Not cut off: what the view does not hold, the bar scrolls to.
        const QScrollBar& bar = *scroll->verticalScrollBar();
        EXPECT_GE(bar.maximum(), content->height() - scroll->viewport()->height());
        // Grown where the screen has room, else as tall as the screen.
        const QRect screen = panel->screen()->availableGeometry();
        // The title bar and borders count against the screen too, so their height is measured and
        // added to what the content wants.
        const int frame = panel->frameGeometry().height() - panel->height();
        const int wanted = layout.hasHeightForWidth() ? layout.totalHeightForWidth(content->width()) : layout.totalSizeHint().height();
        EXPECT_TRUE(screen.contains(panel->frameGeometry()));
        // Which branch runs depends on the screen. With 30 pixels of frame and 1040 available, a
        // content of 1000 must be shown whole with no scrolling, while one of 1020 must make the
        // window as tall as the screen and scroll.
        if (wanted + frame <= screen.height()) {
            EXPECT_GE(scroll->viewport()->height(), wanted);
            EXPECT_EQ(bar.maximum(), 0);
        } else {
            EXPECT_EQ(panel->height() + frame, screen.height());
            EXPECT_GT(bar.maximum(), 0);
        }
        for (const auto& [edit, text] : before) edit->setText(text);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The figures table's rows as name, value, third column and whether the row is red.
struct TableRow {
    std::string name, value, third;
    bool red = false;
};
// Turns the table into plain values that keep the table's order, which the tests below need to
// find the row after another. Rows without a first cell are dropped, missing second and third
// cells become empty strings, and the colour is taken from the name cell alone.
std::vector<TableRow> Rows(const QTableWidget& table) {
    std::vector<TableRow> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        TableRow r;
        const QTableWidgetItem* first = table.item(row, 0);
        if (first == nullptr) continue;
        r.name = first->text().toStdString();
        if (const QTableWidgetItem* v = table.item(row, 1)) r.value = v->text().toStdString();
        if (const QTableWidgetItem* t = table.item(row, 2)) r.third = t->text().toStdString();
        r.red = first->foreground().color() == QColor(220, 0, 0);
        rows.push_back(r);
    }
    return rows;
}

TEST_F(StagePanelTest, TheOutputGroupSaysWhatTheStageDeliversAndEveryBrokenLimit) {
    StagePanel* panel = Open();
    Box("CmbBxBplus")->setEditText("250");
    // Must repeat what the window holds at that point: B+ 250 as just entered, with Ra 10000 and
    // Rk 590 untouched. RL and Rdc are the two values that the cases then set through the panel.
    StageSettings follower = StageSettingsOf("cathode-follower", 250, 10000, 590);
    follower.RL = 300;
    StageSettings choke = StageSettingsOf("common-cathode", 250, 10000, 590);
    choke.Rdc = 250;
    const struct {
        const char* name;
        StageSettings settings;
        const char* drive;
    } cases[] = {
        {"follower_300_ohm", follower, "11"},
        {"choke", choke, "13"},
    };
    auto* table = PanelChild<QTableWidget>("StageFigures");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(*panel, c.settings.Topology.c_str());
        PanelChild<QComboBox>("StageLoadType")->setCurrentIndex(c.settings.Rdc ? 1 : 0);
        PanelChild<QLineEdit>("Stage_rl")->setText(c.settings.RL == kNoLoad ? "" : "300");
        PanelChild<QLineEdit>("Stage_drive")->setText(c.drive);
        ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        // Before the event loop: the clean output's place is held.
        const auto row = [&](const std::string& name) {
            for (const TableRow& r : Rows(*table))
                if (r.name == name) return r;
            ADD_FAILURE() << name << " not in the table";
            return TableRow{};
        };
        // The row already exists with an ellipsis as its value. This has to be checked before
        // processEvents, which replaces it with the computed figure.
        EXPECT_EQ(row("clean out").value, "\u2026");
        QCoreApplication::processEvents();
        const StageDesign expected = DesignStage(c.settings, std::stod(c.drive));
        EXPECT_EQ(panel->SummaryText().toStdString(), Summary(expected));

        const std::vector<TableRow> rows = Rows(*table);
        // The searches below start at the group's title row and not at the top, so a row of an
        // earlier group cannot be taken for one of this group.
        const auto title = std::find_if(rows.begin(), rows.end(), [](const TableRow& r) { return r.name == "Output"; });
        ASSERT_NE(title, rows.end());
        // Every figure of the group, in red where it breaks a limit; what sets each clip beneath it.
        const struct {
            const char* machine;
            const char* shown;
        } names[] = {{"max_out", "clean out"}, {"max_out_drive", "at drive"}, {"max_out_mw", "into RL"},
                     {"clip_pos", "clip +"},   {"clip_neg", "clip \u2212"},   {"out_pos", "out +"},
                     {"out_neg", "out \u2212"},   {"peak_vpk", "peak Vpk"},     {"peak_ip", "peak Ip"},
                     {"peak_pa", "peak Pa"},   {"vhk", "Vhk"}};
        // Walks the design's own Output figures, so one that the panel leaves out is noticed. Two
        // have no row of this kind: the dBV value stands beside the clean output, and the limits
        // are listed one by one and checked further down.
        for (const StageFigure& f : expected.Figures) {
            if (f.Group != StageFigureGroup::Output || std::string(f.Name) == "limits" ||
                std::string(f.Name) == "max_out_dbv")
                continue;
            SCOPED_TRACE(f.Name);
            const char* shown = nullptr;
            for (const auto& n : names)
                if (std::string(n.machine) == f.Name) shown = n.shown;
            // A figure that the name list above does not know stops the test here, so a new Output
            // figure needs an entry there.
            ASSERT_NE(shown, nullptr);
            const auto at = std::find_if(title, rows.end(), [&](const TableRow& r) { return r.name == shown; });
            ASSERT_NE(at, rows.end());
            // A figure that carries its own text is shown with it, for example "none" for a clip
            // that does not occur; otherwise the number is scaled to a fitting unit.
            EXPECT_EQ(at->value, f.Text.empty() ? ScaledValue(f.Value, f.Unit).toStdString() : f.Text);
            EXPECT_EQ(at->red, f.Flagged);
            // What sets a limit gets a row of its own directly beneath the figure, but only if it
            // adds something: a detail of "none" under a value of "none" is left out.
            if (!f.Detail.empty() && f.Detail != f.Text) {
                ASSERT_NE(at + 1, rows.end());
                EXPECT_EQ((at + 1)->name, "set by the " + f.Detail);
            }
        }
        // Power into the load makes sense only with a load, so the row must be there for the
        // follower with 300 Ω and absent for the choke stage without RL.
        const bool power = std::any_of(rows.begin(), rows.end(), [](const TableRow& r) { return r.name == "into RL"; });
        EXPECT_EQ(power, c.settings.RL != kNoLoad);
        // Every broken limit by its name, in red; none broken says so.
        std::vector<std::string> broken;
        for (const TableRow& r : rows)
            if (r.name == "broken") {
                EXPECT_TRUE(r.red) << r.value;
                broken.push_back(r.value);
            }
        // Names and order must both match the design's list, and an empty list on both sides is
        // valid. In that case the single "limits" row must say "none".
        EXPECT_EQ(broken, expected.BrokenLimits);
        if (expected.BrokenLimits.empty()) { EXPECT_EQ(row("limits").value, "none"); }
        // The distortion plot marks the THD limit and the clean output's drive.
        auto* plot = PanelChild<DistortionPlot>("StageDistortion");
        EXPECT_EQ(plot->ThdLimit(), 0.01);
        // A drive of 0 is the plot's way of saying that there is no clean output to mark.
        EXPECT_EQ(plot->CleanDrive(), expected.Clean.Found ? expected.Clean.Drive : 0.0);
    }
    // The follower at B+ 250 V: Q dissipates more than Wp.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(StagePanelTest, TheThdLimitField) {
    StagePanel* panel = Open();
    auto* limit = PanelChild<QLineEdit>("Stage_thd-limit");
    EXPECT_EQ(limit->text(), "1");
    limit->setText("0.1");
    ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
    // The field is in percent and the setting is a fraction: 0.1 in the box becomes 0.001, and the
    // starting text 1 is the 0.01 seen in the output test.
    EXPECT_DOUBLE_EQ(panel->Design()->Settings.ThdLimit, 0.001);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(PanelChild<DistortionPlot>("StageDistortion")->ThdLimit(), 0.001);
    // Both ends of the range are refused along with text that is no number. An empty field is an
    // error too and does not fall back to the default limit.
    for (const char* bad : {"0", "100", "abc", ""}) {
        SCOPED_TRACE(bad);
        limit->setText(bad);
        EXPECT_FALSE(panel->Design().has_value());
        EXPECT_TRUE(panel->Message().contains("THD limit")) << panel->Message().toStdString();
    }
    limit->setText("1");
    EXPECT_TRUE(panel->Design().has_value());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST(StagePanelSize, TheContentsOwnWhereItFitsElseCutToTheScreen) {
    const int bar = 15;
    const struct {
        const char* name;
        QSize content, room, size;
    } cases[] = {
        {"fits", {543, 700}, {1366, 738}, {543, 700}},
        {"too_tall_1366x768", {543, 784}, {1366, 706}, {558, 706}},
        {"too_wide", {900, 500}, {800, 600}, {800, 515}},
        {"too_wide_and_tall", {900, 800}, {800, 600}, {800, 600}},
        {"exactly", {543, 706}, {543, 706}, {543, 706}},
    };
    // A side that is cut brings a scroll bar, which takes 15 pixels from the other side. At 784
    // tall in a room of 706 the width grows from 543 to 558; at 900 wide in 800 the height grows
    // from 500 to 515. With both sides cut the result is the room itself, and an exact fit adds
    // nothing.
    for (const auto& c : cases) EXPECT_EQ(PanelSize(c.content, c.room, bar), c.size) << c.name;
}

}  // namespace
}  // namespace platograph

namespace platograph {
namespace {

TEST(StagePanelFigures, FourDigitsInTheUnitThatFitsTheValue) {
    const struct {
        double value;
        const char* unit;
        const char* shown;
    } cases[] = {
        {9.57532, "mA", "9.575 mA"},      {0.0123, "mA", "12.30 \u00b5A"},    {999.96, "mA", "1.000 A"},
        {1854.85, "ohm", "1.855 k\u03a9"}, {590, "ohm", "590.0 \u03a9"},       {2.2e6, "ohm", "2.200 M\u03a9"},
        {0.944101, "W", "944.1 mW"},       {104.247, "V", "104.2 V"},          {-5.64944, "V", "-5.649 V"},
        {0, "Vpk", "0 Vpk"},               {0.05, "Vpk", "50.00 mVpk"},        {-12.4353, "-", "-12.44"},
        {7.94774, "mA/V", "7.948 mA/V"},   {0.55862, "%", "0.5586 %"},        {1.1273e-05, "%", "1.127e-5 %"},
    };
    // The unit is chosen after rounding: 999.96 mA rounds to 1000 at four digits and so becomes
    // 1.000 A, not 1000 mA. Units such as mA/V and % are never rescaled here, so a tiny percentage
    // falls back to an exponent, and "-" stands for no unit.
    for (const auto& c : cases) EXPECT_EQ(ScaledValue(c.value, c.unit).toStdString(), c.shown) << c.value << c.unit;
    // Part values as a designer writes them.
    EXPECT_EQ(ScaledValue(10000, "ohm", true), QString::fromUtf8("10 k\u03a9"));
    // The third argument drops trailing zeros, giving 4.7 kΩ for a part value where a computed
    // figure would read 4.700 kΩ.
    EXPECT_EQ(ScaledValue(4700, "ohm", true), QString::fromUtf8("4.7 k\u03a9"));
    // An infinite value has no digits to show and becomes a dash.
    EXPECT_EQ(FourDigits(HUGE_VAL), "-");
}

TEST(StagePanelFigures, GroupedWithTheirDb) {
    const StageDesign design = DesignStage(StageSettings{}, 1.0);
    std::vector<MachineFigure> lines;
    for (const StageFigure& line : design.Figures) lines.push_back({line.Name, line.Value, line.Unit, false});
    // A default stage has one section and breaks no limit, so an upper section's voltage is put in
    // by hand and flagged. It must end up in the first group and be the only figure reported as
    // broken.
    lines.insert(lines.begin() + 6, MachineFigure{"Vp2", 180.5, "V", true});  // an upper section's
    std::vector<std::string> names;
    for (const DesignerFigure& f : DesignerFigures(lines)) {
        names.push_back(f.Name.toStdString() + "/" + std::to_string(static_cast<int>(f.Group)));
        // The gain is converted by its size, ignoring the sign: 20·log10(12.435) is 21.89 dB.
        // Distortion is in percent, so 0.55862 % counts as 0.0055862 and gives -45.06 dB.
        if (f.Name == "gain") { EXPECT_EQ(f.Db, "21.89 dB"); }
        if (f.Name == "HD2") { EXPECT_EQ(f.Db, "-45.06 dB"); }
        if (f.Name == "Iq") { EXPECT_TRUE(f.Db.isEmpty()); }
        EXPECT_EQ(f.Broken, f.Name == "Vp2");
    }
    const std::vector<std::string> expected = {
        "Iq/0", "Vp/0", "Vk/0", "Vpk/0", "Vgk/0", "Pa/0", "Vp2/0", "mu/1", "gm/1", "rp/1", "gain/1", "Zout/1",
        "headroom/2", "swing/2", "HD2/2", "HD3/2", "HD4/2", "HD5/2", "THD/2",
        "clean out/3", "at drive/3", "clip +/3", "clip \u2212/3", "out +/3", "out \u2212/3", "peak Vpk/3",
        "peak Ip/3", "peak Pa/3", "Vhk/3", "limits/3"};
    EXPECT_EQ(names, expected);
}

TEST(StagePanelFigures, TheOutputGroupsTextsDetailsAndBrokenLimits) {
    // The fields are name, value, unit, broken flag, replacement text and detail. Iq and Pa are
    // put last on purpose: the result must list them first, since the order follows the groups and
    // not the input.
    const std::vector<MachineFigure> lines = {
        {"max_out", 1.23456, "Vrms"},
        {"max_out_drive", 14.5, "Vpk"},
        {"max_out_dbv", 1.8297, "dBV"},
        {"max_out_mw", 5.0804, "mW"},
        {"clip_pos", 0, "Vpk", false, "none", "none"},
        {"clip_neg", 4.5123, "Vpk", false, "", "cut-off of section 1"},
        {"peak_pa", 5.3, "W", true},
        {"limits", 0, "-", true, "Wp,Vmax_peak"},
        {"Iq", 23.1, "mA"},
        {"Pa", 5.3, "W", true},
    };
    std::vector<std::string> shown;
    // The 2 is the number of sections, which puts "total" and "per section" into the field
    // otherwise used for decibels. Each figure is joined into one string, so a mismatch shows all
    // its parts at once.
    for (const DesignerFigure& f : DesignerFigures(lines, 2))
        shown.push_back(f.Name.toStdString() + "|" + f.Value.toStdString() + "|" + f.Db.toStdString() + "|" +
                        f.Detail.toStdString() + "|" + (f.Broken ? "red" : ""));
    const std::vector<std::string> expected = {
        "Iq|23.10 mA|total||",
        "Pa|5.300 W|per section||red",
        "clean out|1.235 Vrms|1.830 dBV||",
        "at drive|14.50 Vpk|||",
        "into RL|5.080 mW|||",
        "clip +|none|||",
        "clip \u2212|4.512 Vpk||cut-off of section 1|",
        "peak Pa|5.300 W|||red",
        "broken|Wp|||red",
        "broken|Vmax_peak|||red",
    };
    // Ten lines go in and ten come out, but not one for one: the dBV line is merged into the clean
    // output, and the limits text is split at its comma into two red rows.
    EXPECT_EQ(shown, expected);
    // None broken: one line that says so; the clean output not found: no dBV.
    const std::vector<MachineFigure> calm = {{"max_out", 0, "Vrms", false, "none"},
                                             {"max_out_dbv", 0, "dBV", false, "none"},
                                             {"limits", 0, "-", false, "none"}};
    const std::vector<DesignerFigure> figures = DesignerFigures(calm);
    // Three lines give two figures, because the dBV line is absorbed even when it has nothing to
    // show. The size is asserted before the elements are indexed.
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].Value, "none");
    EXPECT_TRUE(figures[0].Db.isEmpty());
    EXPECT_EQ(figures[1].Name, "limits");
    EXPECT_EQ(figures[1].Value, "none");
    EXPECT_FALSE(figures[1].Broken);
}

TEST(StagePanelPlace, BesideTheWindowWhereTheScreenHasRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(576, 716);
    const struct {
        const char* name;
        QRect window;
        QRect screen;
        QPoint at;
    } cases[] = {
        {"right", QRect(100, 100, 520, 400), screen, QPoint(628, 100)},
        {"left_at_the_screens_right", QRect(1300, 100, 520, 400), screen, QPoint(716, 100)},
        // Room on neither side: against the screen's right edge, the window's left edge stays in view.
        {"neither", QRect(545, 317, 510, 367), QRect(0, 0, 1600, 1000), QPoint(1024, 284)},
        {"low_window", QRect(100, 700, 520, 400), screen, QPoint(628, 364)},
        {"second_screen", QRect(2000, 50, 520, 400), QRect(1920, 0, 1920, 1080), QPoint(2528, 50)},
    };
    // The gap is 8 pixels: 100 + 520 + 8 = 628 on the right, or 1300 - 576 - 8 = 716 on the left
    // when the right lacks room. With neither side free, 1600 - 576 = 1024 puts the panel against
    // the screen's edge. The top follows the window unless the panel would run off the bottom, as
    // in 1080 - 716 = 364.
    for (const auto& c : cases) EXPECT_EQ(PanelPlace(c.window, panel, c.screen), c.at) << c.name;
}

TEST(SchematicDrawings, EveryCircuitsTextsStayApartAndInView) {
    // Long values on purpose, since overlaps depend on the width of the texts. The same map is
    // given to all four circuits, so it holds keys for parts that some of them lack.
    SchematicValues all = {
        {"B+", "400 V"},      {"Ra", "100 k\u03a9"}, {"Rk", "1.5 k\u03a9"},  {"Rk2", "1.5 k\u03a9"},
        {"Rm", "10 k\u03a9"}, {"RL", "100 k\u03a9"}, {"Ck", ""},            {"Vg", "100 V"},
        {"Vp", "-104.2 V"},   {"Vk", "15.65 V"},     {"Vk2", "-101.2 V"},   {"Vx", "-110.2 V"},
        {"V1", "\u00d72"},    {"V2", "\u00d72"},
    };
    SchematicValues choke = all;
    choke.erase("Ra");
    choke["Rdc"] = "250 \u03a9";
    // Every capacitor given, with the longest values a designer types.
    SchematicValues parts = all;
    // Assigning by key overwrites the empty Ck of the copied map and adds the other parts, so this
    // variant has more and longer texts to keep apart.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Cin", "470 nF"}, {"Ck", "1000 \u00b5F"}, {"Cout", "2.2 \u00b5F"}, {"CL", "1.5 nF"},
             {"Cg", "470 nF"}, {"Rg", "1.5 M\u03a9"}, {"Rb", "1.5 M\u03a9"}})
        parts[QString::fromUtf8(key)] = QString::fromUtf8(value);
    for (const SchematicValues& values : {all, choke, parts})
        for (const char* circuit : {"common-cathode", "cathode-follower", "srpp", "mu-follower"}) {
            SCOPED_TRACE(circuit);
            SchematicView view;
            // The view is never shown, so no layout gives it a size. Its size hint is used, which
            // makes this a test of the smallest size the view asks for by itself.
            view.resize(view.sizeHint());
            const SchematicDrawing* drawing = FindSchematic(circuit);
            ASSERT_NE(drawing, nullptr);
            view.Show(drawing, values);
            view.grab();
            const auto& texts = view.Texts();
            // Without texts the loops below would have nothing to compare and the test would pass
            // for an empty drawing.
            ASSERT_FALSE(texts.empty());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                EXPECT_TRUE(QRectF(view.rect()).contains(texts[i].Box)) << texts[i].Text.toStdString();
                // Starting at i + 1 compares each pair once and never a text with itself, which
                // would always intersect.
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(texts[i].Box.intersects(texts[j].Box))
                        << texts[i].Text.toStdString() << " / " << texts[j].Text.toStdString();
            }
        }
}

}  // namespace
}  // namespace platograph

