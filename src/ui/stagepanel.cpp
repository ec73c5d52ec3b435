#include "ui/stagepanel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <new>

#include "design/inputs.h"
#include "design/summary.h"
#include "plot/usermessage.h"
#include "ui/distortionplot.h"

namespace platograph {

namespace {

const QColor kBrokenLimit(220, 0, 0);
constexpr int kRows = 10;    // of the figures table: 19 figures in two halves
constexpr int kColumns = 3;  // name, value, unit

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

StagePanel::StagePanel(QWidget* window) : QWidget(window, Qt::Tool) {
    setObjectName(QStringLiteral("StagePanel"));
    setWindowTitle(QStringLiteral("Stage designer"));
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
    setContextMenuPolicy(Qt::ActionsContextMenu);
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

    circuit_ = new QLabel(this);
    circuit_->setObjectName(QStringLiteral("StageCircuit"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("StageMessage"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0)"));
    message_->hide();

    // The figures in two halves side by side: name, value, unit twice.
    figures_ = new QTableWidget(0, 2 * kColumns, this);
    figures_->setObjectName(QStringLiteral("StageFigures"));
    figures_->horizontalHeader()->hide();
    figures_->verticalHeader()->hide();
    figures_->verticalHeader()->setDefaultSectionSize(figures_->fontMetrics().height() + 4);
    figures_->setShowGrid(false);
    figures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->setSelectionMode(QAbstractItemView::NoSelection);
    figures_->setFocusPolicy(Qt::ClickFocus);

    plot_ = new DistortionPlot(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(circuit_);
    layout->addWidget(message_);
    layout->addWidget(figures_);
    layout->addWidget(plot_);
    ShowDriveUnits();

    // Room for every figure without scrolling.
    const int rows = figures_->verticalHeader()->defaultSectionSize() * kRows + 2 * figures_->frameWidth();
    figures_->setFixedHeight(rows);
    const QFontMetrics fm = figures_->fontMetrics();
    for (int half = 0; half < 2; ++half) {
        figures_->setColumnWidth(half * kColumns, fm.horizontalAdvance(QStringLiteral("headroom")) + 12);
        figures_->setColumnWidth(half * kColumns + 1, fm.horizontalAdvance(QStringLiteral("-0.000123456")) + 8);
        figures_->setColumnWidth(half * kColumns + 2, fm.horizontalAdvance(QStringLiteral("mA/V")) + 12);
    }
    int width = 2 * figures_->frameWidth();
    for (int column = 0; column < figures_->columnCount(); ++column) width += figures_->columnWidth(column);
    figures_->setMinimumWidth(width);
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
        if (outcome.state == nullptr) {
            circuit_->clear();
            throw StageError("The window's entries: " + outcome.problem);
        }
        const PlotState& state = *outcome.state;
        circuit_->setText(QStringLiteral("B+ %1 V, Ra %2 ohm, Rk %3 ohm")
                              .arg(FromUtf8(FormatSignificant(state.Bplus)), FromUtf8(FormatSignificant(state.Ra)),
                                   FromUtf8(FormatSignificant(state.Rk))));
        StageCircuit circuit;
        circuit.Bplus = state.Bplus;
        circuit.Ra = state.Ra;
        circuit.Rk = state.Rk;
        circuit.RL = ParseLoadText(rl_->text().toStdString());
        circuit.Bypassed = bypassed_->isChecked();
        const double drive = ParseDriveText(drive_->text().toStdString());
        StageDesign design = DesignStage(circuit, drive, state.Model);
        model_ = state.Model;
        const QString summary = FromUtf8(FormatStageSummary(design));
        item_ = std::make_shared<const StageItem>(design);
        design_ = std::move(design);
        summary_ = summary;
        ShowFigures(*design_);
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

void StagePanel::ShowFigures(const StageDesign& design) {
    const std::vector<SummaryLine> lines = StageSummaryLines(design);
    QStringList warnings;
    if (design.Q.OverVmax) warnings << QStringLiteral("Vpk is above Vmax (250 V)");
    if (design.Q.OverImax) warnings << QStringLiteral("Iq is above Imax (50 mA)");
    if (design.Q.OverWp) warnings << QStringLiteral("Pa is above Wp (4 W)");
    if (design.BeyondHeadroom) warnings << QStringLiteral("the drive is beyond the headroom: the figures include clipping");
    figures_->setRowCount(kRows);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const SummaryLine& line = lines[k];
        const int row = static_cast<int>(k) % kRows, first = static_cast<int>(k) / kRows * kColumns;
        const QString name = QString::fromLatin1(line.Name);
        const bool broken = (name == QLatin1String("Vpk") && design.Q.OverVmax) ||
                            (name == QLatin1String("Iq") && design.Q.OverImax) ||
                            (name == QLatin1String("Pa") && design.Q.OverWp) ||
                            (name == QLatin1String("headroom") && design.BeyondHeadroom);
        const QString cells[kColumns] = {name, FromUtf8(FormatSignificant(line.Value)), QString::fromLatin1(line.Unit)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (broken) item->setForeground(kBrokenLimit);
            figures_->setItem(row, first + column, item);
        }
    }
    message_->setText(warnings.isEmpty() ? QString() : warnings.join(QStringLiteral("; ")));
    message_->setVisible(!warnings.isEmpty());
}

void StagePanel::ShowProblem(const QString& message) {
    sweepTimer_.stop();
    message_->setText(WithFullStop(message));
    message_->show();
    figures_->setRowCount(0);
    plot_->Clear(QStringLiteral("No stage"));
}

void StagePanel::Sweep() {
    if (!design_) return;
    std::exception_ptr error;
    try {
        plot_->SetSweep(DistortionSweep(*design_, model_), design_->Drive);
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
