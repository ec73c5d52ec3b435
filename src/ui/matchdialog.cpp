// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/matchdialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "fit/reportlines.h"
#include "ui/measurements.h"
#include "ui/opendesign.h"

namespace platograph {

namespace {

// Lets the user pick two measured samples and an operating point, has both fitted and compared
// through work_, and shows the outcome as a status line and an HTML table. The constructor builds
// the widgets, and FillSamples then keeps both sample lists in step with the Measurements object.
// StartMatch hands work_ a job that sees only copied inputs, and a completion callback that stores
// report_ and names_ before ShowReport reads them.
QString Figure(double value, int digits = 4) { return QString::number(value, 'g', digits); }

// The range is set before the value because a new QDoubleSpinBox stops at 99.99 and would clamp a
// larger start value. One decimal also applies to values set from code, so 1.23 becomes 1.2.
QDoubleSpinBox* SpinBox(QWidget* parent, const char* name, double low, double high, double value, const QString& unit) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setDecimals(1);
    box->setValue(value);
    box->setSuffix(unit);
    return box;
}

}  // namespace

// Keeps a reference to measurements, which must therefore outlive the dialog; the design's window
// becomes the parent and so owns it.
MatchDialog::MatchDialog(Measurements& measurements)
    : QDialog(&measurements.Design().Window(), Qt::Dialog),
      measurements_(measurements),
      work_(this, QStringLiteral("Match"), QStringLiteral("&Match")) {
    setObjectName(QStringLiteral("MatchDialog"));
    setWindowTitle(QStringLiteral("Match two samples"));
    a_ = new QComboBox(this);
    a_->setObjectName(QStringLiteral("MatchA"));
    b_ = new QComboBox(this);
    b_->setObjectName(QStringLiteral("MatchB"));
    const MatchPoint typical;
    plateV_ = SpinBox(this, "MatchPlateV", 1, 1000, typical.PlateV, QStringLiteral(" V"));
    plateMa_ = SpinBox(this, "MatchPlateMa", 0.1, 500, typical.PlateMa, QStringLiteral(" mA"));
    work_.StatusLine()->setText(QStringLiteral("Choose two samples and press Match."));
    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("MatchFigures"));
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = new QPushButton(QStringLiteral("Close"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sample A:"), a_);
    form->addRow(QStringLiteral("Sample B:"), b_);
    auto* at = new QHBoxLayout;
    at->addWidget(plateV_);
    at->addWidget(plateMa_);
    form->addRow(QStringLiteral("Operating point:"), at);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(work_.StartButton());
    buttons->addWidget(work_.ProgressBar(), 1);
    buttons->addWidget(work_.CancelButton());
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(work_.StatusLine());
    layout->addWidget(figures_);
    layout->addStretch(1);

    connect(work_.StartButton(), &QPushButton::clicked, this, [this] { StartMatch(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&measurements_, &Measurements::SamplesChanged, this, [this] { FillSamples(); });
    // The signal reports only later changes, so the lists get their first fill here, once both
    // boxes exist.
    FillSamples();
}

// Refills both boxes and restores each choice by its text, since positions can shift when samples
// come or go. If file names repeat, the first match is chosen.
void MatchDialog::FillSamples() {
    for (QComboBox* box : {a_, b_}) {
        const QString current = box->currentText();
        box->clear();
        for (const Sample& s : measurements_.Samples()) box->addItem(QString::fromStdString(s.FileName));
        // Adding to an empty box selects its first item, so a failed search must set -1 here for
        // the defaults below to apply.
        box->setCurrentIndex(box->findText(current));
    }
    const int n = a_->count();
    // A box without a choice falls back to the end of the list: with three samples A gets index 1
    // and B index 2, with one both get 0.
    if (a_->currentIndex() < 0 && n > 0) a_->setCurrentIndex(n >= 2 ? n - 2 : 0);
    if (b_->currentIndex() < 0 && n > 0) b_->setCurrentIndex(n - 1);
    UpdateButtons();
}

// Counting a_ is enough because both boxes hold the same items. One sample suffices, as both may
// point to it.
void MatchDialog::UpdateButtons() { work_.UpdateButtons(a_->count() > 0); }

// Only presets the inputs and starts nothing. The indexes follow the order of Samples(), and the
// spin boxes clamp the point to their ranges, so 1200 V becomes 1000 V.
void MatchDialog::Choose(int a, int b, const MatchPoint& at) {
    a_->setCurrentIndex(a);
    b_->setCurrentIndex(b);
    plateV_->setValue(at.PlateV);
    plateMa_->setValue(at.PlateMa);
}

void MatchDialog::StartMatch() {
    const auto& samples = measurements_.Samples();
    const int ia = a_->currentIndex(), ib = b_->currentIndex();
    // An index is -1 while its box has no choice, and the upper bounds protect the element
    // accesses below.
    if (Running() || ia < 0 || ib < 0 || ia >= static_cast<int>(samples.size()) || ib >= static_cast<int>(samples.size()))
        return;
    // The fits work on their own copies: the samples may change while they run.
    const auto a = std::make_shared<const Sample>(samples[static_cast<std::size_t>(ia)]);
    const auto b = std::make_shared<const Sample>(samples[static_cast<std::size_t>(ib)]);
    const MatchPoint at{plateV_->value(), plateMa_->value()};
    // The job captures no this, only the shared copies and the point, so later edits in the dialog
    // cannot reach it.
    work_.Run<FitCancelled, MatchReport>(
        QStringLiteral("Fitting %1 and %2\u2026")
            .arg(QString::fromStdString(a->FileName), QString::fromStdString(b->FileName)),
        [a, b, at](const WorkProgressReport& progress) { return MatchSamples(*a, *b, at, std::nullopt, progress); },
        [this, names = std::array{QString::fromStdString(a->Name), QString::fromStdString(b->Name)}](
            WorkOutcome<MatchReport> outcome) {
            // A cancelled run leaves report_, names_ and the displayed figures as the previous
            // match left them.
            if (outcome.cancelled) {
                work_.StatusLine()->setText(QStringLiteral("The match was cancelled."));
            } else {
                // On failure the value is empty, so this drops the old report and ShowReport
                // clears the table. The names are stored with it so that the headings stay right
                // when the boxes change.
                report_ = outcome.value;
                names_[0] = names[0];
                names_[1] = names[1];
                work_.StatusLine()->setText(outcome.value ? QStringLiteral("Both samples fitted and compared.")
                                                          : QString::fromStdString(outcome.error));
                ShowReport();
            }
            UpdateButtons();
            // Emitted last, after cancellation and failure too, so listeners find the report and
            // status already updated.
            emit MatchFinished();
        });
    UpdateButtons();
}

// Built from report_ rather than the label's HTML; empty before the first success and after a
// failed match.
QString MatchDialog::FiguresText() const {
    return report_ ? QString::fromStdString(MatchReportLines(*report_)) : QString();
}

void MatchDialog::ShowReport() {
    if (!report_) {
        figures_->clear();
        return;
    }
    const MatchReport& m = *report_;
    // The four-argument arg() substitutes in one pass, so a sample name containing "%2" is not
    // expanded again.
    const auto row = [](const QString& name, const QString& a, const QString& b, const QString& unit) {
        return QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;&nbsp;%2</td><td align=\"right\">&nbsp;&nbsp;%3</td>"
                              "<td>&nbsp;%4</td></tr>")
            .arg(name, a, b, unit);
    };
    QString html = QStringLiteral("<p>At %1 V and %2 mA:</p><table cellspacing=\"0\" cellpadding=\"1\">")
                       .arg(Figure(plateV_->value()), Figure(plateMa_->value()));
    // Names are escaped because the label renders HTML, where a "<" in a name would be read as
    // markup.
    html += row(QString(), QStringLiteral("<b>%1</b>").arg(names_[0].toHtmlEscaped()),
                QStringLiteral("<b>%1</b>").arg(names_[1].toHtmlEscaped()), QString());
    html += row(QStringLiteral("Grid voltage"), Figure(m.A.GridV), Figure(m.B.GridV), QStringLiteral("V"));
    html += row(QStringLiteral("gm"), Figure(m.A.GmMaPerV), Figure(m.B.GmMaPerV), QStringLiteral("mA/V"));
    html += row(QStringLiteral("mu"), Figure(m.A.Mu), Figure(m.B.Mu), QString());
    // Four significant digits in 'g' format switch to an exponent for larger values: 7700 stays
    // 7700, while 62500 shows as 6.25e+04.
    html += row(QStringLiteral("rp"), Figure(m.A.RpOhm), Figure(m.B.RpOhm), QStringLiteral("\u03a9"));
    html += row(QStringLiteral("Fit RMS error"), Figure(m.FitA.RmsMa, 3), Figure(m.FitB.RmsMa, 3), QStringLiteral("mA"));
    // Each arg() call takes the lowest markers left: the first fills %1 to %4, the point count %5,
    // the last %6 to %8. Reordering the calls would put figures in the wrong places.
    html += QStringLiteral("</table><p>Over %1 to %2 V and %3 to %4 mA (%5 points):<br>"
                           "grid voltage difference RMS %6 V<br>"
                           "with the mean difference of %7 V removed: %8 V</p>")
                .arg(Figure(m.Region.PlateV1), Figure(m.Region.PlateV2), Figure(m.Region.PlateMa1),
                     Figure(m.Region.PlateMa2))
                .arg(m.Distance.Points)
                .arg(Figure(m.Distance.RmsV, 3), Figure(m.Distance.MeanV, 3), Figure(m.Distance.RmsOffsetRemovedV, 3));
    figures_->setText(html);
}

QString MatchDialog::StatusText() const { return work_.StatusLine()->text(); }

}  // namespace platograph
