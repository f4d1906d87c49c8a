/*
 * Collects geometric distortions in a list, then draws a source image through all of them in one
 * pass. The add functions turn their arguments into a Transform and append it; transformProcess
 * takes each destination pixel, maps its position back through the list from last to first, and
 * samples the source once at the end. The transforms therefore act in the order they were added
 * without repeated resampling. The list is shared by the whole process, has no lock and survives
 * drawing, so callers must serialise their use and clear it before starting an unrelated picture.
 */
#include <cmath>
#include <vector>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each kind gives p and mode its own meaning, written by its add function and read in mapBack, so
// the two must change together. Random and BumpMap also get special treatment in transformProcess.
enum class Kind : uint8_t {
    Offset,
    Elliptical,
    Lens,
    Marble,
    Pinch,
    Ripple,
    Spin,
    SpinWave,
    Wave,
    ZigZag,
    Wow,
    Random,
    BumpMap,
};

// One transform of the list. `p` holds its real parameters, `edge` or `mode` its integer one;
// cx, cy the centre the radial kinds turn about.
struct Transform {
    // The picture size the transform was made for; transformProcess refuses images of another
    // size.
    int32_t width = 0, height = 0;
    Kind kind = Kind::Offset;
    // Slots a kind does not use stay 0 and so pass the finite check in append.
    double p[4] = {};
    int32_t mode = 0;
    double cx = 0, cy = 0;
    // Rows are packed without padding, so a pixel lies at y * width + x. Other kinds leave it
    // empty.
    std::vector<uint8_t> plane; // the bump map (width x height)
};

std::vector<Transform>& list() noexcept {
    static std::vector<Transform> transforms;
    return transforms;
}

// The common gate for every add function. NaN passes through the clamps used on the parameters and
// is turned away here; a failed call leaves the list as it was.
bool append(Transform&& t) noexcept {
    if (t.width < 1 || t.height < 1) return false;
    for (double v : t.p)
        if (!std::isfinite(v)) return false;
    try {
        list().push_back(std::move(t));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

Transform make(int32_t width, int32_t height, Kind kind) noexcept {
    Transform t;
    t.width = width;
    t.height = height;
    t.kind = kind;
    // Positions are pixel indexes, so the middle of 5 columns is 2 and that of 4 columns is 1.5.
    t.cx = (width - 1) * 0.5;
    t.cy = (height - 1) * 0.5;
    return t;
}

// A centre given as an offset from the picture centre: the offset spans twice the picture,
// so -W puts it on the left edge and W on the right.
void centre(Transform& t, double ox, double oy) noexcept {
    // With a width of 101, ox of -101, 0 and 101 give columns 0, 50 and 100.
    t.cx = (t.width - 1) * 0.5 * (1.0 + ox / t.width);
    t.cy = (t.height - 1) * 0.5 * (1.0 + oy / t.height);
}

// A radius or length limited to what can matter on the picture: negatives act as 0.
double limitLength(double v, int32_t w, int32_t h) noexcept {
    const double most = 4.0 * (w > h ? w : h);
    return std::clamp(v, 0.0, most);
}

double wrapReal(double v, double n) noexcept {
    // fmod keeps the sign of v: -3 with n = 10 stays -3, and adding n gives 7.
    const double m = std::fmod(v, n);
    return m < 0 ? m + n : m;
}

// Smooth value noise in 0..1 from a fixed lattice of hashed values.
double lattice(int64_t x, int64_t y) noexcept {
    // Unsigned arithmetic wraps by definition, so negative coordinates are fine and a given point
    // gets the same value on every run. The low 24 bits are scaled to 0..1.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFF) / 16777215.0;
}

double valueNoise(double x, double y) noexcept {
    // floor, unlike a cast, puts negative points in the right cell: -0.5 belongs to cell -1 with
    // fraction 0.5.
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    double ax = x - fx, ay = y - fy;
    // Eases the fraction so the slope is zero at cell borders, which would otherwise show as
    // creases; 0.25 becomes 0.15625.
    ax = ax * ax * (3 - 2 * ax);
    ay = ay * ay * (3 - 2 * ay);
    const double top = lattice(ix, iy) * (1 - ax) + lattice(ix + 1, iy) * ax;
    const double bottom = lattice(ix, iy + 1) * (1 - ax) + lattice(ix + 1, iy + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

double turbulence(double x, double y) noexcept {
    double sum = 0, scale = 1;
    for (int octave = 0; octave < 4; ++octave, scale *= 2)
        sum += valueNoise(x * scale, y * scale) / scale;
    // The octave weights 1, 0.5, 0.25 and 0.125 add up to 1.875, so the result stays in 0..1.
    return sum / 1.875;
}

// A repeatable scatter value; different salts give the same pixel separate values for its two
// axes.
uint32_t pixelHash(int64_t x, int64_t y, uint32_t salt) noexcept {
    uint64_t h = (static_cast<uint64_t>(x) << 32 ^ static_cast<uint64_t>(y)) + salt;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// A triangle wave of period 1 in -1..1, 0 at 0.
double triangle(double t) noexcept {
    const double f = t - std::floor(t);
    return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4;
}

// Maps a destination point (x, y) back to the point of the source it shows; false when it
// shows nothing of the source.
bool mapBack(const Transform& t, double& x, double& y) noexcept {
    // Taken before any case changes x or y, since the radial kinds scale or turn this original
    // offset from the centre.
    const double dx = x - t.cx, dy = y - t.cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    switch (t.kind) {
    case Kind::Offset:
        // The offset is subtracted because the mapping runs backwards: with a shift of 10,
        // destination column 30 shows source column 20.
        x -= t.p[0];
        y -= t.p[1];
        if (t.mode == 1) { // wrap round the edges
            x = wrapReal(x, t.width);
            y = wrapReal(y, t.height);
        } else if (t.mode == 2) { // repeat the edge pixels
            x = std::clamp(x, 0.0, t.width - 1.0);
            y = std::clamp(y, 0.0, t.height - 1.0);
        }
        return true;
    case Kind::Elliptical: {
        // The picture squeezed into the ellipse (mode 1: the ellipse stretched to the picture).
        const double rx = t.p[0] * 0.5, ry = t.p[1] * 0.5, hw = t.width * 0.5, hh = t.height * 0.5;
        if (rx < 0.5 || ry < 0.5) return false;
        if (t.mode == 1) {
            // u and v run to about 1 at the picture's edges, and k pulls that square into a disc.
            // A corner at (1, 1) has r = 1.414 and k = 0.707, landing on the ellipse's rim at
            // (0.707, 0.707).
            const double u = dx / hw, v = dy / hh, r = std::sqrt(u * u + v * v);
            const double k = r > 0 ? std::max(std::fabs(u), std::fabs(v)) / r : 0.0;
            x = t.cx + u * k * rx;
            y = t.cy + v * k * ry;
            return true;
        }
        const double u = dx / rx, v = dy / ry, r = std::sqrt(u * u + v * v);
        if (r > 1.0) return false;
        const double m = std::max(std::fabs(u), std::fabs(v));
        // The reverse scaling: the rim point (0.707, 0.707) has r = 1 and m = 0.707, so k = 1.414
        // brings it to the corner (1, 1). The centre takes 0 to avoid dividing by zero.
        const double k = m > 0 ? r / m : 0.0;
        x = t.cx + u * k * hw;
        y = t.cy + v * k * hh;
        return true;
    }
    case Kind::Lens: {
        // A sphere of the radius: the centre magnified by pi / 2, the rim in place.
        const double r = t.p[0];
        // Points outside the radius stay put, and the centre must leave early because k divides by
        // d.
        if (d >= r || d == 0) return true;
        // With r = 100 and d = 50, asin gives pi / 6 and the source distance is 33.3, so the
        // middle looks larger.
        const double k = r * (2 / kPi) * std::asin(d / r) / d;
        x = t.cx + dx * k;
        y = t.cy + dy * k;
        return true;
    }
    case Kind::Wow: {
        // A fisheye bulge (mode 1: the hollow opposite).
        const double r = t.p[0];
        if (d >= r || d == 0) return true;
        // For r = 100 and d = 50 the source distance is 25 in mode 0 and 70.7 in mode 1. Both
        // factors reach 1 at the rim, so there is no seam.
        const double k = t.mode == 1 ? std::sqrt(r / d) : d / r;
        x = t.cx + dx * k;
        y = t.cy + dy * k;
        return true;
    }
    case Kind::Marble: {
        const double amount = t.p[0] * 4, sx = std::max(t.p[1], 1.0), sy = std::max(t.p[2], 1.0);
        // The noise picks a direction, not a distance: every point moves by the full amount, at an
        // angle that varies smoothly.
        const double turn = 2 * kPi * turbulence(x / sx, y / sy);
        x += amount * std::sin(turn);
        y += amount * std::cos(turn);
        return true;
    }
    case Kind::Pinch: {
        const double r = t.p[0], amount = std::clamp(t.p[1], 0.0, 100.0) * 0.01;
        if (d >= r || d == 0 || amount == 0) return true;
        // The negative power makes k at least 1, so points sample farther out and the picture
        // shrinks inwards. At 100 percent with r = 100 and d = 50, k is 1.414 and the source
        // distance 70.7.
        const double k = std::pow(std::sin(kPi * 0.5 * d / r), -amount);
        x = t.cx + dx * k;
        y = t.cy + dy * k;
        return true;
    }
    case Kind::Ripple: {
        // Rings moving each point along its radius; mode 1 fades them out towards the radius.
        const double r = t.p[0], amplitude = t.p[1], wave = std::max(t.p[2], 1.0);
        if (d >= r || d == 0 || amplitude == 0) return true;
        double shift = amplitude * std::sin(2 * kPi * d / wave);
        if (t.mode == 1) shift *= 1 - d / r;
        // Stretches the offset to the new distance without changing its direction. With amplitude
        // 8, wave 100 and d = 25 the shift is 8; fading over a radius of 100 cuts it to 6.
        const double k = (d + shift) / d;
        x = t.cx + dx * k;
        y = t.cy + dy * k;
        return true;
    }
    case Kind::Spin:
    case Kind::SpinWave: {
        const double r = t.p[0];
        if (d >= r || t.p[1] == 0) return true;
        // The full angle applies at the centre and shrinks evenly to 0 at the radius. Getting here
        // means d < r, so r is above 0.
        double turn = t.p[1] * (kPi / 180) * (1 - d / r);
        if (t.kind == Kind::SpinWave) turn *= std::sin(2 * kPi * d / std::max(t.p[2], 1.0));
        const double c = std::cos(turn), s = std::sin(turn);
        // A positive angle turns the picture clockwise when rows run downwards: at 90 degrees, the
        // point 10 right of the centre shows what lay 10 above it.
        x = t.cx + c * dx + s * dy;
        y = t.cy - s * dx + c * dy;
        return true;
    }
    case Kind::Wave:
    case Kind::ZigZag: {
        // Mode 0 shifts across, 1 up and down, other values both.
        const double amplitude = t.p[0], wave = std::max(t.p[1], 1.0);
        if (amplitude == 0) return true;
        auto shape = [&](double v) {
            return t.kind == Kind::Wave ? std::sin(2 * kPi * v / wave) : triangle(v / wave);
        };
        // Both shifts must use the original position, or the vertical one would depend on the
        // horizontal one already applied.
        const double ox = x, oy = y;
        if (t.mode != 1) x = ox + amplitude * shape(oy);
        if (t.mode != 0) y = oy + amplitude * shape(ox);
        return true;
    }
    case Kind::Random: {
        const int32_t reach = static_cast<int32_t>(t.p[0]);
        if (reach == 0) return true;
        const int64_t ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
        // A reach of 3 gives a span of 7, so the remainder 0..6 less 3 moves a point by -3 to 3 on
        // each axis.
        const uint32_t span = 2 * static_cast<uint32_t>(reach) + 1;
        x = std::clamp<double>(ix + static_cast<int64_t>(pixelHash(ix, iy, 1) % span) - reach, 0,
                               t.width - 1);
        y = std::clamp<double>(iy + static_cast<int64_t>(pixelHash(ix, iy, 2) % span) - reach, 0,
                               t.height - 1);
        return true;
    }
    case Kind::BumpMap: {
        const int64_t ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
        // The index is in range because transformProcess rounds the point to a whole pixel inside
        // the picture before this case runs.
        const double g = t.plane[static_cast<std::size_t>(iy * t.width + ix)];
        // Level 128 means no shift, 0 the full negative one and 255 just under the full positive
        // one. Both axes take the same shift, so movement is diagonal.
        const double shift = (g - 128) / 128 * t.p[0];
        x += shift;
        y += shift;
        return true;
    }
    }
    return true;
}

} // namespace

void clearAllTransforms() noexcept {
    list().clear();
}

// An edge value other than 1 or 2 leaves points outside the picture, where transformProcess paints
// the fill colour.
bool addOffsetTransform(int32_t width, int32_t height, double dx, double dy,
                        int32_t edge) noexcept {
    Transform t = make(width, height, Kind::Offset);
    t.p[0] = dx;
    t.p[1] = dy;
    t.mode = edge;
    return append(std::move(t));
}

bool addEllipticalTransform(int32_t width, int32_t height, double ellipseWidth,
                            double ellipseHeight, double ox, double oy, int32_t inverse) noexcept {
    Transform t = make(width, height, Kind::Elliptical);
    // Full axis lengths are stored; mapBack halves them.
    t.p[0] = limitLength(ellipseWidth, width, height);
    t.p[1] = limitLength(ellipseHeight, width, height);
    t.mode = inverse == 1 ? 1 : 0;
    // Has to follow make, which sets the default centre that this replaces.
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addLensTransform(int32_t width, int32_t height, double radius, double ox, double oy) noexcept {
    Transform t = make(width, height, Kind::Lens);
    t.p[0] = limitLength(radius, width, height);
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addMarbleTransform(int32_t width, int32_t height, double amount, double scaleX,
                        double scaleY) noexcept {
    Transform t = make(width, height, Kind::Marble);
    // mapBack moves points by four times this amount.
    t.p[0] = limitLength(amount, width, height);
    t.p[1] = limitLength(scaleX, width, height);
    t.p[2] = limitLength(scaleY, width, height);
    return append(std::move(t));
}

bool addPinchTransform(int32_t width, int32_t height, double radius, double percent, int32_t ox,
                       int32_t oy) noexcept {
    Transform t = make(width, height, Kind::Pinch);
    t.p[0] = limitLength(radius, width, height);
    // Kept as given; mapBack limits it to 0..100, so negative percentages do nothing.
    t.p[1] = percent;
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addRippleTransform(int32_t width, int32_t height, double radius, double amplitude,
                        double wavelength, double ox, double oy, int32_t fade) noexcept {
    Transform t = make(width, height, Kind::Ripple);
    t.p[0] = limitLength(radius, width, height);
    t.p[1] = limitLength(amplitude, width, height);
    t.p[2] = limitLength(wavelength, width, height);
    t.mode = fade == 1 ? 1 : 0;
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addSpinTransform(int32_t width, int32_t height, double radius, double degrees, int32_t ox,
                      int32_t oy) noexcept {
    Transform t = make(width, height, Kind::Spin);
    t.p[0] = limitLength(radius, width, height);
    // Whole turns matter because the angle fades towards the rim and winds the picture up, so up
    // to ten turns are kept: 3700 becomes 100. An infinite angle turns into NaN, which append
    // refuses.
    t.p[1] = std::fmod(degrees, 3600.0);
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addSpinWaveTransform(int32_t width, int32_t height, double radius, double degrees,
                          double wavelength, int32_t ox, int32_t oy) noexcept {
    Transform t = make(width, height, Kind::SpinWave);
    t.p[0] = limitLength(radius, width, height);
    t.p[1] = std::fmod(degrees, 3600.0);
    t.p[2] = limitLength(wavelength, width, height);
    centre(t, ox, oy);
    return append(std::move(t));
}

bool addWaveTransform(int32_t width, int32_t height, double amplitude, double wavelength,
                      int32_t direction) noexcept {
    Transform t = make(width, height, Kind::Wave);
    t.p[0] = limitLength(amplitude, width, height);
    t.p[1] = limitLength(wavelength, width, height);
    // Stored unchecked, since mapBack treats values other than 0 and 1 as both directions.
    t.mode = direction;
    return append(std::move(t));
}

bool addZigZagTransform(int32_t width, int32_t height, double amplitude, int32_t wavelength,
                        int32_t direction) noexcept {
    Transform t = make(width, height, Kind::ZigZag);
    t.p[0] = limitLength(amplitude, width, height);
    t.p[1] = limitLength(wavelength, width, height);
    t.mode = direction;
    return append(std::move(t));
}

bool addWowTransform(int32_t width, int32_t height, double radius, int32_t mode) noexcept {
    Transform t = make(width, height, Kind::Wow);
    t.p[0] = limitLength(radius, width, height);
    t.mode = mode == 1 ? 1 : 0;
    return append(std::move(t));
}

bool addRandomTransform(int32_t width, int32_t height, double reach) noexcept {
    Transform t = make(width, height, Kind::Random);
    // A whole number no larger than the longer side, so mapBack can convert it to an integer
    // without loss.
    t.p[0] = std::floor(std::clamp(reach, 0.0, static_cast<double>(std::max(width, height))));
    return append(std::move(t));
}

bool bumpMapDisplacementTransform(int32_t width, int32_t height, double scale,
                                  const ConstImageView& plane) noexcept {
    // The plane must match the size exactly, as it is later indexed by the transform's own width.
    if (!validImage(plane) || plane.bytesPerPixel != 1 || plane.width != width ||
        plane.height != height)
        return false;
    Transform t = make(width, height, Kind::BumpMap);
    t.p[0] = limitLength(scale, width, height);
    try {
        t.plane.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Copying row by row drops any stride padding and leaves the transform independent of the
    // caller's buffer.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(t.plane.data() + static_cast<std::size_t>(y) * width, plane.row(y),
                    static_cast<std::size_t>(width));
    return append(std::move(t));
}

bool transformProcess(const ConstImageView& src, const ImageView& dst, int32_t mode,
                      uint32_t colour) noexcept {
    if (!colourPair(src, dst) || src.bytesPerPixel != 4 || list().empty()) return false;
    // All sizes are checked before drawing starts, so a mismatch leaves dst untouched. An empty
    // list also fails instead of copying the source.
    for (const Transform& t : list())
        if (t.width != src.width || t.height != src.height) return false;
    // The lowest byte of colour goes to channel 0 and the highest to channel 3.
    const uint8_t fill[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour >> 16),
                             static_cast<uint8_t>(colour >> 24)};
    const double maxX = src.width - 1, maxY = src.height - 1;
    // Points this close to a pixel centre take that pixel exactly.
    constexpr double kSnap = 1e-7;
    for (int32_t y = 0; y < dst.height; ++y)
        for (int32_t x = 0; x < dst.width; ++x) {
            double sx = x, sy = y;
            bool inside = true;
            // Going from the destination back to the source undoes the last added transform first.
            for (auto it = list().rbegin(); it != list().rend() && inside; ++it) {
                // Later transforms see whole pixels for their per-pixel lookups.
                if (it->kind == Kind::Random || it->kind == Kind::BumpMap) {
                    // Written as a negated test so that NaN is rejected too. Within these bounds
                    // rounding gives a valid index: for a width of 100, 99.49 becomes 99 and 99.5
                    // is refused.
                    if (!(sx >= -0.5 && sy >= -0.5 && sx < maxX + 0.5 && sy < maxY + 0.5)) {
                        inside = false;
                        break;
                    }
                    sx = std::floor(sx + 0.5);
                    sy = std::floor(sy + 0.5);
                }
                inside = mapBack(*it, sx, sy);
            }
            const double rx = std::floor(sx + 0.5), ry = std::floor(sy + 0.5);
            // Rounding errors from the trigonometry could push an edge point just past maxX, where
            // the bilinear test would replace it with the fill colour.
            if (std::fabs(sx - rx) < kSnap) sx = rx;
            if (std::fabs(sy - ry) < kSnap) sy = ry;
            uint8_t* d = dst.row(y) + x * 4;
            if (mode == 0) {
                // Nearest pixel.
                if (!inside || !(rx >= 0 && ry >= 0 && rx <= maxX && ry <= maxY)) {
                    std::memcpy(d, fill, 4);
                    continue;
                }
                std::memcpy(d, src.row(static_cast<int32_t>(ry)) + static_cast<int64_t>(rx) * 4, 4);
                continue;
            }
            // Bilinear, inside the source's pixel centres.
            if (!inside || !(sx >= 0 && sy >= 0 && sx <= maxX && sy <= maxY)) {
                std::memcpy(d, fill, 4);
                continue;
            }
            bilinearPixel(src, sx, sy, d);
        }
    return true;
}

} // namespace cvx::platform::effects
