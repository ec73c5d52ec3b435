// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/exportmenu.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <stdexcept>

#include "export/curvedata.h"
#include "export/spicemodel.h"
#include "output/curvedatasettings.h"
#include "output/filesave.h"
#include "output/identity.h"

namespace platograph {

namespace {

std::optional<ExportChoice> AskWithFileDialog(QWidget* owner, const ExportDialogSettings& settings) {
    QFileDialog dialog(owner, settings.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(settings.filters);
    // A name typed without an extension gets the chosen type's before the
    // dialog asks about replacing a file of that name.
    const auto suffixOf = [](const QString& filter) { return WithFilterExtension(QString(), filter).mid(1); };
    if (!settings.filters.isEmpty()) dialog.setDefaultSuffix(suffixOf(settings.filters.front()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(settings.fileName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    const auto filter = static_cast<int>(settings.filters.indexOf(dialog.selectedNameFilter()));
    return ExportChoice{chosen.front(), filter < 0 ? 0 : filter};
}

bool AskWithPrintDialog(QWidget* owner, QPrinter& printer) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

// The extensions a filter lists, in order: "ngspice model (*.cir *.lib)" gives cir, lib.
QStringList FilterExtensions(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList extensions;
    for (auto it = pattern.globalMatch(filter); it.hasNext();) extensions << it.next().captured(1);
    return extensions;
}

bool HasExtensionOf(const QString& fileName, const QString& filter) {
    for (const QString& extension : FilterExtensions(filter))
        if (fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive)) return true;
    return false;
}

// The chosen file, with the chosen type's extension; nothing when cancelled.
// A typed name ending in another offered type's extension chooses that type.
std::optional<std::pair<QString, int>> AskFileName(OpenDesign& design, const ExportDialogSettings& settings) {
    const auto& ask = design.Hooks().exportFileName;
    QWidget* owner = &design.Window();
    const std::optional<ExportChoice> choice = ask ? ask(owner, settings) : AskWithFileDialog(owner, settings);
    if (!choice) return std::nullopt;
    int filter = choice->filter >= 0 && choice->filter < settings.filters.size() ? choice->filter : 0;
    if (!HasExtensionOf(choice->fileName, settings.filters[filter]))
        for (int other = 0; other < settings.filters.size(); ++other)
            if (HasExtensionOf(choice->fileName, settings.filters[other])) {
                filter = other;
                break;
            }
    return std::pair{WithFilterExtension(choice->fileName, settings.filters[filter]), filter};
}


// The picture's file types, in the order of the dialog's list.
enum class PictureType { Png1, Png2, Png4, Svg, Pdf };

QByteArray ToBytes(const std::string& text) { return QByteArray::fromStdString(text); }

// Redraws, and refuses to export settings the window draws nothing for (a box
// still being typed), as the command does, before any dialog opens.
void RedrawForExport(OpenDesign& design) {
    design.Redraw();
    if (const auto typed = design.BoxStillTyped())
        throw std::runtime_error(StillTypedMessage(*typed, design.EntryTexts()[static_cast<std::size_t>(*typed)]));
}

// An entry box takes Ctrl+E for itself (the caret to the end of the line, in
// the X11 key bindings) before a window shortcut sees it; the window's export shortcuts come
// first instead, so that they work wherever the focus is.
class ShortcutsFirst : public QObject {
public:
    ShortcutsFirst(QList<QKeySequence> keys, QObject* parent) : QObject(parent), keys_(std::move(keys)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
            // Not taken by the box: the shortcut map goes on to the window's action.
            if (keys_.contains(pressed)) return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QKeySequence> keys_;
};

}  // namespace

QString WithFilterExtension(const QString& fileName, const QString& filter) {
    if (HasExtensionOf(fileName, filter)) return fileName;
    const QStringList extensions = FilterExtensions(filter);
    return extensions.isEmpty() ? fileName : fileName + QLatin1Char('.') + extensions.front();
}

PictureSettings WindowPictureSettings(const OpenDesign& design) {
    PictureSettings settings;
    settings.texts = design.EntryTexts();
    settings.overlays = design.OverlayStates();
    settings.tube = design.State().Tube;
    settings.plotWidth = design.LogicalPlotSize().width();
    settings.plotHeight = design.LogicalPlotSize().height();
    settings.caption = true;
    // What the window draws over its plot goes with the picture (the stage
    // designer's marks while its panel shows them).
    settings.items = design.Items();
    return settings;
}

void ExportPicture(OpenDesign& design) {
    RedrawForExport(design);
    const ExportDialogSettings dialog{QStringLiteral("Export picture"),
                                      {QStringLiteral("PNG picture (*.png)"),
                                       QStringLiteral("PNG picture, twice the pixels (*.png)"),
                                       QStringLiteral("PNG picture, four times the pixels (*.png)"),
                                       QStringLiteral("SVG picture (*.svg)"), QStringLiteral("PDF document (*.pdf)")},
                                      PlotFileName(design.State().Tube)};
    const auto chosen = AskFileName(design, dialog);
    if (!chosen) return;
    const PictureSettings picture = WindowPictureSettings(design);
    QByteArray bytes;
    switch (static_cast<PictureType>(chosen->second)) {
        case PictureType::Png1: bytes = PicturePng(picture, 1); break;
        case PictureType::Png2: bytes = PicturePng(picture, 2); break;
        case PictureType::Png4: bytes = PicturePng(picture, 4); break;
        case PictureType::Svg: bytes = PictureSvg(picture); break;
        case PictureType::Pdf: bytes = PicturePdf(picture); break;
    }
    SaveBytesWhole(chosen->first, bytes);
}

void PrintPlot(OpenDesign& design) {
    RedrawForExport(design);
    const PictureSettings picture = WindowPictureSettings(design);
    // Raises the faults of the entries before the dialog opens.
    const Picture check(picture);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PlotFileName(picture.tube));
    const auto& ask = design.Hooks().printDialog;
    QWidget* owner = &design.Window();
    const bool print = ask ? ask(owner, printer) : AskWithPrintDialog(owner, printer);
    if (print) PrintPicture(picture, printer);
}

void ExportCurveData(OpenDesign& design) {
    RedrawForExport(design);
    const ExportDialogSettings dialog{QStringLiteral("Export curves as CSV"),
                                      {QStringLiteral("CSV curve data (*.csv)")},
                                      PlotFileName(design.State().Tube)};
    const auto chosen = AskFileName(design, dialog);
    if (!chosen) return;
    SaveBytesWhole(chosen->first, ToBytes(CurveDataCsv(CurveDataSettingsOf(design.State(), design.OverlayStates()))));
}

void ExportSpiceModel(OpenDesign& design) {
    const ExportDialogSettings dialog{QStringLiteral("Export SPICE model"),
                                      {QStringLiteral("ngspice model (*.cir *.lib)"),
                                       QStringLiteral("LTspice model (*.lib)")},
                                      QString::fromStdString(SpiceSubcircuitName(design.State().Tube.Name))};
    const auto chosen = AskFileName(design, dialog);
    if (!chosen) return;
    const SpiceDialect dialect = chosen->second == 1 ? SpiceDialect::LTspice : SpiceDialect::Ngspice;
    SaveBytesWhole(chosen->first,
                   ToBytes(SpiceModelText(design.State().Tube, dialect, ProgramVersion().toStdString())));
}

std::optional<std::pair<QString, int>> AskExportFileName(OpenDesign& design, const ExportDialogSettings& settings) {
    return AskFileName(design, settings);
}

QMenu* BuildPlotMenu(OpenDesign& design, QWidget* plot) {
    QWidget& window = design.Window();
    auto* menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("PlotMenu"));
    const auto add = [&](const char* name, const QString& text, void (*handler)(OpenDesign&),
                         const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, &window,
                         [&design, handler] { design.Guarded([&] { handler(design); }); });
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
            window.addAction(action);
        }
        return action;
    };
    add("ActExportPicture", QStringLiteral("Export picture…"), ExportPicture, QKeySequence(Qt::CTRL | Qt::Key_E));
    add("ActPrint", QStringLiteral("Print…"), PrintPlot, QKeySequence(Qt::CTRL | Qt::Key_P));
    menu->addSeparator();
    add("ActExportCsv", QStringLiteral("Export curves as CSV…"), ExportCurveData);
    add("ActExportSpice", QStringLiteral("Export SPICE model…"), ExportSpiceModel);
    menu->addSeparator();
    // Copy readout is the window's own Ctrl+C action where it has one.
    if (auto* copy = window.findChild<QAction*>(QStringLiteral("ActCopyReadout"), Qt::FindDirectChildrenOnly))
        menu->addAction(copy);
    else
        add("ActCopyReadout", QStringLiteral("Copy readout"), [](OpenDesign& d) { d.CopyReadout(); });

    auto* first = new ShortcutsFirst({QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_P)}, menu);
    // An editable combo box hands the shortcut query to its line edit directly.
    for (QComboBox* box : window.findChildren<QComboBox*>()) box->installEventFilter(first);
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) box->installEventFilter(first);

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(plot, &QWidget::customContextMenuRequested, menu,
                     [menu, plot](const QPoint& at) { menu->popup(plot->mapToGlobal(at)); });
    return menu;
}

}  // namespace platograph
