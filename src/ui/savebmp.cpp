// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/savebmp.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>


namespace platograph {

namespace {

// The preview pane's room for a picture, pixels.
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 150;

std::optional<QString> AskWithFileDialog(QWidget* owner, const SaveDialogSettings& settings) {
    SavePictureDialog dialog(owner, settings);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

// The dialog settings of Save BMP.
SaveDialogSettings SaveBmpDialogSettings(const QString& fileName) {
    return SaveDialogSettings{QStringLiteral("bmp"), QStringLiteral("Bitmaps (*.bmp)"), fileName};
}

}  // namespace

SavePictureDialog::SavePictureDialog(QWidget* owner, const SaveDialogSettings& settings)
    : QFileDialog(owner), preview_(new QLabel(this)) {
    // Qt's own dialog: the desktop's cannot take the preview pane.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(settings.defaultSuffix);
    setNameFilter(settings.filter);
    selectFile(settings.fileName);
    // QFileDialog asks before replacing an existing file unless told not to.
    setOption(QFileDialog::DontConfirmOverwrite, false);
    setSizeGripEnabled(true);

    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setFixedSize(kPreviewWidth + 2, kPreviewHeight + 2);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    // The dialog's grid holds the folder row, the file list and the name and
    // type rows; the preview takes a column of its own beside the list.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(preview_, 1, grid->columnCount(), 1, 1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { ShowPreview(path); });
}

QPixmap SavePictureDialog::Preview() const { return preview_->pixmap(); }

void SavePictureDialog::ShowPreview(const QString& path) {
    // A name typed without its extension names the file the dialog would save.
    QString file = path;
    if (!QFileInfo(file).isFile() && !path.isEmpty() && !defaultSuffix().isEmpty())
        file = path + QLatin1Char('.') + defaultSuffix();
    QImage picture;
    if (QFileInfo(file).isFile()) {
        QImageReader reader(file);
        const QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            // Large pictures are read at the size they are shown.
            const QSize shown = size.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio);
            if (shown.width() < size.width()) reader.setScaledSize(shown.expandedTo(QSize(1, 1)));
        }
        picture = reader.read();
    }
    if (picture.isNull()) {
        preview_->clear();
        return;
    }
    preview_->setPixmap(QPixmap::fromImage(picture));
}

void SaveBmpPicture(QWidget* owner, const SaveFileNameAsker& askFileName, const QImage& plot,
                    const AxisLabelCaptions& labels, const QString& suggestedName) {
    const QImage picture = BuildSavePicture(plot, labels);
    const SaveDialogSettings settings = SaveBmpDialogSettings(suggestedName);
    const std::optional<QString> fileName =
        askFileName ? askFileName(owner, settings) : AskWithFileDialog(owner, settings);
    if (fileName) SaveBmpFile(picture, *fileName);
}

}  // namespace platograph
