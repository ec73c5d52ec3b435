// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the maker's logo page and the disclaimer page, switched by the
// "DISCLAIMER" toggle; OK or Enter closes it, Escape does not. Every opening
// makes a new box that deletes itself when it closes (Qt::WA_DeleteOnClose):
//     auto* box = new AboutBox(this);
//     box->exec();   // the box is gone afterwards
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace platograph {

// Opens a web address; false when the system cannot. Empty: QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl&)>;

// A label that shows a web address and opens it with the system's handler when
// clicked (left button pressed and released over it). When the system cannot
// open it, the label disables itself for the rest of its life, without a message.
class HyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    // opener replaces the system's (QDesktopServices::openUrl) when given.
    HyperlinkLabel(const QUrl& target, const QString& text, QWidget* parent, UrlOpener opener = {});

    const QUrl& Target() const { return target_; }
    // Asks the system to open the target; false (and disabled) when it failed.
    bool Jump();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl target_;
    UrlOpener opener_;
    bool pressed_ = false;
};

// objectName "AboutBox"; children findable by objectName: SpeedButton1,
// OKButton, Notebook1 (pages "Default" and "1"), LMDSimpleLabel1, Label1..Label10,
// ProductName, Version, Bevel1, Bevel2, Shape1.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // urlOpener opens the maker's link (empty: the system's handler).
    explicit AboutBox(QWidget* owner, UrlOpener urlOpener = {});

    // The maker's web address behind the link.
    static QString MakerAddress();

    // 0 while page "Default" shows, 1 while the disclaimer shows.
    int PageIndex() const;
    // Shows the disclaimer while the toggle is down, the logo page otherwise.
    void ShowChosenPage();

    QToolButton* DisclaimerButton() const { return disclaimerButton_; }
    QPushButton* OkButton() const { return okButton_; }
    HyperlinkLabel* Link() const { return link_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildDefaultPage(QWidget* page);
    void BuildDisclaimerPage(QWidget* page);

    QStackedWidget* pages_ = nullptr;
    QToolButton* disclaimerButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    HyperlinkLabel* link_ = nullptr;
    UrlOpener urlOpener_;
    bool centred_ = false;
};

}  // namespace platograph
