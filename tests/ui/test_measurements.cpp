// Measured samples in the window: Ctrl+O opens the files the dialog gives as
// samples drawn over the curves, a file dropped on the window too; a bad file
// shows one error box naming the file and line and adds nothing; "Close
// measurements" gives the plain plot back, pixel for pixel.
#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "plot/measureditem.h"
#include "support/windowtest.h"
#include "ui/measurements.h"

namespace platograph {
namespace {

class MeasurementsTest : public testing::WindowTest {
protected:
    void TearDown() override {
        SetOpenFileNamesProvider({});
        WindowTest::TearDown();
    }
    static QString Fixture(const char* name) { return QStringLiteral(MEASURE_FIXTURES "/") + QString::fromLatin1(name); }
    QImage Plot() const { return form->PlotImage(); }
};

TEST_F(MeasurementsTest, CtrlOOpensDropAddsCloseTakesAway) {
    const QImage plain = Plot();
    int asked = 0;
    SetOpenFileNamesProvider([&](QWidget*) {
        ++asked;
        return QStringList{Fixture("B1.utd")};
    });
    Box("CmbBxEndI")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(form->MeasuredSamples().Samples().size(), 1u);
    EXPECT_EQ(form->MeasuredSamples().Samples()[0].Name, "B1");
    EXPECT_NE(Plot(), plain);
    EXPECT_EQ(form->Items().size(), 1u);

    // a drop of two files: both open, the second sample with diamonds
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Fixture("B2.dat")), QUrl::fromLocalFile(Fixture("C.csv"))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(form->MeasuredSamples().Samples().size(), 3u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // a bad file among good ones: one message, nothing added
    SetOpenFileNamesProvider([&](QWidget*) { return QStringList{Fixture("typical.csv"), Fixture("columns.dat")}; });
    form->MeasuredSamples().OpenAction()->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("columns.dat: line 17: 4 columns, expected 10")) << errors[0].toStdString();
    EXPECT_EQ(form->MeasuredSamples().Samples().size(), 3u);

    form->MeasuredSamples().CloseAction()->trigger();
    EXPECT_TRUE(form->MeasuredSamples().Samples().empty());
    EXPECT_EQ(Plot(), plain);
    EXPECT_FALSE(form->MeasuredSamples().CloseAction()->isEnabled());
}

}  // namespace
}  // namespace platograph
