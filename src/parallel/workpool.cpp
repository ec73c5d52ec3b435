#include "parallel/workpool.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platograph {

namespace {

constexpr int kMaxThreads = 256;

// Set on the pool's workers: a job started from inside a task runs inline.
thread_local bool tlInsideTask = false;

}  // namespace

struct WorkPool::Job {
    void (*call)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    unsigned long generation = 0;
    int users = 0;  // workers inside Work(), under mutex_
    std::mutex errorMutex;
    std::size_t errorIndex = std::numeric_limits<std::size_t>::max();
    std::exception_ptr error;
};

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

WorkPool::WorkPool(int threads) { Start(threads); }

WorkPool::~WorkPool() { Stop(); }

void WorkPool::SetThreads(int threads) {
    std::lock_guard slot(jobSlot_);
    Stop();
    Start(threads);
}

void WorkPool::Start(int threads) {
    threads_ = std::clamp(threads, 1, kMaxThreads);
    stop_ = false;
    workers_.reserve(static_cast<std::size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void WorkPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void WorkPool::Work(Job& job) {
    for (;;) {
        const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.count) return;
        try {
            job.call(job.context, i);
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
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (job_ != nullptr && job_->generation != seen); });
        if (stop_) return;
        Job* job = job_;
        seen = job->generation;
        ++job->users;
        lock.unlock();
        Work(*job);
        lock.lock();
        if (--job->users == 0) idle_.notify_all();
    }
}

void WorkPool::RunErased(std::size_t count, void (*call)(void*, std::size_t), void* context) {
    if (count == 0) return;
    std::unique_lock slot(jobSlot_, std::defer_lock);
    if (count == 1 || tlInsideTask || threads_ == 1 || !slot.try_lock()) {
        for (std::size_t i = 0; i < count; ++i) call(context, i);
        return;
    }
    Job job;
    job.call = call;
    job.context = context;
    job.count = count;
    {
        std::lock_guard lock(mutex_);
        job.generation = ++generation_;
        job_ = &job;
    }
    // Wake only the workers the job can use besides the caller: on a busy
    // machine every thread woken for nothing takes a core's time slice from
    // the threads that work.
    const std::size_t helpers = std::min(count - 1, workers_.size());
    if (helpers == workers_.size()) {
        wake_.notify_all();
    } else {
        for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
    }
    // The caller works too; when it finds no index left, every index has been
    // taken, and the workers that took one are counted in users.
    tlInsideTask = true;
    Work(job);
    tlInsideTask = false;
    {
        std::unique_lock lock(mutex_);
        job_ = nullptr;
        idle_.wait(lock, [&] { return job.users == 0; });
    }
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace platograph
