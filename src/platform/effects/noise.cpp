/*
 * Adds random noise to images, fills grey planes with lattice noise and detects edges. The shared
 * loops sit in addNoise and fillPlane, which take the distribution or noise function as an
 * argument. Both advance the component's generator, so their output depends on the calls made
 * before. generateColoredNoise instead seeds a generator of its own and is repeatable, and
 * cannyEdgeDetector uses no random numbers.
 */
#include <algorithm>
#include <cmath>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds draw() (zero-mean noise) to the colour channels; one draw per pixel when mono.
template <class Draw>
bool addNoise(const ImageView& image, double variance, int32_t mono, Draw draw) noexcept {
    if (!colourImage(image) || std::isnan(variance)) return false;
    // A zero or negative variance means no noise: the image stays as it is, the generator is not
    // advanced and the call succeeds.
    if (!(variance > 0)) return true;
    // 65025 is 255 squared, so the standard deviation is at most 255, the full range of a channel.
    const double sd = std::sqrt(std::min(variance, 65025.0));
    Random& rng = generator();
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel) {
            if (mono) {
                // One value shared by the three channels changes brightness rather than hue, apart
                // from clamping at 0 and 255.
                const double n = draw(rng) * sd;
                for (int c = 0; c < 3; ++c)
                    p[c] = clampRound(p[c] + n);
            } else {
                for (int c = 0; c < 3; ++c)
                    p[c] = clampRound(p[c] + draw(rng) * sd);
            }
        }
    }
    return true;
}

// Open interval (0, 1), safe for logarithms.
double openUniform(Random& rng) noexcept {
    // The half step keeps the smallest result at 0.5 / 2^32 instead of 0, so the logarithm stays
    // finite. It also limits gaussianDraw to about 6.76 in either direction.
    return (rng.next() + 0.5) * (1.0 / 4294967296.0);
}

// Each draw has mean 0 and variance 1.
double gaussianDraw(Random& rng) noexcept {
    // Box-Muller transform: two uniform numbers give a radius and an angle, and only the cosine
    // value is used.
    return std::sqrt(-2 * std::log(openUniform(rng))) * std::cos(2 * kPi * rng.uniform());
}
double exponentialDraw(Random& rng) noexcept {
    // An exponential variable of rate 1 has mean 1 and variance 1, so subtracting 1 is enough.
    // Draws go little below -1 but have a long tail upwards.
    return -std::log(openUniform(rng)) - 1.0;
}
double rayleighDraw(Random& rng) noexcept {
    // A Rayleigh variable with parameter 1 has mean sqrt(pi / 2) and variance 2 - pi / 2;
    // subtracting the one and dividing by the root of the other normalises it.
    const double scale = 1.0 / std::sqrt(2 - kPi / 2);
    return scale * (std::sqrt(-2 * std::log(openUniform(rng))) - std::sqrt(kPi / 2));
}
double uniformDraw(Random& rng) noexcept {
    // A uniform value on [-1, 1) has variance 1/3, hence the factor sqrt(3).
    return (rng.uniform() * 2 - 1) * std::sqrt(3.0);
}

// Lattice value in [0, 1) for a cell corner, from a hash of the corner and a salt.
double latticeValue(int32_t x, int32_t y, uint32_t salt) noexcept {
    // Unsigned arithmetic makes the wrap-around well defined, negative coordinates included. The
    // result depends on the arguments alone, so neighbouring cells agree on the corners they
    // share.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return h * (1.0 / 4294967296.0);
}

// Maps 0 to 0 and 1 to 1 with zero slope at both ends, which hides the cell borders when used as a
// blend weight. For example, 0.25 becomes 0.15625.
double smooth(double t) noexcept {
    return t * t * (3 - 2 * t);
}

// Blends the values of the four corners of the cell around the point, first along x and then along
// y. The result stays within the range of those corners.
double valueNoise(double x, double y, uint32_t salt) noexcept {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = latticeValue(ix, iy, salt), b = latticeValue(ix + 1, iy, salt);
    const double c = latticeValue(ix, iy + 1, salt), d = latticeValue(ix + 1, iy + 1, salt);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double gradientNoise(double x, double y, uint32_t salt) noexcept {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    // The hash gives each corner a unit vector, and its contribution is the dot product with the
    // offset from that corner. The noise is therefore 0 at the lattice points themselves.
    auto corner = [&](int32_t cx, int32_t cy) {
        const double a = latticeValue(cx, cy, salt) * 2 * kPi;
        return std::cos(a) * (x - cx) + std::sin(a) * (y - cy);
    };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty; // about -0.7 .. 0.7
}

// Fills a plane with octaves of noise, stretched onto 0..255.
template <class Noise>
bool fillPlane(const ImageView& plane, int32_t octaves, double scale, double persistence,
               Noise noise) noexcept {
    if (!validImage(plane) || plane.bytesPerPixel != 1 || std::isnan(scale) ||
        std::isnan(persistence))
        return false;
    octaves = std::clamp(octaves, 1, 12);
    scale = std::clamp(scale, 1.0, 4096.0);
    persistence = std::clamp(persistence, 0.0, 1.0);
    // One draw per call gives each call its own pattern. Adding the octave number to the salt
    // below gives the octaves different lattices.
    const uint32_t salt = generator().next();
    std::vector<double> v;
    try {
        v.resize(static_cast<std::size_t>(plane.width) * plane.height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    double lo = 1e300, hi = -1e300;
    for (int32_t y = 0; y < plane.height; ++y)
        for (int32_t x = 0; x < plane.width; ++x) {
            // Each octave halves the cell size and scales the amplitude by persistence: with 0.5
            // the weights are 1, 0.5, 0.25 and so on. The sum needs no normalising, because it is
            // stretched afterwards.
            double sum = 0, amp = 1, freq = 1.0 / scale;
            for (int32_t o = 0; o < octaves; ++o) {
                sum += amp * noise(x * freq, y * freq, salt + o);
                amp *= persistence;
                freq *= 2;
            }
            v[static_cast<std::size_t>(y) * plane.width + x] = sum;
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
        }
    // If all sums are equal, a range of 1 avoids dividing by zero and the plane becomes 0
    // throughout.
    const double range = hi > lo ? hi - lo : 1.0;
    for (int32_t y = 0; y < plane.height; ++y)
        for (int32_t x = 0; x < plane.width; ++x)
            plane.row(y)[x] =
                clampRound((v[static_cast<std::size_t>(y) * plane.width + x] - lo) * 255.0 / range);
    return true;
}

} // namespace

bool addGaussianNoise(const ImageView& image, double variance, int32_t mono) noexcept {
    return addNoise(image, variance, mono, gaussianDraw);
}
bool addNegativeExpNoise(const ImageView& image, double variance, int32_t mono) noexcept {
    return addNoise(image, variance, mono, exponentialDraw);
}
bool addRayleighNoise(const ImageView& image, double variance, int32_t mono) noexcept {
    return addNoise(image, variance, mono, rayleighDraw);
}
bool addUniformNoise(const ImageView& image, double variance, int32_t mono) noexcept {
    return addNoise(image, variance, mono, uniformDraw);
}

// Paints about percent of the pixels in one colour, whose lowest byte goes to the first channel; a
// fourth channel is left alone.
bool generateColoredNoise(const ImageView& image, uint32_t colour, int32_t percent,
                          int32_t seed) noexcept {
    if (!colourImage(image)) return false;
    percent = std::clamp(percent, 0, 100);
    Random rng(static_cast<uint32_t>(seed));
    const uint8_t rgb[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour >> 16)};
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        // Each pixel takes exactly one draw, painted or not. With the same seed and size, a higher
        // percent therefore keeps the pixels already painted and adds more.
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel)
            if (rng.next() % 100 < static_cast<uint32_t>(percent)) std::memcpy(p, rgb, 3);
    }
    return true;
}

bool generateHugoNoise(const ImageView& plane, int32_t octaves, double scale,
                       double persistence) noexcept {
    return fillPlane(plane, octaves, scale, persistence, valueNoise);
}

bool generatePerlinNoise(const ImageView& plane, double persistence) noexcept {
    // Sets about four cells along the longer side, so 512 pixels give a scale of 128, but no cell
    // is smaller than 2 pixels.
    const double scale = std::max(2.0, std::max(plane.width, plane.height) / 4.0);
    return fillPlane(plane, 5, scale, persistence, gradientNoise);
}

// Blurs the image, takes its gradient, thins the ridges and keeps weak edge pixels only where they
// connect to strong ones. The thresholds high and low are fractions of the strongest gradient, and
// edges receives 255 or 0.
bool cannyEdgeDetector(const ConstImageView& grey, const ImageView& edges, double sigma,
                       double high, double low) noexcept {
    if (!greyPair(grey, edges) || std::isnan(sigma) || std::isnan(high) || std::isnan(low))
        return false;
    const int32_t w = grey.width, h = grey.height;
    sigma = std::clamp(sigma, 0.1, 50.0);
    // Three standard deviations hold nearly all of a Gaussian's weight. sigma = 1.4 gives
    // ceil(4.2) = 5 taps on each side, with the centre at k[taps].
    const int32_t taps = std::min(static_cast<int32_t>(std::ceil(3 * sigma)), std::max(w, h));
    try {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        const std::vector<double> k = imaging::detail::gaussianKernel(sigma, taps);
        std::vector<double> a(n), b(n), mag(n);
        // The Gaussian separates by axis, so the rows go into a and the columns of a into b
        // instead of summing a full square per pixel.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                double acc = 0;
                for (int32_t i = -taps; i <= taps; ++i)
                    acc += k[i + taps] * grey.row(y)[std::clamp(x + i, 0, w - 1)];
                a[static_cast<std::size_t>(y) * w + x] = acc;
            }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                double acc = 0;
                for (int32_t i = -taps; i <= taps; ++i)
                    acc += k[i + taps] *
                           a[static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
                b[static_cast<std::size_t>(y) * w + x] = acc;
            }
        // Reads the blurred plane with the border replicated, so the image frame does not show up
        // as an edge.
        auto s = [&](int32_t x, int32_t y) {
            return b[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w +
                     std::clamp(x, 0, w - 1)];
        };
        std::vector<double> gx(n), gy(n);
        double mx = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                // Sobel differences: gx compares the columns on either side and gy the rows, with
                // the middle sample weighted twice.
                gx[i] = s(x + 1, y - 1) + 2 * s(x + 1, y) + s(x + 1, y + 1) - s(x - 1, y - 1) -
                        2 * s(x - 1, y) - s(x - 1, y + 1);
                gy[i] = s(x - 1, y + 1) + 2 * s(x, y + 1) + s(x + 1, y + 1) - s(x - 1, y - 1) -
                        2 * s(x, y - 1) - s(x + 1, y - 1);
                mag[i] = std::hypot(gx[i], gy[i]);
                mx = std::max(mx, mag[i]);
            }
        const double hi = std::clamp(high, 0.0, 1.0) * mx;
        // Holding lo at or below hi keeps the two classes consistent even if the arguments are
        // swapped. With a maximum of 400, high 0.3 and low 0.1 give 120 and 40.
        const double lo = std::min(std::clamp(low, 0.0, 1.0) * mx, hi);
        // Non-maximum suppression along the gradient, then hysteresis from strong pixels.
        std::vector<uint8_t> mark(n, 0);
        auto m = [&](int32_t x, int32_t y) {
            if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
            return mag[static_cast<std::size_t>(y) * w + x];
        };
        std::vector<std::size_t> stack;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                const double v = mag[i];
                // In a flat image both thresholds are 0, and without the first test every pixel
                // would count as strong.
                if (v <= 0 || v < lo) continue;
                // The angle is measured in steps of 45 degrees and folded to four directions,
                // since opposite gradients share a line. -45 degrees gives -1, then 3, whose
                // offset is (-1, 1).
                const double ang = std::atan2(gy[i], gx[i]) * 4 / 3.14159265358979323846;
                const int32_t dir = ((static_cast<int32_t>(std::lround(ang)) % 4) + 4) % 4;
                static constexpr int32_t dx[4] = {1, 1, 0, -1}, dy[4] = {0, 1, 1, 1};
                // Only a strictly larger neighbour suppresses a pixel, so equal ones side by side
                // both stay.
                if (v < m(x + dx[dir], y + dy[dir]) || v < m(x - dx[dir], y - dy[dir])) continue;
                // 1 marks a weak candidate and 2 a confirmed edge. Confirmed pixels are the seeds
                // of the search below.
                mark[i] = v >= hi ? 2 : 1;
                if (mark[i] == 2) stack.push_back(i);
            }
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const int32_t x = static_cast<int32_t>(i % w), y = static_cast<int32_t>(i / w);
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t q = -1; q <= 1; ++q) {
                    const int32_t xx = x + q, yy = y + j;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const std::size_t o = static_cast<std::size_t>(yy) * w + xx;
                    // Marking a pixel 2 before pushing it means no pixel enters the stack twice,
                    // so the search ends. Weak pixels it never reaches keep 1 and are written as
                    // 0.
                    if (mark[o] == 1) {
                        mark[o] = 2;
                        stack.push_back(o);
                    }
                }
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                edges.row(y)[x] = mark[static_cast<std::size_t>(y) * w + x] == 2 ? 255 : 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace cvx::platform::effects
