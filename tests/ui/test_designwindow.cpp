// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window around the form: the menu bar and its shortcuts, the
// form below it pixel for pixel, the shortcut list, the title, the question
// about unsaved changes, design files saved and opened, undo and redo.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <memory>

#include "fit/tubefile.h"
#include "ui/designhistory.h"
#include "ui/designwindow.h"
#include "ui/mainwindow.h"
#include "ui/measurements.h"
#include "ui/menubar.h"
#include "ui/shortcutlist.h"
#include "ui/stagepanel.h"

namespace platograph {
namespace {

// Exercises the complete DesignWindow with its file dialogs and error box replaced by hooks. A
// test sets saveAs or openName and arms Answer before it triggers an action, then compares the
// boxes, the title, the files on disk, the undo steps and the number of questions asked. The hooks
// log to asked and errors, and TearDown fails the test when an error is left in the list, so a
// test that expects one has to clear it. Several tests end by resetting the history, so that
// unsaved changes do not linger.
constexpr const char* kPlainTitle = " Platograph for the 6H30            HalvoRex";

class DesignWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WindowHooks hooks;
        hooks.errorBox = [this](QWidget*, const QString& message) { errors.push_back(message); };
        hooks.exportFileName = [this](QWidget*, const ExportDialogSettings& settings) -> std::optional<ExportChoice> {
            asked << settings.title;
            // An empty saveAs plays the user cancelling the dialog.
            if (saveAs.isEmpty()) return std::nullopt;
            return ExportChoice{saveAs, 0};
        };
        hooks.openFileNames = [this](QWidget*, const QString&, const QString&) { return QStringList{openName}; };
        window = std::make_unique<DesignWindow>(std::move(hooks));
        window->show();
        window->activateWindow();
        // Key focus and shortcuts depend on the window being active, so the tests must not start
        // before it is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // No question on the way out.
        if (window) window->History().Reset();
        // The hooks write to members declared after window, which would be destroyed before it, so
        // the window is released here while they still exist.
        window.reset();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }

    QAction* Action(const char* name) const {
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    QComboBox* Box(const char* name) const { return window->findChild<QComboBox*>(QString::fromLatin1(name)); }
    QToolButton* Toggle(const char* name) const { return window->findChild<QToolButton*>(QString::fromLatin1(name)); }
    // Types text at the end of a box, as a user would, with the box focused.
    void TypeInto(QComboBox* box, const QString& text) {
        box->setFocus();
        // Moves the cursor to the end without selecting, so the keys append instead of replacing:
        // "10000" and "12" give "1000012".
        box->lineEdit()->end(false);
        QTest::keyClicks(box->lineEdit(), text);
        QApplication::processEvents();
    }
    // Answers the next question about unsaved changes with button, and says whether one was asked.
    void Answer(QMessageBox::StandardButton button) {
        // The question blocks its caller in a nested event loop, so the answer must be armed
        // beforehand; the zero timer then fires inside that loop. If no question comes up, it
        // fires at the next event processing and does nothing.
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Leaves other modal windows alone, so that questions counts this dialog and nothing
            // else.
            if (box == nullptr || box->objectName() != "UnsavedChanges") return;
            ++questions;
            box->button(button)->click();
        });
    }
    void Undo() { Action("ActUndo")->trigger(); }
    void Redo() { Action("ActRedo")->trigger(); }
    // Not a plain getter: it has the history settle before the count is read.
    int Steps() { window->History().Settle(); return window->History().Stack().count(); }

    QTemporaryDir dir;
    std::unique_ptr<DesignWindow> window;
    QStringList errors, asked;
    QString saveAs, openName;
    int questions = 0;
};

// One expected menu entry: the menu's title with its ampersand, the action's object name, and its
// full list of shortcuts.
struct MenuItem {
    const char* menu;
    const char* action;
    const char* keys;  // as QKeySequence's portable text, "" for none
};

// Row order does not matter, as each action is looked up by name. The key text does have to match
// in full and in order: "Ctrl+Shift+Z, Ctrl+Y" fails if the action lists the two the other way
// round.
const MenuItem kMenuItems[] = {
    {"&File", "ActNewDesign", "Ctrl+N"},
    {"&File", "ActOpenFile", "Ctrl+O"},
    {"&File", "ActSaveDesign", "Ctrl+Shift+S"},
    {"&File", "ActSaveDesignAs", "Ctrl+Alt+S"},
    {"&File", "ActSaveBmp", "Ctrl+S"},
    {"&File", "ActExportPicture", "Ctrl+E"},
    {"&File", "ActExportCsv", ""},
    {"&File", "ActExportSpice", ""},
    {"&File", "ActPrint", "Ctrl+P"},
    {"&File", "ActQuit", "Ctrl+Q"},
    {"&Edit", "ActUndo", "Ctrl+Z"},
    {"&Edit", "ActRedo", "Ctrl+Shift+Z, Ctrl+Y"},
    {"&Edit", "ActCopyReadout", "Ctrl+C"},
    {"&View", "ActOverlaySpdBtnImax", "Ctrl+1"},
    {"&View", "ActOverlaySpdBtnLoadLine", "Ctrl+5"},
    {"&Design", "ActStageDesigner", "Ctrl+D"},
    {"&Measurements", "ActOpenMeasurements", ""},
    {"&Measurements", "ActFitMeasurements", "Ctrl+Shift+F"},
    {"&Measurements", "ActMatchSamples", "Ctrl+Shift+M"},
    {"&Measurements", "ActUseFittedTube", ""},
    {"&Measurements", "ActUseTypicalTube", ""},
    {"&Help", "ActKeyboardShortcuts", "F1"},
    {"&Help", "ActAbout", ""},
};

TEST_F(DesignWindowTest, TheMenusOfferTheWindowsOwnActionsWithTheirShortcuts) {
    QStringList titles;
    for (QAction* menu : window->menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Design", "&Measurements", "&Help"}));
    // The menus' Alt letters leave the form's captions theirs.
    for (const QString& title : titles) {
        // "&File" gives "Alt+F" and so "F". A title without a mnemonic gives an empty string,
        // which contains() also finds, so it fails as well.
        const QString letter = QKeySequence::mnemonic(title).toString().right(1);
        EXPECT_FALSE(QStringLiteral("ISLNRBK").contains(letter)) << title.toStdString();
    }
    for (const MenuItem& item : kMenuItems) {
        SCOPED_TRACE(item.action);
        QAction* action = Action(item.action);
        ASSERT_NE(action, nullptr);
        QMenu* menu = nullptr;
        for (QAction* m : window->menuBar()->actions())
            if (m->text() == item.menu) menu = m->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) keys << key.toString();
        EXPECT_EQ(keys.join(", "), QString::fromLatin1(item.keys));
    }
    // One action each: the plot's context menu holds the very same.
    QMenu* plotMenu = window->Form().PlotMenu();
    for (const char* name : {"ActExportPicture", "ActPrint", "ActExportCsv", "ActExportSpice", "ActStageDesigner"})
        EXPECT_TRUE(plotMenu->actions().contains(Action(name))) << name;
    // The overlays: Ctrl+1 to Ctrl+5, the menu's check mark following the toolbar.
    QAction* imax = Action("ActOverlaySpdBtnImax");
    EXPECT_EQ(imax->shortcut().toString(), "Ctrl+1");
    EXPECT_FALSE(imax->isChecked());
    // The link is tested both ways: triggering the menu action presses the toolbar button, and
    // clicking the button clears the menu's check mark.
    imax->trigger();
    EXPECT_TRUE(Toggle("SpdBtnImax")->isChecked());
    Toggle("SpdBtnImax")->click();
    EXPECT_FALSE(imax->isChecked());
}

TEST_F(DesignWindowTest, ItemsWithoutTheirActionAreLeftOutAndMenusNeedNoEmptyOnes) {
    // Rows of the table whose action does not exist yet (Compare with...) leave no trace.
    for (QAction* m : window->menuBar()->actions()) {
        const QList<QAction*> items = m->menu()->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_FALSE(items.front()->isSeparator());
        EXPECT_FALSE(items.back()->isSeparator());
        // Together with the checks of both ends, this shows that leaving out an item does not
        // leave a stray or doubled separator.
        for (int i = 1; i < items.size(); ++i) EXPECT_FALSE(items[i]->isSeparator() && items[i - 1]->isSeparator());
    }
}

TEST_F(DesignWindowTest, AnActionNamedInTheTableTakesItsPlaceInTheMenus) {
    // Compare with... has its row already: the action alone makes the item, after Save As.
    auto* compare = new QAction(QStringLiteral("Compare with\u2026"), window.get());
    compare->setObjectName(QStringLiteral("ActCompareWith"));
    // The window's own menus were filled before this action existed, so a second bar is filled to
    // pick it up.
    QMenuBar bar;
    FillMenuBar(bar, *window);
    const QList<QAction*> file = bar.actions().front()->menu()->actions();
    const qsizetype at = file.indexOf(compare);
    // Covers a missing action (-1) and also guards the at - 1 index below.
    ASSERT_GT(at, 0);
    EXPECT_EQ(file[at - 1], Action("ActSaveDesignAs"));
}

TEST_F(DesignWindowTest, TheFormBelowTheMenuBarIsTheBareFormPixelForPixel) {
    MainWindow& form = window->Form();
    EXPECT_EQ(form.size(), QSize(510, 367));
    EXPECT_EQ(form.y(), window->menuBar()->height());
    EXPECT_EQ(window->size(), QSize(510, 367 + window->menuBar()->height()));
    // The bare form beside it, both active with the pointer far away (no hover).
    QCursor::setPos(2000, 2000);
    MainWindow bare;
    bare.move(600, 600);
    bare.show();
    // The first widget is the window to activate, the second the one to render. Just one window
    // can be active at a time, so each is activated right before its own picture is taken.
    const auto grab = [](QWidget& top, QWidget& formOf) {
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        QApplication::processEvents();
        // Images of different formats compare unequal, so both are brought to one format first.
        return formOf.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage alone = grab(bare, bare);
    const QImage inside = grab(*window, form);
    ASSERT_EQ(inside.size(), alone.size());
    EXPECT_TRUE(inside == alone);
}

TEST_F(DesignWindowTest, F1OpensTheShortcutListAndAboutLivesInTheHelpMenuOnly) {
    QWidget* focus = Box("CmbBxEndI");
    focus->setFocus();
    // Sent to a focused combo box and not to the window, so the shortcut has to work from inside
    // the form.
    QTest::keyClick(focus, Qt::Key_F1);
    auto* list = window->findChild<ShortcutList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // not the About box
    const auto* table = list->findChild<QTableWidget*>("ShortcutTable");
    ASSERT_NE(table, nullptr);
    QStringList rows;
    // Joins name and keys into one string, so a match below proves that both stand in the same
    // row.
    for (int row = 0; row < table->rowCount(); ++row) rows << table->item(row, 0)->text() + " = " + table->item(row, 1)->text();
    for (const char* row : {"Export picture\u2026 = Ctrl+E", "Save BMP = Ctrl+S", "Undo = Ctrl+Z", "Stage designer\u2026 = Ctrl+D",
                            "Keyboard shortcuts = F1", "Go to Ra = Alt+R", "Go to End I = Alt+I"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row << "\n" << rows.join("\n").toStdString();
    EXPECT_TRUE(Action("ActAbout")->shortcuts().isEmpty());
    list->close();
}

TEST_F(DesignWindowTest, TheTitleNamesTheDesignFileAndMarksItsChanges) {
    EXPECT_EQ(window->windowTitle(), kPlainTitle);
    TypeInto(Box("CmbBxRa"), "0");
    EXPECT_EQ(window->windowTitle(), kPlainTitle);  // no file: the plain title, always
    // Given without a suffix; the checks below expect ".p6d" to be added.
    saveAs = dir.filePath("bias");
    Action("ActSaveDesign")->trigger();  // no file yet: Save asks for one
    EXPECT_EQ(asked, QStringList{"Save design"});
    EXPECT_EQ(window->DesignFile(), dir.filePath("bias.p6d"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("bias.p6d")));
    // windowTitle() returns the raw text, in which "[*]" is Qt's placeholder for the modified
    // mark; the state itself is read through isWindowModified().
    EXPECT_EQ(window->windowTitle(), "bias.p6d[*] \u2013 Platograph for the 6H30");
    EXPECT_FALSE(window->isWindowModified());
    TypeInto(Box("CmbBxRk"), "0");
    EXPECT_TRUE(window->isWindowModified());
    Undo();  // back to what was saved
    EXPECT_FALSE(window->isWindowModified());
    Redo();
    Action("ActSaveDesign")->trigger();  // saves to its file without asking
    // Still the one request from the first save, so the second went straight to the known file.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->RecentFiles().value(0), dir.filePath("bias.p6d"));
}

// One answer to the question, with whether the window should then close and whether a file should
// be written.
struct Question {
    QMessageBox::StandardButton answer;
    bool closes;
    bool saves;
};

TEST_F(DesignWindowTest, ClosingAChangedDesignAsksSaveDiscardOrCancel) {
    for (const Question q : {Question{QMessageBox::Cancel, false, false}, Question{QMessageBox::Discard, true, false},
                             Question{QMessageBox::Save, true, true}}) {
        SCOPED_TRACE(q.answer);
        // Drops the changes left by the round before, as after Cancel, so that the no-question
        // check starts from an unchanged design.
        window->History().Reset();
        // Unchanged: no question.
        questions = 0;
        Answer(QMessageBox::Cancel);
        EXPECT_TRUE(window->SetAsideChanges());
        // Lets the timer armed above run out now. Left pending, it could press Cancel in the real
        // question further down.
        QApplication::processEvents();
        EXPECT_EQ(questions, 0);

        // The Discard round closed the window, so it has to be shown again before the Save round
        // types into it.
        window->show();
        TypeInto(Box("CmbBxBplus"), "5");
        // The answer's number keeps the file names apart, so a file from one round cannot satisfy
        // the check of another.
        const QString file = dir.filePath(QStringLiteral("closed%1.p6d").arg(int(q.answer)));
        saveAs = file;
        Answer(q.answer);
        EXPECT_EQ(window->close(), q.closes);
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(window->isVisible(), !q.closes);
        EXPECT_EQ(QFileInfo::exists(file), q.saves);
    }
}

TEST_F(DesignWindowTest, NewAndOpenAskFirstAndOpenTellsDesignsFromSamples) {
    saveAs = dir.filePath("first.p6d");
    TypeInto(Box("CmbBxEndV"), "0");  // 3000
    Action("ActSaveDesignAs")->trigger();
    TypeInto(Box("CmbBxEndI"), "0");  // 800, not saved

    // Cancel has to stop New entirely: the edited "800" stays in its box.
    Answer(QMessageBox::Cancel);
    Action("ActNewDesign")->trigger();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Box("CmbBxEndI")->currentText(), "800");

    Answer(QMessageBox::Discard);
    Action("ActNewDesign")->trigger();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Box("CmbBxEndV")->currentText(), "300");
    EXPECT_EQ(Box("CmbBxEndI")->currentText(), "80");
    EXPECT_EQ(window->windowTitle(), kPlainTitle);
    // New also empties the history, so the old design cannot be brought back by Undo.
    EXPECT_EQ(Steps(), 0);

    openName = dir.filePath("first.p6d");
    Action("ActOpenFile")->trigger();  // nothing changed since New: no question
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Box("CmbBxEndV")->currentText(), "3000");
    // "800" was typed after the save, so the file still holds "80".
    EXPECT_EQ(Box("CmbBxEndI")->currentText(), "80");
    EXPECT_FALSE(window->isWindowModified());

    // A tracer file opens as a sample into the design, which now has changes.
    openName = QStringLiteral(MEASURE_FIXTURES "/B1.utd");
    Action("ActOpenFile")->trigger();
    EXPECT_EQ(window->Form().MeasuredSamples().Samples().size(), 1u);
    // The sample joins the open design and does not replace it, so the design keeps its file name.
    EXPECT_EQ(window->DesignFile(), dir.filePath("first.p6d"));
    EXPECT_TRUE(window->isWindowModified());
    window->History().Reset();
}

TEST_F(DesignWindowTest, AFileThatCannotBeReadChangesNothing) {
    const QString bad = dir.filePath("bad.p6d");
    {
        // The inner block closes the file, so its bytes are written out before the window tries to
        // open it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "platograph-design", "version": 99})");
    }
    TypeInto(Box("CmbBxRa"), "1");
    openName = bad;
    // Armed although no question is expected: if one did appear, it would be counted and the next
    // check would fail.
    Answer(QMessageBox::Discard);
    Action("ActOpenFile")->trigger();
    EXPECT_EQ(questions, 0);  // refused before asking
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("bad.p6d")) << errors.front().toStdString();
    // The error was expected; left in the list, it would fail the test in TearDown.
    errors.clear();
    // "10000" plus the typed "1": the edit made before the refused open is still there.
    EXPECT_EQ(Box("CmbBxRa")->currentText(), "100001");
    EXPECT_EQ(window->DesignFile(), "");
}

TEST_F(DesignWindowTest, TypingInABoxIsOneStepUntilAnotherControlIsUsed) {
    QComboBox* ra = Box("CmbBxRa");
    TypeInto(ra, "12");
    EXPECT_EQ(Steps(), 1);
    Toggle("SpdBtnImax")->click();
    TypeInto(ra, "3");  // Ra again after the toggle: a step of its own
    TypeInto(Box("CmbBxRk"), "1");
    // Focusing the box that already has the focus does not split the typing. The four steps are Ra
    // "12", the toggle, Ra "3" and Rk "12".
    Box("CmbBxRk")->setFocus();
    TypeInto(Box("CmbBxRk"), "2");
    EXPECT_EQ(Steps(), 4);
    EXPECT_EQ(window->Form().State().Rk, 59012.0);
    // The focus leaves for another box and comes back: a new step.
    Box("CmbBxBplus")->setFocus();
    TypeInto(Box("CmbBxRk"), "0");
    EXPECT_EQ(Steps(), 5);

    struct Expect {
        const char* ra;
        bool imax;
        const char* rk;
    };
    // The states after each of five undos, newest step first: Rk loses "0", then "12", Ra loses
    // "3", the toggle goes off, and Ra loses "12" to return to "10000".
    const Expect walk[] = {{"10000123", true, "59012"}, {"10000123", true, "590"}, {"1000012", true, "590"},
                           {"1000012", false, "590"}, {"10000", false, "590"}};
    Box("CmbBxGridLines")->setFocus();  // a box with no typing of its own: Ctrl+Z is the window's
    for (const Expect& e : walk) {
        QTest::keyClick(Box("CmbBxGridLines"), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ra->currentText(), e.ra);
        EXPECT_EQ(Toggle("SpdBtnImax")->isChecked(), e.imax);
        EXPECT_EQ(Box("CmbBxRk")->currentText(), e.rk);
    }
    // The form's state is checked besides the box text, since an undo has to reach the values
    // behind the drawing too.
    EXPECT_EQ(window->Form().State().Ra, 10000.0);  // redrawn
    EXPECT_FALSE(Action("ActUndo")->isEnabled());
    for (int i = 0; i < 5; ++i) Redo();
    EXPECT_EQ(ra->currentText(), "10000123");
    EXPECT_TRUE(Toggle("SpdBtnImax")->isChecked());
    EXPECT_EQ(Box("CmbBxRk")->currentText(), "590120");
    EXPECT_EQ(window->Form().State().Rk, 590120.0);
    window->History().Reset();
}

TEST_F(DesignWindowTest, CtrlZInABoxWithTypingIsTheBoxsOwnUndo) {
    // Gives the window a step of its own to undo, so the test can tell which of the two histories
    // Ctrl+Z reached.
    Toggle("SpdBtnVmax")->click();
    QComboBox* bplus = Box("CmbBxBplus");
    TypeInto(bplus, "5");
    ASSERT_EQ(bplus->currentText(), "2005");
    QTest::keyClick(bplus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bplus->currentText(), "200");       // the box's own undo
    EXPECT_TRUE(Toggle("SpdBtnVmax")->isChecked());  // not the window's
    // The toggle is the one step left; the typing no longer counts once the text is back at "200".
    EXPECT_EQ(Steps(), 1);                           // typed back to the start: no step left
    // Nothing left to undo in the box: Ctrl+Z there is the window's Undo.
    ASSERT_FALSE(bplus->lineEdit()->isUndoAvailable());
    QTest::keyClick(bplus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Toggle("SpdBtnVmax")->isChecked());
    EXPECT_EQ(bplus->currentText(), "200");
    window->History().Reset();
}

TEST_F(DesignWindowTest, SwitchingTubeAndTheDesignersInputsAreSteps) {
    Measurements& measurements = window->Form().MeasuredSamples();
    TubeFile fitted;
    fitted.Name = "6H30 fitted";
    measurements.UseTube(fitted);
    QApplication::processEvents();
    EXPECT_EQ(Steps(), 1);
    Undo();
    // Undo has to clear the tube in use as well as restore the state's tube name; Redo then brings
    // both back.
    EXPECT_FALSE(measurements.TubeInUse().has_value());
    EXPECT_EQ(window->Form().State().Tube.Name, "6H30");
    Redo();
    ASSERT_TRUE(measurements.TubeInUse().has_value());
    EXPECT_EQ(window->Form().State().Tube.Name, "6H30 fitted");

    window->Form().ShowStagePanel();
    QApplication::processEvents();
    StagePanel* panel = window->Form().StagePanelWindow();
    ASSERT_NE(panel, nullptr);
    auto* circuit = panel->findChild<QComboBox*>("StageCircuit");
    ASSERT_NE(circuit, nullptr);
    const int before = circuit->currentIndex();
    // Picks the next entry and wraps at the end: with 4 entries, index 3 goes to 0. The list needs
    // at least two entries for this to be a change.
    circuit->setCurrentIndex((before + 1) % circuit->count());
    QApplication::processEvents();
    // The redone tube switch and the circuit change; showing the panel adds no step.
    EXPECT_EQ(Steps(), 2);
    Undo();
    EXPECT_EQ(circuit->currentIndex(), before);
    panel->close();
    window->History().Reset();
}

}  // namespace
}  // namespace platograph
