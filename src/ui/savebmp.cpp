#include "ui/savebmp.h"

#include <QFileDialog>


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

// The dialog settings of Save BMP.
SaveDialogSettings SaveBmpDialogSettings() {
    return SaveDialogSettings{QStringLiteral("bmp"), QStringLiteral("Bitmaps (*.bmp)"),
                              QStringLiteral("Plate curves for 6H30")};
}

}  // namespace

void SetSaveFileNameProvider(SaveFileNameProvider provider) { ProviderHook() = std::move(provider); }

void SaveBmpPicture(QWidget* owner, const QImage& plot, const AxisLabelCaptions& labels) {
    const QImage picture = BuildSavePicture(plot, labels);
    const SaveDialogSettings settings = SaveBmpDialogSettings();
    const std::optional<QString> fileName =
        ProviderHook() ? ProviderHook()(owner, settings) : AskWithFileDialog(owner, settings);
    if (fileName) SaveBmpFile(picture, *fileName);
}

}  // namespace platograph
