// One thread that makes every engine call. The engine holds one picture per process and must
// be called from one thread; HTTP threads hand their work here and wait for the result.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace studio {

class Worker {
  public:
    // `idle` runs on the worker thread whenever the queue has been empty for `tick`.
    explicit Worker(std::function<void()> idle = {},
                    std::chrono::milliseconds tick = std::chrono::milliseconds(100))
        : idle_(std::move(idle)), tick_(tick), thread_([this] { loop(); }) {}

    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs fn on the worker thread and returns its result (exceptions travel back too).
    template <class Fn> auto call(Fn&& fn) -> std::invoke_result_t<Fn&> {
        using R = std::invoke_result_t<Fn&>;
        std::packaged_task<R()> task(std::forward<Fn>(fn));
        std::future<R> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back([&task] { task(); });
        }
        wake_.notify_one();
        return result.get();
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (queue_.empty()) {
                if (stopping_) return;
                if (!wake_.wait_for(lock, tick_, [this] { return stopping_ || !queue_.empty(); })) {
                    if (idle_) {
                        lock.unlock();
                        idle_();
                        lock.lock();
                    }
                }
                continue;
            }
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::function<void()> idle_;
    std::chrono::milliseconds tick_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace studio
