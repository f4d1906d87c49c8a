/*
 * Splits a range of rows into bands and runs them on the calling thread together with a set of
 * reusable workers. run publishes a job kept on its own stack, wakes the workers, takes bands
 * itself and returns only when all bands are done and no worker still holds the job. One job runs
 * at a time; a call that finds the pool busy, or comes from inside a band, does its whole range in
 * its own thread.
 */
#include "platform/threads/pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace cvx::platform::threads {
namespace {

int32_t defaultCount() noexcept {
    if (const char* v = std::getenv("CORVEX_THREADS"); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // Trailing text or a value below 1, such as "8x" or "0", falls through to the processor
        // count.
        if (end && *end == '\0' && n >= 1)
            return static_cast<int32_t>(std::min<long>(n, kMaxThreads));
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when the count is unknown, which the clamp turns into 1.
    return static_cast<int32_t>(std::clamp<long>(online, 1, kMaxThreads));
}

// One parallel call: bands handed out by an atomic counter, finished ones counted.
struct Job {
    BandFn fn = nullptr;
    void* context = nullptr;
    int64_t height = 0;
    int64_t bands = 0;
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
};

thread_local bool tInsideBand = false;

class Pool {
  public:
    ~Pool() {
        {
            // stop_ changes under the mutex, so a worker between testing its condition and going
            // to sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_)
            t.join();
    }

    int32_t count() noexcept {
        // Zero means undecided, so setCount(0) makes the next call work out the default again.
        if (count_ == 0) count_ = defaultCount();
        return count_;
    }
    void setCount(int32_t n) noexcept { count_ = n <= 0 ? 0 : std::min(n, kMaxThreads); }

    void run(int64_t height, int64_t minRows, BandFn fn, void* context) noexcept {
        if (height <= 0) return;
        minRows = std::max<int64_t>(minRows, 1);
        const int64_t threads = std::min<int64_t>(count(), height / minRows);
        bool expected = false;
        // busy_ is tested last, so it is claimed only by a call that will really use the workers
        // and release it.
        if (threads <= 1 || tInsideBand || !busy_.compare_exchange_strong(expected, true)) {
            fn(context, 0, height);
            return;
        }
        // A few bands per thread, so a thread slowed down by the machine costs less.
        const int64_t bands = std::min<int64_t>(threads * 4, height / minRows);
        Job job;
        job.fn = fn;
        job.context = context;
        job.height = height;
        job.bands = bands;
        const int32_t helpers = static_cast<int32_t>(threads - 1);
        try {
            start(helpers);
        } catch (...) {
            busy_.store(false);
            fn(context, 0, height);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            wanted_ = std::min<int32_t>(helpers, static_cast<int32_t>(workers_.size()));
            ++generation_;
        }
        wake_.notify_all();
        work(job);
        {
            // Every band is done and every worker that took this job has left it.
            std::unique_lock<std::mutex> lock(mutex_);
            // Counting bands is not enough: a worker that finished the last one still reads
            // job.next before leaving, and the job dies with this stack frame.
            finished_.wait(lock, [&] { return job.done.load() == job.bands && active_ == 0; });
            job_ = nullptr;
            wanted_ = 0;
        }
        busy_.store(false);
    }

  private:
    static void work(Job& job) noexcept {
        tInsideBand = true;
        for (;;) {
            // Each band number is handed out once, whichever thread asks first.
            const int64_t b = job.next.fetch_add(1);
            if (b >= job.bands) break;
            // Near-equal bands, each at least height / bands >= minRows rows.
            job.fn(job.context, b * job.height / job.bands, (b + 1) * job.height / job.bands);
            job.done.fetch_add(1);
        }
        tInsideBand = false;
    }

    void start(int32_t helpers) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (static_cast<int32_t>(workers_.size()) < helpers)
            workers_.emplace_back([this] { loop(); });
    }

    void loop() noexcept {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The generation keeps a worker from joining the same job twice, and wanted_ limits
            // how many join when earlier calls created more workers than this one needs.
            wake_.wait(lock, [&] { return stop_ || (generation_ != seen && wanted_ > 0); });
            if (stop_) return;
            seen = generation_;
            --wanted_;
            Job* job = job_;
            // Counted before the mutex is released, so run cannot see the job as finished while
            // this worker is about to use it.
            ++active_;
            lock.unlock();
            work(*job);
            lock.lock();
            --active_;
            finished_.notify_all();
        }
    }

    int32_t count_ = 0;
    std::atomic<bool> busy_{false};
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    Job* job_ = nullptr;
    int32_t wanted_ = 0;
    int32_t active_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
};

Pool& pool() noexcept {
    static Pool p;
    return p;
}

} // namespace

int32_t threadCount() noexcept {
    return pool().count();
}

void setThreadCount(int32_t n) noexcept {
    pool().setCount(n);
}

void runBands(int64_t height, int64_t minRows, BandFn fn, void* context) noexcept {
    pool().run(height, minRows, fn, context);
}

} // namespace cvx::platform::threads
