#include "ui/stagepanel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <new>

#include "design/inputs.h"
#include "design/summary.h"
#include "plot/stageoverlay.h"
#include "ui/distortionplot.h"

namespace platograph {

namespace {

const QColor kBrokenLimit(220, 0, 0);

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The message of whatever a stage raised.
QString MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of system resources");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

}  // namespace

StagePanel::StagePanel(QWidget* window) : QWidget(window, Qt::Tool) {
    setObjectName(QStringLiteral("StagePanel"));
    setWindowTitle(QStringLiteral("Stage designer"));
    BuildControls();

    sweepTimer_.setSingleShot(true);
    sweepTimer_.setInterval(0);
    connect(&sweepTimer_, &QTimer::timeout, this, [this] { Sweep(); });

    connect(rl_, &QLineEdit::textChanged, this, &StagePanel::Changed);
    connect(bypassed_, &QCheckBox::toggled, this, &StagePanel::Changed);
    connect(drive_, &QLineEdit::textChanged, this, [this] {
        ShowDriveUnits();
        emit Changed();
    });

    auto* copy = new QAction(QStringLiteral("Copy summary"), this);
    copy->setObjectName(QStringLiteral("ActCopySummary"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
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
    bypassed_ = new QCheckBox(QStringLiteral("Rk &bypassed"), this);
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
    form->addRow(QStringLiteral("R&L"), rlRow);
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

    figures_ = new QTableWidget(0, 3, this);
    figures_->setObjectName(QStringLiteral("StageFigures"));
    figures_->setHorizontalHeaderLabels({QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("unit")});
    figures_->verticalHeader()->hide();
    figures_->verticalHeader()->setDefaultSectionSize(figures_->fontMetrics().height() + 4);
    figures_->horizontalHeader()->setStretchLastSection(true);
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->setSelectionMode(QAbstractItemView::NoSelection);
    figures_->setFocusPolicy(Qt::ClickFocus);

    plot_ = new DistortionPlot(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(circuit_);
    layout->addWidget(message_);
    layout->addWidget(figures_, 1);
    layout->addWidget(plot_);
    ShowDriveUnits();

    // Room for every figure without scrolling.
    figures_->setRowCount(19);
    const int rows = figures_->verticalHeader()->defaultSectionSize() * 19 + figures_->horizontalHeader()->sizeHint().height() + 4;
    figures_->setMinimumHeight(rows);
    figures_->setRowCount(0);
    resize(320, rows + 360);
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

void StagePanel::Follow(const RedrawOutcome& outcome, Canvas& canvas) {
    design_.reset();
    summary_.clear();
    std::exception_ptr error;
    try {
        if (outcome.state == nullptr) throw StageError("The window's entries: " + outcome.problem);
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
        DrawStageOverlay(state, design, canvas);
        design_ = std::move(design);
        summary_ = summary;
        ShowFigures(*design_);
        sweepTimer_.start();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        design_.reset();
        summary_.clear();
        ShowProblem(MessageOf(error));
    }
}

void StagePanel::ShowFigures(const StageDesign& design) {
    const std::vector<SummaryLine> lines = StageSummaryLines(design);
    figures_->setRowCount(static_cast<int>(lines.size()));
    QStringList warnings;
    if (design.Q.OverVmax) warnings << QStringLiteral("Vpk is above Vmax (250 V)");
    if (design.Q.OverImax) warnings << QStringLiteral("Iq is above Imax (50 mA)");
    if (design.Q.OverWp) warnings << QStringLiteral("Pa is above Wp (4 W)");
    if (design.BeyondHeadroom) warnings << QStringLiteral("the drive is beyond the headroom: the figures include clipping");
    for (int row = 0; row < figures_->rowCount(); ++row) {
        const SummaryLine& line = lines[static_cast<std::size_t>(row)];
        const QString name = QString::fromLatin1(line.Name);
        const bool broken = (name == QLatin1String("Vpk") && design.Q.OverVmax) ||
                            (name == QLatin1String("Iq") && design.Q.OverImax) ||
                            (name == QLatin1String("Pa") && design.Q.OverWp) ||
                            (name == QLatin1String("headroom") && design.BeyondHeadroom);
        const QString cells[3] = {name, FromUtf8(FormatSignificant(line.Value)), QString::fromLatin1(line.Unit)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (broken) item->setForeground(kBrokenLimit);
            figures_->setItem(row, column, item);
        }
    }
    figures_->resizeColumnToContents(0);
    figures_->setColumnWidth(1, std::max(figures_->columnWidth(1), figures_->fontMetrics().horizontalAdvance(QStringLiteral("-0.000123456")) + 12));
    figures_->setEnabled(true);
    message_->setText(warnings.isEmpty() ? QString() : warnings.join(QStringLiteral("; ")));
    message_->setVisible(!warnings.isEmpty());
}

void StagePanel::ShowProblem(const QString& message) {
    sweepTimer_.stop();
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    message_->setText(text);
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
