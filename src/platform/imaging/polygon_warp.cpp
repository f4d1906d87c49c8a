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
    const double maxX = src.width - 1, maxY = src.height - 1;
    constexpr double kSnap = 1e-7;
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t* out = dst.row(y);
        for (int32_t x = 0; x < dst.width; ++x, out += 4) {
            const double w = h[6] * x + h[7] * y + h[8];
            if (!(std::fabs(w) > 1e-12)) continue;
            double sx = (h[0] * x + h[1] * y + h[2]) / w, sy = (h[3] * x + h[4] * y + h[5]) / w;
            const double rx = std::floor(sx + 0.5), ry = std::floor(sy + 0.5);
            if (std::fabs(sx - rx) < kSnap) sx = rx;
            if (std::fabs(sy - ry) < kSnap) sy = ry;
            if (!(sx >= 0 && sy >= 0 && sx <= maxX && sy <= maxY)) continue;
            const int32_t x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
            const int32_t x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            const int32_t y1 = y0 + 1 < src.height ? y0 + 1 : y0;
            const double ax = sx - x0, ay = sy - y0;
            const uint8_t* p00 = src.row(y0) + x0 * 4;
            const uint8_t* p01 = src.row(y0) + x1 * 4;
            const uint8_t* p10 = src.row(y1) + x0 * 4;
            const uint8_t* p11 = src.row(y1) + x1 * 4;
            for (int c = 0; c < 4; ++c) {
                const double top = p00[c] + (p01[c] - p00[c]) * ax;
                const double bottom = p10[c] + (p11[c] - p10[c]) * ax;
                const double v = top + (bottom - top) * ay;
                out[c] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : std::floor(v + 0.5));
            }
        }
    }
    return true;
}

} // namespace cvx::platform::imaging
