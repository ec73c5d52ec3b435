// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/workcontrols.h"

namespace platograph {

namespace {

// Shows one background run at a time in a dialog's widgets. Started and Ended bracket the run; in
// between, the worker and the GUI thread share only the atomics in RunState, with the timer
// copying permille to the bar and Cancel raising the flag the worker reads at its next report.
constexpr int kPollMs = 50;  // how often the progress bar follows the work

}  // namespace

WorkControls::WorkControls(QWidget* owner, const QString& name, const QString& startText)
    : owner_(owner),
      start_(new QPushButton(startText, owner)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), owner)),
      progress_(new QProgressBar(owner)),
      status_(new QLabel(owner)),
      poll_(new QTimer(owner)) {
    start_->setObjectName(name + QStringLiteral("Start"));
    cancel_->setObjectName(name + QStringLiteral("Cancel"));
    progress_->setObjectName(name + QStringLiteral("Progress"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    status_->setObjectName(name + QStringLiteral("Status"));
    status_->setWordWrap(true);
    poll_->setInterval(kPollMs);
    QObject::connect(poll_, &QTimer::timeout, owner, [this] {
        if (running_) progress_->setValue(running_->permille.load());
    });
    QObject::connect(cancel_, &QPushButton::clicked, owner, [this] { Cancel(); });
}

// Only raises the flag and does not wait; the worker holds its own reference to RunState, so that
// outlives this object.
WorkControls::~WorkControls() { Cancel(); }

void WorkControls::Cancel() {
    if (running_) running_->cancel = true;
}

void WorkControls::UpdateButtons(bool startable) {
    start_->setEnabled(!running_ && startable);
    cancel_->setEnabled(running_ != nullptr);
}

void WorkControls::Started(std::shared_ptr<RunState> run, const QString& status) {
    running_ = std::move(run);
    progress_->setValue(0);
    status_->setText(status);
    poll_->start();
    start_->setEnabled(false);
    cancel_->setEnabled(true);
}

// Start stays disabled here; the owner enables it again through UpdateButtons, which needs
// running_ already cleared.
void WorkControls::Ended(bool complete) {
    running_.reset();
    poll_->stop();
    progress_->setValue(complete ? 1000 : 0);
    cancel_->setEnabled(false);
}

}  // namespace platograph
