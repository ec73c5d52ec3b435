// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/measurements.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/readers.h"
#include "output/filesave.h"
#include "plot/measureditem.h"
#include "plot/pixelmap.h"
#include "ui/exportmenu.h"
#include "ui/fitdialog.h"
#include "ui/matchdialog.h"

namespace platograph {

namespace {

// "Measurements (*.utd *.dat ...);;All files (*)": every reader's extensions.
QString MeasurementFilter() {
    QStringList patterns;
    for (const std::string& extension : measure::MeasureFileExtensions())
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    return QStringLiteral("Measurements (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;All files (*)");
}
// Shared by the save and the open dialog for tubes, so both offer the same kind of file.
const QString kTubeFilter = QStringLiteral("Fitted tube (*.json)");

// The hook, when one is set, stands in for the real dialog. A cancelled dialog gives an empty
// list, which the callers take as nothing to do.
QStringList AskOpenFileNames(OpenDesign& design, const QString& title, const QString& filter) {
    QWidget* owner = &design.Window();
    if (const auto& ask = design.Hooks().openFileNames) return ask(owner, title, filter);
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

// The digits are significant ones, not decimals: with 4, 123.456 gives "123.5" and 0.5 gives
// "0.5".
QString Number(double value, int digits = 4) { return QString::number(value, 'g', digits); }

// The tube (its name, model and limits) in the plot's state; the stage
// designer, the readout, the captions and the exports take it from there.
void ApplyTube(PlotState& state, const std::optional<TubeFile>& tube) {
    // Changes the state only; UseTube follows it with the signal and the redraw.
    state.Tube = tube ? TubeOf(*tube) : Typical6H30();
}

// A dialog opened for the first time goes where it leaves the plot in sight:
// left of the window (or below it first when `below`), where the screen has room.
void PlaceBesideWindow(QWidget* dialog, const QWidget& form, bool below) {
    const QWidget& window = *form.window();  // the top level, menu bar and all
    // The dialog has not been shown yet, so it is given its size first; the placing below is
    // worked out from that size.
    dialog->adjustSize();
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize size = dialog->frameGeometry().size();
    // Both places keep a gap of 8 pixels from the window's frame.
    const QPoint left(frame.left() - 8 - size.width(), frame.top()), under(frame.left(), frame.bottom() + 8);
    QPoint at = below ? under : left;
    // The preferred place is given up for the other when it would leave the screen. With the
    // screen starting at 0, a window at 300 and a dialog 400 wide, left is 300 - 8 - 400 = -108,
    // so the dialog goes below.
    if (below ? under.y() + size.height() > room.bottom() : left.x() < room.left()) at = below ? left : under;
    // The other place may not fit either, so the position is pulled back onto the screen. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp forbids;
    // a dialog wider than the screen then starts at its left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    dialog->move(at);
}

}  // namespace

// The window is the QObject parent and deletes this object with itself. The design is kept by
// reference and must outlive it.
Measurements::Measurements(OpenDesign& design) : QObject(&design.Window()), design_(design) {
    setObjectName(QStringLiteral("Measurements"));
    QWidget& window = design.Window();
    // A pointer, because the handlers below capture by value and must reach this very design.
    OpenDesign* open = &design;
    QMenu* menu = design.PlotMenu();
    menu->addSeparator();
    // Makes one action, a child of the window under the given object name, by which the menu bar
    // finds it. Call it in menu order, as each call appends to the plot's menu.
    const auto add = [&](const char* name, const QString& text, auto handler, const QKeySequence& key = {}) {
        auto* action = new QAction(text, &window);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
            // A shortcut works only for an action that belongs to a widget; adding it to the
            // window lets the key work while the context menu is closed.
            window.addAction(action);
        }
        // Each handler runs inside Guarded, so what it throws ends in the error box and not in
        // Qt's event loop. Passing this as the context drops the connection when this object goes.
        connect(action, &QAction::triggered, this, [this, open, handler] { open->Guarded([&] { handler(*this); }); });
        menu->addAction(action);
        return action;
    };
    open_ = add("ActOpenMeasurements", QStringLiteral("Open measurements\u2026"), [](Measurements& m) { m.AskAndOpen(); },
                QKeySequence(Qt::CTRL | Qt::Key_O));
    add("ActFitMeasurements", QStringLiteral("Fit the model to a sample\u2026"), [](Measurements& m) { m.ShowFitDialog(); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    add("ActMatchSamples", QStringLiteral("Match two samples\u2026"), [](Measurements& m) { m.ShowMatchDialog(); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    close_ = add("ActCloseMeasurements", QStringLiteral("Close measurements"), [](Measurements& m) { m.CloseAll(); });
    menu->addSeparator();
    useFitted_ = add("ActUseFittedTube", QStringLiteral("Use fitted tube"), [](Measurements& m) {
        if (m.LastFitted()) m.UseTube(m.LastFitted());
    });
    useTypical_ = add("ActUseTypicalTube", QStringLiteral("Use typical 6H30"), [](Measurements& m) { m.UseTube(std::nullopt); });
    add("ActOpenTube", QStringLiteral("Open fitted tube\u2026"), [](Measurements& m) { m.OpenTubeWithDialog(); });
    saveTube_ = add("ActSaveTube", QStringLiteral("Save fitted tube\u2026"), [](Measurements& m) {
        if (m.LastFitted()) m.SaveTube(*m.LastFitted());
    });
    // Qt flips a checkable action's mark on every click, even on the tube already in use; UseTube
    // ends in UpdateActions, which sets both marks again from inUse_.
    for (QAction* a : {useFitted_, useTypical_}) a->setCheckable(true);
    UpdateActions();
}

Measurements::~Measurements() = default;

void Measurements::Open(const QStringList& files) {
    std::vector<Sample> read;
    // Everything is read before samples_ is touched, so an exception here leaves the open samples
    // as they were.
    for (const QString& file : files) read.push_back(ReadMeasurementFile(QFile::encodeName(file).toStdString()));
    if (read.empty()) return;
    for (Sample& sample : read) {
        // A replaced sample keeps its place, and with it its marker shape. The search also sees
        // samples added by this loop, so of two files with one name in the same list the later
        // wins.
        const auto same = std::find_if(samples_.begin(), samples_.end(),
                                       [&](const Sample& s) { return s.FileName == sample.FileName; });
        if (same != samples_.end())
            *same = std::move(sample);
        else
            samples_.push_back(std::move(sample));
    }
    Rebuild();
}

// Tubes are opened as they are met and samples together at the end, so a tube that raises stops
// the drop before any sample is read. Of several tubes the last stays in use.
void Measurements::OpenDropped(const QStringList& files) {
    QStringList samples;
    for (const QString& file : files) {
        if (file.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
            OpenTubeFile(file);
        else
            samples << file;
    }
    Open(samples);
}

void Measurements::AskAndOpen() {
    Open(AskOpenFileNames(design_, QStringLiteral("Open measurements"), MeasurementFilter()));
}

void Measurements::CloseAll() {
    // With nothing open there is no signal and no redraw.
    if (samples_.empty()) return;
    samples_.clear();
    Rebuild();
}

// Unlike Open, this does not look for repeated file names; an empty list is allowed and clears the
// plot.
void Measurements::SetSamples(std::vector<Sample> samples) {
    samples_ = std::move(samples);
    Rebuild();
}

// Call after every change of samples_. The items are made anew and the actions updated before the
// signal, so listeners find all of them in step; the redraw comes last. Shapes alternate by index:
// samples 0 and 2 are squares, 1 is a diamond.
void Measurements::Rebuild() {
    items_.clear();
    for (std::size_t i = 0; i < samples_.size(); ++i)
        items_.push_back(std::make_shared<const MeasuredItem>(samples_[i], i % 2 == 0 ? MarkerShape::Square
                                                                                         : MarkerShape::Diamond));
    UpdateActions();
    emit SamplesChanged();
    design_.Redraw();
}

// Derives the actions' state from samples_, inUse_ and lastFitted_; call it after changing any of
// them. setChecked does not emit triggered, so no handler runs from here.
void Measurements::UpdateActions() {
    close_->setEnabled(!samples_.empty());
    useFitted_->setEnabled(lastFitted_.has_value());
    useFitted_->setText(lastFitted_ ? QStringLiteral("Use fitted tube (%1)").arg(QString::fromStdString(lastFitted_->Name))
                                    : QStringLiteral("Use fitted tube"));
    useFitted_->setChecked(inUse_.has_value());
    useTypical_->setChecked(!inUse_.has_value());
    saveTube_->setEnabled(lastFitted_.has_value());
}

QString Measurements::ReadoutOfPoint(int x, int y) {
    const std::optional<std::pair<const Sample*, MeasuredPoint>> near = NearestPoint(x, y);
    if (!near) {
        // Hides only a tip this method put up, leaving other widgets' tips alone.
        if (tipShown_) QToolTip::hideText();
        tipShown_ = false;
        return {};
    }
    const MeasuredPoint& p = near->second;
    // All values go into one arg call, so a sample name that itself contains "%2" is not filled
    // in.
    QString text = QStringLiteral("%1: Vg %2 V, Va %3 V, Ia %4 mA")
                       .arg(QString::fromStdString(near->first->Name), Number(p.GridV), Number(p.PlateV),
                            Number(p.PlateMa));
    if (!p.Trusted) text += QStringLiteral(" (not used by a fit)");
    QToolTip::showText(QCursor::pos(), text, design_.Window().findChild<QWidget*>(QStringLiteral("PaintBox1")));
    tipShown_ = true;
    return text;
}

// The sample pointer points into samples_ and holds only until the samples next change.
std::optional<std::pair<const Sample*, MeasuredPoint>> Measurements::NearestPoint(int x, int y) const {
    const PlotState& state = design_.State();
    const QImage& image = design_.PlotImage();
    if (samples_.empty() || state.VoltsPerPixel <= 0 || state.PixelsPerMilliamp <= 0) return std::nullopt;
    const PixelMap map(state, image.height());
    const PlotFrame frame = PlotFrame::Of(state);
    // The mouse position and the map are in device pixels: at a ratio of 2, the reach of 5 becomes
    // 10.
    const double reach = kNearPointPixels * image.devicePixelRatio();
    std::optional<std::pair<const Sample*, MeasuredPoint>> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Sample& sample : samples_)
        for (const MeasuredPoint& p : sample.Points) {
            // Samples hold milliamps and the plot amps: 30 mA becomes 0.03.
            const PlotPoint at{p.PlateV, p.PlateMa / 1000.0};
            if (!frame.Contains(at)) continue;
            const double dx = map.X(at.V) - x, dy = map.Y(at.I) - y;
            // The reach is a square, so a point 5 off both ways still counts at a reach of 5.
            // Squared distances are compared, here 50, and on a tie the earlier point stays.
            if (std::fabs(dx) > reach || std::fabs(dy) > reach || dx * dx + dy * dy >= bestDistance) continue;
            bestDistance = dx * dx + dy * dy;
            best = std::pair{&sample, p};
        }
    return best;
}

void Measurements::UseTube(const std::optional<TubeFile>& tube) {
    inUse_ = tube;
    // The state must hold the new tube before the signal and the redraw, which work from it.
    ApplyTube(design_.State(), inUse_);
    UpdateActions();
    emit TubeChanged();
    design_.Redraw();
}

// Only offers the tube in the menu; the plot keeps the one in use.
void Measurements::SetLastFitted(const TubeFile& tube) {
    lastFitted_ = tube;
    UpdateActions();
}

void Measurements::SaveTube(const TubeFile& tube) {
    const ExportDialogSettings dialog{QStringLiteral("Save fitted tube"), {kTubeFilter},
                                      TubeFileNamePart(TubeOf(tube))};
    const auto chosen = AskExportFileName(design_, dialog);
    if (!chosen) return;
    // The text is complete before saving starts, so an error in making it writes no file.
    SaveBytesWhole(chosen->first, QByteArray::fromStdString(TubeFileText(tube)));
}

void Measurements::OpenTubeFile(const QString& path) {
    // The one reader of tube files: a device, a pipe, a folder or a huge file fails at once.
    const TubeFile tube = ReadTubeFileAt(QFile::encodeName(path).toStdString());
    // Reached only once the file has been read, so a failed read leaves both tubes as they were.
    SetLastFitted(tube);
    UseTube(tube);
}

void Measurements::OpenTubeWithDialog() {
    const QStringList paths = AskOpenFileNames(design_, QStringLiteral("Open fitted tube"), kTubeFilter);
    // Only the first of several chosen files is opened.
    if (!paths.isEmpty()) OpenTubeFile(paths.front());
}

namespace {

// Made on first use and placed beside the window, then brought forward.
template <typename Dialog>
Dialog* ShowDialog(QPointer<Dialog>& dialog, Measurements& measurements, bool below) {
    // The QPointer turns null when its dialog is destroyed, and then a new one is made. A dialog
    // that was merely hidden is shown again without being placed anew.
    if (!dialog) {
        dialog = new Dialog(measurements);
        PlaceBesideWindow(dialog, measurements.Design().Window(), below);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace

FitDialog* Measurements::ShowFitDialog() { return ShowDialog(fitDialog_, *this, false); }

// Prefers the place below the window, where the fit dialog prefers the left.
MatchDialog* Measurements::ShowMatchDialog() { return ShowDialog(matchDialog_, *this, true); }

QStringList DroppedFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(url.toLocalFile());
    return files;
}

}  // namespace platograph
