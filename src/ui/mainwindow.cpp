// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mainwindow.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <exception>
#include <type_traits>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "plot/axisplacement.h"
#include "plot/overlays.h"
#include "plot/plotsize.h"
#include "plot/readout.h"
#include "plot/redraw.h"
#include "plot/textcell.h"
#include "output/usermessage.h"
#include "ui/aboutbox.h"
#include "ui/anchors.h"
#include "ui/controls.h"
#include "ui/errorbox.h"
#include "ui/exportmenu.h"
#include "ui/hints.h"
#include "ui/look.h"
#include "ui/measurements.h"
#include "ui/savebmp.h"
#include "ui/shortcuts.h"
#include "ui/stagepanel.h"

namespace platograph {

namespace {

// The caption of the error box.
constexpr const char* kApplicationTitle = "Platograph for 6H30";
constexpr const char* kMainWindowCaption = " Platograph for the 6H30            HalvoRex";

// Places in kControls are pixels at this window size. The anchors start from the same size, so a
// changed width or height here calls for new places in the table.
constexpr int kDesignWidth = 510;
constexpr int kDesignHeight = 367;
// Shared by the plot's background and PaintBox1, and subtracted from the design size to get the
// smallest window that leaves the plot one pixel each way.
constexpr int kPlotWidth = kDesignPlotWidth;  // PaintBox1 at the design size
constexpr int kPlotHeight = kDesignPlotHeight;
constexpr int kToolButtonHeight = 23;  // the toolbar's buttons, pixels

using K = ControlKind;
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRightTop = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment kNone = {};
// The role of a control without an index of its own; BuildControls then goes by the kind to pick
// out the plot and the status bar.
constexpr std::monostate kPlain;

// Every control in creation order: a later one lies above an earlier one.
const ControlRow kControls[] = {
    // name, kind, place at the design size, anchors, text, alignment, fit, role, hint, pop-up tip
    {"Shape1", K::PlotBackground, {37, 32, kPlotWidth, kPlotHeight}, kAll, nullptr, kNone, Fit::None, kPlain, nullptr, false},
    {"Bevel1", K::BoxBevel, {36, 31, 465, 226}, kAll, nullptr, kNone, Fit::None, kPlain, nullptr, false},
    {"Bevel2", K::BottomLineBevel, {0, 0, 510, 25}, kLeft | kTop | kRight, nullptr, kNone, Fit::None, kPlain, nullptr, false},
    {"PaintBox1", K::PlotArea, {37, 32, kPlotWidth, kPlotHeight}, kAll, nullptr, kNone, Fit::None, kPlain, nullptr, false},
    {"Lbl1V", K::AxisLabel, {77, 259, 32, 12}, kLeft | kBottom, "50v", kCentred, Fit::None, VoltageLabel{1}, nullptr, false},
    {"Lbl2V", K::AxisLabel, {119, 259, 32, 12}, kLeft | kBottom, "100v", kCentred, Fit::None, VoltageLabel{2}, nullptr, false},
    {"Lbl3V", K::AxisLabel, {165, 259, 32, 12}, kLeft | kBottom, "150v", kCentred, Fit::None, VoltageLabel{3}, nullptr, false},
    {"Lbl4V", K::AxisLabel, {211, 259, 32, 12}, kLeft | kBottom, "200v", kCentred, Fit::None, VoltageLabel{4}, nullptr, false},
    {"Lbl5V", K::AxisLabel, {258, 259, 32, 12}, kLeft | kBottom, "250v", kCentred, Fit::None, VoltageLabel{5}, nullptr, false},
    {"Lbl6V", K::AxisLabel, {304, 259, 32, 12}, kLeft | kBottom, "300v", kCentred, Fit::None, VoltageLabel{6}, nullptr, false},
    {"Lbl7V", K::AxisLabel, {349, 259, 32, 12}, kLeft | kBottom, "350v", kCentred, Fit::None, VoltageLabel{7}, nullptr, false},
    {"Lbl8V", K::AxisLabel, {395, 259, 32, 12}, kLeft | kBottom, "400v", kCentred, Fit::None, VoltageLabel{8}, nullptr, false},
    {"Lbl9V", K::AxisLabel, {442, 259, 32, 12}, kLeft | kBottom, "450v", kCentred, Fit::None, VoltageLabel{9}, nullptr, false},
    {"Lbl5I", K::AxisLabel, {5, 31, 29, 12}, kLeft | kTop, "100mA", kRightTop, Fit::KeepRight, CurrentLabel{5}, nullptr, false},
    {"Lbl3I", K::AxisLabel, {10, 102, 24, 12}, kLeft | kTop, "60mA", kRightTop, Fit::KeepRight, CurrentLabel{3}, nullptr, false},
    {"Lbl2I", K::AxisLabel, {10, 144, 24, 12}, kLeft | kTop, "40mA", kRightTop, Fit::KeepRight, CurrentLabel{2}, nullptr, false},
    {"Lbl1I", K::AxisLabel, {10, 184, 24, 12}, kLeft | kTop, "20mA", kRightTop, Fit::KeepRight, CurrentLabel{1}, nullptr, false},
    {"Lbl4I", K::AxisLabel, {10, 61, 24, 12}, kLeft | kTop, "80mA", Qt::AlignRight | Qt::AlignVCenter, Fit::KeepRight, CurrentLabel{4}, nullptr, false},
    {"LblZero", K::AxisLabel, {31, 259, 5, 12}, kLeft | kBottom, "0", kRightTop, Fit::KeepRight, ZeroLabel{}, nullptr, false},
    {"ShapeI", K::HintArea, {7, 27, 31, 232}, kLeft | kTop | kBottom, nullptr, kNone, Fit::None, kPlain, "|Plate Current", true},
    {"ShapeV", K::HintArea, {32, 256, 468, 17}, kLeft | kRight | kBottom, nullptr, kNone, Fit::None, kPlain, "|Plate Voltage", true},
    {"Lbl10V", K::AxisLabel, {486, 259, 21, 12}, kRight | kBottom, "500v", kCentred, Fit::KeepLeft, VoltageLabel{10}, nullptr, false},
    {"SpdBtnRedraw", K::ToolButton, {1, 0, 91, 23}, kLeft | kTop, "Draw Curves", kNone, Fit::None, Press::Redraw,
     "|Press to redraw the plate curves.", true},
    {"SpeedButton1", K::AboutButton, {432, 312, 64, 22}, kLeft | kBottom, "About", kNone, Fit::None, Press::About,
     "About Platograph| Press to see information about this program.", true},
    {"Label1", K::Caption, {20, 316, 13, 14}, kLeft | kBottom, "&Ra", kRightTop, Fit::KeepRight, Entry::Ra, nullptr, false},
    {"Label2", K::Caption, {141, 316, 13, 14}, kLeft | kBottom, "&B+", kRightTop, Fit::KeepRight, Entry::Bplus, nullptr, false},
    {"Label3", K::Caption, {270, 316, 14, 14}, kLeft | kBottom, "R&k", kRightTop, Fit::KeepRight, Entry::Rk, nullptr, false},
    {"Label83", K::Caption, {8, 288, 26, 14}, kLeft | kBottom, "End &I", kRightTop, Fit::KeepRight, Entry::EndI, nullptr, false},
    {"Label85", K::Caption, {118, 288, 36, 14}, kLeft | kBottom, "&Step V", kRightTop, Fit::KeepRight, Entry::StepV, nullptr, false},
    {"lblLines", K::Caption, {240, 288, 66, 14}, kLeft | kBottom, "# Grid &Lines", kRightTop, Fit::KeepRight, Entry::GridLines, nullptr, false},
    {"Label82", K::Caption, {397, 288, 31, 14}, kLeft | kBottom, "E&nd V", kRightTop, Fit::KeepRight, Entry::EndV, nullptr, false},
    {"Bevel3", K::TopLineBevel, {0, 275, 510, 9}, kLeft | kRight | kBottom, nullptr, kNone, Fit::None, kPlain, nullptr, false},
    {"SpeedButton2", K::ToolButton, {446, 0, 63, 23}, kLeft | kTop, "Save BMP", kNone, Fit::None, Press::SaveBmp, nullptr, false},
    {"CmbBxEndI", K::EntryBox, {36, 285, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::EndI,
     "Graph's current limit| Enter the limit to the graph's current axis.", true},
    {"CmbBxEndV", K::EntryBox, {431, 285, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::EndV,
     "Graph's voltage limit| Enter the limit to the graph's voltage axis.", true},
    {"CmbBxGridLines", K::EntryBox, {307, 285, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::GridLines,
     "Number of grid lines displayed| Enter the number of grid lines to be displayed.", true},
    {"CmbBxGridV", K::EntryBox, {156, 285, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::StepV,
     "Grid voltage increments| Enter the size of the grid voltage increment per step.", true},
    {"CmbBxRa", K::EntryBox, {36, 312, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::Ra,
     "Plate load resistor| Enter the plate load resistor for the load line.", true},
    {"CmbBxBplus", K::EntryBox, {156, 312, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::Bplus,
     "Supply voltage| Enter the supply voltage B+ for the load line.", true},
    {"CmbBxRk", K::EntryBox, {307, 312, 66, 23}, kLeft | kBottom, nullptr, kNone, Fit::None, Entry::Rk,
     "Cathode resistor| Enter the cathode resistor for the bias line.", true},
    {"StatusBar1", K::StatusBar, {0, 339, 510, 28}, kLeft | kRight | kBottom, nullptr, kNone, Fit::None, kPlain, nullptr, false},
};

// Joins several lambdas into one callable for std::visit. A role type that none of the lambdas
// accepts stops the build, so a new role cannot be forgotten in BuildControls.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// The deduction guide lets Overloaded{...} take its template arguments from the lambdas, whose
// types cannot be written out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

struct MainWindow::Impl {
    // The arrays are declared before entries and labels and so exist when those are built, though
    // they hold only null pointers until BuildControls fills them. The lambda keeps `this`, so an
    // Impl must stay where it was made.
    Impl() : entries(boxes), labels(voltageLabels, currentLabels, [this](QLabel* label, Fit fit) { FitWidth(label, fit); }) {}

    // A label that takes the width of its text moves; its anchors follow.
    void FitWidth(QLabel* label, Fit fit) {
        if (FitLabelWidth(label, fit)) anchors.Moved(label);
    }

    Overlays OverlayStates() const {
        Overlays on;
        // Each overlay row holds a pointer to its own bool member of Overlays, so toggle i writes
        // the field named by row i, and a new row needs no change here.
        for (std::size_t i = 0; i < toggles.size(); ++i) on.*OverlayRows()[i].on = toggles[i]->isChecked();
        return on;
    }

    PlotState state;
    Anchors anchors{QSize(kDesignWidth, kDesignHeight)};
    // Held by pointer because it is made last in the constructor and has to go before the controls
    // in the destructor.
    std::unique_ptr<HintTracker> hints;

    PlotBox* plotBox = nullptr;
    std::array<QLabel*, 10> voltageLabels{};  // index k-1: Lbl{k}V
    std::array<QLabel*, 5> currentLabels{};   // index k-1: Lbl{k}I
    QLabel* zeroLabel = nullptr;              // LblZero
    std::vector<QToolButton*> toggles;        // indexed as OverlayRows()
    std::array<QToolButton*, 3> presses{};    // indexed by Press
    std::array<QComboBox*, 7> boxes{};        // indexed by Entry
    std::array<QLabel*, 7> captions{};        // indexed by the Entry they name
    QStatusBar* statusBar = nullptr;
    QMenu* plotMenu = nullptr;  // the plot's context menu
    // Empty until the first readout, which CopyReadout takes as the sign that the pointer has not
    // yet moved over the plot. It is kept when the pointer leaves.
    QString lastReadout;  // the long part of PaintBox1's latest hint

    ComboEntries entries;
    LabelSink labels;

    QAction* stageAction = nullptr;        // "Stage designer…", Ctrl+D
    // Becomes null by itself when the panel is destroyed, so a test for null covers both a panel
    // never made and one already gone.
    QPointer<StagePanel> stagePanel;
    // While this is empty, Redraw takes its short path and reports to nobody.
    RedrawFollower follower;               // told how every redraw ended
    PlotItems items;                       // drawn over the plot after the stage designer's marks
    Measurements* measurements = nullptr;  // measured samples and the tube in use, a child of the form
    WindowHooks hooks;                     // the dialogs to ask
};

// The order matters: the hooks are stored before anything can fail into Guarded, the controls
// exist before they are wired, and the hint tracker comes last because its callback, ShowHint,
// uses both the status bar and the tracker itself.
MainWindow::MainWindow(WindowHooks hooks, QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
    impl_->hooks = std::move(hooks);
    InstallFontSubstitutions();
    setObjectName(QStringLiteral("SchematicForm"));
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    setFont(DesignFont("Arial", 12));
    resize(kDesignWidth, kDesignHeight);
    // The plot keeps at least one pixel each way: a plot of no width has no
    // volts per pixel, and every resize would end in an error box.
    setMinimumSize(kDesignWidth - kPlotWidth + 1, kDesignHeight - kPlotHeight + 1);

    BuildControls();
    // The shortcuts before the wiring: the plot's menu shares their actions.
    AddShortcuts(*this, impl_->plotBox);
    Wire();
    impl_->hints = std::make_unique<HintTracker>([this] { ShowHint(); });
}

// Left to Qt, the child widgets would be deleted by the base class destructor, after impl_ is
// gone. Whatever could still call back into impl_ is therefore taken down here by hand, in order:
// follower, panel, hint tracker, controls.
MainWindow::~MainWindow() {
    // The panel goes first, without asking for a redraw on its way out.
    impl_->follower = {};
    if (impl_->stagePanel) {
        impl_->stagePanel->disconnect(this);
        delete impl_->stagePanel.data();
    }
    // The controls go while the state they report to still lives.
    impl_->hints.reset();
    // The tracker is gone by now and its application-wide event filter with it, so deleting a
    // control under the pointer no longer leads to ShowHint.
    const auto controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) delete control;
}

// Turns each table row into a widget and files its pointer by the row's role, so the other methods
// reach controls by index and not by name. Rows are made in table order, which is also the
// stacking order; the overlay toggles come last and so lie on top.
void MainWindow::BuildControls() {
    Impl& d = *impl_;
    // The controls of the table, then a toggle on the toolbar for each overlay.
    std::vector<ControlRow> rows(std::begin(kControls), std::end(kControls));
    // The row keeps the address of the overlay itself, not of a copy, because its position in
    // OverlayRows() is worked out from that address further down.
    for (const OverlayRow& overlay : OverlayRows()) {
        const OverlayToggle& t = overlay.toggle;
        rows.push_back({t.objectName, K::Toggle, {t.left, 0, t.width, kToolButtonHeight}, kLeft | kTop, t.text, kNone, Fit::None,
                        &overlay, t.hint, t.tips});
    }
    // Sized beforehand because the toggles are stored by index, not appended.
    d.toggles.resize(OverlayRows().size());
    for (const ControlRow& row : rows) {
        QWidget* control = MakeControl(row, this);
        control->setObjectName(QString::fromLatin1(row.name));
        control->setGeometry(row.place);
        d.anchors.Add(control, row.anchors);
        if (row.hint != nullptr) SetHint(control, QString::fromUtf8(row.hint), row.tips);
        const auto index = [](auto e) { return static_cast<std::size_t>(e); };
        // The casts below are unchecked: a row's kind must make the widget type that its role
        // expects, or a pointer of the wrong type is stored.
        std::visit(Overloaded{
                       [&](std::monostate) {
                           // Only these two of the plain controls are needed later. Bevels and
                           // hint areas are not remembered here; the window owns them as children.
                           if (row.kind == ControlKind::PlotArea) d.plotBox = static_cast<PlotBox*>(control);
                           if (row.kind == ControlKind::StatusBar) d.statusBar = static_cast<QStatusBar*>(control);
                       },
                       [&](VoltageLabel v) { d.voltageLabels[index(v.k - 1)] = static_cast<QLabel*>(control); },
                       [&](CurrentLabel c) { d.currentLabels[index(c.k - 1)] = static_cast<QLabel*>(control); },
                       [&](ZeroLabel) { d.zeroLabel = static_cast<QLabel*>(control); },
                       [&](const OverlayRow* overlay) {
                           // The distance from the first overlay row is the toggle's index: the
                           // third row gives 2. This needs OverlayRows() to return the same
                           // storage on every call.
                           d.toggles[index(overlay - OverlayRows().data())] = static_cast<QToolButton*>(control);
                       },
                       [&](Press p) { d.presses[index(p)] = static_cast<QToolButton*>(control); },
                       [&](Entry e) {
                           // A caption and its entry box carry the same Entry, so the kind decides
                           // which of the two arrays takes the pointer.
                           if (row.kind == ControlKind::EntryBox) d.boxes[index(e)] = static_cast<QComboBox*>(control);
                           else d.captions[index(e)] = static_cast<QLabel*>(control);
                       },
                   },
                   row.role);
        // Comes after anchors.Add, since FitWidth tells the anchors about a label that moved and
        // they must know it by then.
        if (row.fit != Fit::None) d.FitWidth(static_cast<QLabel*>(control), row.fit);
    }
}

void MainWindow::Wire() {
    Impl& d = *impl_;
    // Each caption's accelerator focuses its box; Tab walks the boxes in Entry order.
    for (Entry box : kAllEntries) d.captions[static_cast<std::size_t>(box)]->setBuddy(d.boxes[static_cast<std::size_t>(box)]);
    // One call for each neighbouring pair links the boxes into a chain: the first to the second,
    // the second to the third, and so on.
    for (std::size_t i = 1; i < kAllEntries.size(); ++i) setTabOrder(d.boxes[i - 1], d.boxes[i]);

    // Every change redraws.
    const auto redraw = [this] { Guarded([this] { Redraw(); }); };
    // The signal also comes with each typed character, so a redraw can meet a half-typed number.
    // Redraw treats that as a state of its own and not as an error.
    for (QComboBox* box : d.boxes) connect(box, &QComboBox::editTextChanged, this, redraw);
    // clicked comes from the user only, not from setChecked, so SetOverlayStates changes the
    // toggles without a redraw.
    for (QToolButton* toggle : d.toggles) connect(toggle, &QToolButton::clicked, this, redraw);
    connect(d.presses[static_cast<std::size_t>(Press::Redraw)], &QToolButton::clicked, this, redraw);
    connect(d.presses[static_cast<std::size_t>(Press::About)], &QToolButton::clicked, this,
            [this] { Guarded([this] { ShowAbout(); }); });
    connect(d.presses[static_cast<std::size_t>(Press::SaveBmp)], &QToolButton::clicked, this,
            [this] { Guarded([this] { SaveBmp(); }); });
    d.plotBox->OnPointerMove([this](int x, int y) { Guarded([&] { ShowReadoutAt(x, y); }); });

    // The stage designer: Ctrl+D anywhere in the window, and the plot's context menu.
    d.stageAction = new QAction(QStringLiteral("Stage designer\u2026"), this);
    d.stageAction->setObjectName(QStringLiteral("ActStageDesigner"));
    d.stageAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    d.stageAction->setShortcutContext(Qt::WindowShortcut);
    connect(d.stageAction, &QAction::triggered, this, [this] { Guarded([this] { ToggleStagePanel(); }); });
    // The action is added to the window as well as to the menu, so that the shortcut does not
    // depend on the plot's menu.
    addAction(d.stageAction);
    d.plotMenu = BuildPlotMenu(*this, d.plotBox);
    d.plotMenu->addSeparator();
    d.plotMenu->addAction(d.stageAction);

    // Measured samples and fitted tubes: Ctrl+O, the plot's context menu, files dropped on the window.
    d.measurements = new Measurements(*this);
    setAcceptDrops(true);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted here, so a drag without usable files is
    // turned away before it is released.
    if (!DroppedFiles(event->mimeData()->urls()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData()->urls());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    Guarded([&] { impl_->measurements->OpenDropped(files); });
}

const Measurements& MainWindow::MeasuredSamples() const { return *impl_->measurements; }
Measurements& MainWindow::MeasuredSamples() { return *impl_->measurements; }

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Guarded because an exception must not pass through Qt's event handling.
    Guarded([this] { Redraw(); });
}

// Anchors first, since LayOutPlot reads the plot geometry they have just set. If no canvas fits
// the new size, the way back is queued, so this handler has ended before the next resize starts.
// The first resize has no valid old size and is left alone.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    impl_->anchors.Apply(event->size());
    Guarded([this] { LayOutPlot(); });
    // No plot image could be made for the new size: back to the size that had one.
    if (event->oldSize().isValid() && !impl_->plotBox->CanvasFits())
        QMetaObject::invokeMethod(this, [this, old = event->oldSize()] { resize(old); }, Qt::QueuedConnection);
}

// The inner axis labels move onto the major grid lines, then the plot is redrawn at its new size.
void MainWindow::LayOutPlot() {
    Impl& d = *impl_;
    // One label of each axis lends its measure to the placement: index 3 is Lbl4I for the height,
    // index 0 is Lbl1V for the width.
    const QRect plot = d.plotBox->geometry();
    const AxisLabelPlacement placement =
        PlaceAxisLabels(plot.x(), plot.y(), plot.width(), plot.height(), d.currentLabels[3]->height(), d.voltageLabels[0]->width());
    // The loop runs over the placement's length, not the label array's, so labels past its end
    // keep the place the anchors gave them.
    for (std::size_t i = 0; i < placement.currentTops.size(); ++i) {
        QLabel* label = d.currentLabels[i];
        label->move(label->x(), placement.currentTops[i]);
        // Without this the anchors would not know of the move, and the next resize would work from
        // the label's old place.
        d.anchors.Moved(label);
    }
    for (std::size_t i = 0; i < placement.voltageLefts.size(); ++i) {
        QLabel* label = d.voltageLabels[i];
        label->move(placement.voltageLefts[i], label->y());
        d.anchors.Moved(label);
    }
    d.plotBox->FitCanvas();
    Redraw();
}

// Draws the plot from the entry boxes and overlay toggles into the plot's canvas, then the extra
// items on top. An error leaves as an exception, so event handlers call this through Guarded and
// the stage panel through RedrawQuietly.
void MainWindow::Redraw() {
    Impl& d = *impl_;
    // What was drawn before an error stays, and shows.
    struct Repaint {
        QWidget* plot;
        // Done in a destructor so that the repaint is asked for on every way out, exceptions
        // included.
        ~Repaint() { plot->update(); }
    } repaint{d.plotBox};
    // Fitted before the canvas is taken by reference, so that the drawing goes to a canvas of the
    // current size.
    d.plotBox->FitCanvas();
    RasterCanvas& canvas = d.plotBox->Canvas();
    if (!d.follower) {
        // The namespace is needed because the member function of the same name would hide the free
        // one. A false result means that nothing valid was drawn, so no items go on top.
        if (platograph::Redraw(d.state, d.entries, d.labels, canvas, d.OverlayStates()))
            DrawPlotItems(Items(), d.state, canvas);
        return;
    }
    // The follower is told how the redraw ended, then the items go over the
    // plot; the redraw's own error still leaves for the error box.
    const RedrawFollower follower = d.follower;
    // Success sets the state and leaves the problem empty; a half-typed box or an error sets the
    // problem and leaves the state null.
    RedrawOutcome outcome;
    try {
        if (platograph::Redraw(d.state, d.entries, d.labels, canvas, d.OverlayStates()))
            outcome.state = &d.state;
        else if (const auto typed = BoxStillBeingTyped(d.entries))
            outcome.problem = std::string(EntryCaption(*typed)) + " is still being typed";
    } catch (const std::exception& error) {
        outcome.problem = error.what();
        // Told before the rethrow, because nothing after it in this function would run.
        follower(outcome);
        throw;
    } catch (...) {
        outcome.problem = "Unexpected error";
        follower(outcome);
        throw;
    }
    // The call goes through the local copy, so a follower that replaces itself meanwhile does not
    // destroy the function being run. It comes before the items because it hands the outcome to
    // the stage panel, whose marks Items() asks for next.
    follower(outcome);
    if (outcome.state != nullptr) DrawPlotItems(Items(), d.state, canvas);
}

QSize MainWindow::LogicalPlotSize() const { return impl_->plotBox->size(); }

QImage MainWindow::LogicalPlotImage() {
    Impl& d = *impl_;
    // At scale 1 the canvas already has the logical size, so its picture is returned without
    // drawing again.
    if (d.plotBox->Canvas().Scale() == 1.0) return PlotImage();
    // The same settings drawn once more at scale 1, PaintBox1's logical size;
    // the window's scale factors stay those of its own plot.
    RasterCanvas canvas(d.plotBox->width(), d.plotBox->height());
    // Redraw writes to the state it is given. ShowReadoutAt turns pointer positions into values
    // with the window's own state, which must go on matching the plot on screen.
    PlotState state = d.state;
    if (platograph::Redraw(state, d.entries, d.labels, canvas, d.OverlayStates()))
        DrawPlotItems(Items(), state, canvas);
    return canvas.Image();
}

void MainWindow::SetPlotScale(double scale) {
    impl_->plotBox->SetScale(scale);
    // A failure goes to the error box and does not reach the caller.
    Guarded([this] { Redraw(); });
}

// There is one slot only: a new follower replaces the earlier one, and MadeStagePanel takes the
// slot for the panel.
void MainWindow::SetRedrawFollower(RedrawFollower follower) { impl_->follower = std::move(follower); }

// Stored only; the items appear with the next redraw.
void MainWindow::SetPlotItems(PlotItems items) { impl_->items = std::move(items); }

// The order of the list is the drawing order: the stage designer's marks, the items set from
// outside, then the measured samples.
PlotItems MainWindow::Items() const {
    const Impl& d = *impl_;
    PlotItems all;
    // A hidden panel keeps its design but leaves no marks on the plot.
    if (d.stagePanel && d.stagePanel->isVisible())
        if (auto marks = d.stagePanel->Item()) all.push_back(std::move(marks));
    all.insert(all.end(), d.items.begin(), d.items.end());
    // Measurements is made at the very end of Wire, so the pointer can still be null when a redraw
    // comes earlier.
    if (d.measurements) {
        const PlotItems measured = d.measurements->Items();
        all.insert(all.end(), measured.begin(), measured.end());
    }
    return all;
}

// Meant for changes made in the stage panel: the follower is installed together with that
// connection, so the panel learns of the failure and no error box opens.
void MainWindow::RedrawQuietly() {
    try {
        Redraw();
    } catch (...) {
        // Told to the follower already.
    }
}

// Makes the panel on first use and again if it has been destroyed; otherwise it returns the one
// that exists.
StagePanel& MainWindow::MadeStagePanel() {
    Impl& d = *impl_;
    if (!d.stagePanel) {
        d.stagePanel = new StagePanel(this);
        // The follower captures this guarded pointer, not a raw one, so a call after the panel's
        // end does nothing.
        QPointer<StagePanel> panel = d.stagePanel;
        connect(panel, &StagePanel::Changed, this, [this] { RedrawQuietly(); });
        SetRedrawFollower([panel](const RedrawOutcome& outcome) {
            if (panel && panel->isVisible()) panel->Follow(outcome);
        });
        // Sent after the connection and the follower are in place, so listeners get a panel that
        // already works with the window.
        emit StagePanelMade();
    }
    return *d.stagePanel;
}

// Only a hidden panel is placed; one already on screen stays where the user moved it and is just
// brought to the front.
void MainWindow::ShowStagePanel() {
    Impl& d = *impl_;
    MadeStagePanel();
    // Beside the top-level window (the form may sit below a menu bar).
    if (!d.stagePanel->isVisible()) d.stagePanel->PlaceBeside(*window());
    d.stagePanel->show();
    d.stagePanel->raise();
    d.stagePanel->activateWindow();
}

void MainWindow::ToggleStagePanel() {
    // Visibility decides, not existence, since a closed panel may still exist and then has to be
    // shown again.
    if (impl_->stagePanel && impl_->stagePanel->isVisible()) impl_->stagePanel->close();
    else ShowStagePanel();
}

StagePanel* MainWindow::StagePanelWindow() const { return impl_->stagePanel.data(); }

// x and y are positions in the plot widget. The text is stored in three places: as the plot's hint
// for the tracker to find, as lastReadout for CopyReadout, and as the tracker's current hint.
void MainWindow::ShowReadoutAt(int x, int y) {
    Impl& d = *impl_;
    QString hint = ToQString(CursorReadout(d.state, x, y, d.plotBox->Canvas().Height()));
    // Near a measured point, the readout gains its values.
    if (const QString point = d.measurements->ReadoutOfPoint(x, y); !point.isEmpty())
        hint += QStringLiteral("   ") + point;
    // Tips are off here, so the readout goes to the status bar and does not pop up over the
    // curves.
    SetHint(d.plotBox, hint, false);
    d.lastReadout = LongHint(hint);
    // Set without a report, then shown once by hand. When the tracker next looks at the plot it
    // finds the same text and has no change to publish.
    d.hints->SetCurrentHint(LongHint(hint));
    ShowHint();
}

void MainWindow::ShowAbout() {
    // The box frees itself when it closes.
    QPointer<AboutBox> box = new AboutBox(this, impl_->hooks.urlOpener);
    // Blocks until the box closes, and the box frees itself then, so it must not be used after
    // this call.
    box->exec();
    Redraw();
}

// Save BMP. A redraw first, so that the picture shows the current settings; a
// failed save ends the handler with its error and leaves the plot as it is;
// after saving or cancelling the plot is redrawn.
void MainWindow::SaveBmp() {
    Redraw();
    // The image and captions are made before SaveBmpPicture starts, so nothing that happens while
    // a file name is being chosen can alter them. The logical image keeps the picture's size
    // independent of the screen's scale.
    SaveBmpPicture(this, impl_->hooks.saveBmpFileName, LogicalPlotImage(), LabelCaptions(),
                   PlotFileName(impl_->state.Tube));
    Redraw();
}

// Takes the texts from the labels themselves, so the saved picture carries the captions the window
// shows; index 0 is Lbl1I or Lbl1V.
AxisLabelCaptions MainWindow::LabelCaptions() const {
    const Impl& d = *impl_;
    std::array<std::string, 5> current;
    std::array<std::string, 10> voltage;
    for (std::size_t i = 0; i < d.currentLabels.size(); ++i) current[i] = d.currentLabels[i]->text().toStdString();
    for (std::size_t i = 0; i < d.voltageLabels.size(); ++i) voltage[i] = d.voltageLabels[i]->text().toStdString();
    AxisLabelCaptions captions = WindowLabelCaptions(current, voltage);
    captions.zeroText = d.zeroLabel->text().toStdString();
    return captions;
}

// This is the live canvas, at its own scale, and the next redraw paints over it; a caller who
// wants to keep the picture needs a copy.
const QImage& MainWindow::PlotImage() const { return impl_->plotBox->Canvas().Image(); }

void MainWindow::CopyReadout() {
    Impl& d = *impl_;
    // The pointer rests on the plot and has not moved since the start: its readout first.
    const QPoint at = d.plotBox->mapFromGlobal(QCursor::pos());
    if (d.lastReadout.isEmpty() && d.plotBox->rect().contains(at)) ShowReadoutAt(at.x(), at.y());
    // With nothing read yet, the clipboard keeps what it held.
    if (d.lastReadout.isEmpty()) return;
    // Only the outer blanks go; the gap between the readout and a measured point's values stays.
    QGuiApplication::clipboard()->setText(d.lastReadout.trimmed());
}

QString MainWindow::StatusText() const { return impl_->statusBar->currentMessage(); }

PlotState& MainWindow::State() { return impl_->state; }
const PlotState& MainWindow::State() const { return impl_->state; }

std::array<std::string, 7> MainWindow::EntryTexts() const {
    std::array<std::string, 7> texts;
    for (Entry box : kAllEntries) texts[static_cast<std::size_t>(box)] = impl_->entries.Text(box);
    return texts;
}

Overlays MainWindow::OverlayStates() const { return impl_->OverlayStates(); }

void MainWindow::SetEntryTexts(const std::array<std::string, 7>& texts) {
    for (Entry box : kAllEntries) impl_->entries.SetText(box, texts[static_cast<std::size_t>(box)]);
}

void MainWindow::SetOverlayStates(const Overlays& overlays) {
    Impl& d = *impl_;
    // setChecked does not send clicked, so the plot still shows the old overlays until the caller
    // redraws.
    for (std::size_t i = 0; i < d.toggles.size(); ++i) d.toggles[i]->setChecked(overlays.*OverlayRows()[i].on);
}

std::optional<Entry> MainWindow::BoxStillTyped() const { return BoxStillBeingTyped(impl_->entries); }

QMenu* MainWindow::PlotMenu() const { return impl_->plotMenu; }

// An empty hint clears the status bar's message.
void MainWindow::ShowHint() { impl_->statusBar->showMessage(impl_->hints->CurrentHint()); }

// Runs the body and turns any exception into an error box; true means that the body finished. The
// window's signal and event handlers go through here, and a body that fails halfway is not undone.
bool MainWindow::Guarded(const std::function<void()>& body) {
    QString message;
    try {
        body();
        return true;
    } catch (...) {
        // The message is taken inside the handler, the only place where the current exception can
        // be reached. The box opens after the handler has ended, so its event loop does not run
        // with the exception still in flight.
        message = WithFullStop(MessageOf(std::current_exception()));
    }
    // The hook is looked up at the moment of failure, so one set later through Hooks() counts from
    // then on; without a hook, Qt's own modal box is used.
    ShowErrorBoxOnce([&] {
        if (impl_->hooks.errorBox)
            impl_->hooks.errorBox(this, message);
        else
            QMessageBox::critical(this, QString::fromUtf8(kApplicationTitle), message);
    });
    return false;
}

const WindowHooks& MainWindow::Hooks() const { return impl_->hooks; }
WindowHooks& MainWindow::Hooks() { return impl_->hooks; }

}  // namespace platograph
