/*
 * Computes square-window statistics and the blurs, sharpening and speck removal built on them. The
 * window statistics go through windowFilter, which lifts one channel at a time into a plane of
 * doubles, reduces it along rows and then columns, and writes the result to dst. blurImage and
 * sharpenImage then combine that result in dst with src, so the two images have to be apart in
 * memory. The median path runs through medianInto into a separate buffer, and motionBlur samples
 * src directly. Refused arguments and failed allocations are reported as false.
 */
#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

// These reductions can be split by axis: reducing the rows and then the columns of the row results
// gives the value over the whole square.
enum class Reduce { Sum, Min, Max };

// One axis of a window reduction over n values `step` apart, window +-r with the end
// values replicated: prefix sums for Sum, a monotonic queue for Min and Max. The values are
// copied into `ext` before any result is written, so `out` may be `in`.
void reduceLine(const double* in, double* out, int32_t n, std::ptrdiff_t step, int32_t r,
                Reduce kind, std::vector<double>& ext) {
    // After padding, the window of output i is ext[i] to ext[i + 2r]. With n = 3, r = 1 and values
    // 5, 7, 9, ext is 5 5 7 9 9 and the sums are 17, 21 and 25.
    ext.resize(static_cast<std::size_t>(n) + 2 * r);
    for (int32_t i = 0; i < n + 2 * r; ++i)
        ext[i] = in[std::clamp(i - r, 0, n - 1) * step];
    if (kind == Reduce::Sum) {
        double acc = 0;
        for (int32_t i = 0; i < 2 * r + 1; ++i)
            acc += ext[i];
        // Each step adds the value entering the window and drops the one leaving, so the cost per
        // value does not depend on r. The test on i + 1 keeps the last step from reading one past
        // the end of ext.
        for (int32_t i = 0; i < n; ++i) {
            out[i * step] = acc;
            if (i + 1 < n) acc += ext[i + 2 * r + 1] - ext[i];
        }
        return;
    }
    // The queue holds indices into ext, oldest in front, whose values strictly fall from front to
    // back for Max and strictly rise for Min. The front is therefore the extreme of the current
    // window.
    std::deque<int32_t> q;
    const bool isMax = kind == Reduce::Max;
    for (int32_t i = 0; i < n + 2 * r; ++i) {
        // An older value that is no better than the new one can never win again, because it also
        // leaves the window sooner. Equal values are dropped too, which keeps the later index.
        while (!q.empty() && (isMax ? ext[q.back()] <= ext[i] : ext[q.back()] >= ext[i]))
            q.pop_back();
        q.push_back(i);
        // The index i grows by one per step, so at most one entry expires and a single pop is
        // enough. The first full window ends at i = 2r; with r = 1, ext[0..2] yields out[0].
        if (q.front() <= i - (2 * r + 1)) q.pop_front();
        if (i >= 2 * r) out[(i - 2 * r) * step] = ext[q.front()];
    }
}

// The window reduction of one plane of doubles (w x h, packed), in place.
bool reducePlane(std::vector<double>& plane, int32_t w, int32_t h, int32_t r, Reduce kind) {
    // One padding buffer serves all the lines, so it rarely has to grow. An allocation failure is
    // thrown from here, and callers need to catch it before it reaches a noexcept boundary.
    std::vector<double> ext;
    for (int32_t y = 0; y < h; ++y) {
        double* row = plane.data() + static_cast<std::size_t>(y) * w;
        reduceLine(row, row, w, 1, r, kind, ext);
    }
    // The columns must run after the rows and on their results. A column is walked with a step of
    // w, since the plane is packed.
    for (int32_t x = 0; x < w; ++x)
        reduceLine(plane.data() + x, plane.data() + x, h, w, r, kind, ext);
    return true;
}

// Mean, Max and Min take one reduction per channel; Geometric, Harmonic and Midpoint take two, on
// planes a and b.
enum class Stat { Mean, Geometric, Harmonic, Max, Min, Midpoint };

// Window statistic of radius r of every worked channel of src into dst; the other channels
// are copied.
bool windowFilter(const ConstImageView& src, const ImageView& dst, int32_t radius, int32_t channels,
                  Stat stat) noexcept {
    if (!colourPair(src, dst)) return false;
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    const int32_t worked = workedChannels(bpp, channels);
    // Negative radii become 0 and large ones stop at the longer side of the image, which bounds
    // the padding in reduceLine.
    const int32_t r = clampSize(radius, src);
    try {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        std::vector<double> a(n), b;
        // Number of samples in the window, replicated edge values included: 9 for r = 1, 25 for r
        // = 2.
        const double count = double(2 * r + 1) * (2 * r + 1);
        for (int32_t c = 0; c < bpp; ++c) {
            // A window of radius 0 is the pixel itself, so copying gives the same answer without
            // the planes.
            if (c >= worked || r == 0) {
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        dst.row(y)[x * bpp + c] = src.row(y)[x * bpp + c];
                continue;
            }
            auto load = [&](std::vector<double>& p, auto f) {
                p.resize(n);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        p[static_cast<std::size_t>(y) * w + x] = f(src.row(y)[x * bpp + c]);
            };
            auto store = [&](auto f) {
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        dst.row(y)[x * bpp + c] = f(static_cast<std::size_t>(y) * w + x);
            };
            switch (stat) {
            case Stat::Mean:
                load(a, [](uint8_t v) { return double(v); });
                reducePlane(a, w, h, r, Reduce::Sum);
                store([&](std::size_t i) { return clampRound(a[i] / count); });
                break;
            case Stat::Geometric:
            case Stat::Harmonic: {
                // b counts the zeros in each window: a window holding 0 gives 0.
                const bool geo = stat == Stat::Geometric;
                // Zero has neither a finite logarithm nor a finite reciprocal, so it is loaded as
                // a harmless 0 and recorded in b instead.
                load(a, [&](uint8_t v) { return v ? (geo ? std::log(double(v)) : 1.0 / v) : 0.0; });
                load(b, [](uint8_t v) { return v ? 0.0 : 1.0; });
                reducePlane(a, w, h, r, Reduce::Sum);
                reducePlane(b, w, h, r, Reduce::Sum);
                store([&](std::size_t i) {
                    // b holds whole counts, so 0.5 separates no zeros from one or more. Returning
                    // here also keeps the harmonic case from dividing by a sum of 0. Without
                    // zeros, eight 255s and one 1 give 9 / (1 + 8 / 255), about 8.73 before
                    // rounding.
                    if (b[i] > 0.5) return uint8_t{0};
                    return clampRound(geo ? std::exp(a[i] / count) : count / a[i]);
                });
                break;
            }
            case Stat::Max:
            case Stat::Min:
                load(a, [](uint8_t v) { return double(v); });
                reducePlane(a, w, h, r, stat == Stat::Max ? Reduce::Max : Reduce::Min);
                // The extreme is one of the source bytes, so the cast loses nothing.
                store([&](std::size_t i) { return static_cast<uint8_t>(a[i]); });
                break;
            case Stat::Midpoint:
                load(a, [](uint8_t v) { return double(v); });
                // The copy has to be taken before a is reduced in place, since both passes need
                // the unreduced values.
                b = a;
                reducePlane(a, w, h, r, Reduce::Max);
                reducePlane(b, w, h, r, Reduce::Min);
                store([&](std::size_t i) { return clampRound((a[i] + b[i]) / 2); });
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Channels stored before the failure stay in dst, so its content is not usable after
        // false.
        return false;
    }
    return true;
}

// Median of radius r of each worked channel by a histogram slid along each row.
bool medianInto(const ConstImageView& src, std::vector<uint8_t>& out, int32_t r, int32_t worked) {
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // The output is packed, with no padding between rows.
    out.resize(static_cast<std::size_t>(w) * h * bpp);
    // The sample count is odd, so the median is the first level whose running count exceeds half.
    // For r = 1 there are 9 samples, half is 4, and the fifth smallest is chosen.
    const uint32_t half = (uint32_t(2 * r + 1) * (2 * r + 1)) / 2;
    auto at = [&](int32_t x, int32_t y, int32_t c) {
        return src.row(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1) * bpp + c];
    };
    for (int32_t c = 0; c < bpp; ++c) {
        for (int32_t y = 0; y < h; ++y) {
            // The histogram starts afresh on each row, filled for the window centred on x = 0.
            uint32_t hist[256] = {};
            if (c < worked)
                for (int32_t j = -r; j <= r; ++j)
                    for (int32_t i = -r; i <= r; ++i)
                        ++hist[at(i, y + j, c)];
            for (int32_t x = 0; x < w; ++x) {
                uint8_t v = src.row(y)[x * bpp + c];
                if (c < worked) {
                    // Moving one pixel right removes the column at x - 1 - r and adds the one at x
                    // + r. Both go through the same clamping as the initial fill, so replicated
                    // edge pixels leave as often as they entered and the total stays constant.
                    if (x > 0)
                        for (int32_t j = -r; j <= r; ++j) {
                            --hist[at(x - 1 - r, y + j, c)];
                            ++hist[at(x + r, y + j, c)];
                        }
                    uint32_t acc = 0;
                    int32_t m = 0;
                    // Level 255 needs no test: if the levels up to 254 do not exceed half, the
                    // median can only be 255.
                    for (; m < 255; ++m) {
                        acc += hist[m];
                        if (acc > half) break;
                    }
                    v = static_cast<uint8_t>(m);
                }
                out[(static_cast<std::size_t>(y) * w + x) * bpp + c] = v;
            }
        }
    }
    return true;
}

} // namespace

bool blurImage(const ConstImageView& src, const ImageView& dst, int32_t radius, double mix,
               int32_t channels) noexcept {
    // NaN has to be refused here because std::clamp would let it through.
    if (!colourPair(src, dst) || std::isnan(mix)) return false;
    if (!windowFilter(src, dst, radius, channels, Stat::Mean)) return false;
    mix = std::clamp(mix, 0.0, 1.0);
    const int32_t n = src.width * src.bytesPerPixel;
    // dst now holds the mean, and mix moves each sample from the source towards it. With source
    // 100, mean 140 and mix 0.25 the result is 110. Copied channels equal the source and do not
    // move.
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        for (int32_t i = 0; i < n; ++i)
            d[i] = clampRound(s[i] + (double(d[i]) - s[i]) * mix);
    }
    return true;
}

// Averages 2n + 1 nearest-pixel samples centred on each pixel. Mode 0 steps along a line at the
// given angle in degrees, mode 1 along a circle about the image centre, and mode 2 along the ray
// from the centre.
bool motionBlur(const ConstImageView& src, const ImageView& dst, double angle, double length,
                int32_t strength, int32_t mode) noexcept {
    if (!colourPair(src, dst) || std::isnan(angle) || std::isnan(length) || mode < 0 || mode > 2)
        return false;
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // The cap keeps a huge length within int32_t for the cast, which drops any fraction. n is the
    // reach on each side of the pixel, not the full length of the trail.
    const int32_t n = clampSize(static_cast<int32_t>(std::min(length, 1e9)), src);
    const double mix = std::clamp(strength, 0, 100) / 100.0;
    if (n == 0 || mix == 0) {
        copyImage(src, dst);
        return true;
    }
    const double rad = angle * (3.14159265358979323846 / 180.0);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double ux = std::cos(rad), uy = std::sin(rad);
            const double px = x - cx, py = y - cy;
            const double dist = std::sqrt(px * px + py * py);
            if (mode == 2) {
                // The exact centre has no direction, so its step is 0 and its samples all fall on
                // the same pixel.
                ux = dist > 0 ? px / dist : 0;
                uy = dist > 0 ? py / dist : 0;
            }
            double acc[4] = {};
            for (int32_t k = -n; k <= n; ++k) {
                double sx, sy;
                if (mode == 1) {
                    // An angle of k / dist radians moves k pixels along the circle: at distance
                    // 50, k = 5 turns by 0.1. The trail thus has the same length at any distance
                    // from the centre.
                    const double a = dist > 0 ? k / dist : 0.0;
                    sx = cx + px * std::cos(a) - py * std::sin(a);
                    sy = cy + px * std::sin(a) + py * std::cos(a);
                } else {
                    sx = x + ux * k;
                    sy = y + uy * k;
                }
                // Samples outside the image repeat the nearest edge pixel, so the divisor stays 2n
                // + 1 everywhere.
                const int32_t ix = std::clamp(static_cast<int32_t>(std::lround(sx)), 0, w - 1);
                const int32_t iy = std::clamp(static_cast<int32_t>(std::lround(sy)), 0, h - 1);
                const uint8_t* p = src.row(iy) + ix * bpp;
                for (int32_t c = 0; c < bpp; ++c)
                    acc[c] += p[c];
            }
            const uint8_t* s = src.row(y) + x * bpp;
            uint8_t* d = dst.row(y) + x * bpp;
            for (int32_t c = 0; c < bpp; ++c)
                d[c] = clampRound(s[c] + (acc[c] / (2 * n + 1) - s[c]) * mix);
        }
    return true;
}

// Unsharp masking: the difference between a sample and its window mean is scaled by strength and
// added back. With sample 120, mean 100 and strength 1.5 the result is 150.
bool sharpenImage(const ConstImageView& src, const ImageView& dst, int32_t radius, double strength,
                  int32_t channels) noexcept {
    if (!colourPair(src, dst) || std::isnan(strength)) return false;
    strength = std::clamp(strength, 0.0, 10.0);
    // A radius of 0 would make the mean equal to the source and leave nothing to amplify, so at
    // least 1 is used.
    if (!windowFilter(src, dst, std::max(radius, 1), channels, Stat::Mean)) return false;
    const int32_t bpp = src.bytesPerPixel, worked = workedChannels(bpp, channels);
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        for (int32_t i = 0; i < src.width * bpp; ++i)
            d[i] = (i % bpp < worked) ? clampRound(s[i] + (double(s[i]) - d[i]) * strength) : s[i];
    }
    return true;
}

bool arithmeticMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                          int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Mean);
}
bool geometricMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                         int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Geometric);
}
bool harmonicMeanFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                        int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Harmonic);
}
bool maximumFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                   int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Max);
}
bool minimumFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                   int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Min);
}
bool midpointFilter(const ConstImageView& src, const ImageView& dst, int32_t radius,
                    int32_t channels) noexcept {
    return windowFilter(src, dst, radius, channels, Stat::Midpoint);
}

bool medianCutImage(const ConstImageView& src, const ImageView& dst, int32_t radius,
                    int32_t channels) noexcept {
    if (!colourPair(src, dst)) return false;
    try {
        // The median is completed in its own buffer first, so a failed allocation leaves dst
        // untouched.
        std::vector<uint8_t> out;
        medianInto(src, out, clampSize(radius, src), workedChannels(src.bytesPerPixel, channels));
        const std::size_t n = static_cast<std::size_t>(src.width) * src.bytesPerPixel;
        for (int32_t y = 0; y < src.height; ++y)
            std::memcpy(dst.row(y), out.data() + y * n, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Moves a sample towards its window median only where the two differ by more than threshold, so
// small specks go while fine texture stays. With sample 200, median 80, threshold 30 and amount
// 0.5 the result is 140.
bool dustAndScratches(const ConstImageView& src, const ImageView& dst, int32_t radius,
                      int32_t threshold, double amount, int32_t channels) noexcept {
    if (!colourPair(src, dst) || std::isnan(amount)) return false;
    amount = std::clamp(amount, 0.0, 1.0);
    const int32_t bpp = src.bytesPerPixel, worked = workedChannels(bpp, channels);
    try {
        std::vector<uint8_t> med;
        medianInto(src, med, clampSize(radius, src), worked);
        for (int32_t y = 0; y < src.height; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            const uint8_t* m = med.data() + static_cast<std::size_t>(y) * src.width * bpp;
            for (int32_t i = 0; i < src.width * bpp; ++i) {
                const int32_t diff = int32_t(m[i]) - s[i];
                d[i] = (i % bpp < worked && std::abs(diff) > threshold)
                           ? clampRound(s[i] + diff * amount)
                           : s[i];
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace cvx::platform::effects
