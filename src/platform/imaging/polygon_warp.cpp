#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu/cpu.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"
#include "platform/imaging/polygon_warp_spans.h"

namespace cvx::platform::imaging {

bool homography(const Point from[4], const Point to[4], double h[9]) noexcept {
    double m[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
        const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::memcpy(m[2 * i], r0, sizeof r0);
        std::memcpy(m[2 * i + 1], r1, sizeof r1);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        if (std::fabs(m[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int k = 0; k < 9; ++k)
                std::swap(m[pivot][k], m[col][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k < 9; ++k)
                m[r][k] -= f * m[col][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        h[i] = m[i][8] / m[i][i];
    h[8] = 1;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(h[i])) return false;
    return true;
}

namespace {

// Two corners on one point or three on one line.
bool degenerate(const Point p[4]) noexcept {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int k = j + 1; k < 4; ++k) {
                const int64_t cross = static_cast<int64_t>(p[j].x - p[i].x) * (p[k].y - p[i].y) -
                                      static_cast<int64_t>(p[j].y - p[i].y) * (p[k].x - p[i].x);
                if (cross == 0) return true;
            }
    return false;
}

} // namespace

namespace detail {

void positionsPortable(const WarpStep& step, BandSums& sums, int32_t rows, int32_t n,
                       std::ptrdiff_t* at, uint32_t* frac) noexcept {
    constexpr double kOne = 2048;
    for (int32_t r = 0; r < rows; ++r, at += kSpan, frac += kSpan) {
        double nx = sums.nx[r], ny = sums.ny[r], w = sums.w[r];
        for (int32_t k = 0; k < n; ++k, nx += step.dnx, ny += step.dny, w += step.dw) {
            const bool finite = std::fabs(w) > 1e-12;
            const double inv = kOne / (finite ? w : 1.0);
            const double fx = nx * inv, fy = ny * inv;
            const bool inside =
                finite && fx > -0.5 && fy > -0.5 && fx < step.limX && fy < step.limY;
            // Inside, fx + 0.5 is positive, so truncation rounds.
            const int64_t ix = inside ? static_cast<int64_t>(fx + 0.5) : 0;
            const int64_t iy = inside ? static_cast<int64_t>(fy + 0.5) : 0;
            at[k] = inside ? (iy >> 11) * step.stride + (ix >> 11) * 4 : -1;
            frac[k] = static_cast<uint32_t>(ix & 2047) | static_cast<uint32_t>(iy & 2047) << 16;
        }
        sums.nx[r] = nx, sums.ny[r] = ny, sums.w[r] = w;
    }
}

void sampleSpanPortable(const uint8_t* base, std::ptrdiff_t stride, std::ptrdiff_t end,
                        const std::ptrdiff_t* at, const uint32_t* frac, int32_t n,
                        uint8_t* out) noexcept {
    for (int32_t k = 0; k < n; ++k, out += 4) {
        // The source lines a few pixels on (see kAhead).
        if (k % 8 == 0 && k + kAhead < n && at[k + kAhead] >= 0) {
            const std::ptrdiff_t p = at[k + kAhead];
            __builtin_prefetch(base + p);
            if (p + stride < end) __builtin_prefetch(base + p + stride);
        }
        if (at[k] < 0) continue;
        const uint32_t ax = frac[k] & 0xFFFF, ay = frac[k] >> 16;
        const uint8_t* r0 = base + at[k];
        // A nonzero fraction lies before the last column or row; a zero one takes
        // no weight from the neighbour, so the pixel itself stands in for it.
        const uint8_t* r1 = ay ? r0 + stride : r0;
        const size_t dx = ax ? 4 : 0;
        const uint64_t w00 = (2048 - ax) * (2048 - ay), w01 = ax * (2048 - ay);
        const uint64_t w10 = (2048 - ax) * ay, w11 = ax * ay;
        // Channels 0 and 2 in one 64-bit word, 1 and 3 in another, 32 bits apart:
        // each lane's sum stays below 2^30, so the lanes never meet.
        uint64_t even = (1ull << 53) | (1ull << 21), odd = even;
        const uint8_t* taps[4] = {r0, r0 + dx, r1, r1 + dx};
        const uint64_t weights[4] = {w00, w01, w10, w11};
        for (int t = 0; t < 4; ++t) {
            uint32_t p;
            std::memcpy(&p, taps[t], 4);
            even += ((p & 0xFFu) | (static_cast<uint64_t>((p >> 16) & 0xFFu) << 32)) * weights[t];
            odd += (((p >> 8) & 0xFFu) | (static_cast<uint64_t>(p >> 24) << 32)) * weights[t];
        }
        const uint32_t q = static_cast<uint32_t>((even >> 22) & 0xFF) |
                           static_cast<uint32_t>((odd >> 22) & 0xFF) << 8 |
                           static_cast<uint32_t>((even >> 54) & 0xFF) << 16 |
                           static_cast<uint32_t>((odd >> 54) & 0xFF) << 24;
        std::memcpy(out, &q, 4);
    }
}

#if CVX_HAVE_X86
// Implemented in polygon_warp_avx2.cpp.
namespace avx2 {
void positions(const WarpStep& step, BandSums& sums, int32_t rows, int32_t n, std::ptrdiff_t* at,
               uint32_t* frac) noexcept;
void sampleSpan(const uint8_t* base, std::ptrdiff_t stride, std::ptrdiff_t end,
                const std::ptrdiff_t* at, const uint32_t* frac, int32_t n, uint8_t* out) noexcept;
} // namespace avx2
#endif

WarpStep warpStep(const double h[9], int32_t width, int32_t height,
                  std::ptrdiff_t stride) noexcept {
    WarpStep step;
    step.dnx = h[0], step.dny = h[3], step.dw = h[6];
    step.limX = (width - 1) * 2048.0 + 0.5, step.limY = (height - 1) * 2048.0 + 0.5;
    step.stride = stride;
    return step;
}

BandSums bandSums(const double h[9], int32_t y0, int32_t rows) noexcept {
    BandSums sums = {};
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = y0 + r;
        sums.nx[r] = h[1] * y + h[2], sums.ny[r] = h[4] * y + h[5], sums.w[r] = h[7] * y + h[8];
    }
    return sums;
}

bool wideFits(int32_t width, int32_t height, std::ptrdiff_t stride) noexcept {
    return width <= kWideSide && height <= kWideSide && stride < (std::ptrdiff_t{1} << 31);
}

PositionsFn warpPositions() noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::warpSpans) == cpu::Level::avx2) return avx2::positions;
#endif
    return positionsPortable;
}

SampleSpanFn warpSampler() noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::warpSpans) == cpu::Level::avx2) return avx2::sampleSpan;
#endif
    return sampleSpanPortable;
}

} // namespace detail

bool polygonWarpImage(const ConstImageView& src, const ImageView& dst, const Point srcCorners[4],
                      const Point dstCorners[4]) noexcept {
    if (!detail::validPair(src, dst) || src.bytesPerPixel != 4 || !srcCorners || !dstCorners)
        return false;
    if (degenerate(srcCorners) || degenerate(dstCorners)) return true;
    double h[9];
    if (!homography(dstCorners, srcCorners, h)) return true;
    // Source positions in 1/2048 pixel, bilinear weights in integers: a point that maps onto
    // a pixel centre (to 1/4096) takes that pixel exactly. Each band of rows goes in spans:
    // first the positions of the span on every row of the band (the projective sums stepped
    // pixel by pixel along each row, as a plain loop does), then the samples, free of the
    // division's latency. The positions go down as the byte offset of the top-left tap (-1
    // outside) and the two fractions; the source's address and stride are held apart from
    // the written rows.
    using namespace detail;
    const WarpStep step = warpStep(h, src.width, src.height, src.stride);
    std::ptrdiff_t at[kBandRows * kSpan];
    uint32_t frac[kBandRows * kSpan];
    const uint8_t* const base = src.pixels;
    const std::ptrdiff_t end = (src.height - 1) * src.stride + src.width * std::ptrdiff_t{4};
    const PositionsFn positions =
        wideFits(src.width, src.height, src.stride) ? warpPositions() : positionsPortable;
    const SampleSpanFn sample = warpSampler();
    for (int32_t y0 = 0; y0 < dst.height; y0 += kBandRows) {
        const int32_t rows = std::min(kBandRows, dst.height - y0);
        BandSums sums = bandSums(h, y0, rows);
        for (int32_t x0 = 0; x0 < dst.width; x0 += kSpan) {
            const int32_t n = std::min(kSpan, dst.width - x0);
            positions(step, sums, rows, n, at, frac);
            for (int32_t r = 0; r < rows; ++r)
                sample(base, step.stride, end, at + r * kSpan, frac + r * kSpan, n,
                       dst.row(y0 + r) + static_cast<size_t>(x0) * 4);
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
