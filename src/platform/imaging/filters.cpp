/*
 * Filters 8-bit images through row pointers, in a few recurring shapes. The tone operations first
 * gather what they need, a 256-entry level map or a histogram or range, and only then rewrite
 * pixels in place, since a map must be complete before the first pixel changes. The blurs build a
 * Gaussian kernel and run one separable convolution, whose result the unsharp mask then reads back
 * from the destination. Neighbourhood work clamps coordinates, so border pixels repeat outwards.
 * Arguments and image shapes are checked before pixels are written, and the result is reported as
 * a bool.
 */
#include "platform/imaging/filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/imaging/convolve_passes.h"
#include "platform/imaging/image_util.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_size.h"

namespace cvx::platform::imaging {

using detail::clampRound;
using detail::colourImage;
using detail::copyImage;
using detail::gaussianKernel;
using detail::packedCopy;
using detail::workedChannels;

namespace {

// Gate for the two-image operations: both views must pass validPair, agree in width and height,
// and use 1, 3 or 4 bytes a pixel. Later loops index both images with src's dimensions alone, so
// they rely on this.
bool samePair(const ConstImageView& src, const ImageView& dst) noexcept {
    return detail::validPair(src, dst) && src.width == dst.width && src.height == dst.height &&
           (src.bytesPerPixel == 1 || src.bytesPerPixel == 3 || src.bytesPerPixel == 4);
}

// Turns a requested radius into a tap count from 0 to the image's larger side. The negated test
// sends NaN to 0 as well, and comparing as double before the cast keeps a huge r from overflowing
// int32_t. On a 200x100 image, 7.9 gives 7 and 1e12 gives 200.
int32_t clampRadius(double r, const ConstImageView& v) noexcept {
    if (!(r > 0.0)) return 0;
    const int32_t m = std::max(v.width, v.height);
    return r >= m ? m : static_cast<int32_t>(r);
}

// Separable convolution with a normalised symmetric kernel (taps -k..k), edges replicated,
// in single precision: the columns of the 2k + 1 source rows around each row are filtered
// into one float row, which is padded by k replicated pixels each side and filtered along the
// row, rounded half up and clamped. Every output value is the same sequence of operations
// (detail::convolvePasses), so the vector forms give the same bits. Channels beyond `worked`
// are copied from src.
bool convolve(const ConstImageView& src, const ImageView& dst, const std::vector<double>& kernel,
              int32_t worked) noexcept {
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // The kernel holds 2k + 1 taps, so the integer half of its size is the index of the centre
    // tap: 7 taps give k = 3.
    const int32_t k = static_cast<int32_t>(kernel.size() / 2);
    const std::size_t rowLen = static_cast<std::size_t>(w) * bpp;
    // One padded row is k pixels, then the w image pixels, then k pixels more. The widening to
    // size_t comes first so that the products are not formed in 32 bits.
    const std::size_t padLen = (static_cast<std::size_t>(w) + 2 * k) * bpp;
    std::vector<float> padded;
    std::vector<const uint8_t*> rows;
    std::vector<float> kf(kernel.begin(), kernel.end());
    try {
        padded.resize(padLen);
        rows.resize(static_cast<std::size_t>(2 * k + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const detail::ConvolvePasses& passes = detail::convolvePasses();
    // Symmetry makes the half from the centre tap onwards enough; the passes receive this pointer
    // together with k.
    const float* kc = kf.data() + k; // kc[t] for t in 0..k
    // Points at the first real pixel inside the padded row, so the column pass writes between the
    // two margins and the row pass can read k pixels to either side of it.
    float* mid = padded.data() + static_cast<std::size_t>(k) * bpp;
    for (int32_t y = 0; y < h; ++y) {
        // Clamping the row index repeats the top and bottom rows. With k = 2 and y = 0 in a tall
        // enough image, the five pointers are rows 0, 0, 0, 1, 2. Source rows above y are read
        // again here after their destination rows were written, which is why src and dst must not
        // overlap.
        for (int32_t t = -k; t <= k; ++t)
            rows[static_cast<std::size_t>(t + k)] = src.row(std::clamp(y + t, 0, h - 1));
        passes.column(rows.data(), kc, k, rowLen, mid);
        // Fills both margins from the first and last filtered pixels, channel by channel. This has
        // to follow the column pass, which produces those pixels, and precede the row pass, which
        // reads the margins.
        for (int32_t t = 0; t < k; ++t)
            for (int32_t c = 0; c < bpp; ++c) {
                padded[static_cast<std::size_t>(t) * bpp + c] = mid[c];
                padded[(static_cast<std::size_t>(w) + k + t) * bpp + c] = mid[rowLen - bpp + c];
            }
        uint8_t* d = dst.row(y);
        passes.rowRound(mid, kc, k, bpp, rowLen, d);
        // The row pass filters all bpp channels, so the channels that were not selected are put
        // back from the source afterwards.
        if (worked < bpp) {
            const uint8_t* s = src.row(y);
            for (int32_t x = 0; x < w; ++x)
                for (int32_t c = worked; c < bpp; ++c)
                    d[x * bpp + c] = s[x * bpp + c];
        }
    }
    return true;
}

bool gaussian(const ConstImageView& src, const ImageView& dst, double sigma, int32_t taps,
              int32_t worked) noexcept {
    // An exception leaving a noexcept function would end the program, so running out of memory
    // while the kernel is built becomes a false result here.
    try {
        return convolve(src, dst, gaussianKernel(sigma, taps), worked);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Brightness (largest colour channel) of a pixel.
int32_t valueOf(const uint8_t* p) noexcept {
    return std::max({p[0], p[1], p[2]});
}

// Scales a pixel's colour so that its brightness becomes `target`, keeping hue and
// saturation (black takes the grey of the target).
void setValue(uint8_t* p, int32_t target) noexcept {
    // The old brightness is read once, before the loop overwrites the channels it comes from. For
    // (200, 100, 50) and target 100, v is 200 and the result is (100, 50, 25). Black has no ratio
    // to scale by, hence the separate branch that also avoids dividing by zero.
    const int32_t v = valueOf(p);
    if (v == 0) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(target);
        return;
    }
    for (int c = 0; c < 3; ++c)
        p[c] = clampRound(double(p[c]) * target / v);
}

// Level map of a linear stretch of [lo, hi] onto [outLo, outHi]; identity when lo == hi.
void stretchMap(int32_t lo, int32_t hi, double outLo, double outHi, uint8_t map[256]) noexcept {
    // Levels outside lo..hi take the nearest end's output. Stretching 50..150 onto 0..255 sends 75
    // to 63.75, stored as 64. An outLo above outHi is accepted and reverses the order of the
    // levels.
    for (int32_t v = 0; v < 256; ++v) {
        if (hi <= lo)
            map[v] = static_cast<uint8_t>(v);
        else
            map[v] = clampRound(outLo + (std::clamp(v, lo, hi) - lo) * (outHi - outLo) / (hi - lo));
    }
}

// Converts a percentage to a level on the 0..255 scale, kept as a double so that rounding happens
// once, in the map. Negative values and NaN give 0, and values above 100 count as 100.
double percentLevel(double p) noexcept {
    if (!(p > 0.0)) return 0.0;
    return std::min(p, 100.0) * 2.55;
}

// Calls fn with a pointer to every pixel of image, at byte `offset` within the pixel.
template <class Fn> void eachPixel(const ImageView& image, int32_t offset, Fn&& fn) noexcept {
    // Each row starts afresh from image.row, so rows need not be contiguous in memory. Callers
    // pass offset 0 to handle a whole pixel, or a channel index to see just that channel's byte.
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y) + offset;
        for (int32_t x = 0; x < image.width; ++x, p += image.bytesPerPixel)
            fn(p);
    }
}

// Equalisation map from a histogram onto lo..hi.
void equalizeMap(const uint64_t hist[256], uint64_t total, int32_t lo, int32_t hi,
                 uint8_t map[256]) noexcept {
    lo = std::clamp(lo, 0, 255);
    hi = std::clamp(hi, 0, 255);
    if (lo > hi) std::swap(lo, hi);
    // Each level maps to the share of pixels at or below it, so the map never decreases and the
    // highest level in use lands on hi. With 25 of 100 pixels at level 10, 75 at level 20 and a
    // range of 0..255, level 10 becomes 64 and level 20 becomes 255. The total must not be zero.
    uint64_t cum = 0;
    for (int32_t v = 0; v < 256; ++v) {
        cum += hist[v];
        map[v] = clampRound(lo + double(hi - lo) * double(cum) / double(total));
    }
}

} // namespace

bool adjustBrightnessContrast(const ImageView& image, double brightness, double contrast) noexcept {
    // NaN has to be refused here because std::clamp does not remove it, and it would reach the
    // conversion to a byte.
    if (!colourImage(image) || std::isnan(brightness) || std::isnan(contrast)) return false;
    uint8_t map[256];
    const double b = std::clamp(brightness, -1.0, 1.0) * 255.0;
    const double c = std::clamp(contrast, -1.0, 1.0);
    for (int32_t v = 0; v < 256; ++v) {
        // Brightness is applied and clamped before contrast. With brightness 0.2 and contrast 0.5,
        // level 100 becomes 151, and then 23.5 x 3 + 127.5 = 198.
        const double lit = std::clamp(v + b, 0.0, 255.0);
        double out;
        // At full contrast the factor (1 + c) / (1 - c) would divide by zero, so its limit, a
        // step, is used instead.
        if (c >= 1.0)
            out = lit > 127.5 ? 255.0 : 0.0;
        else
            out = (lit - 127.5) * (1 + c) / (1 - c) + 127.5;
        map[v] = clampRound(out);
    }
    eachPixel(image, 0, [&](uint8_t* p) {
        for (int c2 = 0; c2 < 3; ++c2)
            p[c2] = map[p[c2]];
    });
    return true;
}

bool adjustGamma(const ImageView& image, double gamma) noexcept {
    if (!colourImage(image) || std::isnan(gamma)) return false;
    // The lower bound keeps 1 / gamma finite and positive, also for zero and negative arguments.
    gamma = std::max(gamma, 0.01);
    uint8_t map[256];
    // A gamma above 1 brightens the middle levels: with 2, level 64 becomes 255 x sqrt(64 / 255),
    // about 127.7, stored as 128. Exactly 1 bypasses pow and keeps each level as it is.
    for (int32_t v = 0; v < 256; ++v)
        map[v] = gamma == 1.0 ? static_cast<uint8_t>(v)
                              : clampRound(255.0 * std::pow(v / 255.0, 1.0 / gamma));
    eachPixel(image, 0, [&](uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = map[p[c]];
    });
    return true;
}

bool brightnessHistogramEqualizeImage(const ImageView& image, int32_t lo, int32_t hi) noexcept {
    if (!colourImage(image)) return false;
    uint64_t hist[256] = {};
    // Counting needs its own full pass, because the map depends on all pixels and the second pass
    // changes the very brightness being counted.
    eachPixel(image, 0, [&](uint8_t* p) { ++hist[valueOf(p)]; });
    uint8_t map[256];
    equalizeMap(hist, uint64_t(image.width) * image.height, lo, hi, map);
    eachPixel(image, 0, [&](uint8_t* p) { setValue(p, map[valueOf(p)]); });
    return true;
}

bool brightnessHistogramStretchImage(const ImageView& image, double loPercent,
                                     double hiPercent) noexcept {
    if (!colourImage(image)) return false;
    // The range starts inverted, so the first pixel sets both ends.
    int32_t lo = 255, hi = 0;
    eachPixel(image, 0, [&](uint8_t* p) {
        lo = std::min(lo, valueOf(p));
        hi = std::max(hi, valueOf(p));
    });
    if (lo >= hi) return true;
    uint8_t map[256];
    stretchMap(lo, hi, percentLevel(loPercent), percentLevel(hiPercent), map);
    eachPixel(image, 0, [&](uint8_t* p) { setValue(p, map[valueOf(p)]); });
    return true;
}

bool brightnessHistogramStretchImageInHSL(const ImageView& image, double loPercent,
                                          double hiPercent) noexcept {
    if (!colourImage(image)) return false;
    // Dividing by 2.0 keeps half steps, so lightness has more than 256 possible values. That is
    // why this variant computes each pixel's target directly instead of using a level map.
    auto lightness = [](const uint8_t* p) {
        return (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2.0;
    };
    double lo = 255, hi = 0;
    eachPixel(image, 0, [&](uint8_t* p) {
        lo = std::min(lo, lightness(p));
        hi = std::max(hi, lightness(p));
    });
    if (lo >= hi) return true;
    const double outLo = percentLevel(loPercent), outHi = percentLevel(hiPercent);
    eachPixel(image, 0, [&](uint8_t* p) {
        const double l = lightness(p);
        const double target = outLo + (l - lo) * (outHi - outLo) / (hi - lo);
        // Keep hue and HSL saturation: the colour's offsets from its lightness scale by
        // the ratio of the saturation ranges at the old and new lightness.
        const double oldRange = std::min(l, 255.0 - l), newRange = std::min(target, 255.0 - target);
        // The old range is zero only at lightness 0 or 255, where all three channels are equal and
        // there is no offset to scale. For (200, 100, 100) moved from lightness 150 to 200, the
        // ranges are 105 and 55, k is about 0.524, and the result is (226, 174, 174).
        const double k = oldRange > 0 ? newRange / oldRange : 0.0;
        for (int c = 0; c < 3; ++c)
            p[c] = clampRound(target + (p[c] - l) * k);
    });
    return true;
}

bool histogramEqualizeImage(const ImageView& image, int32_t lo, int32_t hi,
                            int32_t channels) noexcept {
    if (!colourImage(image)) return false;
    const int32_t worked = workedChannels(image.bytesPerPixel, channels);
    for (int32_t c = 0; c < worked; ++c) {
        uint64_t hist[256] = {};
        int32_t mn = 255, mx = 0;
        eachPixel(image, c, [&](uint8_t* p) {
            ++hist[*p];
            mn = std::min<int32_t>(mn, *p);
            mx = std::max<int32_t>(mx, *p);
        });
        // Without this skip a channel of one value would jump to the top of the output range,
        // because its cumulative share is already 1.
        if (mn == mx) continue;
        uint8_t map[256];
        equalizeMap(hist, uint64_t(image.width) * image.height, lo, hi, map);
        eachPixel(image, c, [&](uint8_t* p) { *p = map[*p]; });
    }
    return true;
}

bool histogramStretchImage(const ImageView& image, double loPercent, double hiPercent,
                           int32_t channels) noexcept {
    if (!colourImage(image)) return false;
    const int32_t worked = workedChannels(image.bytesPerPixel, channels);
    // Channels are measured and stretched independently, so unlike the brightness variants this
    // can shift the colour balance.
    for (int32_t c = 0; c < worked; ++c) {
        int32_t mn = 255, mx = 0;
        eachPixel(image, c, [&](uint8_t* p) {
            mn = std::min<int32_t>(mn, *p);
            mx = std::max<int32_t>(mx, *p);
        });
        if (mn >= mx) continue;
        uint8_t map[256];
        stretchMap(mn, mx, percentLevel(loPercent), percentLevel(hiPercent), map);
        eachPixel(image, c, [&](uint8_t* p) { *p = map[*p]; });
    }
    return true;
}

bool blurImage(const ConstImageView& src, const ImageView& dst, int32_t strength,
               int32_t channels) noexcept {
    if (!samePair(src, dst)) return false;
    const int32_t worked = workedChannels(src.bytesPerPixel, channels);
    if (strength <= 0) {
        copyImage(src, dst);
        return true;
    }
    const double sigma = strength / 50.0;
    // Three sigmas each side: strength 50 gives sigma 1 and 3 taps either side of the centre, and
    // strength 60 gives sigma 1.2 and 4 taps.
    const int32_t taps = clampRadius(std::ceil(3 * sigma), src);
    return gaussian(src, dst, sigma, taps, worked);
}

bool gaussianBlurImage(const ConstImageView& src, const ImageView& dst, double radius,
                       int32_t channels) noexcept {
    if (!samePair(src, dst) || std::isnan(radius)) return false;
    const int32_t worked = workedChannels(src.bytesPerPixel, channels);
    const int32_t taps = clampRadius(std::ceil(radius), src);
    if (!(radius >= 0.5) || taps == 0) {
        copyImage(src, dst);
        return true;
    }
    // Sigma follows the clamped radius, so an oversized request still fits its taps. Radius 4.5
    // gives 5 taps and sigma 1.5; radius 1000 on a 200x100 image gives 200 taps and sigma about
    // 66.7.
    return gaussian(src, dst, std::min(radius, double(taps)) / 3.0, taps, worked);
}

bool sharpenImage(const ConstImageView& src, const ImageView& dst, int32_t strength,
                  int32_t channels) noexcept {
    if (!samePair(src, dst)) return false;
    const int32_t worked = workedChannels(src.bytesPerPixel, channels);
    strength = std::clamp(strength, 0, 100);
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    if (strength == 0) {
        copyImage(src, dst);
        return true;
    }
    // In integers: v + (v - sum / 9) x strength / 10 = (90 v + (9 v - sum) x strength) / 90,
    // rounded half up; the 3x3 sums are column sums of three rows added across three columns.
    const std::size_t rowLen = static_cast<std::size_t>(w) * bpp;
    std::vector<int32_t> scratch;
    try {
        // Room for one row of column sums plus one extra pixel at each end, allocated once and
        // reused for every row.
        scratch.resize(rowLen + 2 * static_cast<std::size_t>(bpp));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const detail::SharpenRowFn row = detail::convolvePasses().sharpenRow;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* d = dst.row(y);
        // The clamped row indices repeat the first and last rows. By the formula above, a value of
        // 110 among eight neighbours of 100 has sum 910, and at strength 10 gives (9900 + 80 x 10)
        // / 90, rounded to 119.
        row(src.row(std::max(y - 1, 0)), s, src.row(std::min(y + 1, h - 1)), bpp, rowLen, strength,
            scratch.data(), d);
        if (worked < bpp)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t c = worked; c < bpp; ++c)
                    d[x * bpp + c] = s[x * bpp + c];
    }
    return true;
}

bool unsharpMaskImage(const ConstImageView& src, const ImageView& dst, int32_t amount,
                      double radius, double threshold, int32_t channels) noexcept {
    if (!samePair(src, dst) || std::isnan(radius) || std::isnan(threshold)) return false;
    const int32_t worked = workedChannels(src.bytesPerPixel, channels);
    if (amount <= 0) {
        copyImage(src, dst);
        return true;
    }
    const double sigma = std::clamp(radius, 0.1, double(std::max(src.width, src.height)));
    const int32_t taps = clampRadius(std::ceil(3 * sigma), src);
    // The destination serves as the buffer for the blurred image, which the loop below replaces
    // value by value. Channels that were not selected already hold the source's bytes after this
    // call, so the loop can skip them.
    if (!gaussian(src, dst, sigma, std::max(taps, 1), worked)) return false;
    const int32_t w = src.width, bpp = src.bytesPerPixel;
    for (int32_t y = 0; y < src.height; ++y) {
        uint8_t* d = dst.row(y);
        const uint8_t* s = src.row(y);
        for (int32_t i = 0; i < w * bpp; ++i) {
            if (i % bpp >= worked) continue;
            const double diff = double(s[i]) - d[i];
            // The comparison is strict, so a difference equal to the threshold restores the source
            // value rather than leaving the blur. With source 120, blur 100, amount 50 and
            // threshold 10, the difference is 20 and the result is 130.
            d[i] = std::fabs(diff) > threshold ? clampRound(s[i] + diff * amount / 100.0) : s[i];
        }
    }
    return true;
}

bool despeckleImage(const ImageView& image, int32_t channels) noexcept {
    if (!colourImage(image)) return false;
    const int32_t w = image.width, h = image.height, bpp = image.bytesPerPixel;
    const int32_t worked = workedChannels(bpp, channels);
    // Neighbours must be read from the unmodified picture, otherwise pixels already corrected
    // would influence the ones after them. The copy has no gaps between rows, which the index
    // arithmetic in the lambda depends on.
    const std::vector<uint8_t> copy = packedCopy(image);
    if (copy.empty()) return false;
    auto at = [&](int32_t x, int32_t y, int32_t c) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return copy[(static_cast<std::size_t>(y) * w + x) * bpp + c];
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < worked; ++c) {
                uint8_t n[8];
                int k = 0;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i)
                        if (i || j) n[k++] = at(x + i, y + j, c);
                const uint8_t v = at(x, y, c);
                const uint8_t lo = *std::min_element(n, n + 8), hi = *std::max_element(n, n + 8);
                // Only a value strictly outside the range of its eight neighbours is replaced, so
                // a tie with one of them leaves it alone. A 200 surrounded by 10s becomes 10, the
                // fifth of the nine sorted values.
                if (v > hi || v < lo) {
                    uint8_t all[9];
                    std::copy(n, n + 8, all);
                    all[8] = v;
                    std::nth_element(all, all + 4, all + 9);
                    image.row(y)[x * bpp + c] = all[4];
                }
            }
    return true;
}

bool deinterlace(const ImageView& image, int32_t mode) noexcept {
    if (!colourImage(image) || (mode != 1 && mode != 5)) return false;
    const int32_t first = mode == 1 ? 1 : 0;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.bytesPerPixel;
    // Rows of one parity are rewritten and only rows of the other parity are read, so working in
    // place needs no copy.
    for (int32_t y = first; y < image.height; y += 2) {
        // A missing neighbour occurs at row 0 in mode 5, or at the last row, and the single
        // existing one is then copied. An image of one row has neither, so mode 5 leaves it
        // unchanged.
        const bool up = y - 1 >= 0, down = y + 1 < image.height;
        uint8_t* d = image.row(y);
        if (up && down) {
            const uint8_t* a = image.row(y - 1);
            const uint8_t* b = image.row(y + 1);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = static_cast<uint8_t>((a[i] + b[i] + 1) / 2);
        } else if (up || down) {
            std::memcpy(d, image.row(up ? y - 1 : y + 1), n);
        }
    }
    return true;
}

bool embossRGB(const ConstImageView& grey, double azimuth, double elevation, int32_t depth,
               const ConstImageView& src, const ImageView& dst) noexcept {
    if (!validImage(grey) || grey.bytesPerPixel != 1 || !samePair(src, dst) ||
        src.bytesPerPixel != 3 || grey.width != src.width || grey.height != src.height ||
        std::isnan(azimuth) || std::isnan(elevation))
        return false;
    const int32_t w = src.width, h = src.height;
    // The light direction is a unit vector. Its y part follows the rows, so a positive sine of the
    // azimuth points towards the bottom of the image.
    const double lx = std::cos(azimuth) * std::cos(elevation);
    const double ly = std::sin(azimuth) * std::cos(elevation);
    const double lz = std::sin(elevation);
    const double d = std::clamp(depth, 0, 100) / 4.0;
    auto g = [&](int32_t x, int32_t y) {
        return double(grey.row(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)]);
    };
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.row(y);
        uint8_t* o = dst.row(y);
        for (int32_t x = 0; x < w; ++x) {
            // Sobel slope of the relief, a normal (-dx, -dy, 1) scaled by the depth.
            const double dx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1) -
                               g(x - 1, y - 1) - 2 * g(x - 1, y) - g(x - 1, y + 1)) /
                              8.0;
            const double dy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1) -
                               g(x - 1, y - 1) - 2 * g(x, y - 1) - g(x + 1, y - 1)) /
                              8.0;
            // The Sobel sums are already divided by 8, so a ramp of one level a pixel has slope 1.
            // At depth 100, d is 25 and that slope tilts the normal by 25 / 32; at depth 0 the
            // relief has no effect.
            const double nx = -dx * d / 32.0, ny = -dy * d / 32.0, nz = 1.0;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // Both vectors have unit length after the division, so shade is at most 1 and can only
            // darken. Slopes facing away from the light give a negative product and become black.
            // A flat area gets the sine of the elevation.
            const double shade = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
            for (int c = 0; c < 3; ++c)
                o[x * 3 + c] = clampRound(s[x * 3 + c] * shade);
        }
    }
    return true;
}

namespace {
// Every given plane is a one-byte image of the picture's size, for a channel it has.
template <class Plane>
bool planesFit(const ConstImageView& image, Plane* const planes[4]) noexcept {
    // Checks all four entries before either caller copies anything, so one unsuitable plane leaves
    // the outputs untouched. A fourth plane given for a 3-byte image is refused, not ignored.
    if (!colourImage(image)) return false;
    for (int c = 0; c < 4; ++c) {
        const Plane* p = planes[c];
        if (!p) continue;
        if (c >= image.bytesPerPixel || !validImage(*p) || p->bytesPerPixel != 1 ||
            p->width != image.width || p->height != image.height)
            return false;
    }
    return true;
}
} // namespace

bool splitImage(const ConstImageView& image, const ImageView* planes[4]) noexcept {
    if (!planesFit(image, planes)) return false;
    for (int c = 0; c < 4; ++c) {
        if (!planes[c]) continue;
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* s = image.row(y) + c;
            uint8_t* d = planes[c]->row(y);
            for (int32_t x = 0; x < image.width; ++x, s += image.bytesPerPixel)
                d[x] = *s;
        }
    }
    return true;
}

bool combineImageChannels(const ConstImageView* planes[4], const ImageView& image) noexcept {
    if (!planesFit(image, planes)) return false;
    for (int c = 0; c < 4; ++c) {
        // A channel without a plane keeps the bytes it already has in the image, so single
        // channels can be replaced.
        if (!planes[c]) continue;
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* s = planes[c]->row(y);
            uint8_t* d = image.row(y) + c;
            for (int32_t x = 0; x < image.width; ++x, d += image.bytesPerPixel)
                *d = s[x];
        }
    }
    return true;
}

bool rgbaToBgra(const ImageView& image) noexcept {
    if (!validImage(image) || image.bytesPerPixel != 4) return false;
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* p = image.row(y);
        // The swap is its own inverse, so the same call converts in either direction and a second
        // call restores the image.
        for (int32_t x = 0; x < image.width; ++x, p += 4)
            std::swap(p[0], p[2]);
    }
    return true;
}

} // namespace cvx::platform::imaging
