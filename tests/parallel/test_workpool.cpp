// The work pool runs every index once, on as many threads as it is given,
// hands back the lowest index's exception, and runs a job started inside a
// task on that task's thread; jobs in a burst meet spinning workers, and
// the slot a job lives in is handed from job to job safely.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    // The line grows with the threads a job may wait for.
    EXPECT_EQ(pool.MinParallelPowers(), 4 * WorkPool::kMinParallelPowersPerThread);
    pool.SetThreads(8);
    EXPECT_EQ(pool.MinParallelPowers(), 8 * WorkPool::kMinParallelPowersPerThread);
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

// The small-job line drops while jobs come in a burst (the workers are
// awake), and goes back up after a pause.
TEST(WorkPool, BurstsLowerTheLine) {
    WorkPool pool(4);
    const auto job = [&] { pool.RunSized(4, 0, [](std::size_t) {}); };
    // Two jobs in a row make a burst (tried again if the machine took the
    // thread away for a millisecond in between).
    bool burst = false;
    for (int attempt = 0; attempt < 1000 && !burst; ++attempt) {
        job();
        job();
        burst = pool.InBurst();
    }
    ASSERT_TRUE(burst);
    EXPECT_EQ(pool.MinParallelPowers(), 4 * WorkPool::kHotParallelPowersPerThread);
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * WorkPool::kBurstGapNs));
    job();
    EXPECT_FALSE(pool.InBurst());
    EXPECT_EQ(pool.MinParallelPowers(), 4 * WorkPool::kMinParallelPowersPerThread);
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
