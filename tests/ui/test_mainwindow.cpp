// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: typing into the boxes, the toolbar
// toggles, hints in the status bar, accelerators and tab order, the error box,
// the cursor readout and the axis labels after a resize.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QComboBox>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QFontInfo>
#include <QSizeGrip>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>

#include "support/windowtest.h"
#include "ui/aboutbox.h"
#include "ui/savebmp.h"
#include "ui/mainwindow.h"
#include "ui/shortcutlist.h"
#include "ui/shortcuts.h"

namespace platograph {
namespace {

// Sends real key, mouse, wheel and resize events to the main window and checks the state, labels,
// status text and plot pixels that result. A change in an entry box redraws by itself: the texts
// are read into the PlotState, the boxes may be rewritten, and the plot and labels follow. Errors
// raised on the way end in the fixture's errors list instead of a box on screen. The parameterised
// suites run one sequence over many boxes or window sizes. Pixel positions hold at the design size
// only, and tests of shortcuts or focus must activate the window first.
class MainWindowTest : public testing::WindowTest {
protected:
    // Fixed pixel positions in the tests depend on these two sizes. A fatal failure here makes the
    // framework skip the test body, so a wrong size is reported once and not as many odd pixels.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(form->size(), QSize(510, 367));
        ASSERT_EQ(form->PlotImage().size(), QSize(462, 224));
    }
    QLabel* Label(const QString& name) const { return Child<QLabel>(name); }
    // Drops the alpha byte, so that a pixel can be compared with the plain colour constants below.
    QRgb PlotPixel(int x, int y) const { return form->PlotImage().pixel(x, y) & 0xffffff; }

    // A mouse move at a point of the window, delivered to the control that lies there.
    void MoveMouse(QPoint at, QWidget* target = nullptr) {
        // childAt gives the innermost widget at the point, and null over the bare window, in which
        // case the window itself gets the event.
        if (!target) target = form->childAt(at);
        if (!target) target = form.get();
        QMouseEvent move(QEvent::MouseMove, target->mapFrom(form.get(), QPointF(at)),
                         form->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Delivers the event directly and leaves the real pointer where it is; code that asks for
        // the cursor's position needs QCursor::setPos as well.
        QApplication::sendEvent(target, &move);
    }
    QPoint CentreOf(const QString& name) const {
        const QWidget* w = Child<QWidget>(name);
        // The geometry is in the parent's coordinates, so the result is a point of the window only
        // for its direct children.
        return w->geometry().center();
    }
};

constexpr QRgb kRedPixel = 0xff0000;
constexpr QRgb kWhitePixel = 0xffffff;

TEST_F(MainWindowTest, StartsWithTheDesignDefaults) {
    const PlotState& s = form->State();
    EXPECT_EQ(s.EndI, 80);
    EXPECT_EQ(s.EndV, 300);
    EXPECT_EQ(s.GridLineCount, 8);
    EXPECT_EQ(s.StepV, 2.0);
    EXPECT_EQ(s.Ra, 10000.0);
    EXPECT_EQ(s.Bplus, 200.0);
    EXPECT_EQ(s.Rk, 590.0);
    // The scales follow from the limits and the plot's size: 300 V over 462 columns, and 224 rows
    // over 80 mA, which makes 2.8 pixels per mA.
    EXPECT_DOUBLE_EQ(s.VoltsPerPixel, 300.0 / 462.0);
    EXPECT_DOUBLE_EQ(s.PixelsPerMilliamp, 2.8);
    EXPECT_EQ(form->windowTitle(), " Platograph for the 6H30            HalvoRex");
    EXPECT_EQ(Label("Lbl10V")->text(), "300 v");
    EXPECT_EQ(Label("Lbl5I")->text(), "80 mA");
    EXPECT_EQ(Box("CmbBxRa")->count(), 769);
    EXPECT_EQ(Box("CmbBxRk")->count(), 520);
    for (const char* name : {"SpdBtnImax", "SpdBtnVmax", "SpdBtnWp", "SpdBtnLoadLine", "SpdBtnRk"})
        EXPECT_FALSE(Child<QToolButton>(name)->isChecked()) << name;
    EXPECT_TRUE(errors.isEmpty());
}

// One key typed into a box that still holds its starting text, with a function that picks the
// PlotState field the box feeds.
struct TypingCase {
    const char* box;
    int caret;        // where the character goes in
    Qt::Key key;
    const char* text;  // the box's text afterwards
    std::function<double(const PlotState&)> field;
    double value;
};

class TypingTest : public MainWindowTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, ACharacterInTheMiddleRedrawsAndLeavesTheCaretAtTheEnd) {
    const TypingCase& c = GetParam();
    QLineEdit* edit = Box(c.box)->lineEdit();
    edit->setFocus();
    edit->setCursorPosition(c.caret);
    // The key goes in at the caret: a 5 at position 1 of "80" gives "850", and the same in "10000"
    // gives "150000".
    QTest::keyClick(edit, c.key);
    EXPECT_EQ(edit->text(), c.text);
    // The caret must end up behind the last character although the key went in further left.
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(c.field(form->State()), c.value);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryBox, TypingTest,
    ::testing::Values(
        TypingCase{"CmbBxEndI", 1, Qt::Key_5, "850", [](const PlotState& s) { return double(s.EndI); }, 850},
        TypingCase{"CmbBxGridV", 0, Qt::Key_1, "12", [](const PlotState& s) { return s.StepV; }, 12},
        TypingCase{"CmbBxGridLines", 0, Qt::Key_1, "18",
                   [](const PlotState& s) { return double(s.GridLineCount); }, 18},
        TypingCase{"CmbBxEndV", 1, Qt::Key_5, "3500", [](const PlotState& s) { return double(s.EndV); }, 3500},
        TypingCase{"CmbBxRa", 1, Qt::Key_5, "150000", [](const PlotState& s) { return s.Ra; }, 150000},
        TypingCase{"CmbBxBplus", 1, Qt::Key_5, "2500", [](const PlotState& s) { return s.Bplus; }, 2500},
        TypingCase{"CmbBxRk", 1, Qt::Key_1, "5190", [](const PlotState& s) { return s.Rk; }, 5190}),
    [](const auto& info) { return std::string(info.param.box); });

// Up, Down and the wheel in an entry box with its list closed. The list's
// current item is the first one the text is a prefix of; the step goes from
// there (to the first item when there is none), sets the text and redraws once.
enum class Turn { Up, Down, PageDown, WheelUp, WheelDown };
// One step from a known text. A null typed keeps the box's starting text, and focused says whether
// the box has the keyboard focus when the key or wheel arrives.
struct StepCase {
    const char* name;
    const char* box;
    const char* typed;  // typed over the box's text first
    Turn turn;
    bool focused;
    const char* text;  // the box's text afterwards
    int redraws;
};

class StepTest : public MainWindowTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, StepsFromTheItemTheTextNames) {
    const StepCase& c = GetParam();
    QComboBox* box = Box(c.box);
    QLineEdit* edit = box->lineEdit();
    // Widgets get the keyboard focus only in an active window, and the focus checks below depend
    // on it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    if (c.typed) {
        box->setFocus();
        // With the old text selected, the first key replaces it, so the box ends up holding just
        // what was typed.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
    }
    if (c.focused) {
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
    } else {
        Box(std::string(c.box) == "CmbBxEndI" ? "CmbBxRk" : "CmbBxEndI")->setFocus();
        ASSERT_FALSE(box->hasFocus());
    }
    // Every change of the text is one redraw; the window sees a wheel the box passed on.
    QSignalSpy redraws(box, &QComboBox::editTextChanged);
    // Counts the wheel events that reach the window itself. Returning false lets each one go on as
    // usual, so the counting changes nothing.
    struct WheelCounter : QObject {
        int wheels = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            wheels += e->type() == QEvent::Wheel;
            return false;
        }
    } counter;
    form->installEventFilter(&counter);
    switch (c.turn) {
        case Turn::Up: QTest::keyClick(edit, Qt::Key_Up); break;
        case Turn::Down: QTest::keyClick(edit, Qt::Key_Down); break;
        case Turn::PageDown: QTest::keyClick(edit, Qt::Key_PageDown); break;
        case Turn::WheelUp:
        case Turn::WheelDown: {
            const QPoint at = edit->rect().center();
            // 120 is one notch of an ordinary wheel; a positive value turns away from the user,
            // which steps up the list.
            const QPoint delta(0, c.turn == Turn::WheelUp ? 120 : -120);
            QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As from the system, to the line edit under the pointer: a spontaneous
            // wheel passes on to the parents until one accepts it.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            // Calls notify directly because sendEvent would clear the spontaneous mark set just
            // above, and the wheel would then not travel up to the parents.
            QApplication::instance()->notify(edit, &wheel);
            break;
        }
    }
    form->removeEventFilter(&counter);
    EXPECT_EQ(edit->text(), c.text);
    // The spy was made after any typing, so only the step counts: one change for a step, none at
    // the end of the list or for a wheel the box passed on.
    EXPECT_EQ(redraws.count(), c.redraws);
    const bool wheel = c.turn == Turn::WheelUp || c.turn == Turn::WheelDown;
    // A focused box keeps the wheel to itself and the window sees none. An unfocused one lets it
    // through, and it must arrive exactly once.
    EXPECT_EQ(counter.wheels, wheel && !c.focused ? 1 : 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryBox, StepTest,
    ::testing::Values(
        StepCase{"EndIDown", "CmbBxEndI", nullptr, Turn::Down, true, "85", 1},
        StepCase{"StepVDown", "CmbBxGridV", nullptr, Turn::Down, true, "3", 1},
        StepCase{"GridLinesDown", "CmbBxGridLines", nullptr, Turn::Down, true, "9", 1},
        StepCase{"EndVUp", "CmbBxEndV", nullptr, Turn::Up, true, "250", 1},
        StepCase{"RaDown", "CmbBxRa", nullptr, Turn::Down, true, "10100", 1},
        StepCase{"BplusUp", "CmbBxBplus", nullptr, Turn::Up, true, "150", 1},
        StepCase{"RkDown", "CmbBxRk", nullptr, Turn::Down, true, "597", 1},
        // "1" names "10", the first End I item it begins.
        StepCase{"PrefixNamesTheFirstItemItBegins", "CmbBxEndI", "1", Turn::Down, true, "15", 1},
        StepCase{"NoItemStepsToTheFirstDown", "CmbBxGridV", "2.5", Turn::Down, true, "1", 1},
        StepCase{"NoItemStepsToTheFirstUp", "CmbBxRk", "3.3", Turn::Up, true, "0", 1},
        StepCase{"LastItemStays", "CmbBxEndI", "500", Turn::Down, true, "500", 0},
        StepCase{"FirstItemStays", "CmbBxGridLines", "1", Turn::Up, true, "1", 0},
        // The redraw turns "59,7" into "59.7", an Rk item: the step goes on from it.
        StepCase{"PageDownMovesOneItemToo", "CmbBxGridV", nullptr, Turn::PageDown, true, "3", 1},
        StepCase{"TheProgramsTextCounts", "CmbBxRk", "59,7", Turn::Down, true, "60.4", 1},
        StepCase{"WheelDownOnTheFocusedBox", "CmbBxRk", nullptr, Turn::WheelDown, true, "597", 1},
        StepCase{"WheelUpOnTheFocusedBox", "CmbBxBplus", nullptr, Turn::WheelUp, true, "150", 1},
        StepCase{"WheelPassesAnUnfocusedBox", "CmbBxRk", nullptr, Turn::WheelUp, false, "590", 0},
        StepCase{"WheelPassesAnUnfocusedBoxDown", "CmbBxGridV", nullptr, Turn::WheelDown, false, "2", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The list opens with the item the text names highlighted, the text unchanged.
TEST_F(MainWindowTest, TheListOpensAtTheItemTheTextNames) {
    QComboBox* box = Box("CmbBxEndI");
    box->setEditText("1");
    box->showPopup();
    // Several items may begin with "1"; the one highlighted has to be "10", the same item that an
    // arrow key would step from.
    EXPECT_EQ(box->view()->currentIndex().row(), box->findText("10"));
    EXPECT_EQ(box->currentText(), "1");
    box->hidePopup();
    // Neither opening nor closing the list without a choice may write the highlighted "10" into
    // the box.
    EXPECT_EQ(box->currentText(), "1");
}

TEST_F(MainWindowTest, ADecimalCommaBecomesAPoint) {
    QLineEdit* edit = Box("CmbBxGridV")->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Typed key by key: the comma is turned into a point on its own redraw, and the 5 lands behind
    // it only because the caret is then at the end. The halfway text "2." must raise no error
    // either.
    QTest::keyClicks(edit, "2,5");
    EXPECT_EQ(edit->text(), "2.5");
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_EQ(form->State().StepV, 2.5);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(MainWindowTest, PickingAnItemRedraws) {
    QComboBox* endV = Box("CmbBxEndV");
    endV->setCurrentIndex(endV->findText("400"));
    EXPECT_EQ(form->State().EndV, 400);
    EXPECT_EQ(Label("Lbl10V")->text(), "400 v");
    // The first label stands at a tenth of the limit: 400 / 10 is 40.
    EXPECT_EQ(Label("Lbl1V")->text(), "40 v");
}

TEST_F(MainWindowTest, AnOverlayToggleDrawsAndRemovesItsLine) {
    // The Imax line lies on row 84 from x = 2 to 460 at the design size.
    QToolButton* imax = Child<QToolButton>("SpdBtnImax");
    // Row 84 is 50 mA at the design scale: 224 - 50 x 2.8. Checking for red beforehand makes sure
    // that the colour found later comes from the toggle.
    ASSERT_NE(PlotPixel(20, 84), kRedPixel);
    QTest::mouseClick(imax, Qt::LeftButton);
    EXPECT_TRUE(imax->isChecked());
    EXPECT_EQ(PlotPixel(20, 84), kRedPixel);
    EXPECT_EQ(PlotPixel(300, 84), kRedPixel);
    QTest::mouseClick(imax, Qt::LeftButton);
    EXPECT_FALSE(imax->isChecked());
    EXPECT_NE(PlotPixel(20, 84), kRedPixel);
    EXPECT_NE(PlotPixel(300, 84), kRedPixel);

    // Released outside the button: no click, no toggle.
    QTest::mousePress(imax, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(imax, Qt::LeftButton, {}, QPoint(200, 200));
    // The button toggles on a full click only, and a release at (200, 200) lies outside it, so
    // neither the button nor the plot may change.
    EXPECT_FALSE(imax->isChecked());
    EXPECT_NE(PlotPixel(20, 84), kRedPixel);
}

TEST_F(MainWindowTest, DrawCurvesChangesNothing) {
    Child<QToolButton>("SpdBtnVmax")->click();
    // A deep copy, so that the redraw below cannot paint into the picture it is compared with.
    const QImage before = form->PlotImage().copy();
    const double voltsPerPixel = form->State().VoltsPerPixel;
    QToolButton* redraw = Child<QToolButton>("SpdBtnRedraw");
    EXPECT_FALSE(redraw->isCheckable());
    QTest::mouseClick(redraw, Qt::LeftButton);
    EXPECT_EQ(form->PlotImage(), before);
    EXPECT_EQ(form->State().VoltsPerPixel, voltsPerPixel);
    EXPECT_TRUE(Child<QToolButton>("SpdBtnVmax")->isChecked());
    // Column 385 is 250 V, as 385 x 300 / 462, where the Vmax line must still stand after the
    // redraw.
    EXPECT_EQ(PlotPixel(385, 100), kRedPixel);
}

TEST_F(MainWindowTest, TheStatusBarShowsTheHintUnderThePointer) {
    struct Step {
        QString where;  // a control's name, or empty for `at`
        QPoint at;
        QString status;
    };
    const QString plateVoltage = "Plate Voltage";
    // Controls without a hint stand between those with one, so each change from a hint to nothing
    // shows that the old text is cleared and not just replaced.
    const Step steps[] = {
        {"SpdBtnImax", {}, "Press to see the maximuim current specified for this tube."},
        {"Lbl10V", {}, ""},
        {"SpeedButton1", {}, " Press to see information about this program."},
        {"SpeedButton2", {}, ""},
        {"Lbl3I", {}, "Plate Current"},
        {"Label1", {}, ""},
        {"Lbl1V", {}, plateVoltage},
        {"", {505, 320}, ""},  // the bare window
        {"LblZero", {}, plateVoltage},
        {"SpdBtnRk", {}, "Press to see the bias line imposed by the cathode resistor."},
        {"CmbBxEndI", {}, " Enter the limit to the graph's current axis."},
        {"StatusBar1", {}, ""},
        {"Lbl9V", {}, plateVoltage},
        {"SpdBtnRedraw", {}, "Press to redraw the plate curves."},
    };
    for (const Step& step : steps) {
        const QPoint at = step.where.isEmpty() ? step.at : CentreOf(step.where);
        // No target is given, so the move goes to the innermost widget there. Over an entry box
        // that can be the line edit inside it, and the box's hint must still appear.
        MoveMouse(at);
        EXPECT_EQ(form->StatusText(), step.status) << "over " << step.where.toStdString();
        // Moving within the control changes nothing.
        MoveMouse(at + QPoint(1, 0));
        EXPECT_EQ(form->StatusText(), step.status) << "within " << step.where.toStdString();
    }
}

TEST_F(MainWindowTest, PopUpTipsCarryTheShortPartOnly) {
    EXPECT_EQ(Child<QWidget>("SpeedButton1")->toolTip(), "About Platograph");
    EXPECT_EQ(Box("CmbBxEndV")->toolTip(), "Graph's voltage limit");
    EXPECT_EQ(Box("CmbBxGridLines")->toolTip(), "Number of grid lines displayed");
    // Some of these do have a hint in the status bar, as SpdBtnImax does, but none may pop one up.
    for (const char* name : {"SpdBtnImax", "SpdBtnRk", "PaintBox1", "ShapeV", "SpeedButton2"})
        EXPECT_TRUE(Child<QWidget>(name)->toolTip().isEmpty()) << name;
    // Qt shows a widget's status tip in the status bar by itself, which would mix with the hints
    // the window writes there.
    for (QWidget* w : form->findChildren<QWidget*>()) EXPECT_TRUE(w->statusTip().isEmpty());
}

TEST_F(MainWindowTest, AcceleratorsAndTabOrderReachTheBoxes) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Accel {
        Qt::Key key;
        const char* box;
    };
    for (const Accel& a : {Accel{Qt::Key_R, "CmbBxRa"}, Accel{Qt::Key_N, "CmbBxEndV"},
                           Accel{Qt::Key_K, "CmbBxRk"}, Accel{Qt::Key_L, "CmbBxGridLines"},
                           Accel{Qt::Key_B, "CmbBxBplus"}, Accel{Qt::Key_S, "CmbBxGridV"},
                           Accel{Qt::Key_I, "CmbBxEndI"}}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), a.key,
                        Qt::AltModifier);
        EXPECT_TRUE(Box(a.box)->hasFocus()) << a.box;
    }

    ASSERT_TRUE(Box("CmbBxEndI")->hasFocus());
    // Seven Tabs for seven boxes: the last goes from Rk back to End I, so nothing else in the
    // window may take a place in the order.
    for (const char* next : {"CmbBxGridV", "CmbBxGridLines", "CmbBxEndV", "CmbBxRa", "CmbBxBplus", "CmbBxRk",
                             "CmbBxEndI"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Box(next)->hasFocus()) << next;
    }
    // A tool button that accepted the focus could take it from a box when clicked, or add a stop
    // to the Tab order.
    for (QToolButton* button : form->findChildren<QToolButton*>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
}

TEST_F(MainWindowTest, AConversionErrorShowsItsMessageAndTheWindowGoesOn) {
    Box("CmbBxGridLines")->setEditText("9");
    // The list starts empty here, so the count below covers the bad text alone.
    errors.clear();
    Box("CmbBxEndV")->setEditText("abc");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "'abc' is not a valid integer value.");
    EXPECT_EQ(form->State().GridLineCount, 9);
    // A text that cannot be converted leaves the last good value in the state, and the 9 read
    // before it stays as well.
    EXPECT_EQ(form->State().EndV, 300);

    Box("CmbBxEndV")->setEditText("400");
    // Still one: a good text after the bad one redraws normally and adds no message.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(form->State().EndV, 400);
}

TEST_F(MainWindowTest, TheErrorBoxAddsAFullStopOnlyAfterCharactersBeyondThePoint) {
    struct Case {
        const char* thrown;
        const char* shown;
    };
    // The last character decides by its code: "7" comes after "." and gets a full stop, while "-"
    // comes just before it and gets none. A point is not doubled, and an empty message stays
    // empty.
    for (const Case& c : {Case{"Integer overflow", "Integer overflow."}, Case{"Ends in a point.", "Ends in a point."},
                          Case{"Ends in 7", "Ends in 7."}, Case{"Ends in a dash -", "Ends in a dash -"},
                          Case{"", ""}}) {
        errors.clear();
        // Guarded catches what the handler throws, shows it and returns false; a handler that runs
        // to its end gives true, as the last line checks.
        EXPECT_FALSE(form->Guarded([&] { throw std::runtime_error(c.thrown); }));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], c.shown);
    }
    EXPECT_TRUE(form->Guarded([] {}));
}

TEST_F(MainWindowTest, AnErrorInsideAGuardedHandlerEndsThatHandler) {
    Box("CmbBxEndV")->setEditText("");  // null: the redraw stops quietly
    EXPECT_TRUE(errors.isEmpty());
    bool after = false;
    form->Guarded([&] {
        // With signals blocked, the new text does not start a redraw of its own, so the explicit
        // call below is the only one that can fail.
        QSignalBlocker quiet(Box("CmbBxEndV"));
        Box("CmbBxEndV")->setEditText("x");
        form->Redraw();
        after = true;
    });
    // The error must leave Redraw and end the whole handler. If Redraw swallowed it, the line
    // after it would run.
    EXPECT_FALSE(after);
    EXPECT_EQ(errors, QStringList{"'x' is not a valid integer value."});
}

TEST_F(MainWindowTest, EmptyingEndVBlanksThePlotWithoutAMessage) {
    Box("CmbBxEndV")->setEditText("");
    EXPECT_TRUE(errors.isEmpty());
    // The first of ten voltage divisions falls at column 46, as 462 / 10 is 46.2, so a white pixel
    // there means that the grid was not drawn.
    EXPECT_EQ(PlotPixel(46, 100), kWhitePixel);  // no major grid line
    EXPECT_EQ(Label("Lbl10V")->text(), "300 v");
}

// The worked example: three readouts one after another at the design size.
struct Reading {
    QPoint at;  // in the plot
    QString status;
};
// The order matters, because rp is carried from one reading to the next: the second has no gain
// and still shows the first one's 1.18 k. In the first, column 231 is 150 V and row 140 is (224 -
// 140) / 2.8 = 30 mA.
const Reading kWorkedReadings[] = {
    {{231, 140}, " Vp=  150. v    Vg= -7.10 v    Ip= 30.0 ma    P= 4.50 w    mu=  15.6    gm= 13.3 ma/v    rp= 1.18 k"},
    {{0, 223}, " Vp=  0.00 v    Vg=  101. v    Ip= .36 ma    P= 0 w    mu=  0    gm= 0 ma/v    rp= 1.18 k"},
    {{308, 84}, " Vp=  200. v    Vg= -8.96 v    Ip= 50.0 ma    P= 10.0 w    mu=  15.7    gm= 16.6 ma/v    rp= 944. ohm"},
};

TEST_F(MainWindowTest, TheCursorReadoutFollowsTheWorkedExample) {
    QWidget* plot = Child<QWidget>("PaintBox1");
    EXPECT_EQ(plot->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(plot->hasMouseTracking());
    const auto& readings = kWorkedReadings;
    for (const Reading& r : readings) {
        // The plot is named as the target because Shape1 covers the same rectangle, and childAt
        // might return that instead.
        MoveMouse(plot->geometry().topLeft() + r.at, plot);
        EXPECT_EQ(form->StatusText(), r.status);
    }
    // The state keeps rp unrounded, while the status bar shows the same value as 944 ohm.
    EXPECT_NEAR(form->State().CursorRp, 944.093, 0.001);
    // Leaving the plot for a control without a hint clears the status bar.
    MoveMouse(CentreOf("SpeedButton2"));
    EXPECT_EQ(form->StatusText(), "");
    // The readout draws nothing.
    EXPECT_TRUE(errors.isEmpty());
}

// The status bar shows its text from 6 pixels in up to its size grip: every
// readout of the worked example fits there whole at the design width.
TEST_F(MainWindowTest, TheReadoutFitsTheStatusBarAtTheDesignSize) {
    QStatusBar* bar = Child<QStatusBar>("StatusBar1");
    ASSERT_EQ(bar->width(), 510);
    const QSizeGrip* grip = bar->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    // Without a visible size grip, 12 pixels are kept free at the right: 510 - 12 - 6 leaves 492
    // for the text.
    const int right = grip->isVisible() ? grip->x() : bar->width() - 12;
    const int room = right - 6;
    // The widths measured below mean something only in this font; with a substitute the readouts
    // could fit or overflow by chance.
    EXPECT_EQ(QFontInfo(bar->font()).family(), "Liberation Sans");
    QWidget* plot = Child<QWidget>("PaintBox1");
    for (const Reading& r : kWorkedReadings) {
        MoveMouse(plot->geometry().topLeft() + r.at, plot);
        ASSERT_EQ(form->StatusText(), r.status);
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(form->StatusText()), room) << r.status.toStdString();
    }
}

TEST_F(MainWindowTest, TheAboutButtonOpensTheBoxModallyAndRedrawsAfterwards) {
    QString opened;
    // Queued before the click, because the click returns only once the modal box is closed. The
    // timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (qobject_cast<AboutBox*>(modal)) opened = modal->windowTitle();
        // Closes whichever modal window is up, even one of the wrong kind, so that a failure
        // cannot hang the test.
        if (modal) modal->close();
    });
    // A decimal comma left in a box shows whether the redraw after the box ran.
    {
        // Blocking the signals keeps the comma in the box; otherwise the edit would redraw at once
        // and nothing would be left for the redraw after the box to change.
        QSignalBlocker quiet(Box("CmbBxGridV"));
        Box("CmbBxGridV")->setEditText("1,5");
    }
    Child<QToolButton>("SpeedButton1")->click();
    EXPECT_FALSE(opened.isEmpty());
    EXPECT_EQ(Box("CmbBxGridV")->currentText(), "1.5");
    EXPECT_EQ(form->State().StepV, 1.5);
}

// The box the window opens asks the window's URL opener, not the system's.
TEST_F(MainWindowTest, TheAboutBoxLinkOpensThroughTheWindowsHooks) {
    QList<QUrl> asked;
    // Records the address in place of opening a browser, so the test can see that the link was
    // passed on once and with which URL.
    form->Hooks().urlOpener = [&](const QUrl& url) {
        asked.push_back(url);
        return true;
    };
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget())) {
            box->Link()->Jump();
            box->close();
        }
    });
    Child<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(asked, QList<QUrl>{QUrl(AboutBox::MakerAddress())});
}

// The keyboard shortcuts, pressed in the active window: Ctrl+C copies the
// readout under the pointer, or the last one once the pointer left the plot;
// an entry box's selected text is still the box's to copy away from the plot.
TEST_F(MainWindowTest, CtrlCCopiesTheReadout) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    QWidget* plot = Child<QWidget>("PaintBox1");
    QLineEdit* endV = Box("CmbBxEndV")->lineEdit();
    endV->setFocus();
    // Setting the focus may select the text, and a selection would be copied in place of a
    // readout.
    endV->deselect();
    // Off the plot before any readout: nothing to copy.
    QCursor::setPos(form->mapToGlobal(CentreOf("SpeedButton2")));
    QTest::keyClick(endV, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before");

    const QPoint at = plot->geometry().topLeft() + kWorkedReadings[0].at;
    // Both are needed: the real pointer is set over the plot, and the event sent next makes the
    // window show the readout.
    QCursor::setPos(form->mapToGlobal(at));
    MoveMouse(at, plot);
    endV->selectAll();  // over the plot the readout wins over a selection
    QTest::keyClick(endV, Qt::Key_C, Qt::ControlModifier);
    // The status text begins with a space; the copy is expected without it.
    EXPECT_EQ(clipboard->text(), kWorkedReadings[0].status.trimmed());

    // Off the plot: the last readout shown, unless the box has selected text.
    QCursor::setPos(form->mapToGlobal(CentreOf("SpeedButton2")));
    // This clears the status bar, so the text copied next must come from a readout the window has
    // kept and not from what the bar shows.
    MoveMouse(CentreOf("SpeedButton2"));
    endV->deselect();
    clipboard->setText("before");
    QTest::keyClick(endV, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), kWorkedReadings[0].status.trimmed());
    endV->selectAll();
    QTest::keyClick(endV, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "300");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(MainWindowTest, CtrlSSavesAndF1OpensTheShortcutList) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int asked = 0;
    // An empty answer means Cancel, so the test sees the suggested name without a picture being
    // written.
    form->Hooks().saveBmpFileName = [&](QWidget*, const SaveDialogSettings& settings) {
        ++asked;
        EXPECT_EQ(settings.fileName, "Plate curves for 6H30");
        return std::optional<QString>();
    };
    QWidget* focus = Box("CmbBxEndI");
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    // The hook refers to the local counter, so it is taken out as soon as the key has been
    // handled.
    form->Hooks().saveBmpFileName = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Box("CmbBxEndI")->currentText(), "80");  // no key reached the box

    // F1: the keyboard-shortcut list, a window of its own (About has no key now).
    QTest::keyClick(focus, Qt::Key_F1);
    // The list must not be modal. A modal box would also have held up the key press above until
    // someone closed it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* list = form->findChild<ShortcutList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    list->close();
    // One action each, for a menu to reuse.
    for (const char* name : {kSaveBmpAction, kCopyReadoutAction, kAboutAction, kShortcutListAction})
        EXPECT_TRUE(form->actions().contains(Child<QAction>(name))) << name;
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A client size with the plot size and label positions expected at it. The plot is 48 narrower and
// 143 lower than the client area: 800 x 600 gives 752 x 457.
struct ResizeCase {
    QSize client;
    int plotWidth, plotHeight;
    int lbl4ITop, lbl1ITop;   // current labels on the major rows
    int lbl1VLeft, lbl9VLeft;  // voltage labels on the major columns
};

class ResizeTest : public MainWindowTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, TheAxisLabelsFollowThePlot) {
    const ResizeCase& c = GetParam();
    // The places at the design size, taken before the resize, since the checks below state how far
    // each control has moved from there.
    const QRect lbl10V = Label("Lbl10V")->geometry();
    const QRect endI = Box("CmbBxEndI")->geometry();
    const QRect imax = Child<QWidget>("SpdBtnImax")->geometry();
    const QRect about = Child<QWidget>("SpeedButton1")->geometry();
    const int dw = c.client.width() - 510, dh = c.client.height() - 367;

    form->resize(c.client);
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QWidget>("PaintBox1")->geometry(), QRect(37, 32, c.plotWidth, c.plotHeight));
    EXPECT_EQ(Child<QWidget>("Shape1")->geometry(), QRect(37, 32, c.plotWidth, c.plotHeight));
    EXPECT_EQ(Child<QWidget>("Bevel1")->geometry(), QRect(36, 31, c.plotWidth + 3, c.plotHeight + 2));
    EXPECT_EQ(Child<QWidget>("ShapeV")->geometry(), QRect(32, 256 + dh, 468 + dw, 17));
    EXPECT_EQ(Child<QWidget>("StatusBar1")->geometry(), QRect(0, c.client.height() - 28, c.client.width(), 28));
    EXPECT_EQ(form->PlotImage().size(), QSize(c.plotWidth, c.plotHeight));

    // Labels at the inner grid lines follow the plot's scale and not the plain offsets dw and dh:
    // growth of 3 by 1 pixels moves none of the four, while 13 by 4 moves them all.
    EXPECT_EQ(Label("Lbl4I")->y(), c.lbl4ITop);
    EXPECT_EQ(Label("Lbl1I")->y(), c.lbl1ITop);
    EXPECT_EQ(Label("Lbl1V")->x(), c.lbl1VLeft);
    EXPECT_EQ(Label("Lbl9V")->x(), c.lbl9VLeft);
    EXPECT_EQ(Label("Lbl1V")->y(), 259 + dh);
    EXPECT_EQ(Label("Lbl10V")->geometry(), lbl10V.translated(dw, dh));
    // QRect::right() is the last pixel inside, one less than the edge. The label keeps its right
    // edge whatever the width of its text.
    EXPECT_EQ(Label("Lbl5I")->geometry().right(), 33);  // right edge at x = 34

    // The entry boxes keep to the bottom edge and do not move sideways, while the buttons at the
    // top, checked next, stay where they are.
    EXPECT_EQ(Box("CmbBxEndI")->geometry(), endI.translated(0, dh));
    EXPECT_EQ(Child<QWidget>("SpdBtnImax")->geometry(), imax);
    EXPECT_EQ(Child<QWidget>("SpeedButton1")->geometry(), about.translated(0, dh));
    EXPECT_DOUBLE_EQ(form->State().VoltsPerPixel, 300.0 / c.plotWidth);
    EXPECT_TRUE(errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{{510, 367}, 462, 224, 71, 206, 67, 435},
                                           ResizeCase{{513, 368}, 465, 225, 71, 206, 67, 435},
                                           ResizeCase{{523, 371}, 475, 228, 72, 210, 69, 453},
                                           ResizeCase{{800, 600}, 752, 457, 117, 390, 96, 696}));

TEST_F(MainWindowTest, TheSmallestWindowKeepsAPlotPixel) {
    form->resize(1, 1);
    QCoreApplication::processEvents();
    // Taking the borders off so small a window would leave a negative plot size. At least one
    // pixel must remain, since the scales divide by the plot's size.
    EXPECT_EQ(Child<QWidget>("PaintBox1")->size(), QSize(1, 1));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(MainWindowTest, ShrinkingAndGrowingBackRestoresTheDesign) {
    const QRect endV = Box("CmbBxEndV")->geometry();
    const QRect lbl10V = Label("Lbl10V")->geometry();
    // The plot shrinks to 152 x 57 here. Positions worked out from the window's size come back
    // exactly, while ones moved step by step could keep an error from this stage.
    form->resize(200, 200);
    form->resize(510, 367);
    EXPECT_EQ(Box("CmbBxEndV")->geometry(), endV);
    EXPECT_EQ(Label("Lbl10V")->geometry(), lbl10V);
    EXPECT_EQ(Child<QWidget>("PaintBox1")->geometry(), QRect(37, 32, 462, 224));
}

}  // namespace
}  // namespace platograph
