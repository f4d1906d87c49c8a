// Separable resampler. Each axis gets a plan: for every destination index a window of
// source indexes (the same width for all, shifted inward at the edges) and its normalised
// weights. Two orders, chosen by an estimate of their cost: rows first (each source row is
// filtered horizontally once into a ring of float rows, and destination rows are weighted
// sums of ring rows) or columns first (source rows are summed vertically into one float
// row per destination row, which is then filtered horizontally). Both round half up once,
// at the end. Nearest neighbour is a plain copy.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"
#include "platform/imaging/resample_passes.h"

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
    // Every destination's dense window, one after another in `flat` from offsets[i] on.
    std::vector<int32_t> lows(static_cast<size_t>(dstSize));
    std::vector<size_t> offsets(static_cast<size_t>(dstSize) + 1);
    std::vector<double> flat, dense;
    flat.reserve(static_cast<size_t>(dstSize) * 4);
    TapList list;
    int32_t width = 1;
    for (int32_t i = 0; i < dstSize; ++i) {
        list.clear();
        taps(i, list);
        int32_t lo = 0;
        if (!list.window(lo, dense)) {
            lo = std::clamp(fallback(i), 0, srcSize - 1);
            dense.assign(1, 1.0);
        }
        lows[static_cast<size_t>(i)] = lo;
        offsets[static_cast<size_t>(i)] = flat.size();
        flat.insert(flat.end(), dense.begin(), dense.end());
        width = std::max(width, static_cast<int32_t>(dense.size()));
    }
    offsets[static_cast<size_t>(dstSize)] = flat.size();
    width = std::min(width, srcSize);
    plan.taps = width;
    plan.start.assign(static_cast<size_t>(dstSize), 0);
    plan.weights.assign(static_cast<size_t>(dstSize) * static_cast<size_t>(width), 0.0f);
    for (int32_t i = 0; i < dstSize; ++i) {
        const int32_t lo = lows[static_cast<size_t>(i)];
        const int32_t s = std::min(lo, srcSize - width);
        plan.start[static_cast<size_t>(i)] = s;
        const size_t first = offsets[static_cast<size_t>(i)];
        const size_t count = offsets[static_cast<size_t>(i) + 1] - first;
        float* w = &plan.weights[static_cast<size_t>(i) * static_cast<size_t>(width)];
        for (size_t k = 0; k < count; ++k)
            w[static_cast<size_t>(lo - s) + k] = static_cast<float>(flat[first + k]);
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

// Where the passes write destination rows.
struct ViewSink {
    const ImageView& view;
    int32_t width, height;
    uint8_t* row(int32_t y) const { return view.row(y); }
    void done(int32_t) const {}
};

// Resamples src into dst with one plan per axis; C values per pixel.
template <class Src, class Dst>
void resampleRowsFirst(Src& src, Dst& dst, const AxisPlan& px, const AxisPlan& py,
                       const detail::ResamplePasses& k, int32_t y0, int32_t y1) {
    const int32_t channels = k.channels;
    const detail::HorizontalFn horizontal = k.horizontal;
    const detail::VerticalFn vertical = k.vertical;
    const size_t n = static_cast<size_t>(dst.width) * static_cast<size_t>(channels);
    const int32_t taps = py.taps;
    auto hpass = [&](int32_t j, float* out) {
        horizontal(src.row(j), px.start.data(), px.weights.data(), px.taps, dst.width, out);
    };
    RowRing ring(taps, n);
    for (int32_t y = y0; y < y1; ++y) {
        const float* const* rows = ring.window(py.start[static_cast<size_t>(y)], hpass);
        vertical(rows, &py.weights[static_cast<size_t>(y) * taps], taps, n, dst.row(y));
        dst.done(y);
    }
}

// Columns first: source rows widened once each into a ring, summed per destination row,
// then filtered horizontally with rounding. Windows too tall for a ring sum their rows one
// at a time instead.
template <class Src, class Dst>
void resampleColumnsFirst(Src& src, Dst& dst, const AxisPlan& px, const AxisPlan& py,
                          const detail::ResamplePasses& k, int32_t y0, int32_t y1) {
    const size_t n = static_cast<size_t>(src.width) * static_cast<size_t>(k.channels);
    const int32_t taps = py.taps;
    std::vector<float> sum(n);
    if (RowRing::fits(taps, n)) {
        RowRing ring(taps, n);
        auto widen = [&](int32_t j, float* out) { k.widen(src.row(j), n, out); };
        for (int32_t y = y0; y < y1; ++y) {
            const float* const* rows = ring.window(py.start[static_cast<size_t>(y)], widen);
            k.accumulate(rows, &py.weights[static_cast<size_t>(y) * taps], taps, n, sum.data());
            k.horizontalRound(sum.data(), px.start.data(), px.weights.data(), px.taps, dst.width,
                              dst.row(y));
            dst.done(y);
        }
        return;
    }
    std::vector<float> tmp(n);
    for (int32_t y = y0; y < y1; ++y) {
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
        dst.done(y);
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
template <class Src, class Dst>
bool columnsFirstIsCheaper(const Src& src, const Dst& dst, const AxisPlan& px, const AxisPlan& py,
                           int32_t channels) noexcept {
    const double c = channels, tx = px.taps, ty = py.taps;
    const double rows = static_cast<double>(rowsRead(py));
    const double rowsFirst =
        rows * dst.width * tx * 1.5 + static_cast<double>(dst.height) * dst.width * c * ty * 0.19;
    const double colsFirst = rows * src.width * c * 0.1 +
                             static_cast<double>(dst.height) * src.width * c * ty * 0.19 +
                             static_cast<double>(dst.height) * dst.width * tx * 1.2;
    return colsFirst < rowsFirst;
}

// The separable resampler over rows that makeRows() yields for each band: a source with
// width, height and row(j), and a destination with width, height, row(y) and done(y).
template <class Planner, class MakeRows>
bool resampleBands(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH,
                   const detail::ResamplePasses* k, Planner planner, MakeRows makeRows,
                   RowRunner runner) noexcept {
    if (!k) return false;
    try {
        AxisPlan px, py;
        planner(px, srcW, dstW);
        planner(py, srcH, dstH);
        // Rows first keeps a ring of destination-width rows; too tall a window goes columns
        // first, which can stream.
        const bool ringFits =
            RowRing::fits(py.taps, static_cast<size_t>(dstW) * static_cast<size_t>(k->channels));
        const struct { int32_t width, height; } srcSize{srcW, srcH}, dstSize{dstW, dstH};
        const bool columnsFirst =
            !ringFits || columnsFirstIsCheaper(srcSize, dstSize, px, py, k->channels);
        auto band = [&](int32_t y0, int32_t y1) {
            auto rows = makeRows();
            if (columnsFirst)
                resampleColumnsFirst(rows.first, rows.second, px, py, *k, y0, y1);
            else
                resampleRowsFirst(rows.first, rows.second, px, py, *k, y0, y1);
        };
        if (!runner) {
            band(0, dstH);
            return true;
        }
        // Each band slides its own window from its first row; a destination row's value
        // depends only on its source rows and weights, so the bands give one pass's bits.
        struct Context {
            decltype(band)* body;
            std::atomic<bool> failed{false};
        } context{&band};
        runner(
            dstH, std::max<int64_t>(8, 2 * int64_t{py.taps}),
            [](void* c, int64_t y0, int64_t y1) noexcept {
                auto* ctx = static_cast<Context*>(c);
                try {
                    (*ctx->body)(static_cast<int32_t>(y0), static_cast<int32_t>(y1));
                } catch (...) {
                    ctx->failed.store(true);
                }
            },
            &context);
        return !context.failed.load();
    } catch (...) {
        return false; // working memory could not be had; nothing was written
    }
}

// `passes` null: the plain passes of the images' pixel size.
template <class Planner>
bool resampleSeparable(const ConstImageView& src, const ImageView& dst, Planner planner,
                       RowRunner runner = nullptr,
                       const detail::ResamplePasses* passes = nullptr) noexcept {
    if (!validPair(src, dst)) return false;
    return resampleBands(
        src.width, src.height, dst.width, dst.height,
        passes ? passes : detail::passesFor(src.bytesPerPixel), planner,
        [&] {
            return std::pair<ConstImageView, ViewSink>(src, ViewSink{dst, dst.width, dst.height});
        },
        runner);
}

// The planner of a separable method, handed to fn; false for Nearest and for a kernel kind
// without a kernel or a positive support.
template <class Fn> bool withPlanner(const ResizeMethod& method, Fn fn) {
    const ResizeMethod* m = &method;
    switch (method.kind) {
    case ResizeKind::Area:
        return fn(planArea);
    case ResizeKind::Nearest:
        return false;
    case ResizeKind::Bilinear:
        return fn([](AxisPlan& p, int32_t s, int32_t d) { planPoint(p, nullptr, s, d); });
    case ResizeKind::Bicubic:
        if (!method.kernel || !(method.support >= 1.0)) return false;
        return fn([m](AxisPlan& p, int32_t s, int32_t d) { planPoint(p, m, s, d); });
    case ResizeKind::Filter:
        if (!method.kernel || !(method.support > 0.0)) return false;
        return fn([m](AxisPlan& p, int32_t s, int32_t d) { planFilter(p, *m, s, d); });
    }
    return false;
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

// Nearest neighbour of high-byte pixels: each copy keeps the high bytes alone.
void copyNearestHigh(const ConstImageView& src, const ImageView& dst,
                     const std::vector<int32_t>& xs, const std::vector<int32_t>& ys) {
    constexpr uint64_t kHighBytes = 0xFF00FF00FF00FF00ull;
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t* s = src.row(ys[static_cast<size_t>(y)]);
        uint8_t* d = dst.row(y);
        for (int32_t x = 0; x < dst.width; ++x) {
            uint64_t v;
            std::memcpy(&v, s + static_cast<size_t>(xs[static_cast<size_t>(x)]) * 8, 8);
            v &= kHighBytes;
            std::memcpy(d + static_cast<size_t>(x) * 8, &v, 8);
        }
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

bool resample(const ConstImageView& src, const ImageView& dst, const ResizeMethod& method,
              RowRunner runner) noexcept {
    if (method.kind == ResizeKind::Nearest) return simpleResampleImage(src, dst);
    return withPlanner(method,
                       [&](auto planner) { return resampleSeparable(src, dst, planner, runner); });
}

bool resampleHighBytes(const ConstImageView& src, const ImageView& dst, const ResizeMethod& method,
                       RowRunner runner) noexcept {
    if (src.bytesPerPixel != 8 || !validPair(src, dst)) return false;
    if (method.kind == ResizeKind::Nearest) {
        try {
            const auto xs = nearestIndexes(src.width, dst.width);
            const auto ys = nearestIndexes(src.height, dst.height);
            copyNearestHigh(src, dst, xs, ys);
            return true;
        } catch (...) {
            return false;
        }
    }
    return withPlanner(method, [&](auto planner) {
        return resampleSeparable(src, dst, planner, runner, detail::highBytePassesFor());
    });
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
