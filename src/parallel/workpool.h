// The program's pool of worker threads, made at first use and kept until the
// program ends. Run(count, task) calls task(i) for every i below count, on the
// pool's workers and on the calling thread, and returns when all have run;
// what the tasks write is then visible to the caller. A task never draws or
// decides order: callers compute into slots by index and use the results in
// their own order afterwards, so a result does not depend on the thread count.
// Pure C++ (std::thread): the model and design layers use it without Qt.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace platograph {

class WorkPool {
public:
    // The pool of the program: PLATOGRAPH_THREADS threads (the calling thread
    // counted, 1 to 256) when that variable holds such a number, else one per core.
    static WorkPool& Shared();
    // The thread count PLATOGRAPH_THREADS asks for, or the machine's cores.
    static int DefaultThreads();

    explicit WorkPool(int threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Threads that run a job, the calling thread included (1: everything runs on the caller).
    int Threads() const { return threads_; }
    // Stops the workers and starts threads - 1 new ones. Not while a job runs
    // (tests and benchmarks compare thread counts with it).
    void SetThreads(int threads);

    // task(i) for i = 0 .. count - 1, in any order and on any of the threads;
    // returns when every call has returned. A call from inside a task, or while
    // another thread's job holds the pool, runs on the calling thread in index
    // order. An exception leaving a task is rethrown here (the lowest index's)
    // after all calls have ended.
    template <class Task>
    void Run(std::size_t count, Task&& task) {
        using T = std::remove_reference_t<Task>;
        RunErased(count, [](void* context, std::size_t i) { (*static_cast<T*>(context))(i); },
                  const_cast<void*>(static_cast<const void*>(&task)));
    }

    // Run, when the job is large enough to gain from the workers: `powers` is
    // its estimated cost in calls of std::pow (about 20 to 40 ns each), the unit
    // the model's work is counted in. Below MinParallelPowers() the tasks run on
    // the calling thread in index order, where waking the workers costs more
    // than it saves.
    //
    // The line is kMinParallelPowersPerThread per thread of the pool (the
    // calling thread counted), measured with BM_PoolLine (bench/bench_pool.cpp:
    // a job of 2, 8 or 32 tasks of dependent pow calls, 29 ns each here, timed
    // inline and on the pool in turn; Release, medians of 3 interleaved
    // repetitions) on the 8-core development VM while other builds kept it at
    // load 7 to 9. The pool's median gain (inline / pool time) crossed 1
    // between 2000 and 3000 powers on 2 threads (0.96 to 1.08 at 2000, 1.10
    // to 1.32 at 3000), between 4000 and 6000 on 4 threads and between 8000
    // and 16000 on 8 (0.74 to 1.48 at 8000, 1.31 to 1.87 at 16000). Waking a
    // worker on that busy machine takes from 2 us to several ms, and a job
    // waits for its slowest worker: each thread adds about 1500 powers
    // (45 us) to the line. An idle machine would gain below it; a busier one
    // (load 9, a sanitizer build running) crossed 1 only near 8000 powers on
    // 2 threads and above 16000 on 8.
    static constexpr double kMinParallelPowersPerThread = 1500;
    double MinParallelPowers() const {
        const double set = minParallelPowers_.load(std::memory_order_relaxed);
        return set >= 0 ? set : kMinParallelPowersPerThread * threads_;
    }
    // Sets the line (tests set 0 to send even the smallest jobs to the
    // workers); a negative value goes back to the measured line. Returns the
    // setting before.
    double SetMinParallelPowers(double powers) {
        return minParallelPowers_.exchange(powers, std::memory_order_relaxed);
    }
    template <class Task>
    void RunSized(std::size_t count, double powers, Task&& task) {
        if (powers < MinParallelPowers()) {
            for (std::size_t i = 0; i < count; ++i) task(i);
            return;
        }
        Run(count, std::forward<Task>(task));
    }

private:
    struct Job;
    void RunErased(std::size_t count, void (*call)(void*, std::size_t), void* context);
    void Start(int threads);
    void Stop();
    void WorkerLoop();
    static void Work(Job& job);

    int threads_ = 1;
    std::atomic<double> minParallelPowers_{-1.0};  // below 0: the measured line
    std::vector<std::thread> workers_;
    std::mutex jobSlot_;  // held by the one caller whose job the workers serve
    std::mutex mutex_;    // guards job_, generation_, stop_ and the jobs' user counts
    std::condition_variable wake_;
    std::condition_variable idle_;
    Job* job_ = nullptr;
    unsigned long generation_ = 0;
    bool stop_ = false;
};

}  // namespace platograph
