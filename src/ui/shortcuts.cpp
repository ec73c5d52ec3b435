// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shortcuts.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/opendesign.h"
#include "ui/shortcutlist.h"

namespace platograph {

namespace {

// An entry box keeps Ctrl+C for its selected text, unless the pointer is over
// the plot: then the window's action copies the readout.
class CopyKeyRouter : public QObject {
public:
    // The plot is not owned and must live as long as the filter, which asks for its place at each
    // Ctrl+C.
    CopyKeyRouter(QWidget* plot, QObject* parent) : QObject(parent), plot_(plot) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends this event to the focus widget before it tries the shortcuts; a widget that
        // accepts it gets the key as an ordinary key press instead.
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Copy)) return false;
        // The box hands the override on to its line edit, which passes it up again.
        const auto* box = qobject_cast<QComboBox*>(watched);
        // Stays null for a box that cannot be edited. There is then no selection to copy, and the
        // key goes to the window.
        const QLineEdit* edit = box != nullptr ? box->lineEdit() : qobject_cast<QLineEdit*>(watched);
        const bool overPlot = plot_->rect().contains(plot_->mapFromGlobal(QCursor::pos()));
        if (edit != nullptr && edit->hasSelectedText() && !overPlot) return false;
        // Returning true keeps the line edit from seeing the event and claiming the key. Left
        // ignored, the key goes on to the shortcuts.
        event->ignore();  // the shortcut goes to the window
        return true;
    }

private:
    QWidget* plot_;
};

}  // namespace

QAction* AddWindowAction(QWidget& window, const char* name, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, &window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Being the action's parent is not enough: the shortcut works only once the action has been
    // added to a widget.
    window.addAction(action);
    return action;
}

void AddShortcuts(OpenDesign& design, QWidget* plot) {
    QWidget& window = design.Window();
    // The handlers keep this pointer, so the design must outlive the actions.
    OpenDesign* open = &design;
    QObject::connect(AddWindowAction(window, kSaveBmpAction, QStringLiteral("Save BMP"), {QKeySequence(Qt::CTRL | Qt::Key_S)}),
                     &QAction::triggered, &window, [open] { open->Guarded([open] { open->SaveBmp(); }); });
    QObject::connect(AddWindowAction(window, kCopyReadoutAction, QStringLiteral("Copy readout"), {QKeySequence::Copy}),
                     &QAction::triggered, &window, [open] { open->Guarded([open] { open->CopyReadout(); }); });
    // Given no keys, so the shortcut list leaves it out; it runs only when something triggers it.
    QObject::connect(AddWindowAction(window, kAboutAction, QStringLiteral("About Platograph\u2026"), {}),
                     &QAction::triggered, &window, [open] { open->Guarded([open] { open->ShowAbout(); }); });
    QObject::connect(AddWindowAction(window, kShortcutListAction, QStringLiteral("Keyboard shortcuts"), {QKeySequence(Qt::Key_F1)}),
                     &QAction::triggered, &window, [&window] { ShowShortcutList(window); });

    auto* router = new CopyKeyRouter(plot, &window);
    // Covers only the boxes that exist now, so this must be called after the window's controls are
    // built.
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        box->installEventFilter(router);
        // With an editable box the focus can be on its inner line edit, so both are watched.
        if (box->lineEdit() != nullptr) box->lineEdit()->installEventFilter(router);
    }
}

}  // namespace platograph
