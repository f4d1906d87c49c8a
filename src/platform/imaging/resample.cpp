// Separable resampler. Each axis gets a plan: for every destination index a window of
// source indexes (the same width for all, shifted inward at the edges) and its normalised
// weights. Two orders, chosen by an estimate of their cost: rows first (each source row is
// filtered horizontally once into a ring of float rows, and destination rows are weighted
// sums of ring rows) or columns first (source rows are summed vertically into one float
// row per destination row, which is then filtered horizontally). Both round half up once,
// at the end. Nearest neighbour is a plain copy.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::imaging {

using detail::validPair;
using detail::withPixelSize;

namespace {

// ---- Kernel helpers ----

double normalisedSinc(double x) noexcept {
    if (x == 0.0) return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double keys(double a, double x) noexcept {
    if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    return a * (((x - 5.0) * x + 8.0) * x - 4.0);
}

// Mitchell-Netravali cubic with parameters B and C, for x in [0, 2).
double mitchellNetravali(double b, double c, double x) noexcept {
    if (x < 1.0)
        return ((12.0 - 9.0 * b - 6.0 * c) * x * x * x + (-18.0 + 12.0 * b + 6.0 * c) * x * x +
                (6.0 - 2.0 * b)) /
               6.0;
    return ((-b - 6.0 * c) * x * x * x + (6.0 * b + 30.0 * c) * x * x + (-12.0 * b - 48.0 * c) * x +
            (8.0 * b + 24.0 * c)) /
           6.0;
}

// An even kernel: body(|t|) where |t| < support, else 0.
template <class Body> double even(double t, double support, Body body) noexcept {
    const double x = std::fabs(t);
    return x < support ? body(x) : 0.0;
}

} // namespace

namespace kernel {

double box(double t) noexcept {
    return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0;
}
double triangle(double t) noexcept {
    return even(t, 1.0, [](double x) { return 1.0 - x; });
}
double hamming(double t) noexcept {
    return even(t, 1.0, [](double x) { return 0.54 + 0.46 * std::cos(std::numbers::pi * x); });
}
double gaussian(double t) noexcept {
    return even(t, 1.5, [](double x) { return std::exp(-2.0 * x * x); });
}
double bell(double t) noexcept {
    return even(t, 1.5, [](double x) {
        if (x < 0.5) return 0.75 - x * x;
        const double d = x - 1.5;
        return 0.5 * d * d;
    });
}
double bSpline(double t) noexcept {
    return even(t, 2.0, [](double x) {
        if (x < 1.0) return x * x * x / 2.0 - x * x + 2.0 / 3.0;
        const double d = 2.0 - x;
        return d * d * d / 6.0;
    });
}
double cubic1(double t) noexcept {
    return even(t, 2.0, [](double x) { return keys(-1.0, x); });
}
double cubic2(double t) noexcept {
    return even(t, 2.0, [](double x) { return keys(-0.75, x); });
}
double bicubic(double t) noexcept {
    return even(t, 2.0, [](double x) { return keys(-0.5, x); });
}
double lanczos3(double t) noexcept {
    return even(t, 3.0, [](double x) { return normalisedSinc(x) * normalisedSinc(x / 3.0); });
}
double mitchell(double t) noexcept {
    return even(t, 2.0, [](double x) { return mitchellNetravali(1.0 / 3.0, 1.0 / 3.0, x); });
}
double sinc(double t) noexcept {
    return even(t, 4.0, [](double x) { return normalisedSinc(x); });
}
double hermite(double t) noexcept {
    return even(t, 1.0, [](double x) { return (2.0 * x - 3.0) * x * x + 1.0; });
}
double hanning(double t) noexcept {
    return even(t, 1.0, [](double x) { return 0.5 + 0.5 * std::cos(std::numbers::pi * x); });
}
double catrom(double t) noexcept {
    return even(t, 2.0, [](double x) { return mitchellNetravali(0.0, 0.5, x); });
}

} // namespace kernel

namespace {

// ---- Axis plans ----

struct AxisPlan {
    int32_t taps = 0;           // window width, equal for every destination index
    std::vector<int32_t> start; // first source index of each window
    std::vector<float> weights; // dst * taps, normalised, zero where a window is narrower
};

// Collects the taps of one destination index, merges clamped duplicates, trims zero
// weights at both ends and normalises.
class TapList {
  public:
    void clear() noexcept {
        idx_.clear();
        w_.clear();
    }
    void add(int32_t j, double w) {
        idx_.push_back(j);
        w_.push_back(w);
    }
    // Dense window [lo, hi] with summed weights; false when every weight is 0.
    bool window(int32_t& lo, std::vector<double>& dense) const {
        dense.clear();
        if (idx_.empty()) return false;
        const auto [mn, mx] = std::minmax_element(idx_.begin(), idx_.end());
        lo = *mn;
        dense.assign(static_cast<size_t>(*mx - *mn + 1), 0.0);
        for (size_t i = 0; i < idx_.size(); ++i)
            dense[static_cast<size_t>(idx_[i] - lo)] += w_[i];
        size_t first = 0, last = dense.size();
        while (first < last && dense[first] == 0.0)
            ++first;
        while (last > first && dense[last - 1] == 0.0)
            --last;
        if (first == last) return false;
        double sum = 0.0;
        for (size_t i = first; i < last; ++i)
            sum += dense[i];
        if (sum == 0.0) return false;
        dense.erase(dense.begin() + static_cast<std::ptrdiff_t>(last), dense.end());
        dense.erase(dense.begin(), dense.begin() + static_cast<std::ptrdiff_t>(first));
        lo += static_cast<int32_t>(first);
        for (double& w : dense)
            w /= sum;
        return true;
    }

  private:
    std::vector<int32_t> idx_;
    std::vector<double> w_;
};

// Builds a plan from `taps(i, list)`, which lists the taps of destination i; a destination
// whose weights vanish takes the source index `fallback(i)` alone.
template <class Taps, class Fallback>
void buildPlan(AxisPlan& plan, int32_t srcSize, int32_t dstSize, Taps taps, Fallback fallback) {
    std::vector<int32_t> lows(static_cast<size_t>(dstSize));
    std::vector<std::vector<double>> windows(static_cast<size_t>(dstSize));
    TapList list;
    int32_t width = 1;
    for (int32_t i = 0; i < dstSize; ++i) {
        list.clear();
        taps(i, list);
        auto& dense = windows[static_cast<size_t>(i)];
        int32_t lo = 0;
        if (!list.window(lo, dense)) {
            lo = std::clamp(fallback(i), 0, srcSize - 1);
            dense.assign(1, 1.0);
        }
        lows[static_cast<size_t>(i)] = lo;
        width = std::max(width, static_cast<int32_t>(dense.size()));
    }
    width = std::min(width, srcSize);
    plan.taps = width;
    plan.start.assign(static_cast<size_t>(dstSize), 0);
    plan.weights.assign(static_cast<size_t>(dstSize) * static_cast<size_t>(width), 0.0f);
    for (int32_t i = 0; i < dstSize; ++i) {
        const int32_t lo = lows[static_cast<size_t>(i)];
        const int32_t s = std::min(lo, srcSize - width);
        plan.start[static_cast<size_t>(i)] = s;
        const auto& dense = windows[static_cast<size_t>(i)];
        float* w = &plan.weights[static_cast<size_t>(i) * static_cast<size_t>(width)];
        for (size_t k = 0; k < dense.size(); ++k)
            w[static_cast<size_t>(lo - s) + k] = static_cast<float>(dense[k]);
    }
}

void planFilter(AxisPlan& plan, const ResizeMethod& m, int32_t srcSize, int32_t dstSize) {
    const double r = static_cast<double>(srcSize) / dstSize;
    const double s = std::max(r, 1.0);
    const double reach = m.support * s;
    buildPlan(
        plan, srcSize, dstSize,
        [&](int32_t i, TapList& list) {
            const double c = (i + 0.5) * r;
            const int32_t lo = std::max(0, static_cast<int32_t>(std::floor(c - reach - 0.5)));
            const int32_t hi =
                std::min(srcSize - 1, static_cast<int32_t>(std::ceil(c + reach - 0.5)));
            for (int32_t j = lo; j <= hi; ++j) {
                const double w = m.kernel((j + 0.5 - c) / s);
                if (w != 0.0) list.add(j, w);
            }
        },
        [&](int32_t i) { return static_cast<int32_t>(std::floor((i + 0.5) * r)); });
}

// Destination i covers [i*src, (i+1)*src) and source j covers [j*dst, (j+1)*dst), both in
// units of 1/dst, so overlaps are exact integers.
void planArea(AxisPlan& plan, int32_t srcSize, int32_t dstSize) {
    buildPlan(
        plan, srcSize, dstSize,
        [&](int32_t i, TapList& list) {
            const int64_t a = static_cast<int64_t>(i) * srcSize;
            const int64_t b = a + srcSize;
            for (int64_t j = a / dstSize; j < srcSize && j * dstSize < b; ++j) {
                const int64_t lo = std::max(a, j * dstSize);
                const int64_t hi = std::min(b, (j + 1) * dstSize);
                if (hi > lo) list.add(static_cast<int32_t>(j), static_cast<double>(hi - lo));
            }
        },
        [&](int32_t i) {
            return static_cast<int32_t>(static_cast<int64_t>(i) * srcSize / dstSize);
        });
}

// Point-sampled bilinear (weights 1 - f and f; `cubic` null) or a kernel sampled at the
// source position with `support` taps on each side (`cubic` given), taps clamped to the edge.
void planPoint(AxisPlan& plan, const ResizeMethod* cubic, int32_t srcSize, int32_t dstSize) {
    const double r = static_cast<double>(srcSize) / dstSize;
    auto clampIndex = [&](int64_t j) {
        return static_cast<int32_t>(std::clamp<int64_t>(j, 0, srcSize - 1));
    };
    buildPlan(
        plan, srcSize, dstSize,
        [&](int32_t i, TapList& list) {
            const double c = (i + 0.5) * r - 0.5;
            const double fl = std::floor(c);
            const int64_t j0 = static_cast<int64_t>(fl);
            const double f = c - fl;
            if (!cubic) {
                list.add(clampIndex(j0), 1.0 - f);
                list.add(clampIndex(j0 + 1), f);
                return;
            }
            const auto reach = static_cast<int64_t>(cubic->support);
            for (int64_t j = j0 - reach + 1; j <= j0 + reach; ++j)
                list.add(clampIndex(j), cubic->kernel(static_cast<double>(j - j0) - f));
        },
        [&](int32_t i) { return clampIndex(static_cast<int64_t>(std::floor((i + 0.5) * r))); });
}

// ---- Passes ----
//
// The passes are written for the vectoriser: four-channel pixels are one vector of four
// floats, rows are processed in chunks with fixed trip counts, and the hot functions are
// cloned for AVX2 and chosen at load (same arithmetic, no fused multiply-add, so results
// do not depend on the processor).

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define CVX_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CVX_HOT_CLONES
#endif

using v4f = float __attribute__((vector_size(16)));

template <class T> inline float load1(const uint8_t* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return static_cast<float>(v);
}

using v4si = int32_t __attribute__((vector_size(16)));
using v16u8 = uint8_t __attribute__((vector_size(16)));
using v8u16 = uint16_t __attribute__((vector_size(16)));

// Four channels widened to floats with byte shuffles (one zero-extend and one convert on
// any x86-64), reading exactly one pixel.
template <class T> inline v4f load4(const uint8_t* p) noexcept {
    if constexpr (sizeof(T) == 1) {
        uint32_t u;
        std::memcpy(&u, p, sizeof(u));
        const v4si packed = {static_cast<int32_t>(u), 0, 0, 0};
        const v16u8 b = (v16u8)packed;
        const v16u8 z = {};
        const v16u8 wide = __builtin_shufflevector(b, z, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16,
                                                   16, 3, 16, 16, 16);
        return __builtin_convertvector((v4si)wide, v4f);
    } else {
        uint64_t u;
        std::memcpy(&u, p, sizeof(u));
        using v2u64 = uint64_t __attribute__((vector_size(16)));
        const v2u64 packed = {u, 0};
        const v8u16 h = (v8u16)packed;
        const v8u16 z = {};
        const v8u16 wide = __builtin_shufflevector(h, z, 0, 8, 1, 8, 2, 8, 3, 8);
        return __builtin_convertvector((v4si)wide, v4f);
    }
}

// One source row to `out` (dstWidth * C floats) through the plan's windows.
template <class T, int C>
[[gnu::always_inline]] inline void horizontalBody(const uint8_t* row, const int32_t* start,
                                                  const float* w, int32_t taps, int32_t dstWidth,
                                                  float* out) noexcept {
    constexpr size_t kPx = C * sizeof(T);
    if constexpr (C == 4) {
        if (taps == 2) {
            for (int32_t x = 0; x < dstWidth; ++x, w += 2, out += 4) {
                const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
                const v4f a = w[0] * load4<T>(s) + w[1] * load4<T>(s + kPx);
                std::memcpy(out, &a, sizeof(a));
            }
            return;
        }
        for (int32_t x = 0; x < dstWidth; ++x, w += taps, out += 4) {
            const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
            v4f a = w[0] * load4<T>(s);
            for (int32_t t = 1; t < taps; ++t)
                a += w[t] * load4<T>(s + static_cast<size_t>(t) * kPx);
            std::memcpy(out, &a, sizeof(a));
        }
    } else {
        for (int32_t x = 0; x < dstWidth; ++x, w += taps, out += C) {
            const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
            float a[C] = {};
            for (int32_t t = 0; t < taps; ++t)
                for (int c = 0; c < C; ++c)
                    a[c] += w[t] * load1<T>(s + static_cast<size_t>(t) * kPx + c * sizeof(T));
            for (int c = 0; c < C; ++c)
                out[c] = a[c];
        }
    }
}

// A float channel value rounded half up and clamped to the range of T.
template <class T> inline T roundClamp(float v) noexcept {
    constexpr int32_t kMax = static_cast<int32_t>(static_cast<T>(~T{0}));
    // Truncating v + 0.5 equals rounding half up wherever the clamp keeps the value.
    return static_cast<T>(std::clamp(static_cast<int32_t>(v + 0.5f), 0, kMax));
}

// Weighted sum of `taps` float rows of n values, rounded half up and clamped, into a
// destination row of T. 8-bit rows are written directly; 16-bit rows go through an aligned
// chunk so that the destination may have any alignment.
template <class T>
[[gnu::always_inline]] inline void verticalBody(const float* const* rows, const float* w,
                                                int32_t taps, size_t n, uint8_t* dst) noexcept {
    constexpr bool kBytes = sizeof(T) == 1;
    if (kBytes && taps == 2) {
        const float *r0 = rows[0], *r1 = rows[1];
        const float w0 = w[0], w1 = w[1];
        for (size_t k = 0; k < n; ++k)
            dst[k] = roundClamp<uint8_t>(w0 * r0[k] + w1 * r1[k]);
        return;
    }
    constexpr size_t kChunk = 256;
    float acc[kChunk];
    T out[kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        const size_t m = std::min(kChunk, n - base);
        const float* r0 = rows[0] + base;
        const float w0 = w[0];
        for (size_t k = 0; k < m; ++k)
            acc[k] = w0 * r0[k];
        for (int32_t t = 1; t < taps; ++t) {
            const float* rt = rows[t] + base;
            const float wt = w[t];
            for (size_t k = 0; k < m; ++k)
                acc[k] += wt * rt[k];
        }
        if constexpr (kBytes) {
            uint8_t* d = dst + base;
            for (size_t k = 0; k < m; ++k)
                d[k] = roundClamp<uint8_t>(acc[k]);
        } else {
            for (size_t k = 0; k < m; ++k)
                out[k] = roundClamp<T>(acc[k]);
            std::memcpy(dst + base * sizeof(T), out, m * sizeof(T));
        }
    }
}

using HorizontalFn = void (*)(const uint8_t*, const int32_t*, const float*, int32_t, int32_t,
                              float*) noexcept;
using VerticalFn = void (*)(const float* const*, const float*, int32_t, size_t, uint8_t*) noexcept;

#define CVX_HORIZONTAL(name, T, C)                                                                 \
    CVX_HOT_CLONES void name(const uint8_t* row, const int32_t* start, const float* w,             \
                             int32_t taps, int32_t dstWidth, float* out) noexcept {                \
        horizontalBody<T, C>(row, start, w, taps, dstWidth, out);                                  \
    }
CVX_HORIZONTAL(horizontal8x1, uint8_t, 1)
CVX_HORIZONTAL(horizontal8x3, uint8_t, 3)
CVX_HORIZONTAL(horizontal8x4, uint8_t, 4)
CVX_HORIZONTAL(horizontal16x1, uint16_t, 1)
CVX_HORIZONTAL(horizontal16x4, uint16_t, 4)
#undef CVX_HORIZONTAL

CVX_HOT_CLONES void vertical8(const float* const* rows, const float* w, int32_t taps, size_t n,
                              uint8_t* dst) noexcept {
    verticalBody<uint8_t>(rows, w, taps, n, dst);
}
CVX_HOT_CLONES void vertical16(const float* const* rows, const float* w, int32_t taps, size_t n,
                               uint8_t* dst) noexcept {
    verticalBody<uint16_t>(rows, w, taps, n, dst);
}

// ---- Columns first ----
//
// When the width shrinks a lot, filtering source rows horizontally costs more than
// summing them vertically first: rows are widened to floats once each, combined into one
// float row per destination row, and that row is filtered horizontally with rounding.

template <class T>
[[gnu::always_inline]] inline void widenBody(const uint8_t* row, size_t n, float* out) noexcept {
    for (size_t k = 0; k < n; ++k)
        out[k] = load1<T>(row + k * sizeof(T));
}

[[gnu::always_inline]] inline void accumulateBody(const float* const* rows, const float* w,
                                                  int32_t taps, size_t n, float* out) noexcept {
    const float* r0 = rows[0];
    const float w0 = w[0];
    for (size_t k = 0; k < n; ++k)
        out[k] = w0 * r0[k];
    for (int32_t t = 1; t < taps; ++t) {
        const float* rt = rows[t];
        const float wt = w[t];
        for (size_t k = 0; k < n; ++k)
            out[k] += wt * rt[k];
    }
}

template <class T, int C>
[[gnu::always_inline]] inline void horizontalRoundBody(const float* row, const int32_t* start,
                                                       const float* w, int32_t taps,
                                                       int32_t dstWidth, uint8_t* dst) noexcept {
    for (int32_t x = 0; x < dstWidth; ++x, w += taps, dst += C * sizeof(T)) {
        const float* s = row + static_cast<size_t>(start[x]) * C;
        T out[C];
        if constexpr (C == 4) {
            v4f a;
            std::memcpy(&a, s, sizeof(a));
            a *= w[0];
            for (int32_t t = 1; t < taps; ++t) {
                v4f b;
                std::memcpy(&b, s + static_cast<size_t>(t) * 4, sizeof(b));
                a += w[t] * b;
            }
            for (int c = 0; c < 4; ++c)
                out[c] = roundClamp<T>(a[c]);
        } else {
            float a[C] = {};
            for (int32_t t = 0; t < taps; ++t)
                for (int c = 0; c < C; ++c)
                    a[c] += w[t] * s[static_cast<size_t>(t) * C + c];
            for (int c = 0; c < C; ++c)
                out[c] = roundClamp<T>(a[c]);
        }
        std::memcpy(dst, out, sizeof(out));
    }
}

using WidenFn = void (*)(const uint8_t*, size_t, float*) noexcept;
using AccumulateFn = void (*)(const float* const*, const float*, int32_t, size_t, float*) noexcept;
using HorizontalRoundFn = void (*)(const float*, const int32_t*, const float*, int32_t, int32_t,
                                   uint8_t*) noexcept;

CVX_HOT_CLONES void widen8(const uint8_t* row, size_t n, float* out) noexcept {
    widenBody<uint8_t>(row, n, out);
}
CVX_HOT_CLONES void widen16(const uint8_t* row, size_t n, float* out) noexcept {
    widenBody<uint16_t>(row, n, out);
}
CVX_HOT_CLONES void accumulateRows(const float* const* rows, const float* w, int32_t taps, size_t n,
                                   float* out) noexcept {
    accumulateBody(rows, w, taps, n, out);
}

#define CVX_HORIZONTAL_ROUND(name, T, C)                                                           \
    CVX_HOT_CLONES void name(const float* row, const int32_t* start, const float* w, int32_t taps, \
                             int32_t dstWidth, uint8_t* dst) noexcept {                            \
        horizontalRoundBody<T, C>(row, start, w, taps, dstWidth, dst);                             \
    }
CVX_HORIZONTAL_ROUND(horizontalRound8x1, uint8_t, 1)
CVX_HORIZONTAL_ROUND(horizontalRound8x3, uint8_t, 3)
CVX_HORIZONTAL_ROUND(horizontalRound8x4, uint8_t, 4)
CVX_HORIZONTAL_ROUND(horizontalRound16x1, uint16_t, 1)
CVX_HORIZONTAL_ROUND(horizontalRound16x4, uint16_t, 4)
#undef CVX_HORIZONTAL_ROUND

// The passes for one pixel size.
struct Kernels {
    int32_t channels;
    HorizontalFn horizontal;
    VerticalFn vertical;
    WidenFn widen;
    HorizontalRoundFn horizontalRound;
};

// One row per pixel size; a null row for sizes without channels of their own.
const Kernels* kernelsFor(int32_t bpp) noexcept {
    static const Kernels k1{1, horizontal8x1, vertical8, widen8, horizontalRound8x1};
    static const Kernels k2{1, horizontal16x1, vertical16, widen16, horizontalRound16x1};
    static const Kernels k3{3, horizontal8x3, vertical8, widen8, horizontalRound8x3};
    static const Kernels k4{4, horizontal8x4, vertical8, widen8, horizontalRound8x4};
    static const Kernels k8{4, horizontal16x4, vertical16, widen16, horizontalRound16x4};
    switch (bpp) {
    case 1:
        return &k1;
    case 2:
        return &k2;
    case 3:
        return &k3;
    case 4:
        return &k4;
    case 8:
        return &k8;
    default:
        return nullptr;
    }
}

// A ring of `taps` float rows of n values each, filled as a window of source rows slides
// forward: window(s0, fill) gives the rows s0 .. s0 + taps - 1, calling fill(j, row) only for
// source rows j the ring does not hold yet, so each source row is prepared once.
class RowRing {
  public:
    // Rings above this many bytes are not kept.
    static constexpr size_t kLimitBytes = size_t{64} << 20;
    static bool fits(int32_t taps, size_t n) noexcept {
        return static_cast<size_t>(taps) * n * sizeof(float) <= kLimitBytes;
    }

    RowRing(int32_t taps, size_t n)
        : taps_(taps), n_(n), data_(static_cast<size_t>(taps) * n),
          held_(static_cast<size_t>(taps), -1), rows_(static_cast<size_t>(taps)) {}

    template <class Fill> const float* const* window(int32_t s0, Fill& fill) {
        for (int32_t t = 0; t < taps_; ++t) {
            const int32_t j = s0 + t;
            const size_t slot = static_cast<size_t>(j % taps_);
            float* r = data_.data() + slot * n_;
            if (held_[slot] != j) {
                fill(j, r);
                held_[slot] = j;
            }
            rows_[static_cast<size_t>(t)] = r;
        }
        return rows_.data();
    }

  private:
    int32_t taps_;
    size_t n_;
    std::vector<float> data_;
    std::vector<int32_t> held_; // source row in each slot, -1 when empty
    std::vector<const float*> rows_;
};

// Resamples src into dst with one plan per axis; C values per pixel.
void resampleRowsFirst(const ConstImageView& src, const ImageView& dst, const AxisPlan& px,
                       const AxisPlan& py, const Kernels& k) {
    const int32_t channels = k.channels;
    const HorizontalFn horizontal = k.horizontal;
    const VerticalFn vertical = k.vertical;
    const size_t n = static_cast<size_t>(dst.width) * static_cast<size_t>(channels);
    const int32_t taps = py.taps;
    auto hpass = [&](int32_t j, float* out) {
        horizontal(src.row(j), px.start.data(), px.weights.data(), px.taps, dst.width, out);
    };
    RowRing ring(taps, n);
    for (int32_t y = 0; y < dst.height; ++y) {
        const float* const* rows = ring.window(py.start[static_cast<size_t>(y)], hpass);
        vertical(rows, &py.weights[static_cast<size_t>(y) * taps], taps, n, dst.row(y));
    }
}

// Columns first: source rows widened once each into a ring, summed per destination row,
// then filtered horizontally with rounding. Windows too tall for a ring sum their rows one
// at a time instead.
void resampleColumnsFirst(const ConstImageView& src, const ImageView& dst, const AxisPlan& px,
                          const AxisPlan& py, const Kernels& k) {
    const size_t n = static_cast<size_t>(src.width) * static_cast<size_t>(k.channels);
    const int32_t taps = py.taps;
    std::vector<float> sum(n);
    if (RowRing::fits(taps, n)) {
        RowRing ring(taps, n);
        auto widen = [&](int32_t j, float* out) { k.widen(src.row(j), n, out); };
        for (int32_t y = 0; y < dst.height; ++y) {
            const float* const* rows = ring.window(py.start[static_cast<size_t>(y)], widen);
            accumulateRows(rows, &py.weights[static_cast<size_t>(y) * taps], taps, n, sum.data());
            k.horizontalRound(sum.data(), px.start.data(), px.weights.data(), px.taps, dst.width,
                              dst.row(y));
        }
        return;
    }
    std::vector<float> tmp(n);
    for (int32_t y = 0; y < dst.height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &py.weights[static_cast<size_t>(y) * taps];
        for (int32_t t = 0; t < taps; ++t) {
            if (w[t] == 0.0f) continue;
            k.widen(src.row(py.start[static_cast<size_t>(y)] + t), n, tmp.data());
            for (size_t i = 0; i < n; ++i)
                sum[i] += w[t] * tmp[i];
        }
        k.horizontalRound(sum.data(), px.start.data(), px.weights.data(), px.taps, dst.width,
                          dst.row(y));
    }
}

// Source rows that some destination window reads.
int64_t rowsRead(const AxisPlan& py) noexcept {
    int64_t count = 0, next = 0; // rows below `next` are counted
    for (const int32_t s : py.start) {
        const int64_t lo = std::max<int64_t>(s, next), hi = int64_t{s} + py.taps;
        if (hi > lo) count += hi - lo;
        next = std::max(next, hi);
    }
    return count;
}

// Rough cost of each order, in vector operations: a horizontal tap of a pixel costs about
// as much as eight vertical taps of single values.
bool columnsFirstIsCheaper(const ConstImageView& src, const ImageView& dst, const AxisPlan& px,
                           const AxisPlan& py, int32_t channels) noexcept {
    const double c = channels, tx = px.taps, ty = py.taps;
    const double rows = static_cast<double>(rowsRead(py));
    const double rowsFirst =
        rows * dst.width * tx * 1.5 + static_cast<double>(dst.height) * dst.width * c * ty * 0.19;
    const double colsFirst = rows * src.width * c * 0.1 +
                             static_cast<double>(dst.height) * src.width * c * ty * 0.19 +
                             static_cast<double>(dst.height) * dst.width * tx * 1.2;
    return colsFirst < rowsFirst;
}

template <class Planner>
bool resampleSeparable(const ConstImageView& src, const ImageView& dst, Planner planner) noexcept {
    if (!validPair(src, dst)) return false;
    try {
        AxisPlan px, py;
        planner(px, src.width, dst.width);
        planner(py, src.height, dst.height);
        const Kernels* k = kernelsFor(src.bytesPerPixel);
        if (!k) return false;
        // Rows first keeps a ring of destination-width rows; too tall a window goes columns
        // first, which can stream.
        const bool ringFits = RowRing::fits(py.taps, static_cast<size_t>(dst.width) *
                                                         static_cast<size_t>(k->channels));
        if (!ringFits || columnsFirstIsCheaper(src, dst, px, py, k->channels))
            resampleColumnsFirst(src, dst, px, py, *k);
        else
            resampleRowsFirst(src, dst, px, py, *k);
        return true;
    } catch (...) {
        return false; // working memory could not be had; nothing was written
    }
}

template <int B>
void copyNearest(const ConstImageView& src, const ImageView& dst, const std::vector<int32_t>& xs,
                 const std::vector<int32_t>& ys) {
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t* s = src.row(ys[static_cast<size_t>(y)]);
        uint8_t* d = dst.row(y);
        for (int32_t x = 0; x < dst.width; ++x)
            std::memcpy(d + static_cast<size_t>(x) * B,
                        s + static_cast<size_t>(xs[static_cast<size_t>(x)]) * B, B);
    }
}

std::vector<int32_t> nearestIndexes(int32_t srcSize, int32_t dstSize) {
    std::vector<int32_t> v(static_cast<size_t>(dstSize));
    for (int32_t i = 0; i < dstSize; ++i)
        v[static_cast<size_t>(i)] = static_cast<int32_t>(
            ((2 * static_cast<int64_t>(i) + 1) * srcSize) / (2 * int64_t{dstSize}));
    return v;
}

} // namespace

bool decimateImage(const ConstImageView& src, const ImageView& dst) noexcept {
    return resampleSeparable(src, dst, planArea);
}

bool resizeImage(const ConstImageView& src, const ImageView& dst) noexcept {
    return resampleSeparable(
        src, dst, [](AxisPlan& p, int32_t s, int32_t d) { planPoint(p, nullptr, s, d); });
}

bool resizeImageBicubic(const ConstImageView& src, const ImageView& dst) noexcept {
    constexpr const ResizeMethod* kBicubic = findResizeMethod("Bicubic");
    static_assert(kBicubic->kind == ResizeKind::Bicubic); // also fails when there is no row
    return resample(src, dst, *kBicubic);
}

bool resample(const ConstImageView& src, const ImageView& dst,
              const ResizeMethod& method) noexcept {
    const ResizeMethod* m = &method;
    switch (method.kind) {
    case ResizeKind::Area:
        return decimateImage(src, dst);
    case ResizeKind::Nearest:
        return simpleResampleImage(src, dst);
    case ResizeKind::Bilinear:
        return resizeImage(src, dst);
    case ResizeKind::Bicubic:
        if (!method.kernel || !(method.support >= 1.0)) return false;
        return resampleSeparable(src, dst,
                                 [m](AxisPlan& p, int32_t s, int32_t d) { planPoint(p, m, s, d); });
    case ResizeKind::Filter:
        if (!method.kernel || !(method.support > 0.0)) return false;
        return resampleSeparable(
            src, dst, [m](AxisPlan& p, int32_t s, int32_t d) { planFilter(p, *m, s, d); });
    }
    return false;
}

bool simpleResampleImage(const ConstImageView& src, const ImageView& dst) noexcept {
    if (!validPair(src, dst)) return false;
    try {
        const auto xs = nearestIndexes(src.width, dst.width);
        const auto ys = nearestIndexes(src.height, dst.height);
        return withPixelSize(src.bytesPerPixel, [&]<int B>() { copyNearest<B>(src, dst, xs, ys); });
    } catch (...) {
        return false;
    }
}

} // namespace cvx::platform::imaging
