// SPDX-License-Identifier: GPL-3.0-or-later
// Save BMP from the main window: the dialog settings, the saved picture, and the
// cancel, overwrite and failure paths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "ui/savebmp.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

namespace platograph {
namespace {

class SaveBmpTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(form->PlotImage().size(), QSize(462, 224));
    }

    // The dialog answers with the given name (or cancels) and leaves a decimal
    // comma in the Step V box behind the window's back: the redraw after saving
    // turns it into a point, so the box tells whether that redraw ran.
    void Answer(std::optional<QString> name) {
        form->Hooks().saveBmpFileName = [this, name](QWidget* owner, const SaveDialogSettings& s) {
            ++asked;
            EXPECT_EQ(owner, form.get());
            settings = s;
            QComboBox* stepV = form->findChild<QComboBox*>("CmbBxGridV");
            const QSignalBlocker quiet(stepV);
            stepV->setEditText("1,5");
            return name;
        };
    }
    bool RedrawnAfterDialog() const { return form->findChild<QComboBox*>("CmbBxGridV")->currentText() == "1.5"; }
    void PressSaveBmp() { form->findChild<QToolButton*>("SpeedButton2")->click(); }

    SaveDialogSettings settings;
    int asked = 0;
};

TEST_F(SaveBmpTest, SavesThePictureOfTheCurrentPlot) {
    Answer(Path("Plate curves for 6H30.bmp"));
    PressSaveBmp();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settings.defaultSuffix, "bmp");
    EXPECT_EQ(settings.filter, "Bitmaps (*.bmp)");
    EXPECT_EQ(settings.fileName, "Plate curves for 6H30");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(RedrawnAfterDialog());
    EXPECT_EQ(Entries(), QStringList{"Plate curves for 6H30.bmp"});

    const QImage saved(Path("Plate curves for 6H30.bmp"));
    ASSERT_EQ(saved.size(), QSize(512, 254));
    EXPECT_EQ(saved.format(), QImage::Format_Indexed8);
    EXPECT_EQ(saved.colorCount(), 256);
    // The plot's black outline at the corners of (40, 5)-(492, 229), white margins outside.
    struct Probe { int x, y; QRgb colour; };
    const Probe probes[] = {{40, 5, qRgb(0, 0, 0)},          {491, 5, qRgb(0, 0, 0)},
                            {40, 228, qRgb(0, 0, 0)},        {491, 228, qRgb(0, 0, 0)},
                            {39, 5, qRgb(255, 255, 255)},    {492, 5, qRgb(255, 255, 255)},
                            {40, 4, qRgb(255, 255, 255)},    {40, 229, qRgb(255, 255, 255)}};
    for (const Probe& p : probes) EXPECT_EQ(saved.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Black text pixels in the row under the plot.
    int textPixels = 0;
    for (int y = 230; y < 254; ++y)
        for (int x = 0; x < 512; ++x) textPixels += saved.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_GT(textPixels, 50);  // the voltage texts under the plot
}

// With the default settings at the design size the current-axis texts, in
// the narrow 8-point default font, end left of the plot: its frame column
// stays black from top to bottom, and the texts stay where they were.
TEST_F(SaveBmpTest, TheTextsLeaveThePlotsLeftFrameWhole) {
    const QImage picture = BuildSavePicture(form->PlotImage(), form->LabelCaptions());
    ASSERT_EQ(picture.size(), QSize(512, 254));
    for (int y = 5; y <= 228; ++y) EXPECT_EQ(picture.pixel(40, y), qRgb(0, 0, 0)) << y;
    // Each current-axis text has black pixels in its row band, left of the plot.
    const AxisLabelCaptions captions = form->LabelCaptions();
    const int tops[5] = {179, 134, 90, 45, 3};  // Lbl1I .. Lbl5I
    for (int k = 0; k < 5; ++k) {
        int ink = 0;
        for (int y = tops[k]; y < tops[k] + 11; ++y)
            for (int x = captions.currentLefts[k] + 1; x < 40; ++x) ink += picture.pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_GT(ink, 10) << "Lbl" << k + 1 << "I";
    }
}

// The real dialog: Qt's own, with the settings of Save BMP and a preview pane
// that shows the picture file under the selection and nothing for any other.
TEST_F(SaveBmpTest, TheDialogPreviewsThePictureUnderTheSelection) {
    const QString picture = Path("saved.bmp");
    SaveBmpFile(BuildSavePicture(form->PlotImage(), form->LabelCaptions()), picture);
    Write(Path("not a picture.bmp"), "BM these are not the bytes of a bitmap");
    SavePictureDialog dialog(form.get(), SaveDialogSettings{"bmp", "Bitmaps (*.bmp)", "Plate curves for 6H30"});
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.defaultSuffix(), "bmp");
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Bitmaps (*.bmp)"});
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    const QLabel* pane = dialog.findChild<QLabel*>("Preview");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Preview().isNull());

    dialog.setDirectory(dir.path());
    emit dialog.currentChanged(picture);  // as when the user selects the file
    const QImage shown = dialog.Preview().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(200, 99));  // 512 x 254, scaled to fit 200 x 150
    // The plot shows: its frame and curves are dark on the white picture.
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    // A name without its extension names the file the dialog would save.
    emit dialog.currentChanged(Path("not a picture.bmp"));
    emit dialog.currentChanged(Path("saved"));
    EXPECT_EQ(dialog.Preview().size(), QSize(200, 99));
    for (const QString& nothing : {Path("not a picture.bmp"), dir.path(), Path("missing.bmp")}) {
        emit dialog.currentChanged(picture);
        emit dialog.currentChanged(nothing);
        EXPECT_TRUE(dialog.Preview().isNull()) << nothing.toStdString();
    }
}

TEST_F(SaveBmpTest, LabelCaptionsAndPlacesComeFromTheWindow) {
    form->findChild<QComboBox*>("CmbBxEndV")->setEditText("400");
    QCoreApplication::processEvents();
    const AxisLabelCaptions captions = form->LabelCaptions();
    EXPECT_EQ(captions.voltageTexts[0], form->findChild<QLabel*>("Lbl1V")->text().toStdString());
    EXPECT_EQ(captions.voltageTexts[9], form->findChild<QLabel*>("Lbl10V")->text().toStdString());
    EXPECT_EQ(captions.zeroText, "0");
    for (int k = 1; k <= 5; ++k) {
        const QLabel* label = form->findChild<QLabel*>(QString("Lbl%1I").arg(k));
        EXPECT_EQ(captions.currentLefts[k - 1], label->x()) << k;
        EXPECT_EQ(captions.currentTexts[k - 1], label->text().toStdString()) << k;
    }
    EXPECT_NE(captions.voltageTexts[9], "500v");  // the design text was replaced
}

TEST_F(SaveBmpTest, CancellingWritesNothingAndRedraws) {
    Answer(std::nullopt);
    PressSaveBmp();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(RedrawnAfterDialog());
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(SaveBmpTest, SavingOverAFileReplacesIt) {
    Write(Path("old.bmp"), QByteArray(1000000, 'x'));
    Answer(Path("old.bmp"));
    PressSaveBmp();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(QImage(Path("old.bmp")).size(), QSize(512, 254));
    EXPECT_EQ(Read(Path("old.bmp")).size(), 14 + 40 + 1024 + 512 * 254);
    EXPECT_EQ(Entries(), QStringList{"old.bmp"});
}

TEST_F(SaveBmpTest, AFileThatCannotBeCreatedIsReportedAndNotRedrawn) {
    Write(Path("plain"), "not a folder");
    const QString cases[] = {Path("plain/x.bmp"), Path("missing/x.bmp")};
    for (const QString& target : cases) {
        errors.clear();
        Answer(target);
        PressSaveBmp();
        EXPECT_EQ(errors, QStringList{"Cannot create file " + target + "."});
        EXPECT_FALSE(RedrawnAfterDialog());
        form->findChild<QComboBox*>("CmbBxGridV")->setEditText("2");
    }
    EXPECT_EQ(Entries(), QStringList{"plain"});
}

TEST_F(SaveBmpTest, AFailedWriteKeepsTheOldFile) {
    Write(Path("keep.bmp"), "the picture saved last week");
    Answer(Path("keep.bmp"));
    // A file size limit makes the write fail as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    PressSaveBmp();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(errors, QStringList{"Stream write error."});
    EXPECT_FALSE(RedrawnAfterDialog());
    EXPECT_EQ(Read(Path("keep.bmp")), QByteArray("the picture saved last week"));
    EXPECT_EQ(Entries(), QStringList{"keep.bmp"});
}

// Every press builds its pictures afresh and lets them go: the sanitizer run's
// leak checker sees a picture that outlives its press.
TEST_F(SaveBmpTest, CancellingManyTimesAsksEveryTime) {
    Answer(std::nullopt);
    for (int i = 0; i < 220; ++i) PressSaveBmp();
    EXPECT_EQ(asked, 220);
}

}  // namespace
}  // namespace platograph
