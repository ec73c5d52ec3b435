// SPDX-License-Identifier: GPL-3.0-or-later
// Work run off the GUI thread (a fit takes up to a second or two): the
// function runs on Qt's thread pool and its outcome (a value, or the message
// of what it raised) comes back on the GUI thread to `done`, unless `owner`
// is gone by then. The window stays responsive meanwhile.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace platograph {

template <typename T>
struct WorkOutcome {
    std::optional<T> value;  // set when the work returned
    std::string error;       // what() of what it raised otherwise
    bool cancelled = false;  // it raised Cancelled
};

// Starts work(); returns the watcher (a child of owner) so the caller may wait
// for it. `Cancelled` is the exception type that means the user cancelled.
template <typename Cancelled, typename T>
QFutureWatcher<WorkOutcome<T>>* RunOffGuiThread(QObject* owner, std::function<T()> work,
                                                std::function<void(WorkOutcome<T>)> done) {
    auto* watcher = new QFutureWatcher<WorkOutcome<T>>(owner);
    QObject::connect(watcher, &QFutureWatcher<WorkOutcome<T>>::finished, owner, [watcher, done = std::move(done)] {
        WorkOutcome<T> outcome = watcher->result();
        watcher->deleteLater();
        done(std::move(outcome));
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)] {
        WorkOutcome<T> outcome;
        try {
            outcome.value = work();
        } catch (const Cancelled& cancelled) {
            outcome.cancelled = true;
            outcome.error = cancelled.what();
        } catch (const std::exception& error) {
            outcome.error = error.what();
        } catch (...) {
            outcome.error = "Unexpected error";
        }
        return outcome;
    }));
    return watcher;
}

}  // namespace platograph
