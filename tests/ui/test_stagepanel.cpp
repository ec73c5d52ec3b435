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
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>

#include "design/stage.h"
#include "design/summary.h"
#include "plot/pixelmap.h"
#include "plot/stageitem.h"
#include "ui/distortionplot.h"
#include "ui/exportmenu.h"
#include "ui/schematicform.h"
#include "ui/stagepanel.h"

namespace platograph {
namespace {

constexpr QRgb kQPixel = 0xff00ff;

class StagePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TSchematicForm::SetErrorBoxForTests([this](const QString& m) { errors.push_back(m); });
        form = std::make_unique<TSchematicForm>();
        form->show();
        QCoreApplication::processEvents();
        plain = form->PlotImage().copy();
    }
    void TearDown() override {
        form.reset();
        TSchematicForm::SetErrorBoxForTests({});
    }
    StagePanel* Open() {
        form->ShowStagePanel();
        QCoreApplication::processEvents();
        StagePanel* panel = form->StagePanelWindow();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    template <typename T>
    T* PanelChild(const char* name) const {
        T* child = form->StagePanelWindow()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QComboBox* Box(const char* name) const { return form->findChild<QComboBox*>(QString::fromLatin1(name)); }
    // The value beside a figure's name in the figures table.
    QString Figure(const char* name) const {
        auto* table = PanelChild<QTableWidget>("StageFigures");
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column : {0, 3})
                if (table->item(row, column) && table->item(row, column)->text() == QLatin1String(name))
                    return table->item(row, column + 1)->text();
        return {};
    }
    bool QOnPlot() const {
        const QImage& image = form->PlotImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == kQPixel) return true;
        return false;
    }

    std::unique_ptr<TSchematicForm> form;
    QImage plain;  // the plot before the designer was opened
    QStringList errors;
};

TEST_F(StagePanelTest, OpensWithCtrlDAndFromThePlotsMenu) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Ctrl+D, also while an entry box has the focus.
    Box("CmbBxRa")->lineEdit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_NE(form->StagePanelWindow(), nullptr);
    EXPECT_TRUE(form->StagePanelWindow()->isVisible());
    EXPECT_TRUE(form->StagePanelWindow()->isWindow());
    EXPECT_FALSE(form->StagePanelWindow()->isModal());
    EXPECT_EQ(Box("CmbBxRa")->lineEdit()->text(), "10000");  // the key did not reach the box
    form->StagePanelWindow()->close();

    // The plot's context menu holds the same action.
    ASSERT_NE(form->PlotMenu(), nullptr);
    QAction* stage = nullptr;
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
    const StageDesign expected = DesignStage(StageCircuit{}, 1.0);
    EXPECT_EQ(panel->SummaryText().toStdString(), FormatStageSummary(expected));
    EXPECT_EQ(Figure("Iq"), "9.57532");
    EXPECT_EQ(Figure("gain"), "-12.4353");
    EXPECT_EQ(PanelChild<QLabel>("StageDriveUnits")->text(), "0.7071 V rms, -3.01 dBV");
    EXPECT_TRUE(panel->Message().isEmpty()) << panel->Message().toStdString();

    // Q where the solved point lies on its curve.
    const PixelMap map(form->State(), form->PlotImage().height());
    EXPECT_EQ(form->PlotImage().pixel(map.X(expected.Q.Vpk), map.Y(expected.Q.Iq)) & 0xffffff, kQPixel);

    // The distortion against drive comes after, from the event loop, up to the headroom.
    QCoreApplication::processEvents();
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
    StageCircuit circuit;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.box);
        QLineEdit* edit = Box(step.box)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, step.text);
        const double value = std::stod(step.text);
        if (std::string(step.box) == "CmbBxBplus") circuit.Bplus = value;
        if (std::string(step.box) == "CmbBxRa") circuit.Ra = value;
        if (std::string(step.box) == "CmbBxRk") circuit.Rk = value;
        const StageDesign expected = DesignStage(circuit, 1.0);
        ASSERT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        EXPECT_EQ(panel->Design()->Q.Iq, expected.Q.Iq);
        EXPECT_EQ(panel->SummaryText().toStdString(), FormatStageSummary(expected));
        const PixelMap map(form->State(), form->PlotImage().height());
        EXPECT_EQ(form->PlotImage().pixel(map.X(expected.Q.Vpk), map.Y(expected.Q.Iq)) & 0xffffff, kQPixel);
    }
    // At Rk 0 the bias is 0 V and so is the headroom.
    EXPECT_EQ(Figure("headroom"), "0");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(StagePanelTest, BrokenLimitsAreRed) {
    Open();
    auto* table = PanelChild<QTableWidget>("StageFigures");
    // A figure's name, value and unit are red together; names stand in columns 0 and 3.
    const auto red = [&](const char* name) {
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column : {0, 3})
                if (table->item(row, column) && table->item(row, column)->text() == QLatin1String(name))
                    return table->item(row, column)->foreground().color() == QColor(220, 0, 0) &&
                           table->item(row, column + 1)->foreground().color() == QColor(220, 0, 0);
        ADD_FAILURE() << name << " not in the table";
        return false;
    };
    EXPECT_FALSE(red("Iq") || red("Vpk") || red("Pa") || red("headroom"));
    // 400 V through 2 k: Q at about 72 mA and 18 W below Vmax, and a drive past the headroom.
    Box("CmbBxBplus")->setEditText("400");
    Box("CmbBxRa")->setEditText("2000");
    Box("CmbBxRk")->setEditText("150");
    PanelChild<QLineEdit>("StageDrive")->setText("20");
    const StageDesign& d = *form->StagePanelWindow()->Design();
    ASSERT_TRUE(d.Q.OverImax && d.Q.OverWp && !d.Q.OverVmax && d.BeyondHeadroom);
    EXPECT_TRUE(red("Iq") && red("Pa") && red("headroom"));
    EXPECT_FALSE(red("Vpk"));
    EXPECT_FALSE(red("Vp"));
    EXPECT_FALSE(red("gain"));
    EXPECT_TRUE(form->StagePanelWindow()->Message().contains("Pa is above Wp (4 W)"));
}

TEST_F(StagePanelTest, ItsOwnInputsChangeTheStage) {
    StagePanel* panel = Open();
    PanelChild<QLineEdit>("StageRL")->setText("100k");
    PanelChild<QCheckBox>("StageBypassed")->setChecked(false);
    PanelChild<QLineEdit>("StageDrive")->setText("3");
    StageCircuit circuit;
    circuit.RL = 100000;
    circuit.Bypassed = false;
    ASSERT_TRUE(panel->Design().has_value());
    EXPECT_EQ(panel->SummaryText().toStdString(), FormatStageSummary(DesignStage(circuit, 3.0)));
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
         "No gain: the plate current does not follow the plate voltage at this operating point."},
    };
    StagePanel* panel = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelChild<QLineEdit>("StageRL")->setText(c.rl);
        PanelChild<QLineEdit>("StageDrive")->setText(c.drive);
        if (c.box != nullptr) Box(c.box)->setEditText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->Message().toStdString(), c.message);
        EXPECT_FALSE(panel->Design().has_value());
        EXPECT_EQ(PanelChild<QTableWidget>("StageFigures")->rowCount(), 0);
        EXPECT_TRUE(PanelChild<DistortionPlot>("StageDistortion")->Sweep().empty());
        EXPECT_FALSE(QOnPlot());
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // Back to a good stage: the figures return.
        if (c.box != nullptr) Box(c.box)->setEditText(c.box == std::string("CmbBxEndV") ? "300" : c.box == std::string("CmbBxRk") ? "590" : "200");
        PanelChild<QLineEdit>("StageRL")->setText("");
        PanelChild<QLineEdit>("StageDrive")->setText("1");
        EXPECT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
        EXPECT_TRUE(QOnPlot());
    }

    // A window entry the window refuses: its error box says so once, as it
    // always has; the panel says it too, and its own changes add no box.
    Box("CmbBxEndV")->setEditText("abc");
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_EQ(panel->Message(), "The window's entries: 'abc' is not a valid integer value.");
    PanelChild<QLineEdit>("StageDrive")->setText("2");
    PanelChild<QCheckBox>("StageBypassed")->setChecked(false);
    form->StagePanelWindow()->close();
    form->ShowStagePanel();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StagePanelTest, ItsAcceleratorsAreItsOwn) {
    // The window's Alt keys stay live in its tool windows: the panel's letters differ.
    StagePanel* panel = Open();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(PanelChild<QLineEdit>("StageDrive")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(PanelChild<QLineEdit>("StageRL")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
    // A button's accelerator clicks it with a short animation.
    auto* bypassed = PanelChild<QCheckBox>("StageBypassed");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bypassed->isChecked(); }, 5000));
    EXPECT_FALSE(panel->Design()->Circuit.Bypassed);
    // Ctrl+D from the panel brings no second one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(form->findChildren<StagePanel*>().size(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StagePanelTest, CtrlCCopiesTheSummary) {
    StagePanel* panel = Open();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QApplication::clipboard()->clear();
    for (const char* focus : {"StageFigures", "StageBypassed", "StageDrive"}) {
        SCOPED_TRACE(focus);
        QApplication::clipboard()->setText("old");
        auto* widget = PanelChild<QWidget>(focus);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), FormatStageSummary(DesignStage(StageCircuit{}, 1.0)));
    }
    // Text selected in a box: Ctrl+C copies that, as anywhere.
    auto* drive = PanelChild<QLineEdit>("StageDrive");
    drive->setFocus();
    drive->selectAll();
    QTest::keyClick(drive, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1");
}

TEST_F(StagePanelTest, MarksShowOnlyWhileThePanelIsOpen) {
    for (const char* toggle : {"SpdBtnImax", "SpdBtnVmax", "SpdBtnWp", "SpdBtnRk", "SpdBtnLoadLine"})
        form->findChild<QAbstractButton*>(QString::fromLatin1(toggle))->click();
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
    EXPECT_EQ(form->PlotImage(), specified);
    EXPECT_TRUE(errors.isEmpty());
}

// An item of one colour over the whole plot area's middle row.
class RowItem : public PlotItem {
public:
    void Draw(const PlotView& view, Canvas& canvas) const override {
        canvas.SetPen(kTeal, 1);
        const double middle = (view.frame.i0 + view.frame.i1) / 2;
        DrawSegment(view, canvas, 1, {view.frame.v0, middle}, {view.frame.v1, middle});
    }
    static constexpr Rgb kTeal{0, 128, 128};
};

TEST_F(StagePanelTest, TheWindowCarriesItsItemsToThePlotAndTheExports) {
    const auto teal = [this] {
        const QImage& image = form->PlotImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, image.height() / 2) & 0xffffff) == 0x008080;
        return n;
    };
    const auto row = std::make_shared<const RowItem>();
    form->SetPlotItems({row});
    form->DrawGridLines();
    EXPECT_GT(teal(), form->PlotImage().width() / 2);
    EXPECT_EQ(WindowPictureSettings(*form).items, PlotItems{row});

    // The designer's marks come first while its panel shows them, then the items set.
    StagePanel* panel = Open();
    ASSERT_NE(panel->Item(), nullptr);
    EXPECT_EQ(form->Items(), (PlotItems{panel->Item(), row}));
    EXPECT_EQ(WindowPictureSettings(*form).items, form->Items());
    EXPECT_TRUE(QOnPlot());
    panel->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Items(), PlotItems{row});

    // No items: the plot the window draws without any.
    form->SetPlotItems({});
    form->DrawGridLines();
    EXPECT_EQ(form->PlotImage(), plain);
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace platograph
