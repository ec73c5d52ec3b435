#include "ui/savebmp.h"

#include <QFileDialog>
#include <QLabel>

#include "ui/schematicform.h"

namespace platograph {

namespace {

SaveFileNameProvider& ProviderHook() {
    static SaveFileNameProvider provider;
    return provider;
}

std::optional<QString> AskWithFileDialog(QWidget* owner, const SaveDialogSettings& settings) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    dialog.setNameFilter(settings.filter);
    dialog.selectFile(settings.fileName);
    // QFileDialog asks before replacing an existing file unless told not to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

QLabel& Label(const QWidget& form, const QString& name) {
    auto* label = form.findChild<QLabel*>(name);
    if (label == nullptr) throw std::logic_error("The window has no label " + name.toStdString());
    return *label;
}

// The dialog settings of Save BMP.
SaveDialogSettings SaveBmpDialogSettings() {
    return SaveDialogSettings{QStringLiteral("bmp"), QStringLiteral("Bitmaps (*.bmp)"),
                              QStringLiteral("Plate curves for 6H30")};
}

}  // namespace

void SetSaveFileNameProvider(SaveFileNameProvider provider) { ProviderHook() = std::move(provider); }

AxisLabelCaptions AxisLabelCaptionsOf(const QWidget& form) {
    AxisLabelCaptions captions;
    for (int k = 1; k <= 5; ++k) {
        const QLabel& label = Label(form, QStringLiteral("Lbl%1I").arg(k));
        const auto i = static_cast<std::size_t>(k - 1);
        captions.currentLefts[i] = label.mapTo(&form, QPoint(0, 0)).x();
        captions.currentTexts[i] = label.text().toStdString();
    }
    captions.zeroText = Label(form, QStringLiteral("LblZero")).text().toStdString();
    for (int k = 1; k <= 10; ++k)
        captions.voltageTexts[static_cast<std::size_t>(k - 1)] =
            Label(form, QStringLiteral("Lbl%1V").arg(k)).text().toStdString();
    return captions;
}

// Save BMP. A redraw first, so that the picture shows the current settings;
// the picture lives only inside this press of the button. A failed save ends
// the handler with its error (shown by the window's error box) and leaves the
// plot as it is; after saving or cancelling the plot is redrawn.
void TSchematicForm::SpeedButton2Click() {
    DrawGridLines();
    std::optional<QString> fileName;
    {
        const QImage picture = BuildSavePicture(PlotImage(), AxisLabelCaptionsOf(*this));
        const SaveDialogSettings settings = SaveBmpDialogSettings();
        fileName = ProviderHook() ? ProviderHook()(this, settings) : AskWithFileDialog(this, settings);
        if (fileName) SaveBmpFile(picture, *fileName);
    }
    DrawGridLines();
}

}  // namespace platograph
