// SPDX-License-Identifier: GPL-3.0-or-later
// Hints: "short|long" texts on the controls. The short part is the pop-up tip,
// the long part goes to the status bar while the pointer rests on the control.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace platograph {

// The text after the first "|", or the whole text when it has none.
QString LongHint(const QString& hint);

// Gives a control its hint; with tips on, its short part becomes the pop-up tip.
void SetHint(QWidget* widget, const QString& hint, bool tipsOn);

// The application's current hint: an application-wide event filter follows the
// pointer and, whenever the long hint of what lies under it changes, stores the
// new one and reports the change.
class HintTracker : public QObject {
public:
    HintTracker(std::function<void()> onHintChange, QObject* parent = nullptr);
    ~HintTracker() override;

    const QString& CurrentHint() const { return current_; }
    // Sets the current hint without reporting it.
    void SetCurrentHint(const QString& longHint) { current_ = longHint; }
    // Takes the topmost control at the global point of the window `window`
    // (nullptr: the pointer is over no window) and reports a changed long hint.
    void Follow(QWidget* window, QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Publish(const QString& longHint);

    std::function<void()> onHintChange_;
    QString current_;
};

}  // namespace platograph
