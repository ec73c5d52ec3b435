// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: pages, closing keys, self-deletion and the link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "ui/aboutbox.h"

namespace platograph {
namespace {

// Drives the About box with synthetic mouse and key events and checks its layout, page switching,
// closing and link handling. A test gets its box from Open, which hands over the fixture's opener,
// so a test that wants to intercept the link sets opener first. Closing the box schedules its
// deletion and FlushDeletes carries it out; the guarded pointer then turns null, which is how
// TearDown knows whether a box is left to delete.
class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (box) delete box.data();
    }
    // A new box, shown without a modal loop of its own; its link opens through opener.
    AboutBox* Open() {
        box = new AboutBox(nullptr, opener);
        box->open();
        QCoreApplication::processEvents();
        return box;
    }
    // Naming the event type makes Qt run deletions requested at this same loop level, which a
    // plain processEvents would leave pending.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
        // The button that changed is the left one in both cases, but the set of held buttons is
        // empty on release, as with a real mouse.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void ClickLink(QLabel* link) {
        Mouse(link, QEvent::MouseButtonPress, QPoint(5, 5));
        Mouse(link, QEvent::MouseButtonRelease, QPoint(5, 5));
    }
    // A key press and release sent to w; unhandled, it travels up to the box.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(w, &press);
        // The press may already have closed the box; w is still valid here because the deletion is
        // deferred.
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(w, &release);
    }
    QPointer<AboutBox> box;
    UrlOpener opener;  // empty: the system's
};

TEST_F(AboutBoxTest, OpensOnTheLogoPageWithTheDesignLayout) {
    AboutBox* b = Open();
    EXPECT_EQ(b->windowTitle(), "About HalvoRex Platograph");
    EXPECT_EQ(b->size(), QSize(337, 256));
    EXPECT_EQ(b->PageIndex(), 0);
    EXPECT_FALSE(b->DisclaimerButton()->isChecked());
    EXPECT_EQ(b->DisclaimerButton()->text(), "DISCLAIMER");
    EXPECT_TRUE(b->OkButton()->isDefault());
    EXPECT_EQ(b->OkButton()->geometry(), QRect(240, 226, 89, 25));
    EXPECT_EQ(b->DisclaimerButton()->geometry(), QRect(8, 226, 145, 25));
    auto* notebook = b->findChild<QStackedWidget*>("Notebook1");
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->geometry(), QRect(8, 8, 321, 209));
    EXPECT_EQ(notebook->currentWidget()->objectName(), "Default");
    EXPECT_EQ(b->Link()->text(), AboutBox::MakerAddress());
    EXPECT_EQ(b->Link()->Target(), QUrl(AboutBox::MakerAddress()));
    EXPECT_EQ(b->Link()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(QApplication::focusWidget(), b->OkButton());
}

TEST_F(AboutBoxTest, ProductLineIsBlueOverABlackShadowOverTeal) {
    AboutBox* b = Open();
    struct Copy { const char* name; QPoint at; QColor colour; };
    const Copy copies[] = {{"Label8", {22, 90}, QColor(0, 128, 128)},
                           {"ProductName", {23, 91}, QColor(0, 0, 0)},
                           {"Label3", {22, 90}, QColor(0, 0, 255)}};
    QWidget* page = b->findChild<QWidget*>("Default");
    ASSERT_NE(page, nullptr);
    // Later siblings are painted over earlier ones, so rising indexes prove the stacking: teal at
    // the bottom, the black copy one pixel right and down, blue on top.
    const QObjectList order = page->children();
    // Starting below zero lets the first label sit at index 0.
    int last = -1;
    for (const Copy& c : copies) {
        auto* label = b->findChild<QLabel*>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->pos(), c.at) << c.name;
        EXPECT_EQ(label->text(), "HalvoRex Platograph for the 6H30");
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour) << c.name;
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 17);
        const int at = static_cast<int>(order.indexOf(label));
        EXPECT_GT(at, last) << c.name << " lies under the copy before it";
        last = at;
    }
}

TEST_F(AboutBoxTest, LogoPartsJoinIntoOneWord) {
    AboutBox* b = Open();
    auto* halvo = b->findChild<QLabel*>("Label2");
    auto* r = b->findChild<QLabel*>("Label9");
    auto* ex = b->findChild<QLabel*>("Label10");
    ASSERT_TRUE(halvo && r && ex);
    EXPECT_EQ(halvo->text() + r->text() + ex->text(), "HalvoRex");
    EXPECT_EQ(halvo->pos(), QPoint(89, 10));
    EXPECT_EQ(r->y(), 10);
    EXPECT_EQ(ex->y(), 10);
    // The expected x positions come from the label's own font metrics, because the text widths
    // depend on the font in use.
    const QFontMetrics m(halvo->font());
    EXPECT_EQ(r->x(), halvo->x() + m.horizontalAdvance("Halvo"));
    EXPECT_EQ(ex->x(), r->x() + m.horizontalAdvance("R"));
}

TEST_F(AboutBoxTest, DisclaimerToggleSwitchesPages) {
    AboutBox* b = Open();
    const int expected[] = {1, 0, 1, 0};
    for (int page : expected) {
        b->DisclaimerButton()->click();
        EXPECT_EQ(b->PageIndex(), page);
        EXPECT_EQ(b->DisclaimerButton()->isChecked(), page == 1);
        EXPECT_EQ(b->DisclaimerButton()->text(), "DISCLAIMER");
    }
    // The loop's four clicks end on page 0, so this fifth one leaves the disclaimer page showing
    // for the checks below.
    b->DisclaimerButton()->click();
    auto* notebook = b->findChild<QStackedWidget*>("Notebook1");
    EXPECT_EQ(notebook->currentWidget()->objectName(), "1");
    auto* text = b->findChild<QLabel*>("Label5");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QString(QChar(0x2014)) + "solely."));
    EXPECT_TRUE(text->isVisibleTo(b));
}

TEST_F(AboutBoxTest, ReopeningStartsOnTheLogoPageAndTheClosedBoxIsDeleted) {
    AboutBox* first = Open();
    first->DisclaimerButton()->click();
    ASSERT_EQ(first->PageIndex(), 1);
    // A watch of its own is needed because the second Open makes the fixture's pointer refer to
    // another box.
    QPointer<AboutBox> watch(first);
    first->OkButton()->click();
    FlushDeletes();
    EXPECT_TRUE(watch.isNull());
    AboutBox* second = Open();
    EXPECT_EQ(second->PageIndex(), 0);
    EXPECT_FALSE(second->DisclaimerButton()->isChecked());
}

TEST_F(AboutBoxTest, EnterClosesFromAnywhereEscapeDoesNot) {
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Two keys on four targets make eight rounds, and each needs a fresh box because Enter
        // closes the one it is sent to.
        for (const char* target : {"AboutBox", "SpeedButton1", "OKButton", "LMDSimpleLabel1"}) {
            AboutBox* b = Open();
            QWidget* w = QString(target) == "AboutBox" ? b : b->findChild<QWidget*>(target);
            ASSERT_NE(w, nullptr) << target;
            // Escape goes first, to the same box and target, so the later closing can be put down
            // to Enter.
            Key(w, Qt::Key_Escape);
            EXPECT_TRUE(b->isVisible()) << "Escape on " << target;
            QPointer<AboutBox> watch(b);
            // Key_Enter is the keypad's key and comes with the keypad modifier; Key_Return is the
            // main one.
            Key(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // The box has to outlive its closing until the events are flushed, since the next
            // lines still read its visibility and result.
            ASSERT_FALSE(watch.isNull());
            EXPECT_FALSE(b->isVisible()) << "Enter on " << target;
            EXPECT_EQ(b->result(), QDialog::Accepted);
            FlushDeletes();
            EXPECT_TRUE(watch.isNull());
        }
    }
}

TEST_F(AboutBoxTest, CloseBoxClosesAndDeletes) {
    AboutBox* b = Open();
    QPointer<AboutBox> watch(b);
    EXPECT_TRUE(b->close());
    FlushDeletes();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(AboutBoxTest, ClickingTheLinkAsksTheSystemToOpenIt) {
    QList<QUrl> asked;
    // Set before Open, which passes opener to the constructor. Returning true reports success and
    // leaves the link enabled, so two clicks give two requests.
    opener = [&](const QUrl& url) {
        asked.push_back(url);
        return true;
    };
    AboutBox* b = Open();
    ClickLink(b->Link());
    ClickLink(b->Link());
    EXPECT_EQ(asked, (QList<QUrl>{QUrl(AboutBox::MakerAddress()), QUrl(AboutBox::MakerAddress())}));
    EXPECT_TRUE(b->Link()->isEnabled());
    EXPECT_TRUE(b->isVisible());
    // Releasing elsewhere is no click.
    Mouse(b->Link(), QEvent::MouseButtonPress, QPoint(5, 5));
    // x = -20 lies outside the label, so the press there and this release do not add a third
    // request.
    Mouse(b->Link(), QEvent::MouseButtonRelease, QPoint(-20, 5));
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(AboutBoxTest, AFailingLinkDisablesItselfUntilTheBoxCloses) {
    int calls = 0;
    // Returning false tells the link that the address could not be opened.
    opener = [&](const QUrl&) {
        ++calls;
        return false;
    };
    AboutBox* b = Open();
    ClickLink(b->Link());
    EXPECT_FALSE(b->Link()->isEnabled());
    EXPECT_TRUE(b->isVisible());  // no message, the box stays
    // The disabled link ignores this click, so the opener's count stays at 1.
    ClickLink(b->Link());
    EXPECT_EQ(calls, 1);
    b->OkButton()->click();
    FlushDeletes();
    opener = [](const QUrl&) { return true; };
    // The disabled state belongs to the closed box; a new one starts with a working link.
    AboutBox* next = Open();
    EXPECT_TRUE(next->Link()->isEnabled());
}

}  // namespace
}  // namespace platograph
