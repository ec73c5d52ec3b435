// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frequencygroup.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>
#include <string_view>

#include "output/filesave.h"
#include "ui/exportmenu.h"
#include "ui/opendesign.h"
#include "ui/stagepanelfigures.h"

namespace platograph {

namespace {

const char* const kFigureLabels[] = {"f low (-3 dB)", "f high (-3 dB)", "Cin at 1 kHz", "PSRR at 100 Hz",
                                     "Noise at 1 kHz"};

}  // namespace

// The key is compared by its text, so any pointer to equal characters works; a key that matches
// none of the five gives an empty string instead of an error.
QString FrequencyFigureText(const char* key, const AcSummary& figures) {
    const std::string_view name = key;
    // A frequency that is not above zero has no number to show, so a limit in words takes its
    // place; 0 reads "below 1 mHz", not "0 Hz".
    if (name == "f_low") return figures.FLowHz > 0 ? ScaledValue(figures.FLowHz, "Hz") : QStringLiteral("below 1 mHz");
    if (name == "f_high") return figures.FHighHz > 0 ? ScaledValue(figures.FHighHz, "Hz") : QStringLiteral("above 1 GHz");
    if (name == "cin_1k") return FourDigits(figures.Cin1kPf) + QStringLiteral(" pF");
    if (name == "psrr_100")
        return figures.Psrr100Db <= kNoRipple ? QStringLiteral("no ripple") : FourDigits(figures.Psrr100Db) + QStringLiteral(" dB");
    if (name == "noise_1k") return FourDigits(figures.Noise1kNv) + QString::fromUtf8(" nV/\u221aHz");
    return {};
}

FrequencyGroup::FrequencyGroup(OpenDesign* design, QWidget* parent)
    : QWidget(parent), design_(design) {
    setObjectName(QStringLiteral("StageFrequency"));
    form_ = new QFormLayout;
    auto* shown = new QFormLayout;
    // One index k ties label, key and figures_ together, so both tables and the array must keep
    // the same order and length; Show and FigureText rely on this too.
    for (int k = 0; k < 5; ++k) {
        figures_[k] = new QLabel(this);
        figures_[k]->setObjectName(QStringLiteral("StageAc_") + QString::fromLatin1(kFrequencyFigureKeys[k]));
        figures_[k]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->addRow(QString::fromLatin1(kFigureLabels[k]), figures_[k]);
    }
    plot_ = new BodePlot(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addLayout(shown);
    layout->addWidget(plot_, 1);

    // Each action is a child of the plot and is listed on it; with Qt::ActionsContextMenu, Qt
    // builds the menu from that list. The member pointer is captured by value because it is called
    // long after the constructor has returned.
    const auto add = [this](const char* name, const QString& text, void (FrequencyGroup::*handler)()) {
        auto* action = new QAction(text, plot_);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        plot_->addAction(action);
    };
    add("ActBodePng", QStringLiteral("Export Bode plot as PNG…"), &FrequencyGroup::ExportPng);
    add("ActBodeSvg", QStringLiteral("Export Bode plot as SVG…"), &FrequencyGroup::ExportSvg);
    add("ActBodeCsv", QStringLiteral("Export frequency response as CSV…"), &FrequencyGroup::ExportCsv);
    plot_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The CSV is kept as a function and runs only on export, so whatever it captures must stay valid
// until the next Show or Clear replaces it.
void FrequencyGroup::Show(BodeResponse response, const AcSummary& figures, std::function<std::string()> csv) {
    for (int k = 0; k < 5; ++k) figures_[k]->setText(FrequencyFigureText(kFrequencyFigureKeys[k], figures));
    plot_->SetResponse(std::move(response));
    csv_ = std::move(csv);
}

// Dropping csv_ also releases what the function had captured.
void FrequencyGroup::Clear(const QString& note) {
    for (QLabel* figure : figures_) figure->clear();
    plot_->Clear(note);
    csv_ = nullptr;
}

QString FrequencyGroup::FigureText(const char* key) const {
    for (int k = 0; k < 5; ++k)
        if (std::string_view(kFrequencyFigureKeys[k]) == key) return figures_[k]->text();
    return {};
}

// The throw is made inside the window's guard, and `bytes` runs only once a file name is chosen,
// so a cancelled dialog renders and writes nothing.
void FrequencyGroup::Export(const QString& title, const QString& filter, const std::function<QByteArray()>& bytes) {
    if (design_ == nullptr) return;
    design_->Guarded([&] {
        // Checked before the dialog, so nobody picks a file name for a plot without points.
        if (plot_->Response().Points.empty()) throw std::runtime_error("There is no frequency response to export: " + plot_->Note().toStdString());
        const auto chosen = AskExportFileName(*design_, {title, {filter}, QStringLiteral("Bode plot")});
        if (chosen) SaveBytesWhole(chosen->first, bytes());
    });
}

void FrequencyGroup::ExportPng() {
    Export(QStringLiteral("Export Bode plot"), QStringLiteral("PNG picture (*.png)"), [this] { return plot_->Png(); });
}

void FrequencyGroup::ExportSvg() {
    Export(QStringLiteral("Export Bode plot"), QStringLiteral("SVG picture (*.svg)"), [this] { return plot_->Svg(); });
}

// The test of csv_ matters because calling an empty std::function throws std::bad_function_call.
void FrequencyGroup::ExportCsv() {
    Export(QStringLiteral("Export frequency response as CSV"), QStringLiteral("CSV frequency response (*.csv)"),
           [this] { return QByteArray::fromStdString(csv_ ? csv_() : std::string()); });
}

}  // namespace platograph
