// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo over the design: the window's entry boxes and overlay toggles,
// the stage designer's inputs and the tube in use, each a channel whose value
// the history reads and sets. A change is one step; typing in one box stays one step until
// another control is used or gets the focus. Ctrl+Z in a box with its own
// typing to undo stays the box's; with none left, it undoes the design.
// The history also says whether the design changed since it was last saved.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <vector>

class QAction;
class QUndoStack;
class QWidget;

namespace platograph {

class DesignHistory : public QObject {  // objectName "DesignHistory"
    Q_OBJECT
public:
    // afterStep: called after an undo or redo has set its values (the window redraws).
    DesignHistory(QObject* parent, std::function<void()> afterStep);
    ~DesignHistory() override;

    // Watches one control: an editable combo box (its text), a line edit, a
    // checkable button, a combo box of choices (its choice).
    void Watch(QWidget* control);
    // Watches every such control of container's window inside container
    // (a combo box's own line edit goes with its box).
    void WatchChildren(QWidget* container);
    // A value beyond the controls. changed: tell the history through Changed().
    struct Value {
        QString name;
        std::function<std::any()> get;
        std::function<void(const std::any&)> set;
        std::function<bool(const std::any&, const std::any&)> same;
    };
    void WatchValue(Value value);

    // A watched value changed: the step is taken (or the typing joins the last).
    void Changed();
    // Takes a step of whatever changed since the history last looked.
    void Settle();

    QUndoStack& Stack() const { return *stack_; }
    QAction* UndoAction() const { return undo_; }  // "ActUndo", Ctrl+Z
    QAction* RedoAction() const { return redo_; }  // "ActRedo", Ctrl+Shift+Z / Ctrl+Y

    // Forgets every step and takes the values as they are, as saved (a new
    // or opened design).
    void Reset();
    // The design as it is now is the saved one.
    void MarkSaved();
    // A change to the design that has no step (measured samples opened or closed).
    void MarkChangedWithoutStep();
    // Changed since saved or reset.
    bool Modified();

signals:
    void ModifiedChanged(bool modified);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Step;
    struct Channel {
        Value value;
        QPointer<QWidget> control;  // the control, or null for a value
        bool typed = false;         // typing coalesces
    };
    std::any Read(std::size_t channel) const;
    void Apply(const std::vector<std::size_t>& channels, const std::vector<std::any>& values);
    void Add(Channel channel);
    void UpdateModified();

    QUndoStack* stack_;
    QAction* undo_;
    QAction* redo_;
    std::function<void()> afterStep_;
    std::vector<Channel> channels_;
    std::vector<std::any> values_;  // the values the history last saw, by channel
    bool applying_ = false;
    bool mergeOpen_ = false;      // the last step may still take more typing
    std::size_t lastTyped_ = 0;   // its channel
    bool dirtyWithoutStep_ = false;
    bool modified_ = false;
};

}  // namespace platograph
