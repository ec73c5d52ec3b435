// SPDX-License-Identifier: GPL-3.0-or-later
// Measured samples in the window: Ctrl+O and drops open tracer files as
// samples drawn over the curves, a bad file shows one error box naming the
// file and line and adds nothing, "Close measurements" gives the plain plot
// back; the readout near a measured point,
// the fit dialog (fit, use, back to the typical tube, cancel), the fitted
// tube's file, and two samples matched (and a match cancelled).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <cmath>
#include <memory>

#include "fit/constants.h"
#include "plot/pixelmap.h"
#include "ui/exportmenu.h"
#include "ui/fitdialog.h"
#include "ui/matchdialog.h"
#include "ui/measurements.h"
#include "ui/mainwindow.h"
#include "ui/stagepanel.h"
#include "support/models.h"
#include "support/windowtest.h"

namespace platograph {
namespace {

// The qualified call reaches the helper in testing; an unqualified one would find this function
// and recurse.
QString Fixture(const char* name) { return QString::fromStdString(testing::Fixture(name)); }

// Walks the constants table through its pointers to members, so a constant not listed in
// kModelConstants goes uncompared. The comparison is exact, with no tolerance: the tests use it
// where a model should have been taken over or restored, not computed anew.
bool SameModel(const TubeModel& a, const TubeModel& b) {
    for (const ModelConstant& c : kModelConstants)
        if (a.*c.Member != b.*c.Member) return false;
    return true;
}

// Adds to the window fixture a picture of the plot without samples and short ways to open files
// and run a fit. The files go in through the window's own action, with just the file dialog
// replaced by a hook.
class MeasurementsTest : public testing::WindowTest {
protected:
    // The base class must set up first, since form is used right after it. The picture is taken
    // before a test opens a sample.
    void SetUp() override {
        WindowTest::SetUp();
        plain = form->PlotImage().copy();
    }
    Measurements& M() { return form->MeasuredSamples(); }
    // Gives null for an unknown object name, and the callers dereference the result at once.
    QAction* Action(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    // Opens the files through Ctrl+O's action, the dialog answering with them.
    void OpenWithAction(const QStringList& paths) {
        // The hook stays installed after this call, so the lambda holds its own copy of the paths.
        // A later test step that needs other files has to set the hook again.
        form->Hooks().openFileNames = [paths](QWidget*, const QString&, const QString&) { return paths; };
        Action("ActOpenMeasurements")->trigger();
    }
    // Runs a fit to its end and returns the report. The spy is connected before the start so that
    // the signal can't be missed, and wait() spins the event loop for up to 60 seconds. A function
    // returning a value can't use ASSERT, so a failed fit is recorded and an empty report comes
    // back.
    FitReport Fit(FitDialog& dialog) {
        QSignalSpy done(&dialog, &FitDialog::FitFinished);
        dialog.StartFit();
        EXPECT_TRUE(dialog.Running());
        EXPECT_TRUE(done.wait(60000));
        EXPECT_TRUE(dialog.Report().has_value()) << dialog.StatusText().toStdString();
        return dialog.Report().value_or(FitReport{});
    }

    QImage plain;
};

TEST_F(MeasurementsTest, CtrlOOpensDropAddsCloseTakesAway) {
    int asked = 0;
    QString filter;
    form->Hooks().openFileNames = [&](QWidget*, const QString&, const QString& offered) {
        ++asked;
        filter = offered;
        return QStringList{Fixture("B1.utd")};
    };
    // The key goes to whichever widget has the focus, here a control inside the window, so the
    // shortcut has to work from there too and not just from the window itself.
    Box("CmbBxEndI")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    // the readers' extensions, in the readers' order, each once
    EXPECT_EQ(filter, "Measurements (*.utd *.dat *.csv *.tsv *.txt);;All files (*)");
    ASSERT_EQ(M().Samples().size(), 1u);
    EXPECT_EQ(M().Samples()[0].Name, "B1");
    EXPECT_NE(form->PlotImage(), plain);
    // A sample is kept apart from the window's own items, whose count must stay at one.
    EXPECT_EQ(form->Items().size(), 1u);

    // a drop of two files: both open, the second sample with diamonds
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Fixture("B2.dat")), QUrl::fromLocalFile(Fixture("C.csv"))});
    // sendEvent bypasses the platform's drag handling, so both halves of the drop are sent by hand
    // and acceptance of the first is checked here. The events keep a pointer to data, which must
    // outlive them.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    // A drop adds to what is open: one sample from before plus two dropped makes three.
    EXPECT_EQ(M().Samples().size(), 3u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // a bad file among good ones: one message, nothing added
    OpenWithAction({Fixture("typical.csv"), Fixture("columns.dat")});
    // One message for the whole batch. The count below stays at three, so typical.csv is not added
    // either: a batch goes in completely or not at all.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("columns.dat: line 17: 4 columns, expected 10")) << errors[0].toStdString();
    EXPECT_EQ(M().Samples().size(), 3u);

    // the same file again replaces its sample
    OpenWithAction({Fixture("B1.utd")});
    // Three and not four: opening B1.utd a second time must not make a duplicate.
    EXPECT_EQ(M().Samples().size(), 3u);

    M().CloseAction()->trigger();
    EXPECT_TRUE(M().Samples().empty());
    EXPECT_EQ(form->PlotImage(), plain);
    EXPECT_FALSE(M().CloseAction()->isEnabled());
}

TEST_F(MeasurementsTest, ABadFileSaysWhyAndChangesNothing) {
    OpenWithAction({Fixture("B1.tsv")});
    ASSERT_EQ(M().Samples().size(), 1u);
    // The reference picture already shows B1, so the loop also proves that a failed open leaves an
    // existing sample drawn.
    const QImage before = form->PlotImage().copy();
    // Files that fail at a certain line must have "name: line" in the message; for the other two
    // the file name is enough.
    const struct {
        const char* file;
        const char* says;
    } cases[] = {{"empty.csv", "empty.csv"}, {"binary.dat", "binary.dat: line"},
                 {"columns.dat", "columns.dat: line"}, {"nan.csv", "nan.csv: line"}, {"missing.utd", "missing.utd"}};
    for (const auto& c : cases) {
        // The messages pile up over the test, so without clearing, the second case would find two.
        errors.clear();
        OpenWithAction({Fixture(c.file)});
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.says))) << errors[0].toStdString();
        EXPECT_EQ(M().Samples().size(), 1u) << c.file;
        EXPECT_EQ(form->PlotImage(), before) << c.file;
    }
}

TEST_F(MeasurementsTest, TheReadoutNearAPointAddsItsValues) {
    form->ShowReadoutAt(200, 100);
    // Taken before a sample is open, as the reference for a readout far from markers.
    const QString without = form->StatusText();
    OpenWithAction({Fixture("B1.utd")});
    form->ShowReadoutAt(200, 100);
    const QString far = form->StatusText();
    // Built from the same state and image height as the drawn plot, so that a measured point can
    // be turned into the pixel where its marker lies.
    const PixelMap map(form->State(), form->PlotImage().height());
    const MeasuredPoint* near = nullptr;
    // There is no break, so the last point that qualifies is used. The pointer refers into the
    // sample's points and holds only while the samples stay unchanged.
    for (const MeasuredPoint& p : M().Samples()[0].Points)
        if (p.Trusted && p.PlateV > 60 && p.PlateMa > 5 && p.PlateMa < 90) near = &p;
    ASSERT_NE(near, nullptr);
    // The map takes amperes while the points hold milliamperes: 45 mA goes in as 0.045.
    const int x = map.X(near->PlateV), y = map.Y(near->PlateMa / 1000);
    // Where no marker is near, the readout is as without samples.
    ASSERT_FALSE(M().NearestPoint(200, 100).has_value());
    EXPECT_EQ(far, without);
    // One pixel off in both directions, so the search must accept a near miss and not just an
    // exact hit.
    form->ShowReadoutAt(x + 1, y - 1);
    const QString text = form->StatusText();
    // arg() writes the shortest form of up to six digits, so -4.0 is expected as "-4" and the
    // readout must format the grid voltage the same way.
    EXPECT_TRUE(text.contains(QStringLiteral("B1: Vg %1 V").arg(near->GridV))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Ia "))) << text.toStdString();
}

TEST_F(MeasurementsTest, AFitUsedDrawsThePlotAndStageForTheFittedTube) {
    OpenWithAction({Fixture("B1.utd")});
    form->ShowStagePanel();
    QCoreApplication::processEvents();
    // The reference here includes the markers, because they remain while the tube changes;
    // comparing with plain would fail even after going back to the typical tube.
    const QImage withPoints = form->PlotImage().copy();
    ASSERT_TRUE(form->StagePanelWindow()->Design().has_value());
    const double typicalQ = form->StagePanelWindow()->Design()->Q.Iq;

    FitDialog* dialog = M().ShowFitDialog();
    const FitReport report = Fit(*dialog);
    // The fitted tube's name joins the typical tube's name and the sample's.
    EXPECT_EQ(report.TubeName, "6H30 \u00b7 B1");
    EXPECT_GT(report.Points, 10);
    EXPECT_LT(report.RmsMa, 2.0);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("The fit converged."));
    // Fitting alone changes nothing.
    EXPECT_TRUE(SameModel(form->State().Tube.Model, TubeModel{}));
    EXPECT_EQ(form->PlotImage(), withPoints);

    // Pressing the button is what puts the fitted model into the window's state; the plot and the
    // stage design then follow from it.
    dialog->findChild<QAbstractButton*>(QStringLiteral("FitUse"))->click();
    EXPECT_TRUE(SameModel(form->State().Tube.Model, report.Model));
    ASSERT_TRUE(M().TubeInUse().has_value());
    EXPECT_EQ(M().TubeInUse()->Name, "6H30 \u00b7 B1");
    EXPECT_NE(form->PlotImage(), withPoints);
    ASSERT_TRUE(form->StagePanelWindow()->Design().has_value());
    EXPECT_NE(form->StagePanelWindow()->Design()->Q.Iq, typicalQ);
    EXPECT_TRUE(Action("ActUseFittedTube")->isChecked());
    // its name goes with the plot: captions, titles, the SPICE model
    EXPECT_EQ(form->State().Tube.Name, "6H30 \u00b7 B1");
    const QString caption = Picture(WindowPictureSettings(*form)).Caption();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("6H30 \u00b7 B1 \u00b7 End V"))) << caption.toStdString();

    Action("ActUseTypicalTube")->trigger();
    EXPECT_TRUE(SameModel(form->State().Tube.Model, TubeModel{}));
    EXPECT_EQ(form->State().Tube.Name, "6H30");
    EXPECT_FALSE(M().TubeInUse().has_value());
    EXPECT_EQ(form->PlotImage(), withPoints);
    // Exact equality of doubles is meant: the same constants must lead to the same quiescent
    // current, with nothing left over from the fitted tube.
    EXPECT_EQ(form->StagePanelWindow()->Design()->Q.Iq, typicalQ);
    EXPECT_TRUE(errors.empty());
}

// Starts the dialog's work, presses its Cancel while the work runs and waits
// for the end: the controls are back at rest and the status says so.
template <typename Dialog, typename Finished>
void StartAndCancel(Dialog& dialog, void (Dialog::*start)(), Finished finished, const QString& name) {
    // The child names are built from the prefix: "Fit" gives FitStart, FitCancel and FitProgress.
    // The template keyword is needed because the dialog's type depends on the template parameter.
    auto* startButton = dialog.template findChild<QAbstractButton*>(name + QStringLiteral("Start"));
    auto* cancel = dialog.template findChild<QAbstractButton*>(name + QStringLiteral("Cancel"));
    auto* progress = dialog.template findChild<QProgressBar*>(name + QStringLiteral("Progress"));
    // A failed ASSERT leaves just this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(startButton && cancel && progress);
    EXPECT_FALSE(cancel->isEnabled());
    QSignalSpy done(&dialog, finished);
    (dialog.*start)();
    // The running state must be set before the start method returns, since no event loop has run
    // in between.
    ASSERT_TRUE(dialog.Running());
    EXPECT_FALSE(startButton->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    cancel->click();
    // wait() counts only signals that arrive after it is called, so the finished signal has to
    // come later than click(), through the event loop.
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(dialog.Running());
    EXPECT_TRUE(startButton->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(progress->value(), 0);
    EXPECT_TRUE(dialog.StatusText().contains(QLatin1String("cancelled"))) << dialog.StatusText().toStdString();
    EXPECT_FALSE(dialog.Report().has_value());
}

TEST_F(MeasurementsTest, ACancelledFitChangesNothing) {
    OpenWithAction({Fixture("B2.dat")});
    StartAndCancel(*M().ShowFitDialog(), &FitDialog::StartFit, &FitDialog::FitFinished, QStringLiteral("Fit"));
    EXPECT_FALSE(M().LastFitted().has_value());
    // With no fitted tube there is nothing to switch to, so the action stays disabled.
    EXPECT_FALSE(Action("ActUseFittedTube")->isEnabled());
    EXPECT_TRUE(SameModel(form->State().Tube.Model, TubeModel{}));
}

// Cancel pressed while the dialog shows the fit running cancels it, even when
// the fit has just returned on its thread and its result waits to be shown.
TEST_F(MeasurementsTest, ACancelAfterTheFitReturnedStillCancels) {
    OpenWithAction({Fixture("B2.dat")});
    FitDialog& dialog = *M().ShowFitDialog();
    QSignalSpy done(&dialog, &FitDialog::FitFinished);
    dialog.StartFit();
    ASSERT_TRUE(dialog.Running());
    // Blocks this thread without handling events, which keeps the dialog in its running state
    // although the work is over. It relies on the fit running in the global thread pool.
    QThreadPool::globalInstance()->waitForDone();  // the fit has returned; its outcome is queued
    dialog.findChild<QAbstractButton*>(QStringLiteral("FitCancel"))->click();
    // The signal may already have come during click(), and wait() alone would then run into its
    // timeout; hence the count is looked at first.
    ASSERT_TRUE(done.count() > 0 || done.wait(60000));
    EXPECT_TRUE(dialog.StatusText().contains(QLatin1String("cancelled"))) << dialog.StatusText().toStdString();
    EXPECT_FALSE(dialog.Report().has_value());
    EXPECT_FALSE(M().LastFitted().has_value());
    EXPECT_TRUE(SameModel(form->State().Tube.Model, TubeModel{}));
}

TEST_F(MeasurementsTest, AMatchIsCancelledWhileItRuns) {
    OpenWithAction({Fixture("B1.utd"), Fixture("B2.dat")});
    MatchDialog* dialog = M().ShowMatchDialog();
    // The samples are chosen by their index in the order of opening: 0 is B1 and 1 is B2.
    dialog->Choose(0, 1, MatchPoint{150, 30});
    StartAndCancel(*dialog, &MatchDialog::StartMatch, &MatchDialog::MatchFinished, QStringLiteral("Match"));
    EXPECT_TRUE(dialog->FiguresText().isEmpty());
}

TEST_F(MeasurementsTest, AFittedTubeSavedAndOpenedAgainIsUsed) {
    OpenWithAction({Fixture("B1.utd")});
    const FitReport report = Fit(*M().ShowFitDialog());
    // The hook stands in for the save dialog and checks the suggested name. It answers with "b1"
    // without an extension, and the file is then looked for as b1.json, so the extension is added
    // by the saving code.
    form->Hooks().exportFileName = [&](QWidget*, const ExportDialogSettings& s) {
        EXPECT_EQ(s.fileName, QStringLiteral("6H30 \u00b7 B1"));
        return std::optional<ExportChoice>(ExportChoice{dir.filePath(QStringLiteral("b1")), 0});
    };
    Action("ActSaveTube")->trigger();
    const QString saved = dir.filePath(QStringLiteral("b1.json"));
    ASSERT_TRUE(QFile::exists(saved));
    // Saving a fitted tube doesn't put it in use; opening the file below does.
    EXPECT_FALSE(M().TubeInUse().has_value());

    form->Hooks().openFileNames = [&](QWidget*, const QString&, const QString&) { return QStringList{saved}; };
    Action("ActOpenTube")->trigger();
    ASSERT_TRUE(M().TubeInUse().has_value());
    EXPECT_EQ(M().TubeInUse()->SampleFile, "B1.utd");
    // The comparison is exact, so the file must hold enough digits for a double to come back
    // unchanged. Rounding on writing would fail here.
    EXPECT_TRUE(SameModel(form->State().Tube.Model, report.Model));

    // A tube file with a constant missing is refused and the tube stays.
    QFile bad(dir.filePath(QStringLiteral("bad.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"name": "6H30 · X", "constants": {"MuExponent": 0.2}})");
    // Closing writes out the buffered text before the window reads the file.
    bad.close();
    form->Hooks().openFileNames = [&](QWidget*, const QString&, const QString&) { return QStringList{bad.fileName()}; };
    // The tube opened above is still in use. Going back to the typical one first lets the checks
    // below show that the refused file put nothing in its place.
    Action("ActUseTypicalTube")->trigger();
    Action("ActOpenTube")->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QLatin1String("bad.json"))) << errors[0].toStdString();
    EXPECT_FALSE(M().TubeInUse().has_value());
    EXPECT_TRUE(SameModel(form->State().Tube.Model, TubeModel{}));
}

TEST_F(MeasurementsTest, TwoSamplesMatched) {
    OpenWithAction({Fixture("B1.utd"), Fixture("B2.dat")});
    MatchDialog* dialog = M().ShowMatchDialog();
    dialog->Choose(0, 1, MatchPoint{150, 30});
    QSignalSpy done(dialog, &MatchDialog::MatchFinished);
    dialog->StartMatch();
    // The figures are read after the finished signal, and a match that ended without a report
    // shows its status text in the failure.
    ASSERT_TRUE(done.wait(60000));
    ASSERT_TRUE(dialog->Report().has_value()) << dialog->StatusText().toStdString();
    const MatchReport& m = *dialog->Report();
    for (double v : {m.A.GridV, m.B.GridV, m.A.GmMaPerV, m.B.GmMaPerV, m.A.Mu, m.B.Mu, m.A.RpOhm, m.B.RpOhm,
                     m.Distance.RmsV, m.Distance.RmsOffsetRemovedV})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(m.A.GridV, 0);
    // Taking out a constant offset can't raise the RMS. Differences of 0.3 and 0.5 V have an RMS
    // of about 0.41; without their mean of 0.4 it is 0.1. The small margin allows for rounding
    // when the offset is near zero.
    EXPECT_LE(m.Distance.RmsOffsetRemovedV, m.Distance.RmsV + 1e-12);
    const QString text = dialog->FiguresText();
    // The text has one figure to a line, label first. The newline in the second check pins its
    // label to the start of a line.
    EXPECT_TRUE(text.startsWith(QLatin1String("vg_a "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\ndvg_rms_offset_removed "))) << text.toStdString();
}

}  // namespace
}  // namespace platograph
