// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of a dialog that runs one piece of work at a time off the GUI
// thread (a fit, a match of two samples): a start button, a cancel button, a
// progress bar and a status line. The work reports the fraction it has done
// through the function it is given, which answers false once Cancel is pressed;
// the work then raises its cancellation and the run ends as cancelled (as it
// does when Cancel comes after the work's last report: its result is dropped).
#pragma once

#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "ui/backgroundwork.h"

namespace platograph {

// How far along the work is, from 0 to 1; false asks it to stop.
using WorkProgressReport = std::function<bool(double fraction)>;

class WorkControls {
public:
    // The widgets, children of owner, named <name>Start, <name>Cancel,
    // <name>Progress and <name>Status.
    WorkControls(QWidget* owner, const QString& name, const QString& startText);
    ~WorkControls();
    WorkControls(const WorkControls&) = delete;
    WorkControls& operator=(const WorkControls&) = delete;

    QPushButton* StartButton() const { return start_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* StatusLine() const { return status_; }

    bool Running() const { return running_ != nullptr; }
    // Asks the running work to stop.
    void Cancel();
    // Start enabled when no work runs and startable; Cancel while work runs.
    void UpdateButtons(bool startable);

    // Runs work off the GUI thread, saying status meanwhile; done gets its
    // outcome on the GUI thread after the controls are back at rest (the bar
    // full when the work returned, empty otherwise). Nothing while work runs.
    template <typename Cancelled, typename T>
    void Run(const QString& status, std::function<T(const WorkProgressReport&)> work,
             std::function<void(WorkOutcome<T>)> done) {
        if (running_) return;
        auto run = std::make_shared<RunState>();
        Started(run, status);
        RunOffGuiThread<Cancelled, T>(
            owner_,
            [run, work = std::move(work)] {
                return work([run](double fraction) {
                    run->permille = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000);
                    return !run->cancel.load();
                });
            },
            [this, run, done = std::move(done)](WorkOutcome<T> outcome) {
                // Cancel pressed while the work showed as running cancels it,
                // even when the work had just finished on its thread.
                if (run->cancel.load() && outcome.value) {
                    outcome.value.reset();
                    outcome.cancelled = true;
                }
                Ended(outcome.value.has_value());
                done(std::move(outcome));
            });
    }

private:
    struct RunState {
        std::atomic<bool> cancel{false};
        std::atomic<int> permille{0};
    };
    void Started(std::shared_ptr<RunState> run, const QString& status);
    void Ended(bool complete);

    QWidget* owner_;
    QPushButton* start_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QLabel* status_;
    QTimer* poll_;
    std::shared_ptr<RunState> running_;
};

}  // namespace platograph
