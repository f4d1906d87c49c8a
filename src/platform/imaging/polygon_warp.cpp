#include <cmath>
#include <cstring>

#include "platform/imaging/imaging.h"

namespace cvx::platform::imaging {

namespace {

// The 3 x 3 homography (h[8] = 1) taking from[i] onto to[i]; false when singular.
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
    const double maxX = (src.width - 1) * kOne, maxY = (src.height - 1) * kOne;
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t* out = dst.row(y);
        double nx = h[1] * y + h[2], ny = h[4] * y + h[5], w = h[7] * y + h[8];
        for (int32_t x = 0; x < dst.width; ++x, out += 4, nx += h[0], ny += h[3], w += h[6]) {
            if (!(std::fabs(w) > 1e-12)) continue;
            const double inv = kOne / w;
            const double fx = nx * inv, fy = ny * inv;
            if (!(fx > -0.5 && fy > -0.5 && fx < maxX + 0.5 && fy < maxY + 0.5)) continue;
            const int64_t ix = static_cast<int64_t>(fx + 0.5), iy = static_cast<int64_t>(fy + 0.5);
            const uint32_t ax = static_cast<uint32_t>(ix & kMask),
                           ay = static_cast<uint32_t>(iy & kMask);
            const int32_t x0 = static_cast<int32_t>(ix >> kBits),
                          y0 = static_cast<int32_t>(iy >> kBits);
            const uint8_t* r0 = src.row(y0) + x0 * 4;
            if (ax == 0 && ay == 0) {
                std::memcpy(out, r0, 4);
                continue;
            }
            // A nonzero fraction lies before the last column or row.
            const uint8_t* r1 = ay ? r0 + src.stride : r0;
            const int dx = ax ? 4 : 0;
            const uint32_t w00 = (2048 - ax) * (2048 - ay), w01 = ax * (2048 - ay);
            const uint32_t w10 = (2048 - ax) * ay, w11 = ax * ay;
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((r0[c] * w00 + r0[dx + c] * w01 + r1[c] * w10 +
                                               r1[dx + c] * w11 + (1u << 21)) >>
                                              22);
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
