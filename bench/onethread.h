// SPDX-License-Identifier: GPL-3.0-or-later
// The shared work pool on one thread for the life of this object (as
// PLATOGRAPH_THREADS=1 would set it), then back to its size: a benchmark run
// this way gives, in the same run, the one-thread time its pool figures are
// held to (the CPU time of all threads against one thread's wall time).
#pragma once

#include "parallel/workpool.h"

namespace platograph {

class OnOneThread {
public:
    OnOneThread() : threads_(WorkPool::Shared().Threads()) { WorkPool::Shared().SetThreads(1); }
    ~OnOneThread() { WorkPool::Shared().SetThreads(threads_); }
    OnOneThread(const OnOneThread&) = delete;
    OnOneThread& operator=(const OnOneThread&) = delete;

private:
    int threads_;
};

}  // namespace platograph
