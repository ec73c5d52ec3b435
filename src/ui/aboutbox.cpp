// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aboutbox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "output/identity.h"
#include "ui/look.h"

namespace platograph {

namespace {

// The design fonts on this system: Arial and Times New Roman by their metric
// twins, the system font by the default sans; heights in pixels.
QFont ArialFont(int pixelHeight, bool bold = false) { return DesignFont("Liberation Sans", pixelHeight, bold); }
QFont TimesFont(int pixelHeight, bool bold = false) { return DesignFont("Liberation Serif", pixelHeight, bold); }
QFont SystemFont(int pixelHeight) { return DesignFont(nullptr, pixelHeight); }

void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colour.lighter(160));
    w->setPalette(p);
}

// A label that sizes itself to its text, with its top-left corner at (x, y).
QLabel* AutoLabel(QWidget* page, const char* name, const QString& text, const QFont& font,
                  const QColor& colour, int x, int y) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setContentsMargins(0, 0, 0, 0);
    SetTextColour(label, colour);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// A label of fixed size.
QLabel* FixedLabel(QWidget* page, const char* name, const QString& text, const QFont& font,
                   const QColor& colour, const QRect& geometry, Qt::Alignment alignment, bool wrap) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAlignment(alignment);
    label->setWordWrap(wrap);
    SetTextColour(label, colour);
    label->setGeometry(geometry);
    return label;
}

// A lowered box frame filling the page.
QFrame* Bevel(QWidget* page, const char* name) {
    auto* bevel = new QFrame(page);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(0, 0, 321, 209);
    bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bevel;
}

// Gives a label at least the width of its text, keeping the centre of its
// design place.
void CentreOnOwnWidth(QLabel* label) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width()) return;
    const int centre = label->x() + label->width() / 2;
    label->setGeometry(centre - needed / 2, label->y(), needed, label->height());
}

// The legal notice under the link: the copyright and the licence (LICENSE).
QString NoticeText() {
    return QStringLiteral("Copyright ") + QChar(0x00A9) + QStringLiteral(" 2026 HalvoRex. GPL-3.0-or-later.");
}

const QColor kTeal(0, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);

}  // namespace

HyperlinkLabel::HyperlinkLabel(const QUrl& target, const QString& text, QWidget* parent, UrlOpener opener)
    : QLabel(text, parent), target_(target), opener_(std::move(opener)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

bool HyperlinkLabel::Jump() {
    if (!isEnabled()) return false;
    const bool opened = opener_ ? opener_(target_) : QDesktopServices::openUrl(target_);
    if (!opened) {
        // No jump any more, and no message: the link simply goes grey.
        setEnabled(false);
        unsetCursor();
    }
    return opened;
}

void HyperlinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) Jump();
}

AboutBox::AboutBox(QWidget* owner, UrlOpener urlOpener)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      urlOpener_(std::move(urlOpener)) {
    setObjectName(QStringLiteral("AboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);  // a new box every time, freed when it closes
    setWindowTitle(QStringLiteral("About HalvoRex Platograph"));
    setFont(SystemFont(13));
    setFixedSize(337, 256);
    setSizeGripEnabled(false);
    if (owner != nullptr) setWindowIcon(owner->windowIcon());

    // OK is created first: it takes the first focus and is the default button.
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setFont(ArialFont(13, true));
    okButton_->setGeometry(240, 226, 89, 25);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Notebook1"));
    pages_->setGeometry(8, 8, 321, 209);
    pages_->setFocusPolicy(Qt::NoFocus);
    auto* defaultPage = new QWidget;
    defaultPage->setObjectName(QStringLiteral("Default"));
    auto* disclaimerPage = new QWidget;
    disclaimerPage->setObjectName(QStringLiteral("1"));
    pages_->addWidget(defaultPage);
    pages_->addWidget(disclaimerPage);
    BuildDefaultPage(defaultPage);
    BuildDisclaimerPage(disclaimerPage);
    pages_->setCurrentIndex(0);

    disclaimerButton_ = new QToolButton(this);
    disclaimerButton_->setObjectName(QStringLiteral("SpeedButton1"));
    disclaimerButton_->setText(QStringLiteral("DISCLAIMER"));
    disclaimerButton_->setCheckable(true);
    disclaimerButton_->setAutoRaise(false);
    disclaimerButton_->setFocusPolicy(Qt::NoFocus);
    disclaimerButton_->setFont(ArialFont(13, true));
    SetTextColour(disclaimerButton_, kRed);
    disclaimerButton_->setGeometry(8, 226, 145, 25);
    connect(disclaimerButton_, &QToolButton::clicked, this, [this] { ShowChosenPage(); });

    okButton_->setFocus(Qt::OtherFocusReason);
}

void AboutBox::BuildDefaultPage(QWidget* page) {
    Bevel(page, "Bevel1");
    const QString product = QStringLiteral("HalvoRex Platograph for the 6H30");
    // The product line three times: teal underneath, the black shadow one pixel
    // right and down, blue on top.
    AutoLabel(page, "Label8", product, TimesFont(17, true), kTeal, 22, 90);
    AutoLabel(page, "ProductName", product, TimesFont(17, true), kBlack, 23, 91);
    // The major version: "Version 1".
    const QString version = QStringLiteral("Version ") + ProgramVersion().section(QLatin1Char('.'), 0, 0);
    AutoLabel(page, "Version", version, ArialFont(11), palette().color(QPalette::WindowText), 244, 112);
    CentreOnOwnWidth(FixedLabel(page, "Notice", NoticeText(), ArialFont(11), palette().color(QPalette::WindowText),
                                QRect(38, 189, 245, 14), Qt::AlignHCenter | Qt::AlignTop, false));
    FixedLabel(page, "Label1", QStringLiteral("Audio Design Software"), ArialFont(13), kBlack,
               QRect(90, 43, 131, 16), Qt::AlignHCenter | Qt::AlignTop, false);
    // The logo: three parts that read as one word, each starting where the one
    // before ends.
    QLabel* halvo = AutoLabel(page, "Label2", QStringLiteral("Halvo"), TimesFont(33), kBlack, 89, 10);
    AutoLabel(page, "Label3", product, TimesFont(17, true), kBlue, 22, 90);
    const QFontMetrics logo(TimesFont(33));
    const int rLeft = halvo->x() + logo.horizontalAdvance(halvo->text());
    QLabel* r = AutoLabel(page, "Label9", QStringLiteral("R"), TimesFont(33), kBlack, rLeft, 10);
    AutoLabel(page, "Label10", QStringLiteral("ex"), TimesFont(33), kBlack,
              r->x() + logo.horizontalAdvance(r->text()), 10);

    QFont linkFont = SystemFont(13);
    linkFont.setUnderline(true);
    link_ = new HyperlinkLabel(QUrl(MakerAddress()), MakerAddress(), page, urlOpener_);
    link_->setObjectName(QStringLiteral("LMDSimpleLabel1"));
    link_->setFont(linkFont);
    SetTextColour(link_, kBlue);
    // The address is wider in our fonts than the design's 138 pixels: the label
    // takes the width of its text, centred where the design centred it.
    link_->setGeometry(91, 160, 138, 18);
    CentreOnOwnWidth(link_);

    auto* rule = new QFrame(page);
    rule->setObjectName(QStringLiteral("Shape1"));
    rule->setGeometry(89, 42, 134, 2);
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, kBlack);
    rule->setPalette(p);
}

void AboutBox::BuildDisclaimerPage(QWidget* page) {
    const QColor text = palette().color(QPalette::WindowText);
    FixedLabel(page, "Label5",
               QStringLiteral("This program is intended for amusement and instructional purposes") +
                   QChar(0x2014) +
                   QStringLiteral("solely. We at HalvoRex assume no responsibility for the use of any "
                                  "of the information provided. Use at your own risk."),
               ArialFont(13), text, QRect(16, 56, 289, 73), Qt::AlignLeft | Qt::AlignTop, true);
    FixedLabel(page, "Label6",
               QStringLiteral("Much of what is detailed in this program refers to potentially lethal "
                              "voltages. Always let an electronically trained person review what you "
                              "are planning on building and what you have built. "),
               ArialFont(13), text, QRect(16, 128, 289, 65), Qt::AlignLeft | Qt::AlignTop, true);
    QLabel* title = FixedLabel(page, "Label7", QStringLiteral("DISCLAIMER"), ArialFont(21, true), kMaroon,
                               QRect(96, 24, 128, 24), Qt::AlignLeft | Qt::AlignTop, false);
    CentreOnOwnWidth(title);
    Bevel(page, "Bevel2");
}

QString AboutBox::MakerAddress() { return QStringLiteral("https://www.halvorex.com"); }

int AboutBox::PageIndex() const { return pages_->currentIndex(); }

void AboutBox::ShowChosenPage() { pages_->setCurrentIndex(disclaimerButton_->isChecked() ? 1 : 0); }

void AboutBox::keyPressEvent(QKeyEvent* event) {
    // The box has no cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutBox::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}

}  // namespace platograph
