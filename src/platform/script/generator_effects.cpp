/*
 * Draws procedural shapes, noise and patterns over an image in place, in one colour and without
 * touching alpha. An effect checks the image, builds a Canvas from its own choice of value
 * indices, limits its counts and sizes to the image, and then draws through Canvas::mix. Shape
 * effects stamp discs, strokes or boxes at places taken from a seeded Random, while field effects
 * compute one level for every pixel. The random draws form a single sequence per run, so adding,
 * dropping or reordering a draw changes everything drawn after it for the same seed.
 */
#include "platform/script/generator_effects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/script/filter_support.h"

namespace cvx::platform::script {

namespace {

constexpr double kPi = 3.14159265358979323846;

using detail::Random;

// The generators' stream of the seeded generator.
constexpr uint64_t kStream = 7;

// The image being drawn on, with its colour and strength.
struct Canvas {
    uint8_t* p;
    int32_t w, h;
    uint8_t colour[3]; // blue, green, red
    double opacity;    // 0..1

    // The parameters r, g, b and transparency are indices into v, not colours or amounts. A
    // negative transparency means the effect has no such value and draws at full opacity.
    Canvas(uint8_t* bgra, int32_t width, int32_t height, const EffectValues& v, int r, int g, int b,
           int transparency) noexcept
        : p(bgra), w(width), h(height), colour{static_cast<uint8_t>(std::clamp(v[b], 0, 255)),
                                               static_cast<uint8_t>(std::clamp(v[g], 0, 255)),
                                               static_cast<uint8_t>(std::clamp(v[r], 0, 255))},
          opacity(transparency < 0 ? 1.0 : 1.0 - std::clamp(v[transparency], 0, 100) / 100.0) {}

    // Mixes the colour into pixel (x, y) by `amount` (0..1) of the opacity.
    void mix(int64_t x, int64_t y, double amount = 1.0) noexcept {
        // Clipping here lets callers pass positions outside the image, such as the end of a stroke
        // that runs over the border.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const double t = std::clamp(amount, 0.0, 1.0) * opacity;
        uint8_t* q = p + (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
        // Mixing starts from the pixel as it is now, so overlapping shapes build up: black at half
        // opacity takes 255 to 128 and then to 64. The loop stops before the fourth byte, which
        // keeps alpha.
        for (int c = 0; c < 3; ++c)
            q[c] = detail::clampRound(q[c] + (colour[c] - q[c]) * t);
    }
    // A filled disc of radius r about (cx, cy); r below 0.5 is one pixel.
    void disc(double cx, double cy, double r, double amount = 1.0) noexcept {
        // A radius of 0 reaches this branch too, so a shape of size 0 still marks the nearest
        // pixel.
        if (r < 0.5) {
            mix(std::lround(cx), std::lround(cy), amount);
            return;
        }
        const int64_t x0 = static_cast<int64_t>(std::floor(cx - r)),
                      x1 = static_cast<int64_t>(std::ceil(cx + r));
        const int64_t y0 = static_cast<int64_t>(std::floor(cy - r)),
                      y1 = static_cast<int64_t>(std::ceil(cy + r));
        // The box is cut to the image before the loops, so a large disc mostly outside costs only
        // its visible part.
        for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, h - 1); ++y)
            for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, w - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) mix(x, y, amount);
    }
    // A stroke from (x0, y0) to (x1, y1) of the given thickness, stamped at every pixel step.
    void line(double x0, double y0, double x1, double y1, double thick,
              double amount = 1.0) noexcept {
        const double len = std::hypot(x1 - x0, y1 - y0);
        // The + 1 keeps steps at 1 or more, so a stroke of no length does not divide by zero
        // below, and it keeps stamps less than a pixel apart: a length of 10.5 gives 11 steps. The
        // cap bounds the work of a very long stroke.
        const int64_t steps = std::min<int64_t>(static_cast<int64_t>(len) + 1, 4 * (w + h));
        for (int64_t i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thick * 0.5, amount);
        }
    }
    // Every pixel mixed by its level from `level(x, y)` in 0..1.
    template <class Level> void field(Level level) noexcept {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mix(x, y, level(x, y));
    }
};

// Count and size limits on an image.
int32_t countLimit(int32_t w, int32_t h, int64_t per) noexcept {
    // Allows 100 shapes for each full `per` pixels, counting at least one such unit and stopping
    // at 1000000. For 640 x 480 and 10000, 307200 / 10000 gives 30 units, so at most 3000 shapes.
    // The product is taken in 64 bits because it can exceed 32.
    const int64_t units = std::max<int64_t>(1, static_cast<int64_t>(w) * h / per);
    return static_cast<int32_t>(std::min<int64_t>(units * 100, 1000000));
}
int32_t count(int32_t v, int32_t w, int32_t h, int64_t per = 10000) noexcept {
    return std::clamp(v, 0, countLimit(w, h, per));
}
double size(int32_t v, int32_t w, int32_t h) noexcept {
    return std::clamp(v, 0, 2 * std::max(w, h));
}
// A size varied by up to `percent` of itself.
double vary(Random& rng, double s, int32_t percent) noexcept {
    const double k = std::clamp(percent, 0, 100) / 100.0;
    // One number is drawn even at 0 percent, so changing the percentage does not shift the later
    // draws. At 30 percent a size of 100 comes out above 70 and up to 100.
    return s * (1 - k * rng.uniform());
}

bool usable(const uint8_t* p, int32_t w, int32_t h) noexcept {
    return p && w >= 1 && h >= 1;
}

// Smooth value noise over a hashed lattice, 0..1.
double lattice(int64_t x, int64_t y, int32_t seed) noexcept {
    // The result depends on nothing but the lattice point and the seed, so neighbouring cells
    // agree on the corners they share and the noise has no breaks. Negative coordinates wrap in
    // the unsigned casts, which is well defined.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ static_cast<uint32_t>(seed);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFF) / 16777215.0;
}
double valueNoise(double x, double y, int32_t seed) noexcept {
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    double ax = x - fx, ay = y - fy;
    // The curve 3t^2 - 2t^3 has no slope at 0 and 1, which hides the cell borders that plain
    // linear blending would show; 0.25 becomes 0.15625 and 0.5 stays 0.5.
    ax = ax * ax * (3 - 2 * ax);
    ay = ay * ay * (3 - 2 * ay);
    const double top = lattice(ix, iy, seed) * (1 - ax) + lattice(ix + 1, iy, seed) * ax;
    const double bottom = lattice(ix, iy + 1, seed) * (1 - ax) + lattice(ix + 1, iy + 1, seed) * ax;
    return top * (1 - ay) + bottom * ay;
}
// Gradient noise in about -1..1.
double gradient(int64_t ix, int64_t iy, double dx, double dy, int32_t seed) noexcept {
    // The lattice value becomes an angle, giving a unit vector whose dot product with the offset
    // from the corner is returned. Altering the seed keeps these angles apart from the values
    // valueNoise takes for the same seed.
    const double a = lattice(ix, iy, seed ^ 0x5bd1e995) * 2 * kPi;
    return std::cos(a) * dx + std::sin(a) * dy;
}
double perlin(double x, double y, int32_t seed) noexcept {
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    const double dx = x - fx, dy = y - fy;
    // This fade has zero first and second derivatives at the cell borders, so neighbouring cells
    // join smoothly.
    const double ax = dx * dx * dx * (dx * (dx * 6 - 15) + 10),
                 ay = dy * dy * dy * (dy * (dy * 6 - 15) + 10);
    const double n00 = gradient(ix, iy, dx, dy, seed), n10 = gradient(ix + 1, iy, dx - 1, dy, seed);
    const double n01 = gradient(ix, iy + 1, dx, dy - 1, seed),
                 n11 = gradient(ix + 1, iy + 1, dx - 1, dy - 1, seed);
    const double top = n00 + (n10 - n00) * ax, bottom = n01 + (n11 - n01) * ax;
    // With unit gradients the blend peaks near 0.707, at a cell centre, and 1.41 stretches that to
    // about 1. At a lattice point the result is 0, because the offset to that corner is zero.
    return (top + (bottom - top) * ay) * 1.41;
}

} // namespace

bool linesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 8, 9, 10, 17);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h);
    const double len = size(v[5], w, h), thick = std::max(1.0, size(v[7], w, h));
    for (int32_t i = 0; i < n; ++i) {
        const double x = rng.range(0, w), y = rng.range(0, h), l = vary(rng, len, v[18]);
        // A random angle costs an extra draw, so switching value 15 also changes where the later
        // lines fall. Because y grows downwards, 90 degrees points down the picture.
        const double a = (v[15] == 1 ? rng.range(0, 360) : v[6] % 360) * kPi / 180;
        cv.line(x, y, x + l * std::cos(a), y + l * std::sin(a), thick);
    }
    return true;
}

bool circlesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 8, 9, 10, 17);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h);
    // Value 5 is a diameter, hence the half. The ring width comes from a whole number, so the
    // comparison with 0 below is exact.
    const double radius = size(v[5], w, h) * 0.5, ring = size(v[7], w, h);
    for (int32_t i = 0; i < n; ++i) {
        const double cx = rng.range(0, w), cy = rng.range(0, h),
                     r = std::max(1.0, vary(rng, radius, v[18]));
        if (ring == 0 || v[15] == 1) {
            cv.disc(cx, cy, r);
            continue;
        }
        // The box has a pixel to spare on each side because the casts cut off fractions; the
        // distance test decides which pixels belong.
        const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(cx - r - 1));
        const int64_t x1 = std::min<int64_t>(w - 1, static_cast<int64_t>(cx + r + 1));
        const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(cy - r - 1));
        const int64_t y1 = std::min<int64_t>(h - 1, static_cast<int64_t>(cy + r + 1));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                // The ring lies inside the rim: radius 20 and width 5 mixes distances above 15 and
                // up to 20. A width above the radius fills the disc.
                if (d <= r && d > r - ring) cv.mix(x, y);
            }
    }
    return true;
}

bool rectanglesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 8, 9, 10, 17);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h);
    const double rw = size(v[5], w, h), rh = size(v[6], w, h), frame = size(v[7], w, h);
    for (int32_t i = 0; i < n; ++i) {
        const double x = rng.range(0, w), y = rng.range(0, h);
        // One factor scales both sides, so a varied rectangle keeps its proportions: 80 x 40 at
        // 0.5 becomes 40 x 20.
        const double k = 1 - std::clamp(v[18], 0, 100) / 100.0 * rng.uniform();
        const int64_t x0 = static_cast<int64_t>(x), y0 = static_cast<int64_t>(y);
        const int64_t x1 = x0 + std::max<int64_t>(1, static_cast<int64_t>(rw * k));
        const int64_t y1 = y0 + std::max<int64_t>(1, static_cast<int64_t>(rh * k));
        const bool filled = frame == 0 || v[15] == 1;
        // The random point is the top-left corner and the far bounds are exclusive. The frame is
        // measured inwards from all four sides, so it does not enlarge the rectangle.
        for (int64_t py = y0; py < std::min<int64_t>(y1, h); ++py)
            for (int64_t px = x0; px < std::min<int64_t>(x1, w); ++px)
                if (filled || px < x0 + frame || px >= x1 - frame || py < y0 + frame ||
                    py >= y1 - frame)
                    cv.mix(px, py);
    }
    return true;
}

bool splinesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 9, 10, 11, 17);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h), points = std::clamp(v[5], 2, 64);
    const double span = std::max(1.0, size(v[7], w, h)), thick = std::max(1.0, size(v[8], w, h));
    std::vector<double> px, py;
    try {
        // The two extra slots hold copies of the first and last point, so the curve formula can
        // read k - 1 and k + 2 at both ends. The buffers are sized once and refilled for every
        // spline, and the exception is caught because the function is noexcept.
        px.resize(static_cast<std::size_t>(points) + 2);
        py.resize(px.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const double cx = rng.range(0, w), cy = rng.range(0, h), s = vary(rng, span, v[18]) * 0.5;
        for (std::size_t k = 1; k <= static_cast<std::size_t>(points); ++k) {
            px[k] = cx + rng.range(-s, s);
            py[k] = cy + rng.range(-s, s);
        }
        px[0] = px[1], py[0] = py[1];
        px[points + 1] = px[points], py[points + 1] = py[points];
        // Catmull-Rom segments through the points, eight pieces each.
        for (int32_t k = 1; k < points; ++k)
            for (int j = 0; j < 8; ++j) {
                auto at = [&](const std::vector<double>& q, double t) {
                    const double a = q[k - 1], b = q[k], c = q[k + 1], d = q[k + 2];
                    // At t = 0 this gives q[k] and at t = 1 q[k + 1], so the curve passes through
                    // the points and consecutive segments meet.
                    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                                  (3 * b - a - 3 * c + d) * t * t * t);
                };
                const double t0 = j / 8.0, t1 = (j + 1) / 8.0;
                cv.line(at(px, t0), at(py, t0), at(px, t1), at(py, t1), thick);
            }
    }
    return true;
}

bool plasmaEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 5, 6, 7, -1);
    Random rng(v[3], kStream);
    // Midpoint displacement on a square grid of side 2^k + 1 covering the image.
    int32_t side = 2;
    while (side < std::max(w, h) && side < 8192)
        side *= 2;
    const std::size_t n = static_cast<std::size_t>(side) + 1;
    std::vector<double> g;
    try {
        g.assign(n * n, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Value 4 sets how slowly the displacement fades: 0 multiplies it by 0.4 each pass (0.5, 0.2,
    // 0.08), and 500 by 0.9 (0.5, 0.45, 0.405), which leaves more fine detail.
    const double rough = 0.3 + std::clamp(v[4], 0, 500) / 500.0;
    auto at = [&](std::size_t x, std::size_t y) -> double& { return g[y * n + x]; };
    at(0, 0) = rng.uniform(), at(side, 0) = rng.uniform();
    at(0, side) = rng.uniform(), at(side, side) = rng.uniform();
    double amp = 0.5;
    // The side is a power of two, so step halves evenly down to 2 and every grid point gets set.
    // This first half of a pass sets the centre of each square from its four corners; it must
    // finish before the second half, which reads those centres.
    for (std::size_t step = side; step > 1; step /= 2, amp *= rough * 0.5 + 0.25) {
        const std::size_t half = step / 2;
        for (std::size_t y = half; y < n; y += step)
            for (std::size_t x = half; x < n; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) +
                            at(x - half, y + half) + at(x + half, y + half)) /
                               4 +
                           rng.range(-amp, amp);
        // The edge midpoints are staggered: rows on the coarser grid start at half, the rows
        // between them at 0. Points on the border have three neighbours instead of four, so the
        // sum is divided by the number found.
        for (std::size_t y = 0; y < n; y += half)
            for (std::size_t x = (y / half) % 2 ? 0 : half; x < n; x += step) {
                double sum = 0;
                int k = 0;
                if (x >= half) sum += at(x - half, y), ++k;
                if (x + half < n) sum += at(x + half, y), ++k;
                if (y >= half) sum += at(x, y - half), ++k;
                if (y + half < n) sum += at(x, y + half), ++k;
                at(x, y) = sum / k + rng.range(-amp, amp);
            }
    }
    const bool inverse = v[12] == 1;
    cv.field([&](int32_t x, int32_t y) {
        // The random displacements can push a height outside 0..1, so it is clamped before it
        // serves as a strength.
        const double t =
            std::clamp(at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)), 0.0, 1.0);
        return inverse ? 1 - t : t;
    });
    return true;
}

bool perlinNoiseEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 6, 7, 8, -1);
    const int32_t octaves = std::clamp(v[4], 1, 8), seed = v[3];
    const double persistence = std::clamp(v[5], 1, 101) / 100.0;
    // The first octave has four cells along the larger side, and each further octave halves the
    // cell: 400 x 300 gives 100, 50, 25 pixels.
    const double base = std::max(w, h) / 4.0;
    const bool inverse = v[13] == 1;
    cv.field([&](int32_t x, int32_t y) {
        double sum = 0, amp = 1, total = 0, f = 1 / std::max(base, 1.0);
        for (int o = 0; o < octaves; ++o, amp *= persistence, f *= 2) {
            // Each octave has its own seed, so the layers do not repeat one pattern at smaller
            // scales. The addition is unsigned so that a seed near the integer limit wraps instead
            // of overflowing.
            sum +=
                perlin(x * f, y * f, static_cast<int32_t>(static_cast<uint32_t>(seed) + o)) * amp;
            total += amp;
        }
        // Dividing by the summed amplitudes keeps the range the same for any octave count; three
        // octaves at 50 percent weigh 1 + 0.5 + 0.25 = 1.75.
        const double t = std::clamp(0.5 + 0.5 * sum / total, 0.0, 1.0);
        return inverse ? 1 - t : t;
    });
    return true;
}

bool blobsEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 7, 8, 9, -1);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h);
    const double radius = std::max(1.0, size(v[5], w, h) * 0.5);
    const bool hard = v[14] == 1;
    for (int32_t i = 0; i < n; ++i) {
        const double cx = rng.range(0, w), cy = rng.range(0, h), r = radius * rng.range(0.3, 1.0);
        const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(cx - r)),
                      x1 = std::min<int64_t>(w - 1, static_cast<int64_t>(cx + r));
        const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(cy - r)),
                      y1 = std::min<int64_t>(h - 1, static_cast<int64_t>(cy + r));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                const double d = std::hypot(x - cx, y - cy) / r;
                // The soft strength falls from 1 at the centre to 0 at the rim without a visible
                // edge; halfway out it is 0.75 * 0.75 = 0.5625.
                if (d < 1) cv.mix(x, y, hard ? 1.0 : (1 - d * d) * (1 - d * d));
            }
    }
    return true;
}

bool noiseEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 7, 8, 9, 6);
    Random rng(v[3], kStream);
    const double chance = std::clamp(v[4], 0, 100) / 100.0;
    const int32_t grain = std::clamp(v[5], 1, std::max(w, h));
    const bool varied = v[14] == 1;
    // The chosen share of the grains, at least one when the chance is above 0.
    const int64_t across = (w + grain - 1) / grain, down = (h + grain - 1) / grain;
    const int64_t grains = across * down;
    const int64_t chosen = chance > 0 ? std::max<int64_t>(1, std::llround(chance * grains)) : 0;
    for (int64_t i = 0; i < chosen; ++i) {
        // Draws are independent, so a grain can come up more than once and is then mixed again.
        // The index runs row by row: with 4 grains across and a grain of 8, index 6 starts at x
        // 16, y 8.
        const int64_t at = static_cast<int64_t>(rng.uniform() * grains);
        const double strength = varied ? rng.uniform() : 1.0;
        const int64_t gx = at % across * grain, gy = at / across * grain;
        for (int64_t y = gy; y < std::min<int64_t>(gy + grain, h); ++y)
            for (int64_t x = gx; x < std::min<int64_t>(gx + grain, w); ++x)
                cv.mix(x, y, strength);
    }
    return true;
}

bool sinePlasmaEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 7, 8, 9, -1);
    const double fx = std::clamp(v[3], 0, 1000), fy = std::clamp(v[4], 0, 1000);
    // Phases are in 1/250 turns, so 125 shifts a wave by half a period.
    const double px = 2 * kPi * (v[5] % 250) / 250.0, py = 2 * kPi * (v[6] % 250) / 250.0;
    cv.field([&](int32_t x, int32_t y) {
        const double a = std::sin(2 * kPi * fx * x / w + px),
                     b = std::sin(2 * kPi * fy * y / h + py);
        // The two sines sum to -2..2, which this maps onto 0..1.
        return 0.5 + 0.25 * (a + b);
    });
    return true;
}

bool wormsEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 8, 9, 10, 16);
    Random rng(v[3], kStream);
    const int32_t n = count(v[4], w, h);
    // A worm moves one pixel per step, so value 5 is its length in pixels. With 0 the loop does
    // not run, and the fade's division by steps is not reached.
    const int32_t steps = static_cast<int32_t>(size(v[5], w, h));
    const double turn = std::clamp(v[6], 0, 3600) / 10.0 * kPi / 180,
                 thick = std::max(1.0, size(v[7], w, h));
    const bool fade = v[15] == 1;
    for (int32_t i = 0; i < n; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h), a = rng.range(0, 2 * kPi);
        for (int32_t s = 0; s < steps; ++s) {
            // The turn, given in tenths of a degree, is added to the current heading rather than
            // replacing it, so the path bends gradually.
            a += rng.range(-turn, turn);
            const double nx = x + std::cos(a), ny = y + std::sin(a);
            cv.disc(nx, ny, thick * 0.5, fade ? 1.0 - static_cast<double>(s) / steps : 1.0);
            x = nx, y = ny;
        }
    }
    return true;
}

bool patternEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    EffectValues black{};
    Canvas cv(bgra, w, h, black, 3, 3, 3, -1);
    if (v[13] == 1) cv.colour[0] = cv.colour[1] = cv.colour[2] = 255;
    // Replaces the full opacity set by the constructor: value 5 counts in steps of 0.04, then
    // value 11 takes its percentage off. 20 and 50 give 0.8 * 0.5 = 0.4.
    cv.opacity = std::clamp(v[5], 0, 25) * 0.04 * (1 - std::clamp(v[11], 0, 100) / 100.0);
    // The inner maximum keeps the upper bound at 2 or more, since std::clamp is undefined when the
    // bounds cross, as they would on a 1 x 1 image.
    const double cell = std::clamp(v[3], 2, std::max(2, std::max(w, h)));
    const double line = std::max(1.0, std::clamp(v[4], 0, 100) / 100.0 * cell);
    const double a = (v[12] % 100) * 3.6 * kPi / 180, c = std::cos(a), s = std::sin(a);
    const int32_t kind = v[6];
    cv.field([&](int32_t x, int32_t y) {
        // The pixel is turned into the pattern's own axes, so the cases below can treat the
        // pattern as upright. Value 12 is in hundredths of a turn, 25 being 90 degrees.
        const double u = c * x + s * y, t = -s * x + c * y;
        // Subtracting the floor keeps the position within the cell at 0 or above even where the
        // turned coordinates are negative, so the pattern runs on unbroken across the axes.
        const double fu = u - std::floor(u / cell) * cell, ft = t - std::floor(t / cell) * cell;
        const int64_t iu = static_cast<int64_t>(std::floor(u / cell)),
                      it = static_cast<int64_t>(std::floor(t / cell));
        switch (kind) {
        case 0:
            return ((iu + it) & 1) ? 1.0 : 0.0;
        case 1:
            return ft < line ? 1.0 : 0.0;
        case 2:
            return fu < line ? 1.0 : 0.0;
        case 3: {
            // std::fmod keeps the sign of its input, hence the correction: -3 in a cell of 10
            // becomes 7.
            const double d = std::fmod(u + t, cell);
            return (d < 0 ? d + cell : d) < line ? 1.0 : 0.0;
        }
        case 4:
            return std::hypot(fu - cell / 2, ft - cell / 2) < line / 2 ? 1.0 : 0.0;
        default:
            return fu < line || ft < line ? 1.0 : 0.0;
        }
    });
    return true;
}

bool pointsEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 6, 7, 8, 14);
    Random rng(v[3], kStream);
    // A unit of 1000 pixels instead of 10000 allows about ten times as many points as the other
    // shapes get.
    const int32_t n = count(v[4], w, h, 1000);
    const double radius = size(v[5], w, h);
    for (int32_t i = 0; i < n; ++i) {
        const double x = rng.range(0, w), y = rng.range(0, h);
        // Flooring centres the disc on a pixel. Value 5 is used as a radius here, not halved, and
        // 0 gives single pixels.
        cv.disc(std::floor(x), std::floor(y), v[13] == 1 ? radius * rng.uniform() : radius);
    }
    return true;
}

bool fractalPlasmaEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 4, 5, 6, -1);
    const int32_t seed = v[3];
    const double base = std::max(std::max(w, h) / 3.0, 1.0);
    const bool inverse = v[11] == 1;
    cv.field([&](int32_t x, int32_t y) {
        double sum = 0, amp = 0.5, f = 1 / base;
        for (int o = 0; o < 6; ++o, amp *= 0.5, f *= 2)
            sum += valueNoise(x * f, y * f, static_cast<int32_t>(static_cast<uint32_t>(seed) + o)) *
                   amp;
        // The six amplitudes, 0.5 down to 0.015625, add up to 0.984375, so the division restores
        // the full 0..1 range.
        const double t = std::clamp(sum / 0.984375, 0.0, 1.0);
        return inverse ? 1 - t : t;
    });
    return true;
}

namespace {
// Draws one stroke, then recurses from its end into two shorter, thinner branches turned to either
// side. It stops at depth 1 or below a length of 1, so depth 10 draws at most 1023 strokes. The
// first subtree is finished before the second draws its angle, and the random sequence depends on
// that order.
void branch(Canvas& cv, Random& rng, double x, double y, double a, double len, double spread,
            int depth, double thick) noexcept {
    const double x1 = x + len * std::cos(a), y1 = y + len * std::sin(a);
    cv.line(x, y, x1, y1, thick);
    if (depth <= 1 || len < 1) return;
    const double jitter = spread * 0.25;
    branch(cv, rng, x1, y1, a - spread + rng.range(-jitter, jitter), len * 0.7, spread, depth - 1,
           std::max(1.0, thick * 0.7));
    branch(cv, rng, x1, y1, a + spread + rng.range(-jitter, jitter), len * 0.7, spread, depth - 1,
           std::max(1.0, thick * 0.7));
}
} // namespace

bool treesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 9, 10, 11, 17);
    Random rng(v[3], kStream);
    // The tighter cap reflects the cost of a tree, which can take 1023 strokes instead of one.
    const int32_t n = std::min(count(v[4], w, h), 1000);
    // The trunk is a quarter of value 5, as the branches add to it: a value of 100 gives 25, 17.5,
    // 12.25 and so on, about 81 along one path of ten levels.
    const double trunk = std::max(1.0, size(v[5], w, h) * 0.25),
                 thick = std::max(1.0, size(v[8], w, h));
    const int depth = std::clamp(v[6], 1, 10);
    // Each unit is 0.9 degrees to either side, so 50 turns the branches by 45 degrees.
    const double spread = std::clamp(v[19], 0, 200) * 0.9 * kPi / 180;
    for (int32_t i = 0; i < n; ++i) {
        const double x = rng.range(0, w), y = rng.range(h * 0.3, h);
        const double lean = v[16] == 1 ? rng.range(-0.5, 0.5) : 0.0;
        // Minus a quarter turn points up, because y grows downwards; the lean is at most half a
        // radian either way.
        branch(cv, rng, x, y, -kPi / 2 + lean, trunk, spread, depth, thick);
    }
    return true;
}

bool fibersEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!usable(bgra, w, h)) return false;
    Canvas cv(bgra, w, h, v, 8, 9, 10, 11);
    Random rng(v[3], kStream);
    const int64_t units = std::max<int64_t>(1, static_cast<int64_t>(w) * h / 10000);
    // Value 4 is a density here, multiplied by the image area rather than merely limited by it: 10
    // on 640 x 480 gives 10 * 30 = 300 fibres.
    const int32_t n =
        static_cast<int32_t>(std::min<int64_t>(std::clamp(v[4], 0, 104) * units, 1000000));
    const double len = size(v[5], w, h), thick = std::max(1.0, size(v[6], w, h));
    const double wave = std::clamp(v[12], 0, 100) / 100.0, ends = std::clamp(v[7], 0, 25) * 0.04;
    for (int32_t i = 0; i < n; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h), a = rng.range(0, 2 * kPi);
        const int32_t steps = static_cast<int32_t>(len);
        for (int32_t s = 0; s < steps; ++s) {
            // At full waviness the heading changes by up to half a radian per one-pixel step.
            a += rng.range(-wave, wave) * 0.5;
            x += std::cos(a), y += std::sin(a);
            // This is 1 at both ends and 0 in the middle; five steps give 1, 0.5, 0, 0.5, 1. A
            // single step would divide by zero, so it counts as the middle. With value 7 at 25 the
            // ends fade out completely.
            const double t = steps > 1 ? std::fabs(2.0 * s / (steps - 1) - 1) : 0;
            cv.disc(x, y, thick * 0.5, 1 - ends * t);
        }
    }
    return true;
}

} // namespace cvx::platform::script
