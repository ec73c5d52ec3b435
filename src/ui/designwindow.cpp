// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window around the form: menus, design files, undo.
#include "ui/designwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QToolButton>
#include <any>
#include <optional>

#include "designfile/designfile.h"
#include "fit/tubefile.h"
#include "output/filesave.h"
#include "plot/overlays.h"
#include "ui/designhistory.h"
#include "ui/exportmenu.h"
#include "ui/mainwindow.h"
#include "ui/measurements.h"
#include "ui/menubar.h"
#include "ui/shortcuts.h"
#include "ui/stagepanel.h"
#include "ui/windowdesign.h"

namespace platograph {

namespace {

// Joins the form, the design file and the undo history in one window. BuildActions makes the
// actions, and then the history that watches the form's controls and the tube; a change there
// comes back as ModifiedChanged and refreshes the title. New and OpenFile let SetAsideChanges ask
// about unsaved work, then apply a design to the form and only afterwards reset the history, so
// loading leaves no undo steps. Save and SaveAs end in SaveTo, which writes the file before it
// touches the window's state. Closing asks the same question through closeEvent.
constexpr const char* kRecentKey = "RecentDesigns";

// The tube in use as a value the history can hold and compare.
std::any TubeValue(const Measurements& measurements) { return measurements.TubeInUse(); }

// Both values must hold exactly an optional TubeFile, as any_cast to a reference throws on another
// type. Two tubes count as the same when their file texts match; past the has_value check, an
// empty x means both are empty.
bool SameTube(const std::any& a, const std::any& b) {
    const auto& x = std::any_cast<const std::optional<TubeFile>&>(a);
    const auto& y = std::any_cast<const std::optional<TubeFile>&>(b);
    if (x.has_value() != y.has_value()) return false;
    return !x || TubeFileText(*x) == TubeFileText(*y);
}

}  // namespace

struct DesignWindow::Impl {
    MainWindow* form = nullptr;
    // Null until late in BuildActions; UpdateTitle checks for that.
    DesignHistory* history = nullptr;
    QMenu* recent = nullptr;
    QString file;  // the design file open
};

DesignWindow::DesignWindow(WindowHooks hooks, QWidget* parent) : QMainWindow(parent), impl_(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("PlatographWindow"));
    Impl& d = *impl_;
    d.form = new MainWindow(std::move(hooks), this);
    setCentralWidget(d.form);
    setFont(d.form->font());
    menuBar()->setFont(d.form->font());
    BuildActions();
    FillMenuBar(*menuBar(), *this);
    // The form at its size; the window taller by the menu bar alone.
    resize(d.form->size().width(), d.form->size().height() + menuBar()->sizeHint().height());
    UpdateTitle();
}

DesignWindow::~DesignWindow() {
    // The history stops watching before the form's controls go.
    delete impl_->history;
    impl_->history = nullptr;
    // Deleted by hand while impl_ is alive; left to Qt's parent clean-up, the form would go only
    // after this class's members had.
    delete impl_->form;
}

MainWindow& DesignWindow::Form() const { return *impl_->form; }
DesignHistory& DesignWindow::History() const { return *impl_->history; }
QString DesignWindow::DesignFile() const { return impl_->file; }
QString DesignWindow::PlainTitle() const { return impl_->form->windowTitle(); }

void DesignWindow::BuildActions() {
    Impl& d = *impl_;
    MainWindow& form = *d.form;
    const auto guarded = [&form](auto body) { return [&form, body] { form.Guarded(body); }; };

    QObject::connect(AddWindowAction(*this, "ActNewDesign", QStringLiteral("New"), {QKeySequence::New}), &QAction::triggered, this,
                     guarded([this] { New(); }));
    // Open takes Ctrl+O: it opens tracer files as before, and designs.
    form.MeasuredSamples().OpenAction()->setShortcut(QKeySequence());
    // The other action's shortcut is cleared above because Qt finds a key set on two actions of
    // one window ambiguous and triggers neither.
    QObject::connect(AddWindowAction(*this, "ActOpenFile", QStringLiteral("Open\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_O)}),
                     &QAction::triggered, this, guarded([this] { AskAndOpen(); }));
    d.recent = new QMenu(QStringLiteral("Open Recent"), this);
    d.recent->setObjectName(QStringLiteral("MenuOpenRecent"));
    // Refilled at each opening, since the list lives in QSettings and may have changed. The call
    // below is needed as well: an empty list disables the menu, and a disabled menu never opens to
    // be refilled.
    connect(d.recent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    FillRecentMenu();
    // Ctrl+S stays Save BMP.
    QObject::connect(AddWindowAction(*this, "ActSaveDesign", QStringLiteral("Save"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
                     &QAction::triggered, this, guarded([this] { Save(); }));
    QObject::connect(AddWindowAction(*this, "ActSaveDesignAs", QStringLiteral("Save As\u2026"),
                               {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)}),
                     &QAction::triggered, this, guarded([this] { SaveAs(); }));
    QObject::connect(AddWindowAction(*this, "ActQuit", QStringLiteral("Quit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}),
                     &QAction::triggered, this, [this] { close(); });

    // The overlays: a checkable action beside each toolbar toggle, Ctrl+1 to Ctrl+5.
    int number = 0;
    for (const OverlayRow& row : OverlayRows()) {
        auto* toggle = form.findChild<QToolButton*>(QString::fromLatin1(row.toggle.objectName));
        if (toggle == nullptr) continue;
        const QString name = QStringLiteral("ActOverlay") + QString::fromLatin1(row.toggle.objectName);
        // Numbers go to toggles that exist, so a missing one leaves no gap: the third found gets
        // Ctrl+3. Past the ninth there is no digit left and the key is empty.
        const QKeySequence key = ++number <= 9 ? QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)) : QKeySequence();
        QAction* action = AddWindowAction(*this, name.toLatin1().constData(), toggle->text().trimmed(), {key});
        action->setCheckable(true);
        action->setChecked(toggle->isChecked());
        // triggered comes from the user and not from setChecked, so the two connections don't
        // loop: the action clicks the toggle, whose toggled signal sets the action to the state it
        // already has.
        connect(action, &QAction::triggered, toggle, [toggle] { toggle->click(); });
        connect(toggle, &QToolButton::toggled, action, &QAction::setChecked);
    }

    // Undo and redo over the form, the stage designer's inputs and the tube.
    d.history = new DesignHistory(this, [&form] { form.Guarded([&form] { form.Redraw(); }); });
    // A window shortcut works only once its action belongs to a widget of that window.
    addAction(d.history->UndoAction());
    addAction(d.history->RedoAction());
    d.history->WatchChildren(&form);
    Measurements& measurements = form.MeasuredSamples();
    d.history->WatchValue({QStringLiteral("tube"), [&measurements] { return TubeValue(measurements); },
                           [&form, &measurements](const std::any& tube) {
                               form.Guarded([&] { measurements.UseTube(std::any_cast<const std::optional<TubeFile>&>(tube)); });
                           },
                           SameTube});
    connect(&measurements, &Measurements::TubeChanged, d.history, &DesignHistory::Changed);
    // No undo can take this mark away; it stays until Reset or MarkSaved.
    connect(&measurements, &Measurements::SamplesChanged, d.history, &DesignHistory::MarkChangedWithoutStep);
    // The stage panel is made after the history, so its controls join then, at indices after the
    // existing ones; those watched already are skipped.
    connect(&form, &MainWindow::StagePanelMade, this, [this] { impl_->history->WatchChildren(impl_->form->StagePanelWindow()); });
    connect(d.history, &DesignHistory::ModifiedChanged, this, [this] { UpdateTitle(); });
}

void DesignWindow::UpdateTitle() {
    const Impl& d = *impl_;
    if (d.file.isEmpty()) {
        setWindowModified(false);
        setWindowTitle(PlainTitle());
        return;
    }
    // Qt shows [*] as an asterisk while the window is modified. The title with the placeholder is
    // set first, because setWindowModified(true) warns when there is none.
    setWindowTitle(QStringLiteral("%1[*] \u2013 Platograph for the 6H30").arg(QFileInfo(d.file).fileName()));
    // Modified may settle a pending change and so call this method once more; the nested call
    // finds nothing new and the recursion ends.
    setWindowModified(d.history != nullptr && d.history->Modified());
}

bool DesignWindow::SetAsideChanges() {
    if (!impl_->history->Modified()) return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Platograph for 6H30"),
                    impl_->file.isEmpty()
                        ? QStringLiteral("The design has changed. Save it first?")
                        : QStringLiteral("The design %1 has changed since it was saved. Save it first?").arg(QFileInfo(impl_->file).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedChanges"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save: {
            // Stays false when the file dialog is cancelled, so whatever asked stops too.
            bool saved = false;
            impl_->form->Guarded([&] { saved = Save(); });
            return saved;
        }
        case QMessageBox::Discard: return true;
        default: return false;
    }
}

bool DesignWindow::New() {
    if (!SetAsideChanges()) return false;
    ApplyDesign(*impl_->form, DesignDocument{});
    impl_->file.clear();
    impl_->history->Reset();
    UpdateTitle();
    return true;
}

bool DesignWindow::OpenFile(const QString& path) {
    Impl& d = *impl_;
    const std::string name = QFile::encodeName(path).toStdString();
    if (!FileLooksLikeDesign(name)) {
        // No question about unsaved changes here: the file adds to the design instead of replacing
        // it.
        d.form->MeasuredSamples().OpenDropped({path});
        return true;
    }
    // Read before asking: a file that cannot be used changes nothing.
    const DesignDocument design = ReadDesignFile(name);
    if (!SetAsideChanges()) return false;
    ApplyDesign(*d.form, design);
    // Set before Reset, which can emit ModifiedChanged and so have the title built from this name.
    d.file = QFileInfo(path).absoluteFilePath();
    d.history->Reset();
    RememberRecent(d.file);
    UpdateTitle();
    return true;
}

bool DesignWindow::AskAndOpen() {
    const WindowHooks& hooks = impl_->form->Hooks();
    const QString title = QStringLiteral("Open a design or measurements");
    const QString filter = QStringLiteral("Designs and tracer files (*.p6d *.utd *.csv *.txt *.json);;All files (*)");
    const QStringList files = hooks.openFileNames ? hooks.openFileNames(this, title, filter)
                                                  : QFileDialog::getOpenFileNames(this, title, QString(), filter);
    bool opened = false;
    // OpenFile stands first so that || can't skip it once a file has opened: the files are opened
    // in turn, and one success makes the result true.
    for (const QString& file : files) opened = OpenFile(file) || opened;
    return opened;
}

void DesignWindow::SaveTo(const QString& path) {
    const DesignDocument design = TakeDesign(*impl_->form);
    // If this throws, the open file, the clean mark and the recent list stay as they were.
    SaveBytesWhole(path, QByteArray::fromStdString(WriteDesign(design)));
    impl_->file = QFileInfo(path).absoluteFilePath();
    impl_->history->MarkSaved();
    RememberRecent(impl_->file);
    UpdateTitle();
}

bool DesignWindow::Save() {
    if (impl_->file.isEmpty()) return SaveAs();
    SaveTo(impl_->file);
    return true;
}

bool DesignWindow::SaveAs() {
    // completeBaseName drops only the last suffix: "amp.v2.p6d" is proposed as "amp.v2".
    const QString proposed = impl_->file.isEmpty() ? QStringLiteral("Design") : QFileInfo(impl_->file).completeBaseName();
    const ExportDialogSettings dialog{QStringLiteral("Save design"),
                                      {QStringLiteral("Platograph design (*%1)").arg(QString::fromLatin1(kDesignFileExtension))},
                                      proposed};
    const auto chosen = AskExportFileName(*impl_->form, dialog);
    if (!chosen) return false;
    SaveTo(chosen->first);
    return true;
}

QStringList DesignWindow::RecentFiles() const { return QSettings().value(QString::fromLatin1(kRecentKey)).toStringList(); }

void DesignWindow::RememberRecent(const QString& path) {
    QStringList files = RecentFiles();
    // Removing first keeps a path from appearing twice: with A, B, C stored, C again gives C, A,
    // B. The list is then cut to kRecentDesigns.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentDesigns) files.removeLast();
    QSettings().setValue(QString::fromLatin1(kRecentKey), files);
    FillRecentMenu();
}

void DesignWindow::FillRecentMenu() {
    QMenu* menu = impl_->recent;
    menu->clear();
    const QStringList files = RecentFiles();
    for (const QString& file : files) {
        QAction* open = menu->addAction(QFileInfo(file).fileName());
        open->setToolTip(file);
        // file is captured by value because the list it comes from ends with this method.
        connect(open, &QAction::triggered, this, [this, file] { impl_->form->Guarded([&] { OpenFile(file); }); });
    }
    menu->setEnabled(!files.isEmpty());
}

void DesignWindow::closeEvent(QCloseEvent* event) {
    // Quit arrives here too, as its action calls close.
    if (SetAsideChanges()) {
        event->accept();
        return;
    }
    event->ignore();
}

}  // namespace platograph
