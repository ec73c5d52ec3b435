// SPDX-License-Identifier: GPL-3.0-or-later
// The error box under pressure: errors raised while a box is open do not open
// more boxes, and a plot image that cannot be allocated is an error the
// window survives at its previous size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>

#include "ui/mainwindow.h"

// The window test below asks for a plot image of a petabyte: under
// AddressSanitizer that must fail as it does in the C library, by a null
// pointer, not by ending the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace platograph {
namespace {

std::vector<QMessageBox*> OpenBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) boxes.push_back(box);
    return boxes;
}

TEST(ErrorBoxTest, ErrorsRaisedWhileABoxIsOpenOpenNoOtherBox) {
    MainWindow form;  // the real QMessageBox
    form.show();
    QCoreApplication::processEvents();
    auto* endV = form.findChild<QComboBox*>("CmbBxEndV");
    ASSERT_NE(endV, nullptr);

    // Inside the box's event loop: twenty resizes, each redrawing with the
    // refused entry, then every box there is closed.
    std::size_t mostBoxes = 0;
    int ticks = 0;
    QString firstText, firstTitle;
    QMessageBox::Icon firstIcon = QMessageBox::NoIcon;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = OpenBoxes();
        if (boxes.empty()) return;
        mostBoxes = std::max(mostBoxes, boxes.size());
        if (firstText.isEmpty()) {
            firstText = boxes.front()->text();
            firstTitle = boxes.front()->windowTitle();
            firstIcon = boxes.front()->icon();
        }
        if (++ticks <= 20) {
            // From a timer of its own: a timer is not fired again while its
            // own handler runs, and a box opened here must not stop this one.
            QTimer::singleShot(0, &form, [&form] { form.resize(form.size() + QSize(1, 1)); });
            return;
        }
        // Kept closing whatever opens, until the first box has returned.
        for (QMessageBox* box : boxes) box->done(QMessageBox::Ok);
    });
    timer.start();
    endV->setEditText("300a");  // opens the box; returns when it is closed
    timer.stop();
    QCoreApplication::processEvents();

    EXPECT_GT(ticks, 20);
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_EQ(firstText, "'300a' is not a valid integer value.");
    EXPECT_EQ(firstTitle, "Platograph for 6H30");
    EXPECT_EQ(firstIcon, QMessageBox::Critical);
    EXPECT_TRUE(OpenBoxes().empty());

    // The next error after the box has closed is shown again.
    int shown = 0;
    form.Hooks().errorBox = [&](QWidget*, const QString&) { ++shown; };
    form.Guarded([&] { form.Redraw(); });
    EXPECT_EQ(shown, 1);
}

TEST(ErrorBoxTest, APlotImageThatCannotBeAllocatedIsAnErrorAndTheWindowKeepsItsSize) {
    QStringList errors;
    WindowHooks hooks;
    hooks.errorBox = [&](QWidget*, const QString& m) { errors.push_back(m); };
    {
        MainWindow form(hooks);
        form.show();
        QCoreApplication::processEvents();
        const QSize before = form.size();
        const QSize plotBefore = form.PlotImage().size();

        // The largest widget there is: a plot image of about a petabyte.
        form.resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.front(), "Out of system resources.");
        EXPECT_EQ(form.size(), before);
        EXPECT_EQ(form.PlotImage().size(), plotBefore);

        // And it goes on drawing.
        errors.clear();
        form.resize(before + QSize(20, 10));
        QCoreApplication::processEvents();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(form.PlotImage().size(), plotBefore + QSize(20, 10));
    }
}

}  // namespace
}  // namespace platograph
