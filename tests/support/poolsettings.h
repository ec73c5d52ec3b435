// SPDX-License-Identifier: GPL-3.0-or-later
// The shared work pool set to a thread count for a test, and back afterwards:
// with `everything` even the smallest jobs go to the workers.
#pragma once

#include "parallel/workpool.h"

namespace platograph::testing {

class PoolSettings {
public:
    PoolSettings(int threads, bool everything)
        : threads_(WorkPool::Shared().Threads()),
          min_(WorkPool::Shared().SetMinParallelPowers(everything ? 0.0 : -1.0)) {
        WorkPool::Shared().SetThreads(threads);
    }
    ~PoolSettings() {
        WorkPool::Shared().SetThreads(threads_);
        WorkPool::Shared().SetMinParallelPowers(min_);
    }
    PoolSettings(const PoolSettings&) = delete;
    PoolSettings& operator=(const PoolSettings&) = delete;

private:
    int threads_;
    double min_;
};

}  // namespace platograph::testing
