#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu/cpu.h"
#include "platform/imaging/imaging.h"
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

void sampleSpanPortable(const uint8_t* base, std::ptrdiff_t stride, const std::ptrdiff_t* at,
                        const uint32_t* frac, int32_t n, uint8_t* out) noexcept {
    for (int32_t k = 0; k < n; ++k, out += 4) {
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
void sampleSpan(const uint8_t* base, std::ptrdiff_t stride, const std::ptrdiff_t* at,
                const uint32_t* frac, int32_t n, uint8_t* out) noexcept;
}
#endif

SampleSpanFn warpSampler() noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::warpSpans) == cpu::Level::avx2) return avx2::sampleSpan;
#endif
    return sampleSpanPortable;
}

} // namespace detail

bool polygonWarpImage(const ConstImageView& src, const ImageView& dst, const Point srcCorners[4],
                      const Point dstCorners[4]) noexcept {
    if (!validImage(src) || !validImage(dst) || !srcCorners || !dstCorners ||
        src.bytesPerPixel != 4 || dst.bytesPerPixel != 4 || imagesOverlap(src, ConstImageView(dst)))
        return false;
    if (degenerate(srcCorners) || degenerate(dstCorners)) return true;
    double h[9];
    if (!homography(dstCorners, srcCorners, h)) return true;
    // Source positions in 1/2048 pixel, bilinear weights in integers: a point that maps onto
    // a pixel centre (to 1/4096) takes that pixel exactly.
    constexpr int kBits = 11;
    constexpr double kOne = 1 << kBits;
    constexpr int64_t kMask = (1 << kBits) - 1;
    const double limX = (src.width - 1) * kOne + 0.5, limY = (src.height - 1) * kOne + 0.5;
    // Each row goes in spans: first the source positions of the span (the projective sums
    // stepped pixel by pixel in the same order as a plain loop, so every position is the same
    // double), then the samples, free of the division's latency.
    // The positions go down as the byte offset of the top-left tap (-1 outside) and the two
    // fractions; the source's address and stride are held apart from the written rows.
    constexpr int32_t kSpan = 256;
    std::ptrdiff_t at[kSpan];
    uint32_t frac[kSpan];
    const uint8_t* const base = src.pixels;
    const std::ptrdiff_t stride = src.stride;
    const detail::SampleSpanFn sample = detail::warpSampler();
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t* const outRow = dst.row(y);
        double nx = h[1] * y + h[2], ny = h[4] * y + h[5], w = h[7] * y + h[8];
        for (int32_t x0 = 0; x0 < dst.width; x0 += kSpan) {
            const int32_t n = std::min(kSpan, dst.width - x0);
            for (int32_t k = 0; k < n; ++k, nx += h[0], ny += h[3], w += h[6]) {
                const bool finite = std::fabs(w) > 1e-12;
                const double inv = kOne / (finite ? w : 1.0);
                const double fx = nx * inv, fy = ny * inv;
                const bool inside = finite && fx > -0.5 && fy > -0.5 && fx < limX && fy < limY;
                // Inside, fx + 0.5 is positive, so truncation rounds.
                const int64_t ix = inside ? static_cast<int64_t>(fx + 0.5) : 0;
                const int64_t iy = inside ? static_cast<int64_t>(fy + 0.5) : 0;
                at[k] = inside ? (iy >> kBits) * stride + (ix >> kBits) * 4 : -1;
                frac[k] = static_cast<uint32_t>(ix & kMask) | static_cast<uint32_t>(iy & kMask)
                                                                  << 16;
            }
            sample(base, stride, at, frac, n, outRow + static_cast<size_t>(x0) * 4);
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
