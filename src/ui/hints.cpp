// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/hints.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace platograph {

namespace {

constexpr const char* kHintProperty = "platographHint";

// The text before the first "|", or the whole text when it has none.
QString ShortHint(const QString& hint) {
    const auto bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// The control's own hint (empty when it has none).
QString HintOf(const QWidget* widget) { return widget->property(kHintProperty).toString(); }

// The hint of the control or, when that is empty, of its nearest ancestor that has one.
QString EffectiveHint(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        QString hint = HintOf(widget);
        if (!hint.isEmpty()) return hint;
        if (widget->isWindow()) break;
    }
    return {};
}

}  // namespace

QString LongHint(const QString& hint) {
    const auto bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetHint(QWidget* widget, const QString& hint, bool tipsOn) {
    widget->setProperty(kHintProperty, hint);
    if (tipsOn) widget->setToolTip(ShortHint(hint));
}

HintTracker::HintTracker(std::function<void()> onHintChange, QObject* parent)
    : QObject(parent), onHintChange_(std::move(onHintChange)) {
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker() {
    if (qApp) qApp->removeEventFilter(this);
}

void HintTracker::Follow(QWidget* window, QPoint globalPos) {
    if (!window) {
        Publish({});
        return;
    }
    const QPoint local = window->mapFromGlobal(globalPos);
    QWidget* under = window->childAt(local);
    if (!under) under = window->rect().contains(local) ? window : nullptr;
    Publish(under ? LongHint(EffectiveHint(under)) : QString());
}

void HintTracker::Publish(const QString& longHint) {
    if (longHint == current_) return;
    current_ = longHint;
    if (onHintChange_) onHintChange_();
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseMove:
            Follow(widget->window(), static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::Enter:
            Follow(widget->window(), static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::Leave:
            // Leaving a window for no other window of ours: nothing lies under the pointer.
            if (widget->isWindow() && !QApplication::widgetAt(QCursor::pos())) Follow(nullptr, {});
            break;
        default:
            break;
    }
    return false;
}

}  // namespace platograph
