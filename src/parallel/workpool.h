// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pool of worker threads, made at first use and kept until the
// program ends. Run(count, task) calls task(i) for every i below count, on the
// pool's workers and on the calling thread, and returns when all have run;
// what the tasks write is then visible to the caller. The indices are handed
// out in increasing order (see Run), so a task may wait for a task of lower
// index of its job. A task never draws; callers compute into slots by index
// and use the results in their own order afterwards, so a result does not
// depend on the thread count.
// Between jobs the workers sleep; a job wakes only as many as its size pays
// for, and small jobs stay on the caller. While jobs come close together a
// worker waits spinning for a short while first, never longer than the last
// job lasted, since waking a sleeping thread can cost more than a small job.
// Pure C++ (std::thread): the model and design layers use it without Qt.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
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

    // task(i) for i = 0 .. count - 1 on any of the threads; returns when
    // every call has returned. A call from inside a task, or while another
    // thread's job holds the pool, runs on the calling thread in index order.
    // An exception leaving a task is rethrown here (the lowest index's) after
    // all calls have ended.
    //
    // Order (every way of running a job: Run, RunSized, RunSizedAlongside):
    // the indices are handed out in increasing order, each to a thread that
    // runs its task to the end before it takes another, and a job run on one
    // thread runs them in index order. So a task may wait for a task of lower
    // index of the same job to end: that one has been taken by a thread that
    // does not wait for the waiting task. Never for one of higher index: it
    // may wait for a thread to take it, and on one thread it comes later.
    // Calls of different indices may run at the same time, and a task of
    // lower index may end after one of higher index (test: TasksMayWaitForLowerIndices).
    template <class Task>
    void Run(std::size_t count, Task&& task) {
        RunErased(count, Call<Task>, Context(task));
    }

    // Run, when the job is large enough to gain from the workers, on as many
    // threads as its size pays for: `powers` is its estimated cost in calls of
    // std::pow (about 12 to 40 ns each), the unit the model's work is counted
    // in. A job takes one thread (the caller) per kPowersPerThread of it, at
    // most Threads() and its task count; a job that gets one runs on the
    // calling thread in index order, where waking a worker costs more than it
    // saves. Only the workers a job has seats for are woken, and only those
    // take part: a default redraw (about 2600 powers) stays on the caller, the
    // redraw with every overlay on (5300) takes three threads, the heaviest
    // (32000) and a design (17000) all of them.
    //
    // The line was measured with BM_PoolLine (bench/bench_pool.cpp; a job of
    // 2, 8 or 32 tasks of dependent pow calls, timed inline and on the pool in
    // turn) on the 8-core development VM with the workers asleep: waking one
    // there takes about 100 us (a halted virtual core is woken through the
    // host), and from 2 us to several ms while other builds keep the machine
    // at load 7 to 9; the pool's median gain crossed 1 between 2000 and 3000
    // powers on 2 threads, 4000 and 6000 on 4 and 8000 and 16000 on 8: each
    // thread adds about kPowersPerThread to the line.
    static constexpr double kPowersPerThread = 1500;
    // A worker done with its part waits for the next job spinning only while
    // that can shorten the next job, then sleeps: for up to twice the last gap
    // between jobs plus kSpinSlackNs, and only when the jobs come that close
    // together; never longer than the last job lasted (spinning longer would
    // spend more than the job it could speed up) nor than kMaxSpinNs. The
    // caller waits for a job's last tasks spinning for no longer than the job
    // has lasted so far (and kMaxSpinNs), then asleep.
    static constexpr long long kMaxSpinNs = 50'000;
    static constexpr long long kSpinSlackNs = 5'000;
    static constexpr long long kMaxWaitSpinNs = 1'000'000;

    // The smallest job (in powers) that goes to the workers.
    double MinParallelPowers() const {
        const double set = minParallelPowers_.load(std::memory_order_relaxed);
        return set >= 0 ? set : 2 * kPowersPerThread;
    }
    // Sets the line (tests set 0 to send even the smallest jobs to the
    // workers, every one of them); a negative value goes back to the measured
    // line and its threads per size. Returns the setting before.
    double SetMinParallelPowers(double powers) {
        return minParallelPowers_.exchange(powers, std::memory_order_relaxed);
    }
    // The threads (the caller counted) a job of `count` tasks and `powers`
    // powers runs on: 1 means on the caller alone.
    //
    // What the workers earn is watched: a sized job on the workers whose
    // wall time exceeds the CPU time its threads spent on it (a job one
    // thread would have done sooner: on a machine whose cores other programs
    // keep busy, the workers come late or are taken off their cores half-way
    // through a task) halves the threads the next jobs get; one that gains
    // gives them one more. While jobs lose even on two threads, they stay on
    // the caller, and one in kProbeEvery tries two threads again.
    int ThreadsFor(std::size_t count, double powers);
    static constexpr int kProbeEvery = 16;

    template <class Task>
    void RunSized(std::size_t count, double powers, Task&& task) {
        RunOn(ThreadsFor(count, powers), true, count, Call<Task>, Context(task));
    }

    // RunSized(count, powers, task) with meanwhile() run on the calling thread
    // while the workers start on the job; the caller then works on what is
    // left and waits for the rest. Small jobs (and jobs that cannot use the
    // pool) run first, then meanwhile(), as on one thread. The job's
    // exception comes before meanwhile()'s; a job meanwhile() starts runs on
    // its thread in index order.
    template <class Task, class Meanwhile>
    void RunSizedAlongside(std::size_t count, double powers, Task&& task, Meanwhile&& meanwhile) {
        using M = std::remove_reference_t<Meanwhile>;
        RunAlongsideErased(
            count, powers, Call<Task>, Context(task), [](void* context) { (*static_cast<M*>(context))(); },
            Context(meanwhile));
    }

private:
    static constexpr std::size_t kCacheLine = 64;  // bytes
    struct Job;
    // A task object behind a plain function pointer and a context pointer.
    template <class Task>
    static void Call(void* context, std::size_t i) {
        (*static_cast<std::remove_reference_t<Task>*>(context))(i);
    }
    template <class T>
    static void* Context(T& object) {
        return const_cast<void*>(static_cast<const void*>(&object));
    }
    // Every task in index order on the calling thread, counted as a job of the jobs' clock.
    void RunInline(std::size_t count, void (*call)(void*, std::size_t), void* context);
    void RunErased(std::size_t count, void (*call)(void*, std::size_t), void* context) {
        RunOn(threads_, false, count, call, context);
    }
    // The job on `threads` threads at most (the caller counted); a `sized`
    // job's outcome moves the threads the next ones get (Judge).
    void RunOn(int threads, bool sized, std::size_t count, void (*call)(void*, std::size_t), void* context);
    void Judge(long long workNs, long long wallNs);
    void RunAlongsideErased(std::size_t count, double powers, void (*call)(void*, std::size_t), void* context,
                            void (*meanwhile)(void*), void* meanwhileContext);
    // Post opens a job to `helpers` workers (false: it cannot use them,
    // nothing done); Finish works on it with them, waits and rethrows its exception.
    bool Post(std::size_t count, int helpers, void (*call)(void*, std::size_t), void* context);
    void Finish();
    void Start(int threads);
    void Stop();
    void WorkerLoop();
    void Work();
    void NoteJobStart();
    void NoteJobEnd();
    bool JobWaiting(unsigned long seen) const;
    long long SpinWindowNs() const;
    void WakeOne();

    int threads_ = 1;
    std::atomic<double> minParallelPowers_{-1.0};  // below 0: the measured lines
    std::vector<std::thread> workers_;
    std::mutex jobSlot_;  // held by the one caller whose job the workers serve
    std::unique_ptr<Job> job_;  // the one job slot, reused
    unsigned long posted_ = 0;  // the state of the open job, while jobSlot_ is held

    // state_: the job's generation times 2, plus 1 while the job is open to
    // the workers. A worker counts itself in active_ before it reads state_,
    // and the caller closes the job before it waits for active_ to reach 0:
    // a worker either is counted or finds the job closed (both seq_cst).
    // Read by every waiting worker in its loop, written once a job: on a cache
    // line apart from the counts the workers write.
    alignas(kCacheLine) std::atomic<unsigned long> state_{0};
    std::atomic<bool> stop_{false};
    alignas(kCacheLine) std::atomic<int> active_{0};
    std::atomic<bool> callerWaiting_{false};  // the caller waits on idle_
    std::atomic<int> sleepers_{0};            // workers waiting on wake_
    std::mutex mutex_;  // for wake_ and idle_ only
    std::condition_variable wake_;
    std::condition_variable idle_;

    // The clock of the jobs (steady-clock nanoseconds): when the last job
    // ended, the gap before the latest job began, how long the last job on
    // the workers lasted and when the open one began.
    alignas(kCacheLine) std::atomic<long long> lastEndNs_{0};
    std::atomic<long long> lastGapNs_{std::numeric_limits<long long>::max()};
    std::atomic<long long> lastJobNs_{0};
    long long postedNs_ = 0;  // while jobSlot_ is held
    int postedSeats_ = 0;     // the open job's seats for workers
    bool judged_ = false;     // whether the open job is judged
    long long meanwhileCpuNs_ = 0;  // the other work's CPU time beside the open job
    // The threads sized jobs have earned (see ThreadsFor), and the count of
    // jobs kept on the caller while they earn none.
    std::atomic<int> seatCap_{1};
    std::atomic<unsigned> probe_{0};
};

}  // namespace platograph
