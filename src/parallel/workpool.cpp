// SPDX-License-Identifier: GPL-3.0-or-later
#include "parallel/workpool.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace platograph {

namespace {

constexpr int kMaxThreads = 256;

// Set on the pool's workers: a job started from inside a task runs inline.
thread_local bool tlInsideTask = false;

}  // namespace

// The job slot: written by the caller while the job is closed and no worker
// is counted in active_, read by the workers while it is open.
struct WorkPool::Job {
    void (*call)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    // Taken by every thread for every task: on a cache line of its own, so
    // that taking an index does not take the fields above from the others.
    alignas(kCacheLine) std::atomic<std::size_t> next{0};
    alignas(kCacheLine) std::mutex errorMutex;
    std::size_t errorIndex = std::numeric_limits<std::size_t>::max();
    std::exception_ptr error;
};

namespace {

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A hint to the core that this thread is waiting in a loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

int WorkPool::DefaultThreads() {
    if (const char* text = std::getenv("PLATOGRAPH_THREADS"); text && *text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

WorkPool& WorkPool::Shared() {
    static WorkPool& pool = [] () -> WorkPool& {
        static WorkPool made(DefaultThreads());
        // PLATOGRAPH_MIN_PARALLEL_POWERS (scripts/tsan.sh sets 0) moves the line
        // below which jobs stay on the calling thread.
        if (const char* text = std::getenv("PLATOGRAPH_MIN_PARALLEL_POWERS"); text && *text) {
            char* end = nullptr;
            const double powers = std::strtod(text, &end);
            if (*end == '\0' && powers >= 0) made.SetMinParallelPowers(powers);
        }
        return made;
    }();
    return pool;
}

WorkPool::WorkPool(int threads) : job_(std::make_unique<Job>()) { Start(threads); }

WorkPool::~WorkPool() { Stop(); }

void WorkPool::SetThreads(int threads) {
    std::lock_guard slot(jobSlot_);
    Stop();
    Start(threads);
}

void WorkPool::Start(int threads) {
    threads_ = std::clamp(threads, 1, kMaxThreads);
    stop_.store(false);
    workers_.reserve(static_cast<std::size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void WorkPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

// Only the jobs of threads outside the pool's tasks count: a job started
// inside a task is part of that task.
void WorkPool::NoteJobStart() {
    if (tlInsideTask) return;
    const long long now = NowNs();
    lastGapNs_.store(now - lastEndNs_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void WorkPool::NoteJobEnd() {
    if (!tlInsideTask) lastEndNs_.store(NowNs(), std::memory_order_relaxed);
}

long long WorkPool::SpinWindowNs() const {
    const long long gap = lastGapNs_.load(std::memory_order_relaxed);
    if (gap > kBurstGapNs) return 0;
    return std::min(2 * std::max(gap, 0LL) + kSpinSlackNs, kBurstGapNs);
}

bool WorkPool::JobWaiting(unsigned long seen) const {
    const unsigned long state = state_.load(std::memory_order_acquire);
    return (state & 1) != 0 && state != seen;
}

void WorkPool::Work() {
    Job& job = *job_;
    const auto call = job.call;
    void* const context = job.context;
    const std::size_t count = job.count;
    for (;;) {
        const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return;
        try {
            call(context, i);
        } catch (...) {
            std::lock_guard lock(job.errorMutex);
            if (i < job.errorIndex) {
                job.errorIndex = i;
                job.error = std::current_exception();
            }
        }
    }
}

void WorkPool::WorkerLoop() {
    tlInsideTask = true;
    unsigned long seen = 0;  // the state of the last job served
    for (;;) {
        // Wait for a job: spinning for a while when jobs come in a burst, then
        // asleep. The window counts from the end of the job just served: a
        // worker done with its part while other threads are still on longer
        // tasks spins on until they are done (for up to kBurstGapNs), since
        // the next job of a burst comes a gap after this one ends, and a
        // worker asleep by then starts its tasks tens of microseconds late.
        const long long window = SpinWindowNs();
        if (window > 0) {
            const long long start = NowNs();
            long long deadline = start + window;
            for (int k = 1; !JobWaiting(seen) && !stop_.load(std::memory_order_relaxed); ++k) {
                CpuRelax();
                if (k % 64 != 0) continue;
                const long long now = NowNs();
                const bool running =
                    state_.load(std::memory_order_relaxed) == seen || active_.load(std::memory_order_relaxed) > 0;
                if (running && now - start < kBurstGapNs) deadline = now + window;
                if (now > deadline) break;
            }
        }
        if (!JobWaiting(seen)) {
            std::unique_lock lock(mutex_);
            sleepers_.fetch_add(1);
            wake_.wait(lock, [&] { return stop_.load() || JobWaiting(seen); });
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        // Count in, then make sure the job is still the open one seen.
        active_.fetch_add(1);
        const unsigned long state = state_.load();
        if ((state & 1) != 0 && state != seen) {
            seen = state;
            Work();
        }
        if (active_.fetch_sub(1) == 1 && callerWaiting_.load()) {
            std::lock_guard lock(mutex_);
            idle_.notify_all();
        }
    }
}

bool WorkPool::Post(std::size_t count, void (*call)(void*, std::size_t), void* context) {
    if (count <= 1 || tlInsideTask || threads_ == 1 || !jobSlot_.try_lock()) return false;
    NoteJobStart();
    // The slot is closed and no worker is counted in: fill it, then open it.
    Job& job = *job_;
    job.call = call;
    job.context = context;
    job.count = count;
    job.next.store(0, std::memory_order_relaxed);
    job.errorIndex = std::numeric_limits<std::size_t>::max();
    job.error = nullptr;
    posted_ = (state_.load(std::memory_order_relaxed) | 1) + 2;  // the next odd value
    state_.store(posted_);
    // Sleeping workers are woken, only as many as the job can use besides the
    // caller: on a busy machine every thread woken for nothing takes a core's
    // time slice from the threads that work. Spinning ones see the job at once.
    if (sleepers_.load() > 0) {
        const std::size_t helpers = std::min(count - 1, workers_.size());
        std::lock_guard lock(mutex_);
        if (helpers == workers_.size()) {
            wake_.notify_all();
        } else {
            for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
        }
    }
    return true;
}

void WorkPool::Finish() {
    // The caller works too; when it finds no index left, every index has been
    // taken, and the workers that took one are counted in active_.
    tlInsideTask = true;
    Work();
    tlInsideTask = false;
    // Close the job, then wait for the workers still inside it: spinning for
    // up to kBurstGapNs (a caller put to sleep wakes tens of microseconds
    // after the last task ends), then asleep.
    state_.store(posted_ + 1);
    const long long deadline = NowNs() + kBurstGapNs;
    for (int k = 1; active_.load() != 0; ++k) {
        CpuRelax();
        if (k % 64 == 0 && NowNs() > deadline) {
            callerWaiting_.store(true);
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [&] { return active_.load() == 0; });
            callerWaiting_.store(false);
            break;
        }
    }
    NoteJobEnd();
    std::exception_ptr error = std::exchange(job_->error, nullptr);
    jobSlot_.unlock();
    if (error) std::rethrow_exception(error);
}

void WorkPool::RunInline(std::size_t count, void (*call)(void*, std::size_t), void* context) {
    NoteJobStart();
    for (std::size_t i = 0; i < count; ++i) call(context, i);
    NoteJobEnd();
}

void WorkPool::RunErased(std::size_t count, void (*call)(void*, std::size_t), void* context) {
    if (count == 0) return;
    if (Post(count, call, context))
        Finish();
    else
        RunInline(count, call, context);
}

void WorkPool::RunAlongsideErased(std::size_t count, double powers, void (*call)(void*, std::size_t), void* context,
                                  void (*meanwhile)(void*), void* meanwhileContext) {
    if (count == 0 || powers < MinParallelPowers() || !Post(count, call, context)) {
        // As one thread would: the job, then the other work.
        RunInline(count, call, context);
        meanwhile(meanwhileContext);
        return;
    }
    // The other work runs on the caller while the workers start on the job;
    // a job it starts runs inline, as one started inside a task.
    std::exception_ptr error;
    const bool inside = std::exchange(tlInsideTask, true);
    try {
        meanwhile(meanwhileContext);
    } catch (...) {
        error = std::current_exception();
    }
    tlInsideTask = inside;
    Finish();  // the job's exception first, as one thread would meet them
    if (error) std::rethrow_exception(error);
}

}  // namespace platograph
