// Side-by-side timing for a shared, noisy machine: the two sides run alternately (A B A B
// ...), each pair is timed back to back, and the verdict is the median of the pairwise
// ratios, so drift during the run lands on both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace cvxbench {

struct Pairwise {
    double ratio = 0; // median of ours_i / peer_i
    double ours = 0;  // median time of our side, ms
    double peer = 0;  // median time of the peer, ms
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds of one call of f; `prepare` runs first, untimed.
inline double timeOnce(const std::function<void()>& f, const std::function<void()>& prepare) {
    if (prepare) prepare();
    benchmark::ClobberMemory();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// `samples` pairs after one warm-up call of each side; the order within a pair alternates.
inline Pairwise alternate(int samples, const std::function<void()>& ours,
                          const std::function<void()>& peer,
                          const std::function<void()>& prepareOurs = {},
                          const std::function<void()>& preparePeer = {}) {
    timeOnce(ours, prepareOurs);
    timeOnce(peer, preparePeer);
    std::vector<double> a, b, r;
    for (int i = 0; i < samples; ++i) {
        double ta, tb;
        if (i % 2 == 0) {
            ta = timeOnce(ours, prepareOurs);
            tb = timeOnce(peer, preparePeer);
        } else {
            tb = timeOnce(peer, preparePeer);
            ta = timeOnce(ours, prepareOurs);
        }
        a.push_back(ta), b.push_back(tb), r.push_back(tb > 0 ? ta / tb : 0);
    }
    return {median(r), median(a), median(b)};
}

// "label: ours 12.3 ms / peer 10.1 ms = 1.218 (ours/peer time, lower is better; goal <= 1.00)"
// and whether the goal holds; a goal of 0 or below prints the ratio alone.
inline bool report(const char* label, const Pairwise& p, double goal) {
    std::printf("%-58s ours %8.2f ms / peer %8.2f ms = %6.3f (ours/peer time, lower is better",
                label, p.ours, p.peer, p.ratio);
    if (goal <= 0) {
        std::printf(")\n");
        return true;
    }
    const bool ok = p.ratio <= goal;
    std::printf("; goal <= %.2f)%s\n", goal, ok ? "" : "  MISSED");
    std::fflush(stdout);
    return ok;
}

} // namespace cvxbench
