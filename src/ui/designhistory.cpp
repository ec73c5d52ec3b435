// SPDX-License-Identifier: GPL-3.0-or-later
// The design's undo history: one QUndoStack of steps, each the values of the
// channels it changed before and after.
#include "ui/designhistory.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUndoCommand>
#include <QUndoStack>

namespace platograph {

namespace {

// Undo over a set of channels, each a pair of functions that read and write one control or value
// as std::any. A change signal leads through Changed to Settle, which compares the channels with
// the values last seen and pushes the differences as one Step; undo and redo travel back through
// Apply, which writes the values and reads all channels afresh. values_ runs parallel to
// channels_, and steps name channels by index, so channels are only ever appended. applying_ keeps
// Apply's own writes from becoming steps, and mergeOpen_ decides whether typing joins the previous
// step.
bool SameText(const std::any& a, const std::any& b) {
    const auto* x = std::any_cast<QString>(&a);
    const auto* y = std::any_cast<QString>(&b);
    return x != nullptr && y != nullptr ? *x == *y : x == y;
}

// How the history reads and sets a control, and the signal that says it changed.
DesignHistory::Value ControlValue(QWidget* control, DesignHistory& history) {
    // A control can be destroyed while its channel lives on; the guarded pointer then reads null,
    // get returns an empty any and set does nothing.
    QPointer<QWidget> at(control);
    DesignHistory::Value value;
    value.name = control->objectName();
    value.same = SameText;
    const auto changed = [&history] { history.Changed(); };
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->isEditable()) {
        value.get = [at]() -> std::any { return at ? std::any(static_cast<QComboBox*>(at.data())->currentText()) : std::any(); };
        value.set = [at](const std::any& v) {
            if (at && v.has_value()) static_cast<QComboBox*>(at.data())->setEditText(std::any_cast<QString>(v));
        };
        QObject::connect(box, &QComboBox::editTextChanged, &history, changed);
    } else if (box != nullptr) {
        // A choice is kept as its index in decimal text, so SameText serves the controls alike:
        // index 2 is held as "2", and toInt turns it back into 2.
        value.get = [at]() -> std::any {
            return at ? std::any(QString::number(static_cast<QComboBox*>(at.data())->currentIndex())) : std::any();
        };
        value.set = [at](const std::any& v) {
            if (at && v.has_value()) static_cast<QComboBox*>(at.data())->setCurrentIndex(std::any_cast<QString>(v).toInt());
        };
        QObject::connect(box, &QComboBox::currentIndexChanged, &history, changed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        value.get = [at]() -> std::any { return at ? std::any(static_cast<QLineEdit*>(at.data())->text()) : std::any(); };
        value.set = [at](const std::any& v) {
            // setText also clears the line edit's own undo history, so after a design undo the
            // next Ctrl+Z in this box passes through eventFilter to the design again.
            if (at && v.has_value()) static_cast<QLineEdit*>(at.data())->setText(std::any_cast<QString>(v));
        };
        QObject::connect(edit, &QLineEdit::textChanged, &history, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        value.get = [at]() -> std::any {
            return at ? std::any(QString(static_cast<QAbstractButton*>(at.data())->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
                      : std::any();
        };
        value.set = [at](const std::any& v) {
            if (at && v.has_value()) static_cast<QAbstractButton*>(at.data())->setChecked(std::any_cast<QString>(v) == QStringLiteral("1"));
        };
        QObject::connect(button, &QAbstractButton::toggled, &history, changed);
    }
    return value;
}

bool IsWatchable(const QWidget* w) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->isCheckable();
    if (qobject_cast<const QComboBox*>(w) != nullptr) return true;
    // A combo box's inner line edit has the box as its parent and is left out; otherwise one
    // keystroke would reach the history through two channels.
    return qobject_cast<const QLineEdit*>(w) != nullptr && qobject_cast<const QComboBox*>(w->parentWidget()) == nullptr;
}

// The line edit a control types into: its own, or its combo box's.
QLineEdit* TypingEdit(QWidget* control) {
    if (auto* box = qobject_cast<QComboBox*>(control)) return box->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

}  // namespace

// One step: the channels it changed with their values before and after.
class DesignHistory::Step : public QUndoCommand {
public:
    Step(DesignHistory& history, std::vector<std::size_t> channels, std::vector<std::any> before, std::vector<std::any> after,
         int id)
        : history_(history), channels_(std::move(channels)), before_(std::move(before)), after_(std::move(after)), id_(id) {}

    // QUndoStack offers a merge only when both commands carry the same id and it is not -1; Settle
    // uses the channel index for typing and -1 for the rest.
    int id() const override { return id_; }
    void undo() override { history_.Apply(channels_, before_); }
    void redo() override {
        // Pushed after the change happened: the first redo has nothing to do.
        if (pushed_) history_.Apply(channels_, after_);
        pushed_ = true;
    }
    // The newer command's values are already in the controls, so only after_ is taken over and
    // before_ keeps the text from the start of the typing. A box going from "10" to "1" to "12"
    // gives one step from "10" to "12". Settle updates mergeOpen_ after the push, so the flag here
    // still speaks of the previous step.
    bool mergeWith(const QUndoCommand* other) override {
        if (!history_.mergeOpen_) return false;
        after_ = static_cast<const Step*>(other)->after_;
        // Typed back to where it started: no step left.
        setObsolete(history_.channels_[channels_.front()].value.same(before_.front(), after_.front()));
        return true;
    }

private:
    DesignHistory& history_;
    std::vector<std::size_t> channels_;
    std::vector<std::any> before_, after_;
    int id_;
    bool pushed_ = false;
};

DesignHistory::DesignHistory(QObject* parent, std::function<void()> afterStep)
    : QObject(parent), stack_(new QUndoStack(this)), afterStep_(std::move(afterStep)) {
    setObjectName(QStringLiteral("DesignHistory"));
    // Qt accepts a limit only while the stack is empty; past 1000 steps the oldest are dropped.
    stack_->setUndoLimit(1000);
    undo_ = new QAction(QStringLiteral("Undo"), this);
    undo_->setObjectName(QStringLiteral("ActUndo"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = new QAction(QStringLiteral("Redo"), this);
    redo_->setObjectName(QStringLiteral("ActRedo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {undo_, redo_}) action->setShortcutContext(Qt::WindowShortcut);
    const auto follow = [this] {
        undo_->setEnabled(stack_->canUndo());
        redo_->setEnabled(stack_->canRedo());
        UpdateModified();
    };
    connect(stack_, &QUndoStack::indexChanged, this, follow);
    connect(stack_, &QUndoStack::cleanChanged, this, follow);
    // A new stack has emitted nothing yet, so this first call is what disables both actions.
    follow();
    connect(undo_, &QAction::triggered, this, [this] {
        Settle();
        stack_->undo();
    });
    connect(redo_, &QAction::triggered, this, [this] {
        // Settling may push a step, which drops the steps that could be redone; redo then finds
        // nothing to do.
        Settle();
        stack_->redo();
    });
    // Another control taking the focus ends the typing of the last step.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // now is null when the whole application loses the focus, and coming back to the same box
        // may continue the step. mergeOpen_ is true only after a typed step, so lastTyped_ names a
        // real channel.
        if (!mergeOpen_ || now == nullptr) return;
        QWidget* typed = channels_[lastTyped_].control;
        if (now != typed && now != TypingEdit(typed)) mergeOpen_ = false;
    });
}

DesignHistory::~DesignHistory() {
    // The steps hold a reference to the history: they go first.
    delete stack_;
    stack_ = nullptr;
}

void DesignHistory::Add(Channel channel) {
    values_.push_back(channel.value.get());
    channels_.push_back(std::move(channel));
}

void DesignHistory::Watch(QWidget* control) {
    for (const Channel& c : channels_)
        if (c.control == control) return;
    Channel channel{ControlValue(control, *this), control, TypingEdit(control) != nullptr};
    // An editable box hands the shortcut query straight to its line edit: both are asked.
    if (QLineEdit* edit = TypingEdit(control)) {
        edit->installEventFilter(this);
        control->installEventFilter(this);
    }
    Add(std::move(channel));
}

void DesignHistory::WatchChildren(QWidget* container) {
    for (QWidget* child : container->findChildren<QWidget*>())
        if (child->window() == container->window() && IsWatchable(child)) Watch(child);
}

void DesignHistory::WatchValue(Value value) { Add(Channel{std::move(value), nullptr, false}); }

std::any DesignHistory::Read(std::size_t channel) const { return channels_[channel].value.get(); }

void DesignHistory::Changed() {
    if (!applying_ && stack_ != nullptr) Settle();
}

void DesignHistory::Settle() {
    std::vector<std::size_t> changed;
    std::vector<std::any> before, after;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        std::any now = Read(i);
        if (channels_[i].value.same(values_[i], now)) continue;
        changed.push_back(i);
        before.push_back(values_[i]);
        after.push_back(now);
        // Must be stored before the push: the stack's signals can reach DesignWindow::UpdateTitle,
        // whose call to Modified settles again and must find no difference.
        values_[i] = std::move(now);
    }
    if (changed.empty()) return;
    const bool typed = changed.size() == 1 && channels_[changed.front()].typed;
    if (typed && lastTyped_ != changed.front()) mergeOpen_ = false;
    const int id = typed ? static_cast<int>(changed.front()) : -1;
    const std::size_t channel = changed.front();
    stack_->push(new Step(*this, std::move(changed), std::move(before), std::move(after), id));
    mergeOpen_ = typed;
    lastTyped_ = channel;
}

void DesignHistory::Apply(const std::vector<std::size_t>& channels, const std::vector<std::any>& values) {
    // The setters fire the controls' change signals, which would otherwise push a new step in the
    // middle of an undo.
    applying_ = true;
    for (std::size_t i = 0; i < channels.size(); ++i) channels_[channels[i]].value.set(values[i]);
    applying_ = false;
    // Setting one channel may move others; reading them all keeps such side effects from turning
    // up as a fresh step at the next Settle.
    for (std::size_t i = 0; i < channels_.size(); ++i) values_[i] = Read(i);
    mergeOpen_ = false;
    if (afterStep_) afterStep_();
}

void DesignHistory::Reset() {
    // The baseline is renewed before clear, whose signals may lead back to Settle.
    for (std::size_t i = 0; i < channels_.size(); ++i) values_[i] = Read(i);
    stack_->clear();
    mergeOpen_ = false;
    dirtyWithoutStep_ = false;
    UpdateModified();
}

void DesignHistory::MarkSaved() {
    Settle();
    stack_->setClean();
    mergeOpen_ = false;
    dirtyWithoutStep_ = false;
    UpdateModified();
}

void DesignHistory::MarkChangedWithoutStep() {
    dirtyWithoutStep_ = true;
    UpdateModified();
}

bool DesignHistory::Modified() {
    // A change that sent no signal is caught here, which may push a step and emit ModifiedChanged
    // before the answer is given.
    Settle();
    return modified_;
}

void DesignHistory::UpdateModified() {
    if (stack_ == nullptr) return;
    const bool modified = dirtyWithoutStep_ || !stack_->isClean();
    if (modified == modified_) return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

bool DesignHistory::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z and Ctrl+Shift+Z in a box are the box's own while it has typing
    // to undo or redo; past that they go to the window's Undo and Redo.
    if (event->type() != QEvent::ShortcutOverride) return false;
    const QLineEdit* edit = qobject_cast<QWidget*>(watched) != nullptr ? TypingEdit(static_cast<QWidget*>(watched)) : nullptr;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (edit == nullptr) return false;
    const bool undoKey = key->matches(QKeySequence::Undo);
    const bool redoKey = key->matches(QKeySequence::Redo);
    // A line edit accepts this query for undo and redo even when it has nothing left. Swallowing
    // the event unaccepted lets Qt go on to match the window's shortcut.
    if ((undoKey && !edit->isUndoAvailable()) || (redoKey && !edit->isRedoAvailable())) {
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace platograph
