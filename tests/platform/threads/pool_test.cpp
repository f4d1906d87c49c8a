// The worker pool: bands cover every row once, respect the minimum band, nest on the calling
// thread and follow the configured count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/pool.h"

namespace {

namespace threads = cvx::platform::threads;

struct ScopedCount {
    explicit ScopedCount(int32_t n) { threads::setThreadCount(n); }
    ~ScopedCount() { threads::setThreadCount(0); }
};

TEST(ThreadPool, BandsCoverEveryRowOnceAtEveryCount) {
    struct Case {
        int64_t height, minRows;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {7, 1}, {100, 16}, {1000, 1}, {31, 32}, {5, 0}};
    for (int32_t n : {1, 2, 7, 64}) {
        const ScopedCount count(n);
        for (const Case& c : cases) {
            std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.height));
            std::atomic<int64_t> smallest{c.height};
            std::atomic<int> bands{0};
            threads::parallelRows(c.height, c.minRows, [&](int64_t y0, int64_t y1) noexcept {
                ASSERT_LT(y0, y1);
                for (int64_t y = y0; y < y1; ++y)
                    seen[static_cast<std::size_t>(y)].fetch_add(1);
                int64_t s = smallest.load();
                while (y1 - y0 < s && !smallest.compare_exchange_weak(s, y1 - y0)) {
                }
                bands.fetch_add(1);
            });
            for (int64_t y = 0; y < c.height; ++y)
                ASSERT_EQ(seen[static_cast<std::size_t>(y)].load(), 1)
                    << n << " threads, height " << c.height << ", row " << y;
            if (bands.load() > 1) {
                EXPECT_GE(smallest.load(), c.minRows) << c.height;
            }
            if (n == 1 || c.height < 2 * std::max<int64_t>(c.minRows, 1)) {
                EXPECT_LE(bands.load(), 1) << n << " threads, height " << c.height;
            }
        }
    }
}

TEST(ThreadPool, UsesSeveralThreadsAndNestsOnTheCallingThread) {
    const ScopedCount count(4);
    std::mutex m;
    std::set<std::thread::id> ids;
    std::size_t most = 0, fewest = 99;
    std::atomic<int> inner{0};
    for (int round = 0; round < 20; ++round) {
        ids.clear();
        threads::parallelRows(64, 1, [&](int64_t y0, int64_t y1) noexcept {
            {
                std::lock_guard<std::mutex> lock(m);
                ids.insert(std::this_thread::get_id());
            }
            // A call from inside a band runs all its rows here, in one band.
            const std::thread::id self = std::this_thread::get_id();
            threads::parallelRows(100, 1, [&](int64_t a, int64_t b) noexcept {
                EXPECT_EQ(std::this_thread::get_id(), self);
                EXPECT_EQ(a, 0);
                EXPECT_EQ(b, 100);
                inner.fetch_add(1);
            });
            // Long enough bands that parked workers wake up and take some.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (void)y0, (void)y1;
        });
        most = std::max(most, ids.size());
        fewest = std::min(fewest, ids.size());
    }
    // Never more threads than the count in one call; several in some (the machine may be
    // too busy for every call to spread).
    EXPECT_LE(most, 4u);
    EXPECT_GT(most, 1u);
    EXPECT_GE(inner.load(), 20);
}

TEST(ThreadPool, CountIsClampedAndZeroRestoresTheDefault) {
    threads::setThreadCount(100000);
    EXPECT_EQ(threads::threadCount(), threads::kMaxThreads);
    threads::setThreadCount(1);
    EXPECT_EQ(threads::threadCount(), 1);
    threads::setThreadCount(0);
    EXPECT_GE(threads::threadCount(), 1);
}

TEST(ThreadPool, CountFollowsTheEnvironment) {
    const char* v = std::getenv("CORVEX_THREADS");
    if (!v || std::string(v) != "3") GTEST_SKIP() << "run with CORVEX_THREADS=3";
    threads::setThreadCount(0);
    EXPECT_EQ(threads::threadCount(), 3);
}

} // namespace
