// SPDX-License-Identifier: GPL-3.0-or-later
#include "parallel/workpool.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    // The workers' seats left: a worker takes part only when it takes one.
    alignas(kCacheLine) std::atomic<int> seats{0};
    // The CPU time the threads spent on the job's tasks, in nanoseconds.
    std::atomic<long long> cpuNs{0};
    alignas(kCacheLine) std::mutex errorMutex;
    std::size_t errorIndex = std::numeric_limits<std::size_t>::max();
    std::exception_ptr error;
};

namespace {

// The CPU time of the calling thread, in nanoseconds.
// Where the system has no such clock, the steady clock stands in (a job
// then never looks slower than its work, and keeps its threads).
long long ThreadCpuNs() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    seatCap_.store(threads_);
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
    const long long limit = std::min(lastJobNs_.load(std::memory_order_relaxed), kMaxSpinNs);
    if (gap > limit) return 0;  // the next job comes later than spinning may wait
    return std::min(2 * std::max(gap, 0LL) + kSpinSlackNs, limit);
}

int WorkPool::ThreadsFor(std::size_t count, double powers) {
    const int cap = static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(threads_)));
    const double set = minParallelPowers_.load(std::memory_order_relaxed);
    if (set >= 0) return powers < set ? 1 : cap;
    if (std::isnan(powers)) return cap;  // a cost that overflowed counts as large
    const double paid = std::floor(powers / kPowersPerThread);
    if (paid < 2 || cap == 1) return 1;
    const int want = static_cast<int>(std::min(paid, static_cast<double>(cap)));
    // What the last jobs on the workers earned (see Judge): while they lost,
    // a job of every kProbeEvery tries two threads.
    const int earned = seatCap_.load(std::memory_order_relaxed);
    if (earned > 1) return std::min(want, earned);
    return probe_.fetch_add(1, std::memory_order_relaxed) % kProbeEvery == kProbeEvery - 1 ? 2 : 1;
}

void WorkPool::WakeOne() {
    std::lock_guard lock(mutex_);
    wake_.notify_one();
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
    const long long cpu = ThreadCpuNs();
    for (;;) {
        const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) break;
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
    job.cpuNs.fetch_add(ThreadCpuNs() - cpu, std::memory_order_relaxed);
}

void WorkPool::WorkerLoop() {
    tlInsideTask = true;
    unsigned long seen = 0;  // the state of the last job served
    bool served = false;     // whether this worker took part in it
    for (;;) {
        // Wait for a job: spinning for a short while when jobs come close
        // together and this worker served the last one, then asleep.
        const long long window = served ? SpinWindowNs() : 0;
        if (window > 0) {
            const long long deadline = NowNs() + window;
            for (int k = 1; !JobWaiting(seen) && !stop_.load(std::memory_order_relaxed); ++k) {
                CpuRelax();
                if (k % 64 == 0 && NowNs() > deadline) break;
            }
        }
        if (!JobWaiting(seen)) {
            std::unique_lock lock(mutex_);
            sleepers_.fetch_add(1);
            wake_.wait(lock, [&] { return stop_.load() || JobWaiting(seen); });
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        // Count in, then make sure the job is still the open one seen, and
        // take a seat in it; the first helpers woken wake the next ones.
        active_.fetch_add(1);
        const unsigned long state = state_.load();
        served = false;
        if ((state & 1) != 0 && state != seen) {
            seen = state;
            const int left = job_->seats.fetch_sub(1);
            if (left > 0) {
                served = true;
                if (left > 1 && sleepers_.load() > 0) WakeOne();
                Work();
            }
        }
        if (active_.fetch_sub(1) == 1 && callerWaiting_.load()) {
            std::lock_guard lock(mutex_);
            idle_.notify_all();
        }
    }
}

bool WorkPool::Post(std::size_t count, int helpers, void (*call)(void*, std::size_t), void* context) {
    if (count <= 1 || helpers < 1 || tlInsideTask || threads_ == 1 || !jobSlot_.try_lock()) return false;
    NoteJobStart();
    postedNs_ = NowNs();
    // The slot is closed and no worker is counted in: fill it, then open it.
    Job& job = *job_;
    job.call = call;
    job.context = context;
    job.count = count;
    job.next.store(0, std::memory_order_relaxed);
    job.errorIndex = std::numeric_limits<std::size_t>::max();
    job.error = nullptr;
    job.cpuNs.store(0, std::memory_order_relaxed);
    const int seats = static_cast<int>(std::min<std::size_t>({count - 1, workers_.size(), static_cast<std::size_t>(helpers)}));
    job.seats.store(seats, std::memory_order_relaxed);
    postedSeats_ = seats;
    posted_ = (state_.load(std::memory_order_relaxed) | 1) + 2;  // the next odd value
    state_.store(posted_);
    // Sleeping workers are woken, only as many as the job has seats for: on
    // a busy machine every thread woken for nothing takes a core's time slice
    // from the threads that work. The caller wakes two at most, each worker
    // that takes a seat one more while seats are left, so that the caller
    // does not spend its time on the wake calls. Spinning workers see the job at once.
    if (const int sleeping = sleepers_.load(); sleeping > 0) {
        const int wake = std::min({seats, sleeping, 2});
        std::lock_guard lock(mutex_);
        for (int i = 0; i < wake; ++i) wake_.notify_one();
    }
    return true;
}

void WorkPool::Finish() {
    // The caller works too; when it finds no index left, every index has been
    // taken, and the workers that took one are counted in active_.
    tlInsideTask = true;
    Work();
    tlInsideTask = false;
    // Close the job, then wait for the workers still inside it: spinning (a
    // caller put to sleep wakes tens of microseconds after the last task
    // ends) for no longer than this job has lasted or the last one lasted,
    // at most kMaxWaitSpinNs, then asleep.
    state_.store(posted_ + 1);
    const long long now = NowNs();
    const long long spin =
        std::min(std::max(now - postedNs_, lastJobNs_.load(std::memory_order_relaxed)), kMaxWaitSpinNs);
    const long long deadline = now + spin;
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
    const long long wall = NowNs() - postedNs_;
    lastJobNs_.store(wall, std::memory_order_relaxed);
    if (judged_) Judge(job_->cpuNs.load(std::memory_order_relaxed) + std::exchange(meanwhileCpuNs_, 0), wall);
    std::exception_ptr error = std::exchange(job_->error, nullptr);
    jobSlot_.unlock();
    if (error) std::rethrow_exception(error);
}

void WorkPool::RunInline(std::size_t count, void (*call)(void*, std::size_t), void* context) {
    NoteJobStart();
    for (std::size_t i = 0; i < count; ++i) call(context, i);
    NoteJobEnd();
}

// A job sized by its caller is judged by what it earned; Run's are not.
void WorkPool::Judge(long long workNs, long long wallNs) {
    if (workNs < wallNs) {
        // Slower than the work on one thread: the other threads came late
        // (the machine's cores are busy) or were not worth waking.
        seatCap_.store(std::max(1, (postedSeats_ + 1) / 2), std::memory_order_relaxed);
    } else {
        const int cap = seatCap_.load(std::memory_order_relaxed);
        seatCap_.store(std::min(threads_, std::max(cap, postedSeats_ + 1) + 1), std::memory_order_relaxed);
    }
}

void WorkPool::RunOn(int threads, bool sized, std::size_t count, void (*call)(void*, std::size_t), void* context) {
    if (count == 0) return;
    if (Post(count, threads - 1, call, context)) {
        judged_ = sized;
        Finish();
    } else {
        RunInline(count, call, context);
    }
}

void WorkPool::RunAlongsideErased(std::size_t count, double powers, void (*call)(void*, std::size_t), void* context,
                                  void (*meanwhile)(void*), void* meanwhileContext) {
    if (count == 0 || !Post(count, ThreadsFor(count, powers) - 1, call, context)) {
        // As one thread would: the job, then the other work.
        RunInline(count, call, context);
        meanwhile(meanwhileContext);
        return;
    }
    // The other work runs on the caller while the workers start on the job;
    // a job it starts runs inline, as one started inside a task.
    std::exception_ptr error;
    const bool inside = std::exchange(tlInsideTask, true);
    const long long cpu = ThreadCpuNs();
    try {
        meanwhile(meanwhileContext);
    } catch (...) {
        error = std::current_exception();
    }
    meanwhileCpuNs_ = ThreadCpuNs() - cpu;
    judged_ = true;
    tlInsideTask = inside;
    Finish();  // the job's exception first, as one thread would meet them
    if (error) std::rethrow_exception(error);
}

}  // namespace platograph
