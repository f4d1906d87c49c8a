// The worker pool behind picture-wide loops. `parallelRows(height, minRows, fn)` splits rows
// 0..height into bands of at least `minRows` rows and calls `fn(y0, y1)` once per band, on
// the calling thread and on parked workers at once; it returns when every band is done, so
// callers see one synchronous call. `fn` must give each row the same result whichever band
// and thread runs it (write only its own rows; no shared running state), which makes the
// results bit-identical for every thread count.
//
// The thread count is CORVEX_THREADS (1 turns the pool off; default: the online
// processors), read at the first parallel call. Workers start at that call and park on a
// condition variable between calls. A call made from inside a band (or while another call
// runs) runs its rows on the calling thread alone.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace cvx::platform::threads {

// Threads a parallel call uses (1 = the calling thread alone).
int32_t threadCount() noexcept;

// Sets the count (clamped to 1..kMaxThreads); 0 goes back to CORVEX_THREADS or the default.
// For tests and benchmarks; call it between parallel calls, from the thread that makes them.
void setThreadCount(int32_t n) noexcept;

inline constexpr int32_t kMaxThreads = 256;

using BandFn = void (*)(void* context, int64_t y0, int64_t y1) noexcept;

// The untyped form of parallelRows.
void runBands(int64_t height, int64_t minRows, BandFn fn, void* context) noexcept;

template <class F> void parallelRows(int64_t height, int64_t minRows, F&& fn) noexcept {
    using Fn = std::remove_reference_t<F>;
    runBands(
        height, minRows,
        [](void* c, int64_t y0, int64_t y1) noexcept { (*static_cast<Fn*>(c))(y0, y1); },
        const_cast<void*>(static_cast<const void*>(&fn)));
}

} // namespace cvx::platform::threads
