#include "ui/stagepanel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <new>

#include "design/inputs.h"
#include "design/summary.h"
#include "plot/usermessage.h"
#include "ui/distortionplot.h"
#include "ui/schematicview.h"
#include "ui/stagepanelfigures.h"

namespace platograph {

namespace {

const QColor kBrokenLimit(220, 0, 0);
constexpr int kColumns = 3;        // of the figures table: name, value with its unit, dB
constexpr int kFigureRows = 26;    // room for the group titles and the figures of two sections
constexpr int kGap = 8;            // pixels between the window and the panel

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QPoint PanelPlace(const QRect& window, const QSize& panel, const QRect& screen) {
    int x = window.right() + 1 + kGap;
    if (x + panel.width() - 1 > screen.right()) {
        const int left = window.left() - kGap - panel.width();
        x = left >= screen.left() ? left : screen.right() + 1 - panel.width();
    }
    x = std::max(x, screen.left());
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
    BuildControls();

    sweepTimer_.setSingleShot(true);
    sweepTimer_.setInterval(0);
    connect(&sweepTimer_, &QTimer::timeout, this, [this] { Sweep(); });

    rl_->installEventFilter(this);
    drive_->installEventFilter(this);
    connect(rl_, &QLineEdit::textChanged, this, &StagePanel::Changed);
    connect(bypassed_, &QCheckBox::toggled, this, &StagePanel::Changed);
    connect(drive_, &QLineEdit::textChanged, this, [this] {
        ShowDriveUnits();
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
    adjustSize();
    // Before it first shows the panel has no frame: the window's stands in.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize outer = isVisible() ? frameGeometry().size() : size() + frame;
    const QScreen* screen = window.screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(window.frameGeometry().topLeft(), QSize(1 << 20, 1 << 20));
    move(PanelPlace(window.frameGeometry(), outer, room));
}

StagePanel::~StagePanel() = default;

void StagePanel::BuildControls() {
    rl_ = new QLineEdit(this);
    rl_->setObjectName(QStringLiteral("StageRL"));
    rl_->setPlaceholderText(QStringLiteral("none"));
    rl_->setToolTip(QStringLiteral("The load after the coupling capacitor: ohms (100000 or 100k), or none"));
    bypassed_ = new QCheckBox(QStringLiteral("Rk b&ypassed"), this);
    bypassed_->setObjectName(QStringLiteral("StageBypassed"));
    bypassed_->setChecked(true);
    drive_ = new QLineEdit(QStringLiteral("1"), this);
    drive_->setObjectName(QStringLiteral("StageDrive"));
    drive_->setToolTip(QStringLiteral("The input signal's peak, V"));
    driveUnits_ = new QLabel(this);
    driveUnits_->setObjectName(QStringLiteral("StageDriveUnits"));

    auto* form = new QFormLayout;
    auto* rlRow = new QHBoxLayout;
    rlRow->addWidget(rl_);
    rlRow->addWidget(new QLabel(QStringLiteral("ohm"), this));
    form->addRow(QStringLiteral("Lo&ad RL"), rlRow);
    static_cast<QLabel*>(form->labelForField(rlRow))->setBuddy(rl_);
    form->addRow(QString(), bypassed_);
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(drive_);
    driveRow->addWidget(new QLabel(QStringLiteral("V peak"), this));
    form->addRow(QStringLiteral("&Drive"), driveRow);
    static_cast<QLabel*>(form->labelForField(driveRow))->setBuddy(drive_);
    form->addRow(QString(), driveUnits_);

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
    figures_->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("headroom")) + 14);
    figures_->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("-0.0001234 mVpk")) + 10);
    figures_->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("-123.4 dB")) + 10);
    int width = 2 * figures_->frameWidth() + figures_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < kColumns; ++column) width += figures_->columnWidth(column);
    figures_->setFixedWidth(width);
    figures_->setMinimumHeight(figures_->verticalHeader()->defaultSectionSize() * kFigureRows +
                               2 * figures_->frameWidth());

    plot_ = new DistortionPlot(this);

    plot_->setFixedWidth(schematic_->sizeHint().width());

    // The inputs and the message over the schematic and the distortion plot
    // on the left, the figures on the right.
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(message_);
    left->addWidget(schematic_);
    left->addWidget(plot_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(figures_);
    ShowDriveUnits();
    ShowSchematic(nullptr, nullptr);
    resize(layout->sizeHint());
}

void StagePanel::ShowDriveUnits() {
    try {
        const double peak = ParseDriveText(drive_->text().toStdString());
        driveUnits_->setText(QStringLiteral("%1 V rms, %2 dBV")
                                 .arg(FromUtf8(FormatSignificant(DriveRms(peak), 4)),
                                      FromUtf8(FormatSignificant(DriveDbv(peak), 4))));
    } catch (const std::exception&) {
        driveUnits_->setText(QString());
    }
}

QString StagePanel::Message() const { return message_->text(); }

void StagePanel::Follow(const RedrawOutcome& outcome) {
    design_.reset();
    item_.reset();
    summary_.clear();
    std::exception_ptr error;
    try {
        ShowSchematic(outcome.state, nullptr);
        if (outcome.state == nullptr) throw StageError("The window's entries: " + outcome.problem);
        const PlotState& state = *outcome.state;
        StageCircuit circuit;
        circuit.Bplus = state.Bplus;
        circuit.Ra = state.Ra;
        circuit.Rk = state.Rk;
        circuit.RL = ParseLoadText(rl_->text().toStdString());
        circuit.Bypassed = bypassed_->isChecked();
        const double drive = ParseDriveText(drive_->text().toStdString());
        StageDesign design = DesignStage(circuit, drive, state.Model);
        const QString summary = FromUtf8(FormatStageSummary(design));
        item_ = std::make_shared<const StageItem>(design);
        design_ = std::move(design);
        summary_ = summary;
        ShowFigures(*design_);
        ShowSchematic(outcome.state, &*design_);
        sweepTimer_.start();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        design_.reset();
        item_.reset();
        summary_.clear();
        ShowProblem(MessageOf(error));
    }
}

void StagePanel::ShowSchematic(const PlotState* state, const StageDesign* design) {
    SchematicValues values;
    if (state != nullptr) {
        const auto part = [&](const char* key, double value, const char* unit) {
            values[QString::fromLatin1(key)] = ScaledValue(value, unit, true);
        };
        part("B+", state->Bplus, "V");
        part("Ra", state->Ra, "ohm");
        part("Rk", state->Rk, "ohm");
        if (const auto rl = [&]() -> std::optional<double> {
                try {
                    return ParseLoadText(rl_->text().toStdString());
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            }();
            rl && *rl != kNoLoad)
            part("RL", *rl, "ohm");
        if (bypassed_->isChecked()) values[QStringLiteral("Ck")] = QString();
    }
    if (design != nullptr) {
        values[QStringLiteral("Vp")] = ScaledValue(design->Q.Vp, "V");
        values[QStringLiteral("Vk")] = ScaledValue(design->Q.Vk, "V");
    }
    schematic_->Show(FindSchematic("common-cathode"), std::move(values));
}

void StagePanel::ShowFigures(const StageDesign& design) {
    std::vector<MachineFigure> lines;
    for (const SummaryLine& line : StageSummaryLines(design)) {
        lines.push_back({line.Name, line.Value, line.Unit, line.Flagged});
    }

    const std::vector<DesignerFigure> figures = DesignerFigures(lines);
    figures_->clearSpans();
    figures_->setRowCount(0);
    QFont bold = figures_->font();
    bold.setBold(true);
    std::optional<FigureGroup> group;
    for (const DesignerFigure& figure : figures) {
        int row = figures_->rowCount();
        if (figure.Group != group) {
            group = figure.Group;
            figures_->insertRow(row);
            auto* title = new QTableWidgetItem(GroupTitle(figure.Group));
            title->setFont(bold);
            figures_->setItem(row, 0, title);
            figures_->setSpan(row, 0, 1, kColumns);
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
    }
    message_->setText(FromUtf8(design.Note));
    message_->setVisible(!design.Note.empty());
}

void StagePanel::ShowProblem(const QString& message) {
    sweepTimer_.stop();
    message_->setText(WithFullStop(message));
    message_->show();
    figures_->clearSpans();
    figures_->setRowCount(0);
    plot_->Clear(QStringLiteral("No stage"));
}

void StagePanel::Sweep() {
    if (!design_) return;
    std::exception_ptr error;
    try {
        plot_->SetSweep(DistortionSweep(*design_), design_->Drive);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) plot_->Clear(MessageOf(error));
}

void StagePanel::CopySummary() const {
    if (!summary_.isEmpty()) QGuiApplication::clipboard()->setText(summary_);
}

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
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && event->type() == QEvent::KeyPress && !edit->hasSelectedText() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySummary();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StagePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit Changed();
}

void StagePanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sweepTimer_.stop();
    emit Changed();
}

}  // namespace platograph
