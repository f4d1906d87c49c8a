/*
 * Redraws 8-bit images as paint, dots, tiles, cracks, gauze, strokes or ridges, or adds a bevel or
 * a drop shadow. The public functions don't call one another: each checks its images, limits its
 * parameters and then walks the pixels. Halftone, mosaic and bevel work in place; the others read
 * one image and write another, so neighbours they sample are still unaltered. Those taking a seed
 * build a local Random from it, so the order of draws in their loops decides the picture for a
 * given seed, and the component's shared generator is not advanced.
 */
#include <algorithm>
#include <cmath>

#include "platform/effects/effects.h"
#include "platform/effects/effects_util.h"

namespace cvx::platform::effects {

using namespace detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The weights add up to 256, so the shift divides exactly and white gives 255 x 256 >> 8 = 255;
// the result stays within 0..255.
uint32_t lumaOf(const uint8_t* p) noexcept {
    return (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
}

// A thick dot of colour at (x, y), clipped.
void dot(const ImageView& dst, int32_t x, int32_t y, int32_t size, const uint8_t* colour) noexcept {
    for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i) {
            // Integer halving puts an even dot one pixel further to the top left: size 3 covers
            // offsets -1..1, size 2 covers -1..0.
            const int32_t xx = x + i - size / 2, yy = y + j - size / 2;
            if (xx < 0 || yy < 0 || xx >= dst.width || yy >= dst.height) continue;
            // Three bytes are written whatever the pixel size, so a fourth byte would keep its
            // value.
            std::memcpy(dst.row(yy) + xx * dst.bytesPerPixel, colour, 3);
        }
}

} // namespace

bool oilPaintRGB(const ConstImageView& src, const ImageView& dst, int32_t radius, int32_t levels,
                 int32_t bits) noexcept {
    if (!colourPair(src, dst)) return false;
    const int32_t r = clampSize(radius, src);
    if (r == 0) {
        copyImage(src, dst);
        return true;
    }
    // At most 256 bins, as an 8-bit intensity has no more distinct values; at least 2, so that
    // there is something to choose between.
    levels = std::clamp(levels, 2, 256);
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    auto intensity = [&](const uint8_t* p) -> int32_t {
        const uint32_t v = (bits & 1) ? lumaOf(p) : (p[0] + p[1] + p[2]) / 3u;
        // Dividing by 256 rather than 255 keeps the bin below `levels`: with 8 levels, 255 x 8 /
        // 256 gives 7, the last valid index.
        return static_cast<int32_t>(v * levels / 256);
    };
    std::vector<uint32_t> count(levels);
    std::vector<uint64_t> sum(static_cast<std::size_t>(levels) * 3);
    // Coordinates outside the image give the nearest edge pixel, so every window holds (2r + 1)^2
    // samples, even in a corner.
    auto pixel = [&](int32_t x, int32_t y) {
        return src.row(std::clamp(y, 0, h - 1)) + std::clamp(x, 0, w - 1) * bpp;
    };
    // The window's histogram slides along each row: one column in, one column out.
    auto column = [&](int32_t x, int32_t y, int32_t sign) {
        // `sign` is 1 to add a column and -1 to take it out. The totals are unsigned and -1 wraps,
        // but modular arithmetic makes a removal cancel the earlier addition exactly, provided the
        // same column is removed that was added.
        for (int32_t j = -r; j <= r; ++j) {
            const uint8_t* p = pixel(x, y + j);
            const int32_t b = intensity(p);
            count[b] += sign;
            for (int c = 0; c < 3; ++c)
                sum[b * 3 + c] += static_cast<uint64_t>(sign * p[c]);
        }
    };
    for (int32_t y = 0; y < h; ++y) {
        // The histogram is rebuilt for each row, since it only slides sideways.
        std::fill(count.begin(), count.end(), 0u);
        std::fill(sum.begin(), sum.end(), 0u);
        for (int32_t i = -r; i <= r; ++i)
            column(i, y, 1);
        for (int32_t x = 0; x < w; ++x) {
            if (x > 0) {
                // The window for x - 1 spanned x - 1 - r to x - 1 + r, so its leftmost column
                // leaves and x + r enters. Clamping maps a column to the same pixels both times,
                // which keeps the totals right at the edges.
                column(x - 1 - r, y, -1);
                column(x + r, y, 1);
            }
            // The strict comparison lets the lowest bin win a tie.
            int32_t best = 0;
            for (int32_t b = 1; b < levels; ++b)
                if (count[b] > count[best]) best = b;
            const uint8_t* s = src.row(y) + x * bpp;
            uint8_t* d = dst.row(y) + x * bpp;
            if ((bits & 2) && intensity(s) == best) {
                std::memcpy(d, s, bpp);
                continue;
            }
            // The window is never empty, so the fullest bin counts at least 1 and the division is
            // valid. Adding half the count rounds to nearest.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((sum[best * 3 + c] + count[best] / 2) / count[best]);
            if (bpp == 4) d[3] = s[3];
        }
    }
    return true;
}

bool stipple(const ConstImageView& src, const ImageView& dst, int32_t density, int32_t seed,
             int32_t size) noexcept {
    if (!colourPair(src, dst) || src.bytesPerPixel != 3) return false;
    density = std::clamp(density, 0, 100);
    size = std::clamp(size, 1, 16);
    for (int32_t y = 0; y < dst.height; ++y)
        std::memset(dst.row(y), 255, dst.width * 3);
    Random rng(static_cast<uint32_t>(seed));
    // Larger dots are drawn more rarely, in proportion to their area. At density 50 and size 2, k
    // = 0.5 / 4 = 0.125, so a black pixel is compared with 1 x 0.125 x 4 = 0.5.
    const double k = density / 100.0 / (size * size);
    for (int32_t y = 0; y < src.height; ++y)
        for (int32_t x = 0; x < src.width; ++x) {
            const uint8_t* p = src.row(y) + x * 3;
            const double dark = (255 - lumaOf(p)) / 255.0;
            // One number is drawn for each source pixel, whatever its colour, so the sequence at a
            // given position depends on the seed and the image size, not on the content.
            if (rng.uniform() < dark * k * 4) dot(dst, x, y, size, p);
        }
    return true;
}

bool halftoneImage(const ImageView& image, int32_t cell, int32_t mode) noexcept {
    if (!colourImage(image)) return false;
    const int32_t d = std::max(1, clampSize(cell, image));
    const int32_t bpp = image.bytesPerPixel;
    for (int32_t cy = 0; cy < image.height; cy += d)
        for (int32_t cx = 0; cx < image.width; cx += d) {
            // Cells on the right and bottom borders may be cut short, so n counts the pixels
            // really present.
            const int32_t ex = std::min(cx + d, image.width), ey = std::min(cy + d, image.height);
            const double n = double(ex - cx) * (ey - cy);
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int32_t y = cy; y < ey; ++y)
                    for (int32_t x = cx; x < ex; ++x)
                        sum += image.row(y)[x * bpp + c];
                const double ink = 1.0 - sum / n / 255.0; // share of the cell that is ink
                // The centre comes from the full cell size even in a cut cell, so the border crops
                // the shape instead of moving it. With d = 10 it is 4.5, between the two middle
                // pixels.
                const double mid = (d - 1) / 2.0;
                // A disc (or a square) of area ink * d^2 centred in the cell.
                const double reach =
                    mode == 1 ? std::sqrt(ink) * d / 2 : std::sqrt(ink * d * d / kPi);
                for (int32_t y = cy; y < ey; ++y)
                    for (int32_t x = cx; x < ex; ++x) {
                        const double px = x - cx - mid, py = y - cy - mid;
                        // The extra 0.5 measures to a pixel's far side, so only pixels fitting
                        // within the reach are inked. For a square with d = 10 and full ink the
                        // reach is 5 and the outermost offset gives 4.5 + 0.5, which just fits;
                        // with no ink the reach is 0 and nothing does.
                        const bool inked =
                            mode == 1 ? std::max(std::fabs(px), std::fabs(py)) + 0.5 <= reach
                                      : std::sqrt(px * px + py * py) + 0.5 <= reach;
                        image.row(y)[x * bpp + c] = inked ? 0 : 255;
                    }
            }
        }
    return true;
}

bool mosaicImage(const ImageView& image, int32_t cell) noexcept {
    if (!colourImage(image)) return false;
    const int32_t d = std::max(1, clampSize(cell, image));
    if (d == 1) return true;
    const int32_t bpp = image.bytesPerPixel;
    for (int32_t cy = 0; cy < image.height; cy += d)
        for (int32_t cx = 0; cx < image.width; cx += d) {
            const int32_t ex = std::min(cx + d, image.width), ey = std::min(cy + d, image.height);
            const uint32_t n = static_cast<uint32_t>(ex - cx) * (ey - cy);
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int32_t y = cy; y < ey; ++y)
                    for (int32_t x = cx; x < ex; ++x)
                        sum += image.row(y)[x * bpp + c];
                const uint8_t mean = static_cast<uint8_t>((sum + n / 2) / n);
                for (int32_t y = cy; y < ey; ++y)
                    for (int32_t x = cx; x < ex; ++x)
                        image.row(y)[x * bpp + c] = mean;
            }
        }
    return true;
}

bool shadeBevelEdge(const ImageView& image, int32_t width, double light, double dark) noexcept {
    // NaN has to be refused here because std::clamp would pass it on to the pixel arithmetic.
    if (!colourImage(image) || std::isnan(light) || std::isnan(dark)) return false;
    const int32_t bw = clampSize(width, image);
    if (bw == 0) return true;
    light = std::clamp(light, 0.0, 255.0);
    dark = std::clamp(dark, 0.0, 255.0);
    const int32_t w = image.width, h = image.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t toTopLeft = std::min(x, y),
                          toBottomRight = std::min(w - 1 - x, h - 1 - y);
            double shift = 0;
            // The nearer border decides, and a tie goes to the light side, which includes the
            // top-right and bottom-left corners. With a width of 4 and light 100 the shift runs
            // 100, 75, 50, 25 and then 0.
            if (toTopLeft < bw && toTopLeft <= toBottomRight)
                shift = light * (1.0 - double(toTopLeft) / bw);
            else if (toBottomRight < bw)
                shift = -dark * (1.0 - double(toBottomRight) / bw);
            uint8_t* p = image.row(y) + x * image.bytesPerPixel;
            for (int c = 0; c < 3; ++c)
                p[c] = clampRound(p[c] + shift);
        }
    return true;
}

bool crackleRGB(const ConstImageView& src, const ImageView& dst, int32_t seed, int32_t size,
                int32_t flag) noexcept {
    if (!colourPair(src, dst)) return false;
    const int32_t cell = std::max(2, clampSize(size, src));
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // The two extra columns and rows give the last pixels a neighbouring cell to the right and
    // below. With w = 100 and cell 10 there are 12 columns, and x = 99 looks at columns 8 to 10.
    const int32_t gw = w / cell + 2, gh = h / cell + 2;
    std::vector<double> px, py;
    try {
        px.resize(static_cast<std::size_t>(gw) * gh);
        py.resize(px.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    Random rng(static_cast<uint32_t>(seed));
    // Each grid cell gets one point somewhere inside it, x drawn before y, stored row by row as
    // the lookup below expects.
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = (static_cast<int32_t>(i % gw) + rng.uniform()) * cell;
        py[i] = (static_cast<int32_t>(i / gw) + rng.uniform()) * cell;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Distances to the nearest and second nearest cell points: a crack where they
            // are about equal.
            double d1 = 1e300, d2 = 1e300;
            const int32_t gx = x / cell, gy = y / cell;
            for (int32_t j = std::max(0, gy - 1); j <= std::min(gh - 1, gy + 1); ++j)
                for (int32_t i = std::max(0, gx - 1); i <= std::min(gw - 1, gx + 1); ++i) {
                    const std::size_t k = static_cast<std::size_t>(j) * gw + i;
                    const double d = std::hypot(px[k] - x, py[k] - y);
                    // A new nearest point pushes the old one into second place. At least 2 x 2
                    // cells are searched, so both distances are real by the end.
                    if (d < d1) {
                        d2 = d1;
                        d1 = d;
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
            // The crack is strongest where both distances agree and gone once they differ by a
            // pixel. With distances 5 and 5.4 it is 0.6, turning 200 into 200 x (1 - 0.42) = 116,
            // or into 223 when `flag` is set.
            const double crack = std::clamp(1.0 - (d2 - d1), 0.0, 1.0);
            const uint8_t* s = src.row(y) + x * bpp;
            uint8_t* o = dst.row(y) + x * bpp;
            for (int c = 0; c < 3; ++c)
                o[c] = flag ? clampRound(s[c] + (255 - s[c]) * crack * 0.7)
                            : clampRound(s[c] * (1.0 - crack * 0.7));
            if (bpp == 4) o[3] = s[3];
        }
    return true;
}

OwnedImage dropShadow(const ConstImageView& src, int32_t distance, int32_t softness,
                      int32_t angle) noexcept {
    if (!validImage(src) || src.bytesPerPixel != 4) return {};
    const int32_t w = src.width, h = src.height;
    OwnedImage out = OwnedImage::allocate(w, h, 4);
    if (out.empty()) return out;
    const int32_t dist = clampSize(distance, src), soft = clampSize(softness, src);
    const double rad = angle * (kPi / 180.0);
    const int32_t ox = static_cast<int32_t>(std::lround(std::cos(rad) * dist));
    const int32_t oy = static_cast<int32_t>(std::lround(std::sin(rad) * dist));
    std::vector<double> shadow, tmp;
    try {
        shadow.assign(static_cast<std::size_t>(w) * h, 0.0);
        tmp.assign(shadow.size(), 0.0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Looks backwards from the shadow pixel to the source pixel casting it; alpha shifted
            // in from outside stays 0.
            const int32_t sx = x - ox, sy = y - oy;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                shadow[static_cast<std::size_t>(y) * w + x] = src.row(sy)[sx * 4 + 3];
        }
    // Softness: a box blur of that radius in each direction (transparent outside).
    if (soft > 0) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                double acc = 0;
                for (int32_t i = -soft; i <= soft; ++i)
                    if (x + i >= 0 && x + i < w)
                        acc += shadow[static_cast<std::size_t>(y) * w + x + i];
                // Dividing by the full window, not by the samples inside the image, makes the
                // outside count as transparent. The result goes to `tmp` because later pixels of
                // the row still need the unblurred values.
                tmp[static_cast<std::size_t>(y) * w + x] = acc / (2 * soft + 1);
            }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                double acc = 0;
                for (int32_t i = -soft; i <= soft; ++i)
                    if (y + i >= 0 && y + i < h)
                        acc += tmp[static_cast<std::size_t>(y + i) * w + x];
                shadow[static_cast<std::size_t>(y) * w + x] = acc / (2 * soft + 1);
            }
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* s = src.row(y) + x * 4;
            uint8_t* d = out.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            const double as = s[3] / 255.0;
            // The shadow reaches at most three quarters opacity and shows only through what the
            // source leaves uncovered. Under a clear pixel a full shadow gives alpha 0.75 x 255,
            // stored as 191.
            const double ash = shadow[static_cast<std::size_t>(y) * w + x] / 255.0 * 0.75;
            const double a = as + ash * (1 - as);
            // Black adds nothing to the colour sum, so only the source term remains, divided by
            // the joint alpha because the output is not premultiplied. Where both are clear, the
            // test avoids 0 / 0.
            for (int c = 0; c < 3; ++c)
                d[c] = a > 0 ? clampRound(s[c] * as / a) : 0;
            d[3] = clampRound(a * 255);
        }
    return out;
}

bool fingerprint(const ConstImageView& grey, const ImageView& out, double spacing, int32_t count,
                 int32_t flag) noexcept {
    if (!greyPair(grey, out) || std::isnan(spacing)) return false;
    spacing = std::clamp(spacing, 2.0, 1e6);
    count = std::clamp(count, 0, 100);
    const double cx = grey.width / 2.0, cy = grey.height / 2.0;
    for (int32_t y = 0; y < grey.height; ++y)
        for (int32_t x = 0; x < grey.width; ++x) {
            // Stretching the vertical distance flattens the rings: one reaching 13 pixels sideways
            // reaches 10 up and down.
            const double r = std::hypot(x + 0.5 - cx, (y + 0.5 - cy) * 1.3);
            // One ridge takes a full turn of the phase. The grey value bends the ridges by up to
            // `count` + 1 turns, so even a count of 0 moves them by one whole ridge between black
            // and white.
            const double phase = 2 * kPi * (r / spacing + (count + 1) * grey.row(y)[x] / 255.0);
            double v = 127.5 + 127.5 * std::cos(phase);
            if (flag) v = 255 - v;
            out.row(y)[x] = clampRound(v);
        }
    return true;
}

bool gauzyRGB(const ConstImageView& src, const ImageView& dst, double g1, double g2, double g3,
              int32_t seed) noexcept {
    if (!colourPair(src, dst) || std::isnan(g1) || std::isnan(g2) || std::isnan(g3)) return false;
    const double strength = std::clamp(g1, 0.0, 1.0) * 0.8 + 0.2;
    // The spacing runs from 2 to 12 pixels, so the modulo below never divides by 0; the blur
    // radius is 0, 1 or 2.
    const int32_t spacing = 2 + static_cast<int32_t>(std::clamp(g2, 0.0, 1.0) * 10);
    const int32_t blur = static_cast<int32_t>(std::clamp(g3, 0.0, 1.0) * 2);
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    Random rng(static_cast<uint32_t>(seed));
    std::vector<int32_t> jx, jy;
    try {
        jx.resize(w);
        jy.resize(h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Offsets of 0 to 2 pixels per column and row make the threads waver. All columns are drawn
    // before the rows, and swapping the loops would change the weave for a seed.
    for (int32_t& v : jx)
        v = static_cast<int32_t>(rng.next() % 3);
    for (int32_t& v : jy)
        v = static_cast<int32_t>(rng.next() % 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool thread = (x + jy[y]) % spacing == 0 || (y + jx[x]) % spacing == 0;
            const uint8_t* s = src.row(y) + x * bpp;
            uint8_t* d = dst.row(y) + x * bpp;
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                int32_t n = 0;
                for (int32_t j = -blur; j <= blur; ++j)
                    for (int32_t i = -blur; i <= blur; ++i, ++n)
                        v += src.row(
                            std::clamp(y + j, 0, h - 1))[std::clamp(x + i, 0, w - 1) * bpp + c];
                v /= n;
                // A thread moves the blurred value towards white: at the lowest strength, 0.2, 100
                // becomes 100 + 155 x 0.2 = 131.
                d[c] = clampRound(thread ? v + (255 - v) * strength : v);
            }
            if (bpp == 4) d[3] = s[3];
        }
    return true;
}

bool scribble(const ConstImageView& src, const ImageView& dst, int32_t seed, int32_t flag,
              int32_t strength) noexcept {
    if (!colourPair(src, dst) || src.bytesPerPixel != 3) return false;
    const int32_t len = std::max(2, clampSize(strength, src));
    if (flag)
        copyImage(src, dst);
    else
        for (int32_t y = 0; y < dst.height; ++y)
            std::memset(dst.row(y), 255, dst.width * 3);
    Random rng(static_cast<uint32_t>(seed));
    // One stroke for every two pixels, counted in 64 bits because width x height may exceed 32; a
    // one-pixel image still gets one.
    const int64_t strokes = std::max<int64_t>(1, int64_t(src.width) * src.height / 2);
    for (int64_t s = 0; s < strokes; ++s) {
        const int32_t x = static_cast<int32_t>(rng.next() % src.width);
        const int32_t y = static_cast<int32_t>(rng.next() % src.height);
        const double a = rng.uniform() * 2 * kPi;
        const uint8_t* colour = src.row(y) + x * 3;
        // Steps one pixel at a time, so length 5 covers distances 0 to 4 from the start. Strokes
        // may run off the image, as dot() clips them, and later ones cover earlier ones.
        for (int32_t k = 0; k < len; ++k)
            dot(dst, static_cast<int32_t>(std::lround(x + std::cos(a) * k)),
                static_cast<int32_t>(std::lround(y + std::sin(a) * k)), 1, colour);
    }
    return true;
}

} // namespace cvx::platform::effects
