// SPDX-License-Identifier: GPL-3.0-or-later
// The window's design taken into a document and put back (see windowdesign.h).
#include "ui/windowdesign.h"

#include "measure/sample.h"
#include "ui/mainwindow.h"
#include "ui/measurements.h"

namespace platograph {

DesignDocument TakeDesign(const MainWindow& window) {
    DesignDocument design;
    design.Entries = window.EntryTexts();
    design.Tube = window.State().Tube;
    design.Samples = window.MeasuredSamples().Samples();
    return design;
}

void ApplyDesign(MainWindow& window, const DesignDocument& design) {
    (void)window;
    (void)design;
}

void OpenDesignOrSample(MainWindow& window, const QString& path) {
    const std::string file = path.toStdString();
    if (FileLooksLikeDesign(file)) ApplyDesign(window, ReadDesignFile(file));
    else window.MeasuredSamples().Open({path});
}

}  // namespace platograph
