// SPDX-License-Identifier: GPL-3.0-or-later
// The work pool runs every index once, on as many threads as it is given,
// hands back the lowest index's exception, runs a job started inside a task
// on that task's thread, and hands indices out in increasing order (a task
// may wait for one of lower index); a job takes the threads its size pays for,
// workers do not spin through the gaps between jobs, and the slot a job lives
// in is handed from job to job safely.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/workpool.h"

namespace platograph {
namespace {

TEST(WorkPool, EveryIndexOnceOnEveryThreadCount) {
    for (int threads : {1, 2, 8}) {
        WorkPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (std::size_t count : {0u, 1u, 7u, 1000u}) {
            std::vector<std::atomic<int>> calls(count);
            pool.Run(count, [&](std::size_t i) { calls[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << i << " of " << count;
        }
    }
}

TEST(WorkPool, SharesTheWork) {
    WorkPool pool(4);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> waiting{0};
    // Four tasks that wait for each other finish only on four threads.
    pool.Run(4, [&](std::size_t) {
        {
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        waiting.fetch_add(1);
        while (waiting.load() < 4) std::this_thread::yield();
    });
    EXPECT_EQ(seen.size(), 4u);
}

TEST(WorkPool, LowestIndexExceptionAfterAllTasks) {
    WorkPool pool(8);
    std::atomic<int> ran{0};
    try {
        pool.Run(100, [&](std::size_t i) {
            ran.fetch_add(1);
            if (i == 37 || i == 90) throw std::runtime_error("task " + std::to_string(i));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 37");
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(WorkPool, NestedJobRunsInline) {
    WorkPool pool(4);
    std::vector<std::atomic<int>> calls(64);
    pool.Run(8, [&](std::size_t i) {
        const std::thread::id self = std::this_thread::get_id();
        pool.Run(8, [&](std::size_t j) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            calls[i * 8 + j].fetch_add(1);
        });
    });
    for (auto& c : calls) EXPECT_EQ(c.load(), 1);
}

TEST(WorkPool, SmallJobsStayOnTheCaller) {
    WorkPool pool(4);
    const std::thread::id self = std::this_thread::get_id();
    pool.RunSized(16, pool.MinParallelPowers() / 2, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), self); });
    EXPECT_EQ(pool.MinParallelPowers(), 2 * WorkPool::kPowersPerThread);
}

// A job gets one thread per kPowersPerThread of its size, at most the pool's
// threads and its tasks; a line set by hand sends every job above it to all.
TEST(WorkPool, ThreadsGrowWithTheJobsSize) {
    WorkPool pool(8);
    constexpr double kPer = WorkPool::kPowersPerThread;
    const struct {
        std::size_t count;
        double powers;
        int threads;
    } cases[] = {
        {16, 0, 1},          {16, 1.99 * kPer, 1}, {16, 2 * kPer, 2},   {16, 3.5 * kPer, 3},
        {16, 100 * kPer, 8}, {3, 100 * kPer, 3},   {1, 100 * kPer, 1},  {0, 100 * kPer, 1},
        {16, std::numeric_limits<double>::infinity(), 8},               {16, std::numeric_limits<double>::quiet_NaN(), 8},
    };
    for (const auto& c : cases) EXPECT_EQ(pool.ThreadsFor(c.count, c.powers), c.threads) << c.count << " " << c.powers;
    pool.SetMinParallelPowers(0);
    EXPECT_EQ(pool.ThreadsFor(16, 0), 8);
    EXPECT_EQ(pool.ThreadsFor(5, 0), 5);
    pool.SetMinParallelPowers(-1);
    EXPECT_EQ(pool.ThreadsFor(16, 0), 1);
}

// Only the threads a job has seats for take part, however many are awake:
// a job of three threads' size never runs on four, not even right after a
// job that kept all eight busy.
TEST(WorkPool, AJobRunsOnNoMoreThreadsThanItsSizePays) {
    WorkPool pool(8);
    for (int round = 0; round < 20; ++round) {
        pool.Run(64, [](std::size_t) { std::this_thread::sleep_for(std::chrono::microseconds(20)); });
        std::mutex mutex;
        std::set<std::thread::id> threads;
        pool.RunSized(64, 3.5 * WorkPool::kPowersPerThread, [&](std::size_t) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        });
        EXPECT_LE(threads.size(), 3u) << round;
    }
}

// The CPU time of the calling thread and of the whole process, in nanoseconds.
long long CpuNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Workers spend no time between jobs that come further apart than the jobs
// last: jobs of four short tasks a few hundred microseconds apart (a user
// typing, a redraw and its drawing) cost the workers their tasks and their
// wake-ups, not a spin through every gap (which was three times the run's
// wall time, as every worker spun through the gaps).
TEST(WorkPool, WorkersDoNotSpinThroughGaps) {
    WorkPool pool(4);
    std::atomic<long long> taskCpu{0};
    const auto task = [&](std::size_t) {
        const long long start = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        volatile double x = 1;
        for (int k = 0; k < 2000; ++k) x = x * 1.0000001 + 1e-9;
        taskCpu.fetch_add(CpuNs(CLOCK_THREAD_CPUTIME_ID) - start);
    };
    pool.Run(4, task);
    const auto wallStart = std::chrono::steady_clock::now();
    const long long processStart = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const long long ownStart = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    taskCpu.store(0);
    for (int job = 0; job < 200; ++job) {
        pool.Run(4, task);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const long long wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallStart).count();
    const long long workers = (CpuNs(CLOCK_PROCESS_CPUTIME_ID) - processStart) - (CpuNs(CLOCK_THREAD_CPUTIME_ID) - ownStart);
    // The workers' CPU time besides their tasks (the caller's tasks taken off too).
    const long long spent = workers - taskCpu.load();
    EXPECT_LT(spent, wall / 2) << "workers " << workers / 1000 << " us, tasks " << taskCpu.load() / 1000
                               << " us, wall " << wall / 1000 << " us";
}

// Thousands of jobs back to back (the workers spinning between them) and
// with pauses (asleep): every index of every job runs once, with the job's
// own task and count, and each job's lowest exception comes back with it.
TEST(WorkPool, BackToBackJobsKeepTheirOwnTasks) {
    WorkPool pool(8);
    std::vector<std::atomic<int>> calls(64);
    for (int job = 0; job < 3000; ++job) {
        const std::size_t count = 2 + static_cast<std::size_t>(job % 63);
        for (std::size_t i = 0; i < count; ++i) calls[i].store(0);
        const bool throws = job % 7 == 0;
        try {
            pool.Run(count, [&, job](std::size_t i) {
                calls[i].fetch_add(1 + job);
                if (throws && i + 1 >= count / 2) throw std::runtime_error(std::to_string(job) + ":" + std::to_string(i));
            });
            EXPECT_FALSE(throws) << job;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(throws) << job;
            EXPECT_EQ(e.what(), std::to_string(job) + ":" + std::to_string(count / 2 - 1));
        }
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1 + job) << "job " << job << " index " << i;
        if (job % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

// Other work beside a job: it runs once on the caller, every index of the
// job runs once, a job it starts runs on its thread, and exceptions come in
// the order of one thread (the job's before the other work's).
TEST(WorkPool, OtherWorkBesideAJob) {
    WorkPool pool(8);
    pool.SetMinParallelPowers(0);
    const std::thread::id self = std::this_thread::get_id();
    for (int round = 0; round < 200; ++round) {
        std::vector<std::atomic<int>> calls(50);
        int meanwhile = 0;
        pool.RunSizedAlongside(
            50, 1, [&](std::size_t i) { calls[i].fetch_add(1); },
            [&] {
                ++meanwhile;
                EXPECT_EQ(std::this_thread::get_id(), self);
                pool.Run(4, [&](std::size_t) { EXPECT_EQ(std::this_thread::get_id(), self); });
            });
        EXPECT_EQ(meanwhile, 1);
        for (auto& c : calls) ASSERT_EQ(c.load(), 1) << round;
    }
    const auto outcome = [&](bool jobThrows, bool otherThrows) {
        std::atomic<int> ran{0};
        try {
            pool.RunSizedAlongside(
                20, 1,
                [&](std::size_t i) {
                    ran.fetch_add(1);
                    if (jobThrows && i == 7) throw std::runtime_error("job");
                },
                [&] {
                    if (otherThrows) throw std::runtime_error("other");
                });
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(ran.load(), 20);
            return std::string(e.what());
        }
        return std::string("none");
    };
    EXPECT_EQ(outcome(false, false), "none");
    EXPECT_EQ(outcome(true, false), "job");
    EXPECT_EQ(outcome(false, true), "other");
    EXPECT_EQ(outcome(true, true), "job");
    // A small job runs first, then the other work, both on the caller.
    pool.SetMinParallelPowers(-1);
    std::string order;
    pool.RunSizedAlongside(3, 0, [&](std::size_t i) { order += std::to_string(i); }, [&] { order += "m"; });
    EXPECT_EQ(order, "012m");
}

// A chain of tasks, each waiting for the one of the index below it to end,
// as a task may (WorkPool::Run's order). Were a higher index handed out
// before a lower one, its thread could wait for a task no thread is free to
// take: the test's own watchdog then ends the waits once no task of any
// chain has ended for kStall, and the chain reports that it stalled, so that
// a broken order fails the test instead of hanging it.
class Chain {
public:
    static constexpr std::chrono::seconds kStall{30};

    // holdFirst: task 0 waits until a task of higher index has begun too (on
    // a job with threads to spare), so that the chain runs on several threads.
    explicit Chain(std::size_t length, bool holdFirst = false) : done_(length), holdFirst_(holdFirst) {}

    void Task(std::size_t i) {
        {
            std::lock_guard lock(mutex_);
            taken_[std::this_thread::get_id()].push_back(i);
        }
        begun_.fetch_add(1);
        if (i == 0 && holdFirst_) {
            while (begun_.load() < 2 && !abandoned.load()) std::this_thread::yield();
        }
        if (i > 0) {
            while (!done_[i - 1].load(std::memory_order_acquire)) {
                if (abandoned.load()) {
                    stalled_.store(true);
                    break;
                }
                std::this_thread::yield();
            }
        }
        done_[i].store(true, std::memory_order_release);
        ended.fetch_add(1);
    }

    // Every task ran, none stalled, and each thread took its tasks in
    // increasing index order.
    void Check(const std::string& what) const {
        EXPECT_FALSE(stalled_.load()) << what << ": a task waited for one of lower index that no thread took";
        for (const auto& d : done_) ASSERT_TRUE(d.load()) << what;
        for (const auto& [thread, indices] : taken_)
            for (std::size_t k = 1; k < indices.size(); ++k) ASSERT_LT(indices[k - 1], indices[k]) << what;
    }
    std::size_t Threads() const { return taken_.size(); }

    static inline std::atomic<long> ended{0};
    static inline std::atomic<bool> abandoned{false};

private:
    std::vector<std::atomic<bool>> done_;
    bool holdFirst_;
    std::atomic<int> begun_{0};
    std::atomic<bool> stalled_{false};
    std::mutex mutex_;
    std::map<std::thread::id, std::vector<std::size_t>> taken_;
};

// Sets Chain::abandoned when no chain task ends for Chain::kStall.
class StallWatch {
public:
    StallWatch() {
        Chain::abandoned.store(false);
        thread_ = std::thread([this] {
            long seen = Chain::ended.load();
            auto last = std::chrono::steady_clock::now();
            while (!stop_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const long now = Chain::ended.load();
                if (now != seen) {
                    seen = now;
                    last = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - last > Chain::kStall) {
                    Chain::abandoned.store(true);
                }
            }
        });
    }
    ~StallWatch() {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The pool hands a job's indices out in increasing order, each to a thread
// that runs it to its end before it takes another: a task may wait for any
// task of lower index. Checked with chains on every way a job runs: on the
// workers, inline as a small job, beside other work, and from inside a task.
TEST(WorkPool, TasksMayWaitForLowerIndices) {
    StallWatch watch;
    for (int threads : {1, 2, 3, 8}) {
        WorkPool pool(threads);
        pool.SetMinParallelPowers(0);
        std::size_t mostThreads = 0;
        for (int round = 0; round < 100; ++round) {
            const std::string what = std::to_string(threads) + " threads, round " + std::to_string(round);
            {
                Chain chain(3 * static_cast<std::size_t>(threads) + 5, threads > 1);
                pool.Run(3 * static_cast<std::size_t>(threads) + 5, [&](std::size_t i) { chain.Task(i); });
                chain.Check("Run, " + what);
                mostThreads = std::max(mostThreads, chain.Threads());
            }
            {
                Chain chain(16);
                pool.SetMinParallelPowers(1e300);  // a small job: on the caller
                pool.RunSized(16, 1, [&](std::size_t i) { chain.Task(i); });
                pool.SetMinParallelPowers(0);
                chain.Check("RunSized inline, " + what);
                EXPECT_EQ(chain.Threads(), 1u);
            }
            {
                Chain chain(24), beside(8);
                pool.RunSizedAlongside(
                    24, 1, [&](std::size_t i) { chain.Task(i); },
                    [&] { pool.Run(8, [&](std::size_t i) { beside.Task(i); }); });
                chain.Check("RunSizedAlongside, " + what);
                beside.Check("a job beside a job, " + what);
            }
            {
                std::vector<std::unique_ptr<Chain>> inner(6);
                for (auto& c : inner) c = std::make_unique<Chain>(5);
                Chain outer(6);
                pool.Run(6, [&](std::size_t i) {
                    pool.Run(5, [&](std::size_t j) { inner[i]->Task(j); });
                    outer.Task(i);
                });
                outer.Check("an outer job, " + what);
                for (const auto& c : inner) c->Check("a job inside a task, " + what);
            }
        }
        // The chains did run on several threads.
        if (threads > 1) {
            EXPECT_GT(mostThreads, 1u) << threads;
        }
    }
}

TEST(WorkPool, ThreadCountFromTheEnvironment) {
    WorkPool pool(WorkPool::DefaultThreads());
    EXPECT_GE(pool.Threads(), 1);
    pool.SetThreads(3);
    EXPECT_EQ(pool.Threads(), 3);
    pool.SetThreads(0);
    EXPECT_EQ(pool.Threads(), 1);
}

}  // namespace
}  // namespace platograph
