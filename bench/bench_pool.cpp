// SPDX-License-Identifier: GPL-3.0-or-later
// Where the work pool starts to pay: a job of `tasks` tasks that together
// make `powers` dependent calls of std::pow (the unit WorkPool::RunSized
// counts jobs in), run on the calling thread alone and on the pool in turn,
// each iteration. The counters give both times and the pool's gain
// (inline / pool); the smallest job whose gain stays above 1 on a given
// number of threads gives the size each thread must pay for
// (WorkPool::kPowersPerThread: RunSized gives a job one thread per that
// many powers). `pause_us` is the time the thread sleeps before each pool
// run, untimed: 0 keeps the jobs close together (the workers may still be
// spinning), 3000 lets them fall asleep first.
//
//   taskset -c 7 platograph-bench --threads=1 --benchmark_filter=PoolLine   # one core
//   platograph-bench --threads=8 --benchmark_filter=PoolLine                # the pool
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "parallel/workpool.h"

namespace {

using platograph::WorkPool;

// n dependent powers of about the plate current's size (Ep^1.34 and the law's exponent).
double PowerChain(std::size_t n, std::size_t seed) {
    double x = 100.0 + static_cast<double>(seed);
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double p = std::pow(x, 1.34);
        sum += p;
        x = 100.0 + 1e-3 * p;
    }
    return sum;
}

void BM_PoolLine(benchmark::State& state) {
    const auto powers = static_cast<std::size_t>(state.range(0));
    const auto tasks = static_cast<std::size_t>(state.range(1));
    const auto pause = std::chrono::microseconds(state.range(2));
    const std::size_t each = std::max<std::size_t>(1, powers / tasks);
    std::vector<double> slots(tasks);
    const auto task = [&](std::size_t i) { slots[i] = PowerChain(each, i); };
    using Clock = std::chrono::steady_clock;
    double inlineNs = 0, poolNs = 0;
    bool poolFirst = false;
    for (auto _ : state) {
        // Alternate which path runs first, so that neither always finds the
        // caches and the workers as the other left them.
        poolFirst = !poolFirst;
        for (int pass = 0; pass < 2; ++pass) {
            const bool onPool = (pass == 0) == poolFirst;
            if (onPool && pause.count() > 0) std::this_thread::sleep_for(pause);
            const auto start = Clock::now();
            if (onPool) {
                WorkPool::Shared().Run(tasks, task);
            } else {
                for (std::size_t i = 0; i < tasks; ++i) task(i);
            }
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            (onPool ? poolNs : inlineNs) += ns;
        }
        benchmark::DoNotOptimize(slots.data());
    }
    using benchmark::Counter;
    state.counters["inline_us"] = Counter(inlineNs / 1e3, Counter::kAvgIterations);
    state.counters["pool_us"] = Counter(poolNs / 1e3, Counter::kAvgIterations);
    state.counters["gain"] = poolNs > 0 ? inlineNs / poolNs : 0;
    state.counters["threads"] = WorkPool::Shared().Threads();
}
BENCHMARK(BM_PoolLine)
    ->ArgsProduct({{250, 500, 1000, 1500, 2000, 3000, 4000, 6000, 8000, 16000, 32000}, {2, 8, 32}, {0, 3000}})
    ->ArgNames({"powers", "tasks", "pause_us"})
    ->Unit(benchmark::kMicrosecond);

// One power of the chain above, for the figure of a job's length in time.
void BM_PowerChain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PowerChain(1000, 0));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PowerChain)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Jobs back to back, as the designer gives them: one long task (the first,
// `long_powers` powers) beside seven short ones (100 powers each). Workers
// done with a short task must still be awake when the next job comes, after
// the long task ends, or the next job's short tasks start tens of
// microseconds late (a worker woken from sleep, on a virtual machine) and
// the job takes that much longer than its long task. Seen on the 8-core
// development VM, 8 threads, long task of 4000 powers (110 us): 127 to 131 us
// a job while workers slept once their own part was done (the short tasks
// started 48 us late), 110 us spinning to the job's end (2 us late). No
// counters: every benchmark's counters must match in scripts/bench.sh's CSV.
//
//   platograph-bench --threads=8 --benchmark_filter=PoolUneven
void BM_PoolUnevenJobs(benchmark::State& state) {
    const auto longPowers = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kTasks = 8, kShortPowers = 100;
    std::vector<double> slots(kTasks);
    for (auto _ : state) {
        WorkPool::Shared().Run(kTasks,
                               [&](std::size_t i) { slots[i] = PowerChain(i == 0 ? longPowers : kShortPowers, i); });
        benchmark::DoNotOptimize(slots.data());
    }
}
BENCHMARK(BM_PoolUnevenJobs)->Arg(1000)->Arg(4000)->ArgName("long_powers")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
