// Colour replacement, flood fill, filled rectangles and the exact-rule ellipse.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/drawing.h"
#include "platform/imaging/image_util.h"

namespace cvx::platform {
namespace {

using imaging::detail::colourImage;

// Mixes colour `c` over pixel `p` at opacity o by the rectangle's rule.
void mixPixel(uint8_t* p, int32_t bpp, const uint8_t c[3], double o) noexcept {
    if (bpp == 3) {
        for (int k = 0; k < 3; ++k)
            p[k] = detail::roundByte(o * c[k] + (1.0 - o) * p[k]);
        return;
    }
    const double ad = 1.0 - p[3] / 255.0;
    const double a = o + ad * (1.0 - o);
    if (a > 0.0)
        for (int k = 0; k < 3; ++k)
            p[k] = detail::roundByte((o * c[k] + ad * (1.0 - o) * p[k]) / a);
    p[3] = detail::roundByte(255.0 * (1.0 - a));
}

struct Span {
    int32_t x0, x1, y; // a run [x0, x1] on row y whose neighbours above and below are to scan
};

// The 4-connected scanline fill from (x, y) over rows 0..h - 1 of w pixels. rowAt(ry) gives
// what the other two need of row ry; inside(row, i) holds for pixel i when it is still to be
// filled, and claim(row, l, r) fills the run l..r, whose pixels are then no longer inside.
// Throws std::bad_alloc when the stack cannot grow.
template <class RowAt, class Inside, class Claim>
void scanlineFill(int32_t w, int32_t h, int32_t x, int32_t y, RowAt rowAt, Inside inside,
                  Claim claim) {
    std::vector<Span> stack;
    stack.reserve(256);
    // Extends the run through pixel i of row ry both ways, claims it and queues it for its
    // neighbours; returns its right end.
    auto claimRun = [&](const auto& row, int32_t i, int32_t ry) {
        int32_t l = i, r = i;
        while (l > 0 && inside(row, l - 1))
            --l;
        while (r + 1 < w && inside(row, r + 1))
            ++r;
        claim(row, l, r);
        stack.push_back({l, r, ry});
        return r;
    };
    claimRun(rowAt(y), x, y); // the seed's own run
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            const auto row = rowAt(ny);
            int32_t i = s.x0;
            while (i <= s.x1) {
                if (!inside(row, i)) {
                    ++i;
                    continue;
                }
                i = claimRun(row, i, ny) + 2; // a new run
            }
        }
    }
}

} // namespace

bool colorReplaceImage(const ImageView& image, uint32_t from, uint32_t to, uint32_t tolerance,
                       int32_t flag) noexcept {
    if (!colourImage(image)) return false;
    const int32_t bpp = image.bytesPerPixel;
    const bool alpha = flag == 2 && bpp == 4;
    const uint8_t c[4] = {static_cast<uint8_t>(to), static_cast<uint8_t>(to >> 8),
                          static_cast<uint8_t>(to >> 16), static_cast<uint8_t>(to >> 24)};
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += bpp) {
            if (colourDistance2(p, from) > tolerance) continue;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            if (alpha) p[3] = c[3];
        }
    }
    return true;
}

bool colorMatchMarks(const ConstImageView& image, uint32_t from, uint32_t tolerance,
                     uint8_t* marks) noexcept {
    if (!colourImage(image) || !marks) return false;
    const int32_t bpp = image.bytesPerPixel;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.row(y);
        uint8_t* m = marks + static_cast<std::size_t>(y) * image.width;
        for (int32_t x = 0; x < image.width; ++x, p += bpp)
            m[x] = colourDistance2(p, from) <= tolerance ? 1 : 0;
    }
    return true;
}

bool floodFillMarks(const ConstImageView& image, int32_t x, int32_t y, uint32_t tolerance,
                    uint8_t* marks) noexcept {
    if (!colourImage(image) || !marks) return false;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const int32_t w = image.width, h = image.height, bpp = image.bytesPerPixel;
    std::memset(marks, 0, static_cast<std::size_t>(w) * h);
    const uint8_t* seedPx = image.row(y) + static_cast<std::ptrdiff_t>(x) * bpp;
    const uint32_t seed = seedPx[0] | seedPx[1] << 8 | seedPx[2] << 16;
    // A row of the image with its row of marks.
    struct Row {
        const uint8_t* px;
        uint8_t* m;
    };
    auto rowAt = [&](int32_t ry) {
        return Row{image.row(ry), marks + static_cast<std::size_t>(ry) * w};
    };
    auto inside = [&](const Row& row, int32_t i) {
        return !row.m[i] &&
               colourDistance2(row.px + static_cast<std::ptrdiff_t>(i) * bpp, seed) <= tolerance;
    };
    auto mark = [](const Row& row, int32_t l, int32_t r) {
        std::memset(row.m + l, 1, static_cast<std::size_t>(r - l + 1));
    };
    try {
        scanlineFill(w, h, x, y, rowAt, inside, mark);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// The in-place scanline fill, used when the fill colour itself lies outside the tolerance, so
// a filled pixel never matches again and needs no mark. `Match` tests a pixel pointer.
template <int Bpp, class Match>
void fillInPlace(const ImageView& image, int32_t x, int32_t y, const uint8_t c[3], Match match) {
    const int32_t w = image.width, h = image.height;
    auto px = [&](uint8_t* row, int32_t i) { return row + static_cast<std::ptrdiff_t>(i) * Bpp; };
    auto paint = [&](uint8_t* row, int32_t l, int32_t r) {
        for (uint8_t* p = px(row, l); p <= px(row, r); p += Bpp) {
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    };
    scanlineFill(
        w, h, x, y, [&](int32_t ry) { return image.row(ry); },
        [&](uint8_t* row, int32_t i) { return match(px(row, i)); }, paint);
}

template <int Bpp>
void fillInPlace(const ImageView& image, int32_t x, int32_t y, const uint8_t c[3], uint32_t seed,
                 uint32_t tolerance) {
    if (tolerance == 0 && Bpp == 4) {
        // Exact matching on whole 4-byte pixels: the colour bytes under a mask, in memory order.
        const uint8_t maskBytes[4] = {0xFF, 0xFF, 0xFF, 0};
        const uint8_t seedBytes[4] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8),
                                      static_cast<uint8_t>(seed >> 16), 0};
        uint32_t mask, want;
        std::memcpy(&mask, maskBytes, 4);
        std::memcpy(&want, seedBytes, 4);
        fillInPlace<Bpp>(image, x, y, c, [=](const uint8_t* p) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return (v & mask) == want;
        });
    } else if (tolerance == 0) {
        const uint8_t s0 = static_cast<uint8_t>(seed), s1 = static_cast<uint8_t>(seed >> 8),
                      s2 = static_cast<uint8_t>(seed >> 16);
        fillInPlace<Bpp>(image, x, y, c,
                         [=](const uint8_t* p) { return p[0] == s0 && p[1] == s1 && p[2] == s2; });
    } else {
        fillInPlace<Bpp>(image, x, y, c,
                         [=](const uint8_t* p) { return colourDistance2(p, seed) <= tolerance; });
    }
}

} // namespace

bool floodFillImage(const ImageView& image, int32_t x, int32_t y, uint32_t colour, int32_t,
                    uint32_t tolerance, int32_t) noexcept {
    if (!colourImage(image)) return false;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const int32_t bpp = image.bytesPerPixel;
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    const uint8_t* seedPx = image.row(y) + static_cast<std::ptrdiff_t>(x) * bpp;
    const uint32_t seed = seedPx[0] | seedPx[1] << 8 | seedPx[2] << 16;
    if (colourDistance2(c, seed) > tolerance) {
        try {
            if (bpp == 4)
                fillInPlace<4>(image, x, y, c, seed, tolerance);
            else
                fillInPlace<3>(image, x, y, c, seed, tolerance);
        } catch (const std::bad_alloc&) {
            return false; // the stack could not grow: the image may be partly filled
        }
        return true;
    }
    // The fill colour matches the seed: marks keep the region from being entered twice.
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[n]);
    if (!marks || !floodFillMarks(image, x, y, tolerance, marks.get())) return false;
    for (int32_t yy = 0; yy < image.height; ++yy) {
        uint8_t* p = image.row(yy);
        const uint8_t* m = marks.get() + static_cast<std::size_t>(yy) * image.width;
        for (int32_t xx = 0; xx < image.width; ++xx, p += bpp)
            if (m[xx]) std::memcpy(p, c, 3);
    }
    return true;
}

bool fillTransparentRectOnImage(const ImageView& image, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, uint32_t colour, double opacity, int32_t) noexcept {
    if (!colourImage(image) || !(opacity >= 0.0 && opacity <= 1.0)) return false;
    const int32_t x0 = std::clamp(std::min(left, right), 0, image.width);
    const int32_t x1 = std::clamp(std::max(left, right), 0, image.width);
    const int32_t y0 = std::clamp(std::min(top, bottom), 0, image.height);
    const int32_t y1 = std::clamp(std::max(top, bottom), 0, image.height);
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    const int32_t bpp = image.bytesPerPixel;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* p = image.row(y) + static_cast<std::ptrdiff_t>(x0) * bpp;
        for (int32_t x = x0; x < x1; ++x, p += bpp)
            mixPixel(p, bpp, c, opacity);
    }
    return true;
}

bool drawEllipseOnImage(const ImageView& image, uint32_t colour, int32_t cx, int32_t cy, int32_t rx,
                        int32_t ry, int32_t, double opacity, int32_t, int32_t,
                        int32_t mode) noexcept {
    if (!colourImage(image) || rx < 0 || ry < 0 || !(opacity >= 0.0 && opacity <= 1.0))
        return false;
    if (mode == 4) {
        if (image.bytesPerPixel != 4) return false;
        return detail::drawEllipseCoverage(image, colour, cx, cy, rx, ry, opacity);
    }
    if (mode != 2) return false;
    // Rows and columns of the bounding box inside the image. The rule's products reach
    // 2^128 for radii near 2^31, so they are unsigned 128-bit and the sum is compared as a
    // difference.
    using U = unsigned __int128;
    const uint64_t ex = 2 * uint64_t(uint32_t(rx)) + 1, ey = 2 * uint64_t(uint32_t(ry)) + 1;
    const U ex2 = U(ex) * ex, ey2 = U(ey) * ey;
    const U lim = ex2 * ey2;
    const int64_t ylo = std::max<int64_t>(0, int64_t{cy} - ry);
    const int64_t yhi = std::min<int64_t>(image.height - 1, int64_t{cy} + ry);
    const int64_t xlo = std::max<int64_t>(0, int64_t{cx} - rx);
    const int64_t xhi = std::min<int64_t>(image.width - 1, int64_t{cx} + rx);
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    const int32_t bpp = image.bytesPerPixel;
    for (int64_t y = ylo; y <= yhi; ++y) {
        const uint64_t dy = static_cast<uint64_t>(y > cy ? y - cy : cy - y);
        const U fy = U(4) * dy * dy * ex2; // dy <= ry, so 4 dy^2 < ey^2 and fy < lim
        uint8_t* row = image.row(static_cast<int32_t>(y));
        for (int64_t x = xlo; x <= xhi; ++x) {
            const uint64_t dx = static_cast<uint64_t>(x > cx ? x - cx : cx - x);
            const U fx = U(4) * dx * dx * ey2;
            if (fx >= lim - fy) continue;
            uint8_t* p = row + x * bpp;
            for (int k = 0; k < 3; ++k)
                p[k] = detail::roundByte(opacity * c[k] + (1.0 - opacity) * p[k]);
        }
    }
    return true;
}

} // namespace cvx::platform
