#include "ui/aboutbox.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace platograph {

namespace {
std::function<bool(const QUrl&)>& UrlOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
}  // namespace

THyperlinkLabel::THyperlinkLabel(const QUrl& target, const QString& text, QWidget* parent)
    : QLabel(text, parent), target_(target) {
    setCursor(Qt::PointingHandCursor);
}

bool THyperlinkLabel::Jump() {
    const bool opened = UrlOpener() ? UrlOpener()(target_) : QDesktopServices::openUrl(target_);
    if (!opened) setEnabled(false);
    return opened;
}

void THyperlinkLabel::SetUrlOpenerForTests(std::function<bool(const QUrl&)> opener) {
    UrlOpener() = std::move(opener);
}

void THyperlinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void THyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) Jump();
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About HalvoRex Platograph"));
    setFixedSize(337, 256);
    notebook1_ = new QStackedWidget(this);
    speedButton1_ = new QToolButton(this);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    link_ = new THyperlinkLabel(QUrl(MakerAddress()), MakerAddress(), this);
}

QString TAboutBox::MakerAddress() { return QStringLiteral("https://www.halvorex.com/"); }

int TAboutBox::PageIndex() const { return notebook1_->currentIndex(); }

void TAboutBox::SpeedButton1Click() { notebook1_->setCurrentIndex(speedButton1_->isChecked() ? 1 : 0); }

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

}  // namespace platograph
