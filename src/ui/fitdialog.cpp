#include "ui/fitdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "fit/constants.h"
#include "ui/backgroundwork.h"
#include "ui/measurements.h"
#include "ui/schematicform.h"

namespace platograph {

namespace {

QString Figure(double value, int digits = 3) { return QString::number(value, 'g', digits); }

constexpr int kPollMs = 50;  // how often the progress bar follows the fit

}  // namespace

ResidualPlot::ResidualPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FitResiduals"));
    setMinimumSize(240, 110);
}

void ResidualPlot::SetFits(std::vector<GridVoltageFit> fits) {
    fits_ = std::move(fits);
    update();
}

QSize ResidualPlot::sizeHint() const { return {320, 130}; }

void ResidualPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(font());
    const int textH = metrics.height();
    const QRect area = rect().adjusted(40, 2 * textH + 2, -6, -(textH + 6));  // the bars' room
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, 2, width() - 8, textH), Qt::AlignLeft, QStringLiteral("RMS error per grid voltage"));
    if (fits_.empty() || area.width() <= 0 || area.height() <= 0) return;

    double top = 0;
    for (const GridVoltageFit& g : fits_) top = std::max(top, g.RmsMa);
    if (!(top > 0)) top = 1;
    // Axis: 0 and the largest value, in mA.
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.drawText(QRect(0, area.top() - textH / 2, 36, textH), Qt::AlignRight, Figure(top, 2));
    painter.drawText(QRect(0, area.bottom() - textH / 2, 36, textH), Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(0, area.bottom() + 4, 36, textH), Qt::AlignRight, QStringLiteral("mA"));

    const int n = static_cast<int>(fits_.size());
    const double slot = static_cast<double>(area.width()) / n;
    const int bar = std::max(2, static_cast<int>(slot * 0.6));
    int lastLabelRight = area.left();
    for (int i = 0; i < n; ++i) {
        const GridVoltageFit& g = fits_[static_cast<std::size_t>(i)];
        const int centre = area.left() + static_cast<int>((i + 0.5) * slot);
        const int h = static_cast<int>(std::lround(g.RmsMa / top * area.height()));
        painter.fillRect(QRect(centre - bar / 2, area.bottom() - h, bar, h), QColor(0, 114, 178));
        const QString label = Figure(g.GridV, 3);
        const int w = metrics.horizontalAdvance(label);
        if (centre - w / 2 > lastLabelRight + 2) {  // labels that would overlap are left out
            painter.drawText(QRect(centre - w / 2, area.bottom() + 3, w, textH), Qt::AlignCenter, label);
            lastLabelRight = centre + w / 2;
        }
    }
}

FitDialog::FitDialog(Measurements& measurements)
    : QDialog(&measurements.Form(), Qt::Dialog), measurements_(measurements) {
    setObjectName(QStringLiteral("FitDialog"));
    setWindowTitle(QStringLiteral("Fit the model to a sample"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    sample_ = new QComboBox(this);
    sample_->setObjectName(QStringLiteral("FitSample"));
    fit_ = new QPushButton(QStringLiteral("&Fit"), this);
    fit_->setObjectName(QStringLiteral("FitStart"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("FitCancel"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("FitProgress"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FitStatus"));
    status_->setWordWrap(true);
    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("FitFigures"));
    constants_ = new QLabel(this);
    constants_->setObjectName(QStringLiteral("FitConstants"));
    constants_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    residuals_ = new ResidualPlot(this);
    use_ = new QPushButton(QStringLiteral("&Use fitted tube"), this);
    use_->setObjectName(QStringLiteral("FitUse"));
    save_ = new QPushButton(QStringLiteral("&Save fitted tube\u2026"), this);
    save_->setObjectName(QStringLiteral("FitSave"));
    auto* typical = new QPushButton(QStringLiteral("Use &typical 6H30"), this);
    typical->setObjectName(QStringLiteral("FitTypical"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Sample:"), this));
    top->addWidget(sample_, 1);
    top->addWidget(fit_);
    top->addWidget(cancel_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(use_);
    buttons->addWidget(typical);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* results = new QHBoxLayout;
    results->addWidget(constants_);
    results->addWidget(residuals_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(figures_);
    layout->addLayout(results);
    layout->addLayout(buttons);

    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (running_) progress_->setValue(running_->permille.load());
    });
    connect(fit_, &QPushButton::clicked, this, [this] { StartFit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(use_, &QPushButton::clicked, this, [this] { measurements_.Form().Guarded([this] { UseFittedTube(); }); });
    connect(typical, &QPushButton::clicked, this,
            [this] { measurements_.Form().Guarded([this] { measurements_.UseTube(std::nullopt); }); });
    connect(save_, &QPushButton::clicked, this, [this] {
        measurements_.Form().Guarded([this] {
            if (measurements_.LastFitted()) measurements_.SaveTube(*measurements_.LastFitted());
        });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&measurements_, &Measurements::SamplesChanged, this, [this] { FillSamples(); });

    FillSamples();
    status_->setText(QStringLiteral("Choose a sample and press Fit."));
    UpdateButtons();
}

FitDialog::~FitDialog() {
    if (running_) running_->cancel = true;
}

void FitDialog::FillSamples() {
    const QString current = sample_->currentText();
    sample_->clear();
    for (const Sample& s : measurements_.Samples())
        sample_->addItem(QStringLiteral("%1 (%2 points)")
                             .arg(QString::fromStdString(s.FileName))
                             .arg(static_cast<qsizetype>(s.Points.size())));
    const int again = sample_->findText(current);
    sample_->setCurrentIndex(again >= 0 ? again : sample_->count() - 1);
    UpdateButtons();
}

void FitDialog::SelectSample(int index) { sample_->setCurrentIndex(index); }

void FitDialog::StartFit() {
    const int index = sample_->currentIndex();
    const auto& samples = measurements_.Samples();
    if (running_ || index < 0 || index >= static_cast<int>(samples.size())) return;
    // The fit works on its own copy: the samples may change while it runs.
    const auto sample = std::make_shared<const Sample>(samples[static_cast<std::size_t>(index)]);
    auto run = std::make_shared<Run>();
    running_ = run;
    progress_->setValue(0);
    status_->setText(QStringLiteral("Fitting %1\u2026").arg(QString::fromStdString(sample->FileName)));
    poll_->start();
    UpdateButtons();
    RunOffGuiThread<FitCancelled, FitReport>(
        this,
        [sample, run] {
            return FitSample(*sample, {}, [run](double fraction) {
                run->permille = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000);
                return !run->cancel.load();
            });
        },
        [this, file = QString::fromStdString(sample->FileName)](WorkOutcome<FitReport> outcome) {
            reportFile_ = file;
            if (outcome.value)
                Finished(outcome.value, QStringLiteral("The fit converged."));
            else if (outcome.cancelled)
                Finished(std::nullopt, QStringLiteral("The fit was cancelled; the tube is unchanged."));
            else
                Finished(std::nullopt, QString::fromStdString(outcome.error));
        });
}

void FitDialog::Cancel() {
    if (running_) running_->cancel = true;
}

void FitDialog::Finished(const std::optional<FitReport>& report, const QString& status) {
    running_.reset();
    poll_->stop();
    progress_->setValue(report ? 1000 : 0);
    status_->setText(status);
    if (report) {
        report_ = report;
        TubeFile tube;
        tube.Name = report->TubeName;
        tube.Model = report->Model;
        tube.SampleFile = reportFile_.toStdString();
        tube.Points = report->Points;
        tube.RmsMa = report->RmsMa;
        tube.MaxMa = report->MaxMa;
        measurements_.SetLastFitted(tube);
    }
    ShowReport();
    UpdateButtons();
    emit FitFinished();
}

void FitDialog::ShowReport() {
    if (!report_) {
        figures_->clear();
        constants_->clear();
        residuals_->SetFits({});
        return;
    }
    const FitReport& r = *report_;
    figures_->setText(QStringLiteral("%1: %2 points used \u00b7 RMS error %3 mA \u00b7 largest %4 mA")
                          .arg(QString::fromStdString(r.TubeName))
                          .arg(r.Points)
                          .arg(Figure(r.RmsMa), Figure(r.MaxMa)));
    QString table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    for (const ModelConstant& c : kModelConstants)
        table += QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;%2</td><td>&nbsp;%3</td></tr>")
                     .arg(QString::fromLatin1(c.Name), QString::number(r.Model.*c.Member, 'g', 6),
                          QString::fromLatin1(c.Unit));
    constants_->setText(table + QStringLiteral("</table>"));
    residuals_->SetFits(r.PerGrid);
}

void FitDialog::UpdateButtons() {
    fit_->setEnabled(!running_ && sample_->count() > 0);
    cancel_->setEnabled(running_ != nullptr);
    use_->setEnabled(!running_ && report_.has_value());
    save_->setEnabled(!running_ && report_.has_value());
}

QString FitDialog::StatusText() const { return status_->text(); }

void FitDialog::UseFittedTube() {
    if (measurements_.LastFitted()) measurements_.UseTube(measurements_.LastFitted());
}

}  // namespace platograph
