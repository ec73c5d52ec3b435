// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fitdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fit/constants.h"
#include "ui/measurements.h"
#include "ui/opendesign.h"

namespace platograph {

namespace {

// Lets the user fit the tube model to a chosen sample and shows the result. StartFit hands a copy
// of the sample to work_, whose outcome comes back to Finished; that stores the report, passes the
// tube to measurements_ and refreshes labels, bars and buttons. Using and saving then take the
// tube from measurements_.LastFitted(), while report_ feeds the display and decides whether those
// buttons are enabled. ResidualPlot draws one bar for each grid voltage of the report.
QString Figure(double value, int digits = 3) { return QString::number(value, 'g', digits); }

// "MuExponent, DiodeRatio"
std::string Joined(const std::vector<std::string>& names) {
    // The separator goes before each name but the first; an empty list gives an empty text.
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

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
    // The left margin holds the axis figures, the top one the title, the bottom one the grid
    // voltages.
    const QRect area = rect().adjusted(40, 2 * textH + 2, -6, -(textH + 6));  // the bars' room
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, 2, width() - 8, textH), Qt::AlignLeft, QStringLiteral("RMS error per grid voltage"));
    // With no fits or no room, the frame and title stand alone. Going on with no fits would divide
    // by n = 0 below.
    if (fits_.empty() || area.width() <= 0 || area.height() <= 0) return;

    double top = 0;
    for (const GridVoltageFit& g : fits_) top = std::max(top, g.RmsMa);
    // When every error is 0 the scale becomes 1 mA, so the bar heights do not divide by zero.
    if (!(top > 0)) top = 1;
    // Axis: 0 and the largest value, in mA.
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.drawText(QRect(0, area.top() - textH / 2, 36, textH), Qt::AlignRight, Figure(top, 2));
    painter.drawText(QRect(0, area.bottom() - textH / 2, 36, textH), Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(0, area.bottom() + 4, 36, textH), Qt::AlignRight, QStringLiteral("mA"));

    const int n = static_cast<int>(fits_.size());
    // Kept as a fraction so that rounding does not add up across the bars. An area 274 pixels wide
    // with 10 fits gives slots of 27.4, bars 16 wide and centres 13, 41 and so on from the left
    // edge.
    const double slot = static_cast<double>(area.width()) / n;
    const int bar = std::max(2, static_cast<int>(slot * 0.6));
    int lastLabelRight = area.left();
    for (int i = 0; i < n; ++i) {
        const GridVoltageFit& g = fits_[static_cast<std::size_t>(i)];
        const int centre = area.left() + static_cast<int>((i + 0.5) * slot);
        // The largest error fills the full height; 0.5 mA under a top of 2 mA in an area 80 high
        // gives 20 pixels.
        const int h = static_cast<int>(std::lround(g.RmsMa / top * area.height()));
        painter.fillRect(QRect(centre - bar / 2, area.bottom() - h, bar, h), QColor(0, 114, 178));
        const QString label = Figure(g.GridV, 3);
        const int w = metrics.horizontalAdvance(label);
        if (centre - w / 2 > lastLabelRight + 2) {  // labels that would overlap are left out
            painter.drawText(QRect(centre - w / 2, area.bottom() + 3, w, textH), Qt::AlignCenter, label);
            // Moves on only when a label is drawn, so one left out does not push out the next. It
            // starts at the axis, so the first label must clear that too.
            lastLabelRight = centre + w / 2;
        }
    }
}

// The dialog keeps a reference to measurements, which must outlive it. The widgets are made first,
// then laid out, then connected, and the sample list is filled last.
FitDialog::FitDialog(Measurements& measurements)
    : QDialog(&measurements.Design().Window(), Qt::Dialog),
      measurements_(measurements),
      work_(this, QStringLiteral("Fit"), QStringLiteral("&Fit")) {
    setObjectName(QStringLiteral("FitDialog"));
    setWindowTitle(QStringLiteral("Fit the model to a sample"));
    // Closing only hides the dialog, so its last report is still there when it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    sample_ = new QComboBox(this);
    sample_->setObjectName(QStringLiteral("FitSample"));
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
    top->addWidget(work_.StartButton());
    top->addWidget(work_.CancelButton());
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
    layout->addWidget(work_.ProgressBar());
    layout->addWidget(work_.StatusLine());
    layout->addWidget(figures_);
    layout->addLayout(results);
    layout->addLayout(buttons);

    connect(work_.StartButton(), &QPushButton::clicked, this, [this] { StartFit(); });
    // The button handlers run inside Guarded, so that an error they raise is dealt with by the
    // window and does not escape into Qt's event loop.
    connect(use_, &QPushButton::clicked, this, [this] { measurements_.Design().Guarded([this] { UseFittedTube(); }); });
    connect(typical, &QPushButton::clicked, this,
            [this] { measurements_.Design().Guarded([this] { measurements_.UseTube(std::nullopt); }); });
    connect(save_, &QPushButton::clicked, this, [this] {
        measurements_.Design().Guarded([this] {
            // The button is enabled by report_, but the tube comes from measurements_, so its
            // presence is checked here before it is dereferenced.
            if (measurements_.LastFitted()) measurements_.SaveTube(*measurements_.LastFitted());
        });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&measurements_, &Measurements::SamplesChanged, this, [this] { FillSamples(); });

    // Must come after use_ and save_ are made, since FillSamples ends in UpdateButtons, which sets
    // both.
    FillSamples();
    work_.StatusLine()->setText(QStringLiteral("Choose a sample and press Fit."));
    UpdateButtons();
}

FitDialog::~FitDialog() = default;

void FitDialog::FillSamples() {
    // Read before clear(), which would lose it. The choice is found again by its text, file name
    // and point count together, so a sample whose count changed counts as a new one.
    const QString current = sample_->currentText();
    sample_->clear();
    // Items stand in the order of Samples(), because StartFit uses the combo's index to pick the
    // sample.
    for (const Sample& s : measurements_.Samples())
        sample_->addItem(QStringLiteral("%1 (%2 points)")
                             .arg(QString::fromStdString(s.FileName))
                             .arg(static_cast<qsizetype>(s.Points.size())));
    const int again = sample_->findText(current);
    // If the earlier choice is gone, the last sample is chosen. An empty list gives 0 - 1 = -1,
    // which is no selection.
    sample_->setCurrentIndex(again >= 0 ? again : sample_->count() - 1);
    UpdateButtons();
}

void FitDialog::SelectSample(int index) { sample_->setCurrentIndex(index); }

void FitDialog::StartFit() {
    const int index = sample_->currentIndex();
    const auto& samples = measurements_.Samples();
    // The index is -1 when nothing is selected. A second start while a fit runs is ignored.
    if (Running() || index < 0 || index >= static_cast<int>(samples.size())) return;
    // The fit works on its own copy: the samples may change while it runs.
    const auto sample = std::make_shared<const Sample>(samples[static_cast<std::size_t>(index)]);
    // The first function does the fit and holds only the shared sample, nothing of the dialog. The
    // second takes the outcome and is the one that touches the widgets.
    work_.Run<FitCancelled, FitReport>(
        QStringLiteral("Fitting %1\u2026").arg(QString::fromStdString(sample->FileName)),
        [sample](const WorkProgressReport& progress) { return FitSample(*sample, {}, progress); },
        [this, file = QString::fromStdString(sample->FileName)](WorkOutcome<FitReport> outcome) {
            // Set before Finished, which copies it into the tube. The name was captured at the
            // start, so choosing another sample during the fit does not change it.
            reportFile_ = file;
            if (outcome.value)
                Finished(outcome.value, QStringLiteral("The fit converged."));
            else if (outcome.cancelled)
                Finished(std::nullopt, QStringLiteral("The fit was cancelled; the tube is unchanged."));
            else
                Finished(std::nullopt, QString::fromStdString(outcome.error));
        });
    // Called once the work has been started, so that the use and save buttons are off while it
    // runs.
    UpdateButtons();
}

// Without a report, only the status line changes: an earlier report and its tube stay on display
// and can still be used after a cancelled or failed fit.
void FitDialog::Finished(const std::optional<FitReport>& report, const QString& status) {
    work_.StatusLine()->setText(status);
    if (report) {
        report_ = report;
        TubeFile tube;
        tube.Name = report->TubeName;
        tube.Model = report->Model;
        tube.SampleFile = reportFile_.toStdString();
        tube.Points = report->Points;
        tube.RmsMa = report->RmsMa;
        tube.MaxMa = report->MaxMa;
        // Shared through measurements_, because UseFittedTube and the save button read the tube
        // back from there.
        measurements_.SetLastFitted(tube);
    }
    ShowReport();
    UpdateButtons();
    // Emitted last, so a receiver finds the labels and buttons already up to date. It is sent
    // after a cancelled or failed fit too.
    emit FitFinished();
}

void FitDialog::ShowReport() {
    // No fit has succeeded yet, so the labels and bars are emptied.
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
                          .arg(Figure(r.RmsMa), Figure(r.MaxMa)) +
                      (r.AtBound.empty() ? QString()
                                         : QStringLiteral(" \u00b7 on a bound: %1")
                                               .arg(QString::fromStdString(Joined(r.AtBound)))));
    QString table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    // The rows follow kModelConstants, each value read through the entry's member pointer, so a
    // constant added to that table shows up here without further change.
    for (const ModelConstant& c : kModelConstants)
        table += QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;%2</td><td>&nbsp;%3</td></tr>")
                     .arg(QString::fromLatin1(c.Name), QString::number(r.Model.*c.Member, 'g', 6),
                          QString::fromLatin1(c.Unit));
    constants_->setText(table + QStringLiteral("</table>"));
    residuals_->SetFits(r.PerGrid);
}

// Starting needs at least one sample; using and saving need a report and no running fit. It has to
// be called after any of these changes, as FillSamples, StartFit and Finished do.
void FitDialog::UpdateButtons() {
    work_.UpdateButtons(sample_->count() > 0);
    use_->setEnabled(!Running() && report_.has_value());
    save_->setEnabled(!Running() && report_.has_value());
}

QString FitDialog::StatusText() const { return work_.StatusLine()->text(); }

void FitDialog::UseFittedTube() {
    // The check matters because an empty value means something else to UseTube: the typical tube's
    // button passes std::nullopt.
    if (measurements_.LastFitted()) measurements_.UseTube(measurements_.LastFitted());
}

}  // namespace platograph
