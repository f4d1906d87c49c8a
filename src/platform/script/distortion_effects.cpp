/*
 * Geometric distortions of a BGRA picture, done in place. Most effects turn their settings into a
 * few constants and hand remap a function that tells, for an output pixel, which source point to
 * show; remap keeps a copy of the picture, samples it between pixels and clears what falls
 * outside. The seamless effect blends edge bands itself instead, and the scratch effect first
 * draws its marks into side tables that its map then reads. Random-looking results come from a
 * seed in the settings, so equal settings repeat them.
 */
#include "platform/script/distortion_effects.h"

#include <cmath>

#include "platform/script/filter_support.h"

namespace cvx::platform::script {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Renders the image through `map` (output pixel to source point; false: nothing there).
template <class Map> bool remap(uint8_t* bgra, int32_t w, int32_t h, Map map) noexcept {
    if (!bgra || w < 1 || h < 1) return false;
    // A map may point at any pixel, including ones already rewritten, so reading has to come from
    // a copy.
    const auto src = detail::copyOf(bgra, w, h);
    if (src.empty()) return false;
    const double maxX = w - 1, maxY = h - 1;
    constexpr double kSnap = 1e-7;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* out = bgra + (static_cast<std::size_t>(y) * w + x) * 4;
            // Starts at the pixel itself, so a map that returns true without setting sx and sy
            // leaves that pixel as it was.
            double sx = x, sy = y;
            bool inside = map(static_cast<double>(x), static_cast<double>(y), sx, sy);
            const double rx = std::floor(sx + 0.5), ry = std::floor(sy + 0.5);
            // Trigonometry can land a hair off a whole pixel. Without the snap, -1e-12 would count
            // as outside and clear an edge pixel.
            if (std::fabs(sx - rx) < kSnap) sx = rx;
            if (std::fabs(sy - ry) < kSnap) sy = ry;
            // Written as a negated test so that a NaN coordinate is also treated as outside.
            if (!inside || !(sx >= 0 && sy >= 0 && sx <= maxX && sy <= maxY)) {
                std::memset(out, 0, 4);
                continue;
            }
            const int32_t x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
            // On the last column or row the neighbour is the pixel itself, which keeps the read
            // inside the picture.
            const int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const double ax = sx - x0, ay = sy - y0;
            auto p = [&](int32_t px, int32_t py, int c) {
                return static_cast<double>(src[(static_cast<std::size_t>(py) * w + px) * 4 + c]);
            };
            for (int c = 0; c < 4; ++c) {
                // Bilinear mix, alpha included: values 10 and 20 with ax 0.25 give 12.5 for the
                // upper pair, and ay then weighs the upper against the lower pair.
                const double top = p(x0, y0, c) + (p(x1, y0, c) - p(x0, y0, c)) * ax;
                const double bottom = p(x0, y1, c) + (p(x1, y1, c) - p(x0, y1, c)) * ax;
                out[c] = detail::clampRound(top + (bottom - top) * ay);
            }
        }
    return true;
}

double wrapReal(double v, double n) noexcept {
    // fmod keeps the sign of v, so -3 with n 10 gives -3 and then 7. A tiny negative v can round
    // up to n itself, so callers still limit the result to n - 1.
    const double m = std::fmod(v, n);
    return m < 0 ? m + n : m;
}

// The distortions' stream of the seeded generator.
constexpr uint64_t kStream = 1;

// Mixes block position, seed and salt into 32 bits that depend on nothing else, so every pixel of
// a block gets the same number. Different salts give one block separate numbers for its x and y
// offsets.
uint32_t blockHash(int64_t bx, int64_t by, int32_t seed, uint32_t salt) noexcept {
    uint64_t h = (static_cast<uint64_t>(bx) << 32 ^ static_cast<uint64_t>(by)) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 16) ^ salt;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

} // namespace

bool twirlEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const double degrees = std::fmod(static_cast<double>(v[3]), 3600.0) * (v[7] == 1 ? -1 : 1);
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    // A percentage of half the larger side, kept at 1 or more because the map divides by it.
    const double r = std::max(1.0, std::clamp(v[4], 1, 100) * 0.01 * std::max(w, h) * 0.5);
    // 50 gives power 1, an even fall-off from centre to rim; smaller values hold the turn further
    // out.
    const double power = std::clamp(v[5], 1, 100) / 50.0;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d >= r || degrees == 0) return true;
        // The angle is full at the centre and reaches 0 at the rim, so the twirl joins the still
        // part without a step. With power 1, a pixel at half the radius turns by half the angle.
        const double turn = degrees * (kPi / 180) * std::pow(1 - d / r, power);
        const double c = std::cos(turn), s = std::sin(turn);
        sx = cx + c * dx + s * dy;
        sy = cy - s * dx + c * dy;
        return true;
    });
}

bool sineDistortionEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    // Amplitudes come in fortieths of a pixel, so 40 is one pixel, and are limited to the larger
    // side.
    const double ampX = std::clamp(v[3], 0, 40 * std::max(w, h)) / 40.0;
    const double ampY = std::clamp(v[4], 0, 40 * std::max(w, h)) / 40.0;
    const double periodsY = std::clamp(v[5], 0, 1000), periodsX = std::clamp(v[6], 0, 1000);
    // 800 steps make a full turn of phase: 200 is a quarter period.
    const double phaseX = 2 * kPi * (v[7] % 800) / 800.0, phaseY = 2 * kPi * (v[8] % 800) / 800.0;
    const bool wrap = v[9] == 1;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        // Taking off the sine at y 0 pins the first row sideways whatever the phase; the first
        // column is pinned vertically in the same way.
        sx = x + ampX * std::sin(2 * kPi * periodsY * y / h + phaseX) -
             (ampX != 0 ? ampX * std::sin(phaseX) : 0);
        sy = y + ampY * std::sin(2 * kPi * periodsX * x / w + phaseY) -
             (ampY != 0 ? ampY * std::sin(phaseY) : 0);
        if (wrap) {
            sx = wrapReal(sx, w);
            sy = wrapReal(sy, h);
            // Wrapping yields values up to w, but remap clears anything past w - 1, so the last
            // fraction is held at the edge pixel.
            if (sx > w - 1) sx = w - 1;
            if (sy > h - 1) sy = h - 1;
        }
        return true;
    });
}

bool wavesEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    // Wavelength in tenths of a pixel, at least one pixel because the maps divide by it.
    const double wave = std::max(1.0, std::clamp(v[3], 0, 10 * 4 * std::max(w, h)) / 10.0);
    const double amp = std::clamp(v[4], 0, 10 * std::max(w, h)) / 10.0;
    const double dir = std::fmod(static_cast<double>(v[6]), 360.0) * kPi / 180;
    const double ux = std::cos(dir), uy = std::sin(dir);
    const bool rings = v[5] == 1;
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (amp == 0) return true;
        if (rings) {
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            // The exact centre has no direction to move in, and the next step divides by d.
            if (d == 0) return true;
            // Scales the offset from the centre so that the source moves only along its radius, by
            // up to amp pixels.
            const double k = (d + amp * std::sin(2 * kPi * d / wave)) / d;
            sx = cx + dx * k;
            sy = cy + dy * k;
            return true;
        }
        // Displacement across the direction of travel.
        const double shift = amp * std::sin(2 * kPi * (x * ux + y * uy) / wave);
        // (-uy, ux) is the travel direction turned by a right angle. For direction 0 the wave runs
        // along x and moves pixels up and down.
        sx = x - uy * shift;
        sy = y + ux * shift;
        return true;
    });
}

bool dividerEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const int32_t nx = std::clamp(v[3], 1, w), ny = std::clamp(v[4], 1, h);
    // Tile sizes stay fractional so that the tiles fill the side exactly: 10 pixels in 3 tiles
    // gives 3.33 each.
    const double tw = static_cast<double>(w) / nx, th = static_cast<double>(h) / ny;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (nx == 1 && ny == 1) return true;
        const double fx = x - std::floor(x / tw) * tw, fy = y - std::floor(y / th) * th;
        // Stretches tile offsets 0..tw - 1 over the whole side: with w 100 and 2 tiles, offset 49
        // reads column 99. Fractional tiles can have offsets beyond tw - 1, which the limits below
        // catch. A tile of one pixel shows column 0.
        sx = tw > 1 ? fx * (w - 1) / (tw - 1) : 0;
        sy = th > 1 ? fy * (h - 1) / (th - 1) : 0;
        sx = std::min(sx, w - 1.0);
        sy = std::min(sy, h - 1.0);
        return true;
    });
}

bool carpetEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    // A size below 1 means the whole side, which leaves that direction unchanged.
    const int32_t bw = v[3] < 1 ? w : std::min(v[3], w), bh = v[4] < 1 ? h : std::min(v[4], h);
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        auto fold = [](int64_t p, int64_t n) {
            // Repeats forwards and then mirrored with period 2n, so neighbouring tiles meet on
            // equal pixels: n 3 gives 0 1 2 2 1 0.
            const int64_t m = p % (2 * n);
            return static_cast<double>(m < n ? m : 2 * n - 1 - m);
        };
        sx = fold(static_cast<int64_t>(x), bw);
        sy = fold(static_cast<int64_t>(y), bh);
        return true;
    });
}

bool voxelEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const int32_t n = std::clamp(v[3], 1, std::max(w, h));
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (n < 2) return true;
        // Integer division finds the block's first pixel, and the whole block then shows the pixel
        // at its middle: n 4 and x 6 give block start 4 and source 6. Blocks cut off by the right
        // or bottom edge are limited to the last pixel.
        const int32_t bx = static_cast<int32_t>(x) / n * n, by = static_cast<int32_t>(y) / n * n;
        sx = std::min(bx + n / 2, w - 1);
        sy = std::min(by + n / 2, h - 1);
        return true;
    });
}

bool glassEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const double reach = std::clamp(v[4], 0, 10 * std::max(w, h)) / 10.0;
    const int32_t n = std::clamp(v[5], 1, std::max(w, h));
    const int32_t seed = v[3];
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (reach == 0) return true;
        const int64_t bx = static_cast<int64_t>(x) / n, by = static_cast<int64_t>(y) / n;
        // Maps the hash from 0..4294967295 to -1..1 and scales it by reach. Pixels of one block
        // share the offset, so the block shifts as a piece.
        const double ox = (blockHash(bx, by, seed, 1) / 4294967295.0 * 2 - 1) * reach;
        const double oy = (blockHash(bx, by, seed, 2) / 4294967295.0 * 2 - 1) * reach;
        // Holding the point inside repeats edge pixels where remap would otherwise clear them.
        sx = std::clamp(x + ox, 0.0, w - 1.0);
        sy = std::clamp(y + oy, 0.0, h - 1.0);
        return true;
    });
}

bool kaleidoscopeEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const int32_t segments = std::clamp(v[5], 0, 360);
    // Each step is 0.45 degrees, so 800 steps make a full turn and 200 a quarter.
    const double turn = std::fmod(v[3] * 0.45, 360.0) * kPi / 180;
    const double zoom = (v[4] > 0 ? std::min(v[4], 10000) : 100) / 100.0;
    const bool repeat = v[6] == 1;
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    const double wedge = segments >= 2 ? 2 * kPi / segments : 0;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (segments < 2) return true;
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy) / zoom;
        double a = std::atan2(dy, dx) - turn;
        // Brings the angle into one pair of wedges, 0 up to 2 * wedge, for negative angles too.
        a = a - std::floor(a / (2 * wedge)) * 2 * wedge;
        // Either mirrors the second wedge of the pair or repeats the first. With 6 segments the
        // wedge is 60 degrees, so 100 becomes 20 when mirrored and 40 when repeated.
        if (!repeat && a > wedge)
            a = 2 * wedge - a;
        else if (repeat)
            a = std::fmod(a, wedge);
        // Undoes the earlier subtraction, so turn sets where the source wedge lies.
        a += turn;
        sx = cx + d * std::cos(a);
        sy = cy + d * std::sin(a);
        return true;
    });
}

bool zoomEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const double zoom = (v[3] >= 1 ? std::min(v[3], 100000) : 100) / 100.0;
    // Moves the fixed point of the zoom: -1000 is the left edge, 0 the middle and 1000 the right
    // edge.
    const double cx = (w - 1) * 0.5 * (1 + std::clamp(v[4], -1000, 1000) / 1000.0);
    const double cy = (h - 1) * 0.5 * (1 + std::clamp(v[5], -1000, 1000) / 1000.0);
    const bool tile = v[7] == 1;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        // Divides because the map runs from output to source: at 200 percent, a pixel 10 right of
        // the fixed point reads 5 right of it.
        sx = cx + (x - cx) / zoom;
        sy = cy + (y - cy) / zoom;
        if (tile) {
            sx = std::min(wrapReal(sx, w), w - 1.0);
            sy = std::min(wrapReal(sy, h), h - 1.0);
        }
        return true;
    });
}

bool seamlessEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!bgra || w < 1 || h < 1) return false;
    // Half a side is the most a band may take, so it never overlaps the mirrored pixels it fades
    // into.
    const int32_t bx = std::clamp(v[3], 0, w / 2), by = std::clamp(v[3], 0, h / 2);
    if (bx == 0 && by == 0) return true;
    auto src = detail::copyOf(bgra, w, h);
    if (src.empty()) return false;
    // Columns first, then rows of the result: each edge band fades into the mirrored
    // opposite side, so the last column matches the first.
    auto blend = [&](int32_t n, int32_t band, auto at) {
        for (int32_t i = n - band; i < n; ++i) {
            // Weights stay strictly between 0 and 1: a band of 3 uses 1/4, 2/4 and 3/4, the
            // strongest at the edge.
            const double t = static_cast<double>(i - (n - band) + 1) / (band + 1);
            at(i, n - 1 - i, t);
        }
    };
    blend(w, bx, [&](int32_t i, int32_t j, double t) {
        for (int32_t y = 0; y < h; ++y)
            for (int c = 0; c < 4; ++c) {
                const std::size_t a = (static_cast<std::size_t>(y) * w + i) * 4 + c;
                const std::size_t b = (static_cast<std::size_t>(y) * w + j) * 4 + c;
                bgra[a] = detail::clampRound(src[a] * (1 - t) + src[b] * t);
            }
    });
    // Refreshes the source so that the row pass builds on the column blend; otherwise the bottom
    // band would lose it.
    src.assign(bgra, bgra + static_cast<std::size_t>(w) * h * 4);
    blend(h, by, [&](int32_t i, int32_t j, double t) {
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const std::size_t a = (static_cast<std::size_t>(i) * w + x) * 4 + c;
                const std::size_t b = (static_cast<std::size_t>(j) * w + x) * 4 + c;
                bgra[a] = detail::clampRound(src[a] * (1 - t) + src[b] * t);
            }
    });
    return true;
}

bool tiltEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    const double tx = std::clamp(v[3], -1000, 1000) / 1000.0,
                 ty = std::clamp(v[4], -1000, 1000) / 1000.0;
    const double cx = (w - 1) * 0.5, cy = (h - 1) * 0.5;
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        if (tx == 0 && ty == 0) return true;
        // The far side shrinks: a row's width scales with its height on the picture, and a
        // column's height with its place across.
        const double u = h > 1 ? (y - cy) / (h - 1) : 0, s = w > 1 ? (x - cx) / (w - 1) : 0;
        // Both factors stay within 0.5..1.5, so the divisions cannot hit zero. With tx 1 the top
        // row has kx 0.5 and reads twice as far from the centre, which shows it at half width with
        // clear sides.
        const double kx = 1 + tx * u, ky = 1 + ty * s;
        sx = cx + (x - cx) / kx;
        sy = cy + (y - cy) / ky;
        return true;
    });
}

bool scratchEffect(uint8_t* bgra, int32_t w, int32_t h, const EffectValues& v) noexcept {
    if (!bgra || w < 1 || h < 1) return false;
    const int32_t count = std::clamp(v[4], 0, 1000);
    const int32_t length = std::clamp(v[5], 0, 2 * std::max(w, h));
    if (count == 0 || length == 0) return true;
    std::vector<uint8_t> marks;
    std::vector<int8_t> shift;
    try {
        marks.assign(static_cast<std::size_t>(w) * h, 0);
        shift.assign(static_cast<std::size_t>(w) * h * 2, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The order of draws is part of the result: start x, start y, then an angle only when each
    // scratch has its own. Changing it gives other scratches for the same seed.
    detail::Random rng(v[3], kStream);
    const bool eachOwnAngle = v[7] == 1, wide = v[9] == 1;
    for (int32_t i = 0; i < count; ++i) {
        const double x0 = rng.uniform() * w, y0 = rng.uniform() * h;
        const double a = (eachOwnAngle ? rng.uniform() * 360 : std::fmod(v[6], 360)) * kPi / 180;
        const double ux = std::cos(a), uy = std::sin(a);
        // Two pixels at right angles to the scratch, rounded: angle 0 gives (0, 2). Values stay
        // within -2..2, which fits int8_t.
        const int8_t ox = static_cast<int8_t>(std::lround(-2 * uy)),
                     oy = static_cast<int8_t>(std::lround(2 * ux));
        for (int32_t t = 0; t < length; ++t)
            for (int32_t k = 0; k < (wide ? 2 : 1); ++k) {
                // k 1 draws a second line one pixel to the side for wide scratches.
                const int64_t px = std::lround(x0 + t * ux - k * uy),
                              py = std::lround(y0 + t * uy + k * ux);
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                const std::size_t at =
                    static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px);
                marks[at] = 1;
                // Where scratches cross, the later one's offset replaces the earlier.
                shift[at * 2] = ox;
                shift[at * 2 + 1] = oy;
            }
    }
    return remap(bgra, w, h, [&](double x, double y, double& sx, double& sy) {
        const std::size_t at = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        if (!marks[at]) return true;
        // A marked pixel shows the picture from beside the scratch; limiting the point keeps marks
        // along the border from turning clear.
        sx = std::clamp(x + shift[at * 2], 0.0, w - 1.0);
        sy = std::clamp(y + shift[at * 2 + 1], 0.0, h - 1.0);
        return true;
    });
}

} // namespace cvx::platform::script
