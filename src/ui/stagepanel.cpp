// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/stagepanel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <new>

#include "design/acanalysis.h"
#include "design/inputs.h"
#include "design/summary.h"
#include "output/usermessage.h"
#include "ui/distortionplot.h"
#include "ui/frequencygroup.h"
#include "ui/opendesign.h"
#include "ui/schematicview.h"
#include "ui/stagepanelfigures.h"

namespace platograph {

namespace {

// Runs the tool window in which a tube stage is designed beside the main window. The constructor
// builds one field per entry of StageInputs(), and an edit emits Changed. Follow takes the result
// of the window's redraw, reads the fields into settings, solves the stage and fills the
// schematic, the figures and the frequency group. The search for the clean output and the
// distortion sweep run afterwards from a timer, on the design Follow stored. design_, item_,
// summary_ and acSummary_ belong to the same stage and are emptied together when it fails.
const QColor kBrokenLimit(220, 0, 0);
constexpr int kColumns = 3;        // of the figures table: name, value with its unit, dB
// Sets only the table's minimum height; further rows scroll.
constexpr int kFigureRows = 26;    // room for the group titles and the figures of two sections
constexpr int kGap = 8;            // pixels between the window and the panel
// The choke's DC resistance the field starts with when the choke is chosen, ohm.
constexpr const char* kChokeStart = "250";

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Tries the window's right side, then its left, and else sets the panel against the screen's right
// edge. QRect::right() is the last pixel inside, hence the ones added and taken away. For a window
// from x = 100 to 899 and a panel 400 wide, the right side gives 908 to 1307. On a screen ending
// at 1279 that is too far and the left side would start at -308, so x becomes 880 and the panel
// overlaps the window.
QPoint PanelPlace(const QRect& window, const QSize& panel, const QRect& screen) {
    int x = window.right() + 1 + kGap;
    if (x + panel.width() - 1 > screen.right()) {
        const int left = window.left() - kGap - panel.width();
        x = left >= screen.left() ? left : screen.right() + 1 - panel.width();
    }
    // A panel wider than the screen keeps its left edge in view.
    x = std::max(x, screen.left());
    // Level with the window's top, moved up as far as the bottom needs, but not above the screen's
    // top.
    const int y = std::max(screen.top(), std::min(window.top(), screen.bottom() + 1 - panel.height()));
    return {x, y};
}

StagePanel::StagePanel(QWidget* window) : QWidget(window, Qt::Tool) {
    setObjectName(QStringLiteral("StagePanel"));
    setWindowTitle(QStringLiteral("Stage designer"));
    // The window's own font, now and when it changes (a tool window does not
    // take its parent's font by itself).
    setAttribute(Qt::WA_WindowPropagation);
    setFont(window->font());
    // The window's Alt keys stay live in its tool windows: the panel takes other letters.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // The letters are collected before BuildControls, because Accelerated avoids whatever
        // accelerators_ holds by then.
        const qsizetype amp = label->text().indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < label->text().size()) accelerators_ += label->text()[amp + 1].toLower();
    }
    // Must come before the connections below, which need fields_ filled. What it sets in the boxes
    // emits no Changed, since nothing is connected yet.
    BuildControls();

    sweepTimer_.setSingleShot(true);
    // A zero interval runs the sweep as soon as the event loop is free. Starting the timer again
    // while it waits leaves one sweep, so a burst of changes does not queue several.
    sweepTimer_.setInterval(0);
    connect(&sweepTimer_, &QTimer::timeout, this, [this] { Sweep(); });

    for (const InputField& field : fields_) {
        if (auto* edit = qobject_cast<QLineEdit*>(field.Widget)) {
            // Lets eventFilter see Ctrl+C in each text field.
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textChanged, this, &StagePanel::Changed);
        } else if (auto* check = qobject_cast<QCheckBox*>(field.Widget)) {
            connect(check, &QCheckBox::toggled, this, &StagePanel::Changed);
        } else if (auto* box = qobject_cast<QComboBox*>(field.Widget)) {
            connect(box, &QComboBox::currentIndexChanged, this, &StagePanel::Changed);
        }
    }
    if (auto* drive = qobject_cast<QLineEdit*>(Field("drive")))
        connect(drive, &QLineEdit::textChanged, this, [this] { ShowDriveUnits(); });
    for (QComboBox* box : {circuit_, loadType_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Comes before the signal, so that the redraw already finds a resistance for a newly
            // chosen choke. StartChoke sets it silently, and Changed goes out once for both.
            StartChoke();
            ShowCircuitRows();
            emit Changed();
        });

    // Its context menu; Ctrl+C itself goes through event().
    auto* copy = new QAction(QStringLiteral("Copy summary\tCtrl+C"), this);
    copy->setObjectName(QStringLiteral("ActCopySummary"));
    connect(copy, &QAction::triggered, this, [this] { CopySummary(); });
    addAction(copy);
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ActCloseStagePanel"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void StagePanel::PlaceBeside(const QWidget& window) {
    // Before it first shows the panel has no frame: the window's stands in.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize outer = isVisible() ? frameGeometry().size() : size() + frame;
    const QScreen* screen = window.screen();
    // Without a screen the room is made so large that the panel fits to the right of the window.
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(window.frameGeometry().topLeft(), QSize(1 << 20, 1 << 20));
    move(PanelPlace(window.frameGeometry(), outer, room));
}

StagePanel::~StagePanel() = default;

void StagePanel::BuildControls() {
    // Comes first because it makes content_, which receives the layout further down.
    BuildScrollArea();
    auto* form = new QFormLayout;
    form_ = form;
    tubeName_ = new QLabel(FromUtf8(Typical6H30().Name), this);
    tubeName_->setObjectName(QStringLiteral("StageTube"));
    tubeName_->setToolTip(QStringLiteral("The tube the stage is designed with: the window's"));
    form->addRow(QStringLiteral("Tube"), tubeName_);
    circuit_ = new QComboBox(this);
    circuit_->setObjectName(QStringLiteral("StageCircuit"));
    for (const Circuit* circuit : Circuits()) circuit_->addItem(QString::fromUtf8(circuit->Name));
    form->addRow(Accelerated("&Circuit"), circuit_);
    static_cast<QLabel*>(form->labelForField(circuit_))->setBuddy(circuit_);
    loadType_ = new QComboBox(this);
    loadType_->setObjectName(QStringLiteral("StageLoadType"));
    loadType_->addItems({QStringLiteral("Resistor Ra"), QStringLiteral("Choke")});
    loadType_->setToolTip(QStringLiteral("The plate's load: the window's Ra, or a choke or output transformer"));
    // Built before BuildInputs, which puts the frequency fields into its form; loadType_ must
    // exist by then too, for the choke's row. The cast gives nullptr when the parent is not an
    // OpenDesign.
    frequency_ = new FrequencyGroup(dynamic_cast<OpenDesign*>(parentWidget()), this);
    BuildInputs(*form);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("StageMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0)"));
    message_->hide();

    schematic_ = new SchematicView(this);

    // The figures in their groups: a title row, then name, value, dB.
    figures_ = new QTableWidget(0, kColumns, this);
    figures_->setObjectName(QStringLiteral("StageFigures"));
    figures_->horizontalHeader()->hide();
    figures_->verticalHeader()->hide();
    figures_->verticalHeader()->setDefaultSectionSize(figures_->fontMetrics().height() + 2);
    figures_->setShowGrid(false);
    figures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->setSelectionMode(QAbstractItemView::NoSelection);
    figures_->setFocusPolicy(Qt::ClickFocus);
    const QFontMetrics fm = figures_->fontMetrics();
    // The columns are as wide as long sample texts in the table's font, so they do not shift with
    // the figures shown.
    figures_->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("headroom")) + 14);
    figures_->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("-0.0001234 mVpk")) + 10);
    figures_->setColumnWidth(2, std::max(fm.horizontalAdvance(QStringLiteral("-123.4 dB")),
                                         fm.horizontalAdvance(QStringLiteral("per section"))) + 10);
    // The scroll bar's width is reserved at all times, so the columns still fit when it appears.
    int width = 2 * figures_->frameWidth() + figures_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < kColumns; ++column) width += figures_->columnWidth(column);
    figures_->setFixedWidth(width);
    figures_->setMinimumHeight(figures_->verticalHeader()->defaultSectionSize() * kFigureRows +
                               2 * figures_->frameWidth());

    plot_ = new DistortionPlot(this);

    // The same width as the schematic above it, so the two line up in the left column.
    plot_->setFixedWidth(schematic_->sizeHint().width());

    // The inputs and the message over the schematic and the distortion plot
    // on the left, the figures on the right.
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(message_);
    left->addWidget(schematic_);
    left->addWidget(plot_);
    auto* layout = new QHBoxLayout(content_);
    layout->addLayout(left);
    layout->addWidget(BuildTabs());
    // Room for the circuit with the most fields, so the panel keeps its size.
    QSize room;
    // Tries every circuit and keeps the largest width and height met. Counting down leaves the
    // first circuit chosen at the end.
    for (int k = circuit_->count() - 1; k >= 0; --k) {
        circuit_->setCurrentIndex(k);
        // Called by hand because the box's signal is not connected yet.
        ShowCircuitRows();
        // Drops the cached size, so the hint below is that of the rows just shown.
        layout->invalidate();
        room = room.expandedTo(layout->sizeHint());
    }
    ShowDriveUnits();
    ShowSchematic(nullptr, nullptr);
    resize(Fitted(room));
}

QTabWidget* StagePanel::BuildTabs() {
    // The figures at the operating point and the frequency group share the
    // right-hand column, so the panel stays narrow enough to sit beside the window.
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("StageTabs"));
    tabs->addTab(figures_, QStringLiteral("Figures"));
    tabs->addTab(frequency_, QStringLiteral("Frequency"));
    return tabs;
}

void StagePanel::BuildInputs(QFormLayout& form) {
    // Each field's own marked letter first where it is free: a field whose
    // letter is taken moves on to a letter no later field marks (so "&Drive"
    // keeps its D whatever comes before it).
    for (const CircuitInput& input : StageInputs()) {
        // This first pass only reserves letters in marked_, leaving out those the window uses.
        // When two fields mark the same letter, the earlier one has it.
        const QString text = QString::fromUtf8(input.Label);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= text.size()) continue;
        const QChar c = text[amp + 1].toLower();
        if (!accelerators_.contains(c) && !marked_.contains(c)) marked_ += c;
    }
    for (const CircuitInput& input : StageInputs()) {
        const QString name = QStringLiteral("Stage_") + QString::fromLatin1(input.Key);
        const QString label = Accelerated(input.Label);
        QWidget* widget = nullptr;
        switch (input.Kind) {
            case InputKind::Number: {
                auto* edit = new QLineEdit(QString::fromUtf8(input.Default), this);
                edit->setPlaceholderText(QString::fromUtf8(input.Placeholder));
                widget = edit;
                break;
            }
            case InputKind::Flag: {
                auto* check = new QCheckBox(label, this);
                // With PanelInverts the box shows the opposite of the input. Starting it checked
                // then makes FieldText return "0", so every flag starts as "0" either way.
                check->setChecked(input.PanelInverts);
                widget = check;
                break;
            }
            case InputKind::Choice: {
                auto* box = new QComboBox(this);
                for (const char* choice : input.Choices) box->addItem(QString::fromUtf8(choice));
                // A default that is not among the choices leaves the first one selected.
                box->setCurrentText(QString::fromUtf8(input.Default));
                widget = box;
                break;
            }
        }
        widget->setObjectName(name);
        widget->setToolTip(QString::fromUtf8(input.Help));
        // row is what the form shows or hides as a whole, while widget is the field that holds the
        // value. They differ only when a unit or the load type stands beside the field.
        QWidget* row = widget;
        QLabel* unit = nullptr;
        if (*input.Unit != '\0' || std::string_view(input.Key) == "choke") {
            // The field with its unit after it; the choke's with the load type before it.
            row = new QWidget(this);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            if (std::string_view(input.Key) == "choke") line->addWidget(loadType_);
            line->addWidget(widget, 1);
            if (*input.Unit != '\0') line->addWidget(unit = new QLabel(QString::fromUtf8(input.Unit), row));
        }
        // The parts of the frequency response stand in the frequency group.
        QFormLayout& rows = input.Frequency ? frequency_->Form() : form;
        if (input.Kind == InputKind::Flag) {
            // A flag carries its caption on the check box itself, so its label cell stays empty.
            rows.addRow(QString(), row);
        } else if (std::string_view(input.Key) == "choke") {
            rows.addRow(Accelerated("&Plate load"), row);
            // The Alt letter goes to the load type, which is always in view in this row, whereas
            // the resistance is hidden without a choke.
            static_cast<QLabel*>(rows.labelForField(row))->setBuddy(loadType_);
        } else {
            rows.addRow(label, row);
            // The letter must lead to the field itself and not to the plain widget that wraps it
            // with its unit.
            static_cast<QLabel*>(rows.labelForField(row))->setBuddy(widget);
        }
        // Keeps the address of the table's entry, so StageInputs() must return a table that lasts.
        // The form is stored because a row can be hidden only through the form that holds it.
        fields_.push_back({&input, widget, row, unit, &rows});
        // The line with the drive's other units is added right after the drive's field is made.
        // The table must have a "drive" entry, since driveUnits_ is used without a check below.
        if (std::string_view(input.Key) == "drive") form.addRow(QString(), driveUnits_ = new QLabel(this));
    }
    driveUnits_->setObjectName(QStringLiteral("StageDriveUnits"));
}

// Returns the caption with an '&' before a letter that is still free and records that letter as
// taken, so the order of the calls decides who gets what. With c taken, "&Circuit" becomes
// "C&ircuit" if i is free and no field has marked it.
QString StagePanel::Accelerated(const char* text) {
    QString plain = QString::fromUtf8(text);
    const qsizetype amp = plain.indexOf(QLatin1Char('&'));
    // With the mark removed, amp is the index of the letter that was marked.
    if (amp >= 0) plain.remove(amp, 1);
    // The marked letter, else the first free one after it, else any free one.
    std::vector<qsizetype> order;
    if (amp >= 0) order.push_back(amp);
    for (qsizetype k = 0; k < plain.size(); ++k) order.push_back(k);
    for (const qsizetype k : order) {
        const QChar c = plain[k].toLower();
        // Compared in lower case, as the letters are stored. Spaces and signs cannot serve.
        if (!c.isLetterOrNumber() || accelerators_.contains(c)) continue;
        if (k != amp && marked_.contains(c)) continue;  // a later field's own letter
        accelerators_ += c;
        return plain.left(k) + QLatin1Char('&') + plain.mid(k);
    }
    // With no letter free the caption goes without a mark.
    return plain;
}

QWidget* StagePanel::Field(const char* key) const {
    for (const InputField& field : fields_)
        if (std::string_view(field.Input->Key) == key) return field.Widget;
    return nullptr;
}

// The box was filled in the table's order, so its index is the table's index. The clamp turns -1,
// no selection, into the first circuit.
const Circuit& StagePanel::ChosenCircuit() const {
    const auto& table = Circuits();
    return *table[static_cast<std::size_t>(std::clamp<int>(circuit_->currentIndex(), 0, static_cast<int>(table.size()) - 1))];
}

void StagePanel::ShowCircuitRows() {
    const Circuit& circuit = ChosenCircuit();
    const bool choke = loadType_->currentIndex() == 1;
    for (const InputField& field : fields_) {
        // The choke's inductance only with a choke.
        const bool chokeOnly = std::string_view(field.Input->Key) == "choke-l";
        // A row shows when the circuit uses its input. The text of a hidden field is kept and
        // returns with the row.
        field.Form->setRowVisible(field.Row, CircuitUses(circuit, field.Input->Key) && (choke || !chokeOnly));
        if (std::string_view(field.Input->Key) != "choke") continue;
        // The row itself stays, since it also holds the load type. Only the resistance and its
        // unit go.
        field.Widget->setVisible(choke);
        if (field.Unit != nullptr) field.Unit->setVisible(choke);
    }
    form_->setRowVisible(driveUnits_, true);
    // The null tests let this run before the content has its layout; FitContent makes the same
    // check.
    if (content_ != nullptr && content_->layout() != nullptr) content_->layout()->invalidate();
    FitContent();
}

void StagePanel::FitContent() {
    QLayout* inner = content_ != nullptr ? content_->layout() : nullptr;
    if (inner == nullptr) return;
    QSize hint = inner->sizeHint();
    // The message line wraps: its height at the width the content gets.
    if (inner->hasHeightForWidth()) hint.setHeight(std::max(hint.height(), inner->totalHeightForWidth(hint.width())));
    // The panel grows to fit its content but does not shrink with it, so it keeps its size from
    // circuit to circuit. Fitted() of the huge size gives all the room the screen has, which is
    // the upper bound.
    resize(size().expandedTo(Fitted(hint)).boundedTo(Fitted(QSize(1 << 20, 1 << 20))));
    // Grown, it moves up as far as its bottom would leave the screen.
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (isVisible() && screen != nullptr) {
        const int below = frameGeometry().bottom() - screen->availableGeometry().bottom();
        // Moves up by what hangs below the screen, but no further than its top. With 50 pixels too
        // many at y = 30 on a screen starting at 0, it goes to 0.
        if (below > 0) move(x(), std::max(screen->availableGeometry().top(), y() - below));
    }
    // The scroll area hears of its widget's new size only from a resize of
    // its own: where the panel's size stays (as tall as the screen allows),
    // its bars are set again here.
    QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
}

void StagePanel::BuildScrollArea() {
    // On a small screen the panel scrolls rather than growing off it.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("StageContent"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("StageScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content is stretched to the panel's width and height, and the bars appear only below its
    // minimum size.
    scroll_->setWidgetResizable(true);
    // The scroll area takes ownership of content_, which was made without a parent.
    scroll_->setWidget(content_);
    // A change inside, such as a longer message, reaches content_ as a LayoutRequest, and
    // eventFilter then calls FitContent.
    content_->installEventFilter(this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll_);
}

// Cuts the content's size down to the room and adds a scroll bar's breadth where one is needed.
// With a 15 pixel bar and a room of 1200 by 800, content of 600 by 900 gives 615 by 800, and
// content of 1300 by 500 gives 1200 by 515.
QSize PanelSize(const QSize& content, const QSize& room, int scrollBar) {
    QSize size = content;
    if (size.height() > room.height()) {
        size.setHeight(room.height());
        size.rwidth() += scrollBar;  // the vertical bar beside the content
    }
    if (size.width() > room.width()) {
        size.setWidth(room.width());
        // Only where the content's own height fits. Otherwise the height is the whole room
        // already.
        if (content.height() <= room.height()) size.setHeight(std::min(room.height(), size.height() + scrollBar));
    }
    return size;
}

QSize StagePanel::Fitted(const QSize& content) const {
    const QWidget* window = parentWidget();
    const QScreen* screen = window != nullptr ? window->screen() : this->screen();
    if (screen == nullptr) return content;
    // The title bar and borders: the panel's own once shown, the window's before.
    const QWidget& framed = isVisible() || window == nullptr ? static_cast<const QWidget&>(*this) : *window;
    const QSize frame = framed.frameGeometry().size() - framed.geometry().size();
    // The available area includes the frame, while resize() sets the size without it, so the frame
    // is taken off.
    const QSize room = screen->availableGeometry().size() - frame;
    return PanelSize(content, room, scroll_->verticalScrollBar()->sizeHint().width());
}

void StagePanel::StartChoke() {
    auto* rdc = qobject_cast<QLineEdit*>(Field("choke"));
    // Only fills an empty field. A resistance typed earlier survives switching to the resistor and
    // back.
    if (rdc == nullptr || loadType_->currentIndex() != 1 || !rdc->text().isEmpty()) return;
    // Chosen, the choke starts with a value: the stage solves at once. The
    // caller redraws once for both changes.
    const QSignalBlocker quiet(rdc);
    rdc->setText(QString::fromLatin1(kChokeStart));
}

// Gives each field's value as the text that Apply and the design files use.
std::string StagePanel::FieldText(const InputField& field) const {
    if (auto* edit = qobject_cast<QLineEdit*>(field.Widget)) return edit->text().toStdString();
    // With PanelInverts a checked box reads "0" and an unchecked one "1"; without it, the other
    // way round.
    if (auto* check = qobject_cast<QCheckBox*>(field.Widget)) return check->isChecked() != field.Input->PanelInverts ? "1" : "0";
    if (auto* box = qobject_cast<QComboBox*>(field.Widget)) return box->currentText().toStdString();
    return {};
}

StageSettings StagePanel::Settings(const PlotState& state, double& drive) const {
    const Circuit& circuit = ChosenCircuit();
    // Starts from the window's B+, Ra and Rk; the panel's own fields are then applied over them.
    StageSettings settings = StageSettingsOf(circuit.Key, state.Bplus, state.Ra, state.Rk);
    for (const InputField& field : fields_) {
        const std::string_view key = field.Input->Key;
        // Text left in a field that the circuit does not use has no effect, not even when it would
        // not parse.
        if (!CircuitUses(circuit, key)) continue;
        std::string text = FieldText(field);
        if (key == "drive") {
            // The drive goes back through the reference rather than into the settings. A circuit
            // without that input leaves the caller's value as it was.
            drive = ParseDriveText(text);
            continue;
        }
        if (key == "choke-l" && loadType_->currentIndex() == 0) continue;  // no choke
        if (key == "choke") {
            // Applied as an empty text, so a resistance still standing in the hidden field does
            // not count.
            if (loadType_->currentIndex() == 0) text.clear();  // the resistor Ra
            else ParseResistanceText(text, "Rdc");              // a choke needs its Rdc
        }
        field.Input->Apply(text, settings);
    }
    return settings;
}

void StagePanel::ShowDriveUnits() {
    try {
        const double peak = ParseDriveText(qobject_cast<QLineEdit*>(Field("drive"))->text().toStdString());
        driveUnits_->setText(QStringLiteral("%1 V rms, %2 dBV")
                                 .arg(FromUtf8(FormatSignificant(DriveRms(peak), 4)),
                                      FromUtf8(FormatSignificant(DriveDbv(peak), 4))));
    } catch (const std::exception&) {
        // An entry that cannot be read blanks the line, so the units of an earlier drive do not
        // stay beside it.
        driveUnits_->setText(QString());
    }
}

QString StagePanel::Message() const { return message_->text(); }

void StagePanel::Follow(const RedrawOutcome& outcome) {
    // Everything from the last stage goes first, so nothing below can leave old results beside a
    // new state.
    design_.reset();
    item_.reset();
    summary_.clear();
    acSummary_.clear();
    std::exception_ptr error;
    try {
        // Drawn before anything that may fail, so that a stage without a solution still shows the
        // window's own part values.
        ShowSchematic(outcome.state, nullptr);
        // Thrown so that a problem in the window's entries takes the same way to the message line
        // as a stage that cannot be solved.
        if (outcome.state == nullptr) throw StageError("The window's entries: " + outcome.problem);
        const PlotState& state = *outcome.state;
        tubeName_->setText(FromUtf8(state.Tube.Name));
        double drive = 0;
        const StageSettings settings = Settings(state, drive);
        // The clean output's search follows from the event loop, with the sweep.
        StageDesign design = DesignStage(settings, drive, state.Tube, CleanOutputWhen::Later);
        const QString summary = FromUtf8(FormatStageSummary(design));
        // Copied from design before the next line moves it away, so these two cannot change
        // places.
        item_ = std::make_shared<const StageItem>(design);
        design_ = std::move(design);
        summary_ = summary;
        // Must come before ShowResponse: this sets the message line from the stage's note, and a
        // failed response adds its own line to that.
        ShowFigures(*design_);
        ShowSchematic(outcome.state, &*design_);
        ShowResponse(*design_);
        // Started only once all of the above has succeeded. Sweep then works on design_ as it
        // stands when the timer fires.
        sweepTimer_.start();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A failure can come after design_ was set, for instance while the figures are filled in,
        // so the results are emptied again here.
        design_.reset();
        item_.reset();
        summary_.clear();
        acSummary_.clear();
        ShowProblem(MessageOf(error));
    }
}

void StagePanel::ShowSchematic(const PlotState* state, const StageDesign* design) {
    const Circuit& circuit = ChosenCircuit();
    SchematicValues values;
    const auto part = [&](const std::string& key, double value, const char* unit) {
        values[FromUtf8(key)] = ScaledValue(value, unit, true);
    };
    if (design != nullptr) {
        for (const NodeValue& node : design->Nodes) {
            // B+ and Vg are supplies, so they are written like part values although their unit is
            // not ohm.
            const bool partValue = std::string_view(node.Unit) == "ohm" || node.Key == "B+" || node.Key == "Vg";
            if (node.Key == "N") {
                // A single section gets no mark. Both triode names are set, and a drawing that has
                // no V2 ignores the extra key.
                if (node.Value > 1)
                    for (const char* triode : {"V1", "V2"})
                        values[QString::fromLatin1(triode)] = QString::fromUtf8("\u00d7") + FourDigits(node.Value, true);
            } else if (partValue) {
                part(node.Key, node.Value, node.Unit);
            } else {
                values[FromUtf8(node.Key)] = ScaledValue(node.Value, node.Unit);
            }
        }
    } else if (state != nullptr) {
        // No solution: the window's parts at least.
        part("B+", state->Bplus, "V");
        // Without this key the view leaves Ra out of the drawing, as it should be when the load is
        // a choke.
        if (circuit.UsesRa && loadType_->currentIndex() == 0) part("Ra", state->Ra, "ohm");
        part("Rk", state->Rk, "ohm");
    }
    // An empty value is enough to have the bypass capacitor drawn, with its name alone.
    if (CircuitUses(circuit, "unbypassed") && qobject_cast<QCheckBox*>(Field("unbypassed"))->isChecked())
        values[QStringLiteral("Ck")] = QString();
    // Must follow the lines above, because it gives Ck a value only where the key is already
    // there.
    if (design != nullptr) ShowFrequencyParts(design->Settings.Ac, values);
    schematic_->Show(FindSchematic(circuit.Key), std::move(values));
}

void StagePanel::ShowFrequencyParts(const AcParts& parts, SchematicValues& values) const {
    const Circuit& circuit = ChosenCircuit();
    const auto capacitor = [&](const char* key, const char* input, const std::optional<double>& farads) {
        // A capacitance that was not given adds no key. The view then draws Cin as a plain wire,
        // and Cout by its name alone.
        if (CircuitUses(circuit, input) && farads) values[QString::fromLatin1(key)] = ScaledValue(*farads, "F", true);
    };
    // Cin and CL are drawn only where they are given; Cout, Ck and Cg are
    // drawn anyway (ideal without a value), Ck only while Rk is bypassed.
    capacitor("Cin", "cin", parts.Cin);
    capacitor("Cout", "cout", parts.Cout);
    capacitor("Cg", "cg", parts.Cg);
    // A load capacitance of zero sets no key, so the branch with CL stays out of the drawing.
    if (parts.Cl > 0) capacitor("CL", "cl", parts.Cl);
    if (values.count(QStringLiteral("Ck")) > 0) capacitor("Ck", "ck", parts.Ck);
    if (CircuitUses(circuit, "rg")) values[QStringLiteral("Rg")] = ScaledValue(parts.Rg, "ohm", true);
    if (CircuitUses(circuit, "rb")) values[QStringLiteral("Rb")] = ScaledValue(parts.Rb, "ohm", true);
}

void StagePanel::ShowFigures(const StageDesign& design) {
    std::vector<MachineFigure> lines;
    if (!design.Clean.Searched) {
        // Until the search is done the clean output's lines hold its place.
        static constexpr std::string_view kComing = "\u2026";
        lines.push_back({"max_out", 0, "Vrms", false, kComing});
        lines.push_back({"max_out_drive", 0, "Vpk", false, kComing});
        // The power line has its place only when there is a load to take it.
        if (design.Settings.RL != kNoLoad) lines.push_back({"max_out_mw", 0, "mW", false, kComing});
    }
    for (const StageFigure& figure : design.Figures)
        lines.push_back({figure.Name, figure.Value, figure.Unit, figure.Flagged, figure.Text, figure.Detail});
    const std::vector<DesignerFigure> figures = DesignerFigures(lines, design.Settings.Sections);
    // Spans belong to row numbers, so those of the previous filling would otherwise join cells of
    // the new rows.
    figures_->clearSpans();
    figures_->setRowCount(0);
    QFont bold = figures_->font();
    bold.setBold(true);
    std::optional<FigureGroup> group;
    for (const DesignerFigure& figure : figures) {
        int row = figures_->rowCount();
        // A title row goes in whenever the group changes. The first figure always gets one, since
        // group starts empty. The figures must come sorted by group, or a title would repeat.
        if (figure.Group != group) {
            group = figure.Group;
            figures_->insertRow(row);
            auto* title = new QTableWidgetItem(GroupTitle(figure.Group));
            title->setFont(bold);
            figures_->setItem(row, 0, title);
            figures_->setSpan(row, 0, 1, kColumns);
            // The title took this row, so the figure goes on the next.
            ++row;
        }
        figures_->insertRow(row);
        const QString cells[kColumns] = {figure.Name, figure.Value, figure.Db};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (figure.Broken) item->setForeground(kBrokenLimit);
            figures_->setItem(row, column, item);
        }
        if (!figure.Detail.isEmpty()) {
            // What sets it, on its own line beneath, across the table.
            figures_->insertRow(++row);
            auto* detail = new QTableWidgetItem(QStringLiteral("set by the ") + figure.Detail);
            detail->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            detail->setForeground(QColor(90, 90, 90));
            figures_->setItem(row, 0, detail);
            figures_->setSpan(row, 0, 1, kColumns);
        }
    }
    QString note = FromUtf8(design.Note);
    if (!note.isEmpty()) note[0] = note[0].toUpper();
    // Replaces whatever the line said before. An empty note hides it, which also clears the
    // problem of an earlier redraw.
    message_->setText(note);
    message_->setVisible(!note.isEmpty());
}

void StagePanel::ShowProblem(const QString& message) {
    // Drops a sweep still waiting from an earlier stage.
    sweepTimer_.stop();
    message_->setText(WithFullStop(message));
    message_->show();
    figures_->clearSpans();
    figures_->setRowCount(0);
    plot_->Clear(QStringLiteral("No stage"));
    frequency_->Clear(QStringLiteral("No stage"));
}

void StagePanel::ShowResponse(const StageDesign& design) {
    std::exception_ptr error;
    try {
        // Shared because the CSV function handed over below holds on to the analysis after this
        // method has returned.
        auto analysis = std::make_shared<const AcAnalysis>(AnalyseAc(design));
        const AcSummary& figures = analysis->Summary;
        BodeResponse response{analysis->Rows, figures.FLowHz, figures.FHighHz, AcRowOf(AcResponseAt(design, 1000)).GainDb};
        acSummary_ = FromUtf8(FormatAcSummary(figures));
        // Also kept apart in acSummary_, so that FindClean can write the summary anew without
        // repeating the analysis.
        summary_ += acSummary_;
        frequency_->Show(std::move(response), figures, [analysis] { return FormatAcCsv(*analysis); });
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) return;
    // The stage stands; its response at some frequency does not.
    const QString message = WithFullStop(MessageOf(error));
    frequency_->Clear(message);
    // Added below the stage's note, if there is one, instead of replacing it.
    message_->setText(message_->text().isEmpty() ? message : message_->text() + QLatin1Char('\n') + message);
    message_->show();
}

void StagePanel::Sweep() {
    // The last Follow may have left no design.
    if (!design_) return;
    // Runs before the sweep, so the plot has its limit by the time the curve is set. It handles
    // its own failure, and the sweep is drawn either way.
    FindClean();
    std::exception_ptr error;
    try {
        plot_->SetSweep(DistortionSweep(*design_), design_->Drive);
    } catch (...) {
        error = std::current_exception();
    }
    // A failed sweep costs only the plot; the figures and the schematic stay.
    if (error) plot_->Clear(MessageOf(error));
}

void StagePanel::FindClean() {
    std::exception_ptr error;
    try {
        // Works on design_ in place, so the figures and the summary below are made again from the
        // same object.
        FindCleanOutput(*design_);
    } catch (...) {
        error = std::current_exception();
    }
    const CleanOutput& clean = design_->Clean;
    // A drive of 0 is passed when the search was not finished or found nothing.
    plot_->SetLimit(design_->Settings.ThdLimit, clean.Searched && clean.Found ? clean.Drive : 0);
    if (error) {
        // The other figures stand; the message line says why the clean output does not.
        message_->setText(WithFullStop(MessageOf(error)));
        message_->show();
        return;
    }
    // Follow wrote the summary before the search, so it is written again and the frequency part is
    // put back behind it.
    summary_ = FromUtf8(FormatStageSummary(*design_)) + acSummary_;
    // Filling the table starts by removing all its rows, which loses the scroll position, so it is
    // kept and set again.
    const int scrolled = figures_->verticalScrollBar()->value();
    ShowFigures(*design_);
    figures_->verticalScrollBar()->setValue(scrolled);
}

void StagePanel::CopySummary() const {
    // With no stage solved the clipboard keeps what it had.
    if (!summary_.isEmpty()) QGuiApplication::clipboard()->setText(summary_);
}

// Makes Ctrl+C copy the stage's summary while the panel has the focus. Without the claim, the
// window's Copy readout shortcut would take the key, since it is also active in the window's tool
// windows.
bool StagePanel::event(QEvent* event) {
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // The override claims the key from every shortcut; the key press that
        // follows reaches the panel when its focus widget leaves it.
        if (event->type() == QEvent::KeyPress) CopySummary();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool StagePanel::eventFilter(QObject* watched, QEvent* event) {
    // Not consumed: the event still goes on to the content, whose layout needs it. The request
    // that FitContent posts goes to scroll_, so it does not come back through this test.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) FitContent();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // With text selected the key is left to the field, which copies its own selection.
    if (edit != nullptr && event->type() == QEvent::KeyPress && !edit->hasSelectedText() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySummary();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StagePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Lets whoever listens bring the panel up to date when it comes into view.
    emit Changed();
}

void StagePanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden panel needs no sweep, so a waiting one is dropped.
    sweepTimer_.stop();
    emit Changed();
}

// ---- The inputs as texts, for design files --------------------------------

std::string StagePanel::CircuitKey() const { return ChosenCircuit().Key; }

bool StagePanel::ChokeLoad() const { return loadType_->currentIndex() == 1; }

// Covers every field, including those the chosen circuit hides, so their texts are not lost when
// saved.
std::map<std::string, std::string> StagePanel::InputTexts() const {
    std::map<std::string, std::string> texts;
    for (const InputField& field : fields_) texts[field.Input->Key] = FieldText(field);
    return texts;
}

// Sets everything with signals blocked, so no Changed goes out and the caller must see to the
// redraw. StartChoke does not run either: a choke without a resistance in texts keeps the field as
// it is.
void StagePanel::SetInputTexts(std::string_view circuitKey, bool choke, const std::map<std::string, std::string>& texts) {
    const auto& table = Circuits();
    for (std::size_t k = 0; k < table.size(); ++k) {
        // A key that matches no circuit leaves the present one chosen.
        if (circuitKey != table[k]->Key) continue;
        const QSignalBlocker quiet(circuit_);
        circuit_->setCurrentIndex(static_cast<int>(k));
    }
    {
        const QSignalBlocker quiet(loadType_);
        loadType_->setCurrentIndex(choke ? 1 : 0);
    }
    for (const InputField& field : fields_) {
        const auto given = texts.find(field.Input->Key);
        // A field that texts does not mention keeps its present value.
        if (given == texts.end()) continue;
        const QString text = FromUtf8(given->second);
        const QSignalBlocker quiet(field.Widget);
        // Undoes what FieldText does: for a flag with PanelInverts, "1" unchecks the box. A choice
        // that is not in the list is ignored.
        if (auto* edit = qobject_cast<QLineEdit*>(field.Widget)) edit->setText(text);
        else if (auto* check = qobject_cast<QCheckBox*>(field.Widget)) check->setChecked((given->second == "1") != field.Input->PanelInverts);
        else if (auto* box = qobject_cast<QComboBox*>(field.Widget); box && box->findText(text) >= 0) box->setCurrentText(text);
    }
    // The blocked signals would have done this and the next call, so both are made by hand.
    ShowCircuitRows();
    ShowDriveUnits();
}

}  // namespace platograph
