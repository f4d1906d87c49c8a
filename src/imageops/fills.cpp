#include "imageops/fills.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/tool_arguments.h"
#include "engine/layer_ops.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "imageops/work_buffers.h"
#include "platform/effects/effects.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/drawing.h"
#include "platform/imaging/imaging.h"
#include "platform/threads/pool.h"
#include "selection/mask_ops.h"

namespace cvx::imageops {
namespace {

using platform::ConstImageView;
using platform::ImageView;
using platform::OwnedImage;
namespace fx = platform::effects;

uint32_t packRGB(int32_t red, int32_t green, int32_t blue) noexcept {
    return static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
           static_cast<uint32_t>(blue & 0xFF) << 16;
}

// Opacity for a percentage: the single-precision p x 0.01 as a double.
double opacityOf(int32_t percent) noexcept {
    return static_cast<double>(static_cast<float>(std::clamp(percent, 0, 100)) * 0.01f);
}

// The current layer in a picture-sized RGBA32 image of the operation's own; empty without a
// picture-sized current layer or the memory.
OwnedImage takeLayer() noexcept {
    if (!currentPictureLayer()) return {};
    const PictureState& p = state().picture;
    OwnedImage img = OwnedImage::allocate(p.width, p.height, 4);
    if (img.empty()) return {};
    if (getRGBA32Layer(img.data(), p.width * 4, p.currentNumber) != p.height) return {};
    return img;
}

// Loads a picture-sized RGBA32 image into the current layer, weighted or not.
void loadBack(const uint8_t* image, bool weighted) noexcept {
    const PictureState& p = state().picture;
    loadRGBA32Layer(image, p.width * 4, p.currentNumber, p.width, p.height, weighted ? 1 : 0);
}

// The marked pixels take the colour c (red, green, blue) and alpha byte a.
void paintMarks(const ImageView& image, const uint8_t* marks, const uint8_t c[3],
                uint8_t a) noexcept {
    platform::threads::parallelRows(image.height, 64, [&](int64_t y0, int64_t y1) {
        for (int64_t y = y0; y < y1; ++y) {
            uint8_t* p = image.row(static_cast<int32_t>(y));
            const uint8_t* m = marks + static_cast<std::size_t>(y) * image.width;
            for (int32_t x = 0; x < image.width; ++x, p += 4)
                if (m[x]) {
                    std::memcpy(p, c, 3);
                    p[3] = a;
                }
        }
    });
}

// Draws on the current layer with its alpha inverted, so that a drawing which reads
// transparency sees it where the layer has opacity: the layer is taken after the inversion,
// `draw(image)` changes it and a successful result is loaded back weighted; the alpha is
// inverted back in every case, even when the layer could not be taken.
template <class Draw> bool drawWithAlphaInverted(Draw draw) {
    const int32_t layer = state().picture.currentNumber;
    invertAlpha(layer);
    OwnedImage img = takeLayer();
    const bool ok = !img.empty() && draw(img.view());
    if (ok) loadBack(img.data(), true);
    invertAlpha(layer);
    return ok;
}

} // namespace

int32_t findUnusedColor(const ConstImageView& image) noexcept {
    if (!validImage(image) || image.bytesPerPixel != 4) return kNoUnusedColor;
    // Pixels are read as one 32-bit word each; the colour is its red, green and blue bytes.
    auto colourOf = [](const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
        return v & 0xFFFFFFu;
    };
    // First pass: the reds that occur with green = blue = 0.
    bool red[256] = {};
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.row(y);
        int32_t x = 0;
        // Eight pixels at a time are tested together; only a group holding a candidate is
        // looked at pixel by pixel.
        for (; x + 8 <= image.width; x += 8, p += 32) {
            bool any = false;
            for (int k = 0; k < 8; ++k)
                any |= colourOf(p + 4 * k) < 256;
            if (!any) continue;
            for (int k = 0; k < 8; ++k) {
                const uint32_t c = colourOf(p + 4 * k);
                if (c < 256) red[c] = true;
            }
        }
        for (; x < image.width; ++x, p += 4) {
            const uint32_t c = colourOf(p);
            if (c < 256) red[c] = true;
        }
    }
    for (int32_t r = 0; r < 256; ++r)
        if (!red[r]) return r;
    // Every such red occurs: one pass into a table of all 2^24 colours.
    constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    std::unique_ptr<uint64_t[]> seen(new (std::nothrow) uint64_t[kWords]());
    if (!seen) return kNoUnusedColor;
    // Bits of one table word gather in a register while neighbouring pixels stay in it, so
    // runs of similar colours do not wait on their own stores.
    std::size_t word = 0;
    uint64_t bits = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            const uint32_t c = colourOf(p);
            if ((c >> 6) != word) {
                seen[word] |= bits;
                word = c >> 6;
                bits = 0;
            }
            bits |= uint64_t{1} << (c & 63);
        }
    }
    seen[word] |= bits;
    for (std::size_t i = 0; i < kWords; ++i)
        if (~seen[i]) return static_cast<int32_t>(i * 64 + __builtin_ctzll(~seen[i]));
    return kNoUnusedColor;
}

bool floodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t percent,
               const char* mode, uint32_t clicked) {
    const bool replace = args::is(mode, "Replace");
    const bool replaceAlpha = args::is(mode, "Replace to Alpha");
    const bool flood = args::is(mode, "Flood");
    const bool floodAlpha = args::is(mode, "Flood to Alpha");
    if (!replace && !replaceAlpha && !flood && !floodAlpha) return false;
    const PictureState& p = state().picture;
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    OwnedImage img = takeLayer();
    if (img.empty()) return false;
    const uint32_t T = args::colourTolerance(percent);
    const ImageView v = img.view();
    if (replace) {
        if (!platform::colorReplaceImage(v, clicked, packRGB(red, green, blue), T, 0)) return false;
        loadBack(img.data(), true);
        return true;
    }
    // The other modes mark an area and finish as if a spare colour had marked it: a mark
    // plane holds the area, so a picture holding every colour is handled the same way.
    const std::size_t n = pictureArea();
    std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[n]);
    if (!marks) return false;
    const bool ok = replaceAlpha ? platform::colorMatchMarks(v, clicked, T, marks.get())
                                 : platform::floodFillMarks(v, x, y, T, marks.get());
    if (!ok) return false;
    const bool toAlpha = replaceAlpha || (floodAlpha && p.currentNumber != 1);
    if (toAlpha) {
        // Transparent pixels keep the spare colour's red, green and blue ((0, 0, 0) when
        // every colour occurs).
        const int32_t s = findUnusedColor(v);
        const uint32_t spare = s == kNoUnusedColor ? 0 : static_cast<uint32_t>(s);
        const uint8_t c[3] = {static_cast<uint8_t>(spare), static_cast<uint8_t>(spare >> 8),
                              static_cast<uint8_t>(spare >> 16)};
        paintMarks(v, marks.get(), c, 0);
    } else {
        const uint8_t c[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                              static_cast<uint8_t>(blue)};
        paintMarks(v, marks.get(), c, 255);
    }
    loadBack(img.data(), true);
    return true;
}

bool rectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1, int32_t percent) {
    return drawWithAlphaInverted([&](const ImageView& v) {
        return platform::fillTransparentRectOnImage(
            v, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
            packRGB(red, green, blue), opacityOf(percent), 0);
    });
}

bool ellipse(int32_t blue, int32_t green, int32_t red, int32_t x0, int32_t y0, int32_t x1,
             int32_t y1, int32_t percent) {
    const int64_t rx = std::max<int64_t>(1, (int64_t{std::max(x0, x1)} - std::min(x0, x1)) / 2);
    const int64_t ry = std::max<int64_t>(1, (int64_t{std::max(y0, y1)} - std::min(y0, y1)) / 2);
    OwnedImage img = takeLayer();
    if (img.empty()) return false;
    const uint32_t colour = packRGB(red, green, blue) | 0xFF000000u;
    if (!platform::drawEllipseOnImage(
            img.view(), colour, static_cast<int32_t>(std::min(x0, x1) + rx),
            static_cast<int32_t>(std::min(y0, y1) + ry), static_cast<int32_t>(rx),
            static_cast<int32_t>(ry), 1, opacityOf(percent), 0, 0, 4))
        return false;
    loadBack(img.data(), true);
    return true;
}

void text(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t s1, int32_t s2,
          const char* text) {
    if (!text || !*text) return;
    OwnedImage img = takeLayer();
    if (img.empty()) {
        if (currentPictureLayer()) throw std::bad_alloc();
        return;
    }
    const int32_t w = img.width(), h = img.height();
    OwnedImage rgb = OwnedImage::allocate(w, h, 3);
    OwnedImage alpha = OwnedImage::allocate(w, h, 1);
    OwnedImage alphaPicture = OwnedImage::allocate(w, h, 3);
    if (rgb.empty() || alpha.empty() || alphaPicture.empty()) throw std::bad_alloc();
    ImageView alphaView = alpha.view();
    if (!platform::splitRGBAToRGBPlusA(img.view(), rgb.view(), &alphaView)) return;
    selection::rgbAlphaToRGB(alphaPicture.data(), w, h, img.data());
    // Drawing fails only when no font can be loaded or cairo runs out of memory.
    if (!platform::drawSmoothTextOnRGB(rgb.view(), text, s1, s2, 4, x, y, w, h, 0, 0,
                                       packRGB(red, green, blue)) ||
        !platform::drawSmoothTextOnRGB(alphaPicture.view(), text, s1, s2, 4, x, y, w, h, 0, 0,
                                       0xFFFFFF))
        throw std::runtime_error("text drawing failed");
    const ConstImageView alphaConst = alpha.view();
    if (!platform::combineRGBAndAToRGBA(rgb.view(), &alphaConst, img.view(), 255)) return;
    selection::rgbToRGBAlpha(img.data(), w, h, alphaPicture.data());
    loadBack(img.data(), true);
}

bool gradient(const int32_t colours[12], int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              const char* kind) {
    if (n < 0 || n > 4) return false;
    uint8_t stops[16] = {};
    double positions[4] = {};
    auto setStop = [&](int32_t k, int32_t colour, uint8_t tau, double position) {
        stops[4 * k] = static_cast<uint8_t>(colours[3 * colour + 2]);
        stops[4 * k + 1] = static_cast<uint8_t>(colours[3 * colour + 1]);
        stops[4 * k + 2] = static_cast<uint8_t>(colours[3 * colour]);
        stops[4 * k + 3] = tau;
        positions[k] = position;
    };
    int32_t count = 2;
    if (n < 2) {
        setStop(0, 0, n == 0 ? 0xFF : 0, 0.0);
        setStop(1, 0, n == 0 ? 0 : 0xFF, 100.0);
    } else {
        const int32_t step = 100 / (n - 1);
        for (int32_t k = 0; k < n; ++k)
            setStop(k, k, 0, static_cast<double>(k * step));
        count = n;
    }
    return drawWithAlphaInverted([&](const ImageView& v) {
        if (args::is(kind, "Linear"))
            return fx::gradientFillImageLinear(v, x0, y0, x1, y1, stops, positions, count, 1, 1.0,
                                               0);
        const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
        const double r = std::fabs(std::trunc(std::sqrt(dx * dx + dy * dy)));
        return fx::gradientFillImageRadial(v, r, x0, y0, stops, positions, count, 0, 1.0, 0);
    });
}

void pan(int32_t dx, int32_t dy, int32_t mode, int32_t f0, int32_t f1, int32_t f2, int32_t f3) {
    const ImageView src = workImage(WorkBuffer::Src32);
    const ImageView dst = workImage(WorkBuffer::Dst32);
    if (!src.pixels || !dst.pixels || !currentPictureLayer()) return;
    bool ok;
    if (mode == 0) {
        std::memset(dst.pixels, 0, static_cast<std::size_t>(dst.stride) * dst.height);
        ok = platform::imaging::overlayImage(dst, src, dx, dy, 1.0, 0);
    } else {
        // The mode is the offset's edge rule; outside positions take the fill colour.
        const uint32_t colour = packRGB(f0, f1, f2) | static_cast<uint32_t>(f3 & 0xFF) << 24;
        fx::clearAllTransforms();
        ok = fx::addOffsetTransform(src.width, src.height, dx, dy, mode) &&
             fx::transformProcess(src, dst, 0, colour);
    }
    if (ok) loadBack(dst.pixels, false);
}

void warpPointToPoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const ImageView src = workImage(WorkBuffer::Src32);
    const ImageView dst = workImage(WorkBuffer::Dst32);
    if (!src.pixels || !dst.pixels || !currentPictureLayer()) return;
    if (fx::pushImage(src, dst, x0, y0, x1, y1, 0)) loadBack(dst.pixels, true);
}

} // namespace cvx::imageops
