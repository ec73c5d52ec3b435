#include "ui/measurements.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "plot/measureditem.h"

namespace platograph {

namespace {

OpenFileNamesProvider& Provider() {
    static OpenFileNamesProvider provider;
    return provider;
}

constexpr const char* kFilter =
    "Measurements (*.utd *.dat *.csv *.tsv *.txt);;All files (*)";

}  // namespace

void SetOpenFileNamesProvider(OpenFileNamesProvider provider) { Provider() = std::move(provider); }

Measurements::Measurements(QWidget& window, std::function<void()> changed)
    : QObject(&window), window_(window), changed_(std::move(changed)) {
    open_ = new QAction(QStringLiteral("Open measurements\u2026"), &window);
    open_->setObjectName(QStringLiteral("ActOpenMeasurements"));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open_->setShortcutContext(Qt::WindowShortcut);
    window.addAction(open_);
    close_ = new QAction(QStringLiteral("Close measurements"), &window);
    close_->setObjectName(QStringLiteral("ActCloseMeasurements"));
    close_->setEnabled(false);
}

void Measurements::AddTo(QMenu& menu) {
    menu.addAction(open_);
    menu.addAction(close_);
}

void Measurements::Open(const QStringList& files) {
    std::vector<Sample> read;
    for (const QString& file : files) read.push_back(ReadMeasurementFile(QFile::encodeName(file).toStdString()));
    if (read.empty()) return;
    for (Sample& s : read) {
        const MarkerShape shape = samples_.size() % 2 == 0 ? MarkerShape::Square : MarkerShape::Diamond;
        items_.push_back(std::make_shared<const MeasuredItem>(s, shape));
        samples_.push_back(std::move(s));
    }
    close_->setEnabled(true);
    changed_();
}

void Measurements::AskAndOpen() {
    const QStringList files =
        Provider() ? Provider()(&window_)
                   : QFileDialog::getOpenFileNames(&window_, QStringLiteral("Open measurements"), QString(),
                                                   QString::fromLatin1(kFilter));
    Open(files);
}

void Measurements::CloseAll() {
    if (samples_.empty()) return;
    samples_.clear();
    items_.clear();
    close_->setEnabled(false);
    changed_();
}

PlotItems Measurements::Items() const { return items_; }

QStringList DroppedFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) files.push_back(url.toLocalFile());
    return files;
}

}  // namespace platograph
