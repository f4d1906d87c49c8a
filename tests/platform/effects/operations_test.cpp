// The effect operations of the imaging and effects components on small images: uniform
// images kept by every neighbourhood operation, exact results where the arithmetic is fixed,
// clamped radii, refused images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/effects/effects.h"
#include "platform/imaging/filters.h"

namespace fx = cvx::platform::effects;
namespace im = cvx::platform::imaging;
using cvx::platform::ConstImageView;
using cvx::platform::ImageView;

namespace {

// A packed image of a chosen pixel size. Its views point into px, so px must not be resized while
// one is in use.
struct Img {
    int32_t w, h, bpp;
    std::vector<uint8_t> px;
    Img(int32_t w_, int32_t h_, int32_t bpp_, uint8_t fill = 0)
        : w(w_), h(h_), bpp(bpp_), px(static_cast<size_t>(w_) * h_ * bpp_, fill) {}
    ImageView view() { return {px.data(), w, h, bpp, static_cast<std::ptrdiff_t>(w) * bpp}; }
    uint8_t& at(int32_t x, int32_t y, int32_t c) {
        return px[(static_cast<size_t>(y) * w + x) * bpp + c];
    }
};

using Pair = std::function<bool(const ConstImageView&, const ImageView&)>;

// Every neighbourhood operation from src to dst, with a strong setting.
std::vector<std::pair<const char*, Pair>> neighbourhoodOps() {
    // Wraps each operation in one signature so that the tests below can run the same checks over
    // the list. The trailing 15 selects the four channels, where 7 would leave out alpha. The
    // three motionBlur entries differ in their last argument, which picks the linear, radial or
    // zoom form.
    return {
        {"blur", [](auto s, auto d) { return im::blurImage(s, d, 200, 15); }},
        {"gaussian", [](auto s, auto d) { return im::gaussianBlurImage(s, d, 7.5, 15); }},
        {"sharpen", [](auto s, auto d) { return im::sharpenImage(s, d, 80, 15); }},
        {"unsharp", [](auto s, auto d) { return im::unsharpMaskImage(s, d, 200, 2.0, 0.0, 15); }},
        {"blur more", [](auto s, auto d) { return fx::blurImage(s, d, 3, 1.0, 15); }},
        {"motion", [](auto s, auto d) { return fx::motionBlur(s, d, 30, 5, 100, 0); }},
        {"radial", [](auto s, auto d) { return fx::motionBlur(s, d, 0, 5, 100, 1); }},
        {"zoom", [](auto s, auto d) { return fx::motionBlur(s, d, 0, 5, 100, 2); }},
        {"sharpen more", [](auto s, auto d) { return fx::sharpenImage(s, d, 2, 3.0, 15); }},
        {"mean", [](auto s, auto d) { return fx::arithmeticMeanFilter(s, d, 2, 15); }},
        {"geometric", [](auto s, auto d) { return fx::geometricMeanFilter(s, d, 2, 15); }},
        {"harmonic", [](auto s, auto d) { return fx::harmonicMeanFilter(s, d, 2, 15); }},
        {"maximum", [](auto s, auto d) { return fx::maximumFilter(s, d, 2, 15); }},
        {"minimum", [](auto s, auto d) { return fx::minimumFilter(s, d, 2, 15); }},
        {"midpoint", [](auto s, auto d) { return fx::midpointFilter(s, d, 2, 15); }},
        {"median", [](auto s, auto d) { return fx::medianCutImage(s, d, 2, 15); }},
        {"dust", [](auto s, auto d) { return fx::dustAndScratches(s, d, 2, 0, 1.0, 15); }},
        {"oil", [](auto s, auto d) { return fx::oilPaintRGB(s, d, 3, 16, 0); }},
    };
}

TEST(EffectOperations, NeighbourhoodsKeepAUniformImageExactly) {
    for (auto& [name, op] : neighbourhoodOps()) {
        SCOPED_TRACE(name);
        // The destination starts at 0, a value the source doesn't hold, so an unwritten byte fails
        // the comparison.
        Img src(9, 6, 4, 0), dst(9, 6, 4, 0);
        // Pixels are 93, 94, 95, 200: uniform over the picture but different per channel, so
        // mixing channels or a rounding drift of one would show.
        for (size_t i = 0; i < src.px.size(); ++i)
            src.px[i] = static_cast<uint8_t>(i % 4 == 3 ? 200 : 93 + i % 4);
        ASSERT_TRUE(op(src.view(), dst.view()));
        EXPECT_EQ(dst.px, src.px);
    }
}

TEST(EffectOperations, RefuseUnusableImages) {
    Img src(4, 4, 4), small(3, 4, 4), grey(4, 4, 1);
    ImageView none{};
    for (auto& [name, op] : neighbourhoodOps()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(op(none, src.view()));
        EXPECT_FALSE(op(src.view(), small.view()));
        // A neighbourhood operation that wrote into its own source would read pixels it had
        // already changed.
        EXPECT_FALSE(op(src.view(), src.view())); // overlapping
    }
    // One byte per pixel is refused here, while the Canny detector below refuses the opposite, a
    // four-byte source.
    EXPECT_FALSE(fx::invertImage(grey.view()));
    EXPECT_FALSE(im::adjustGamma(none, 1.0));
    EXPECT_FALSE(fx::cannyEdgeDetector(src.view(), grey.view(), 1, 0.5, 0.2));
}

TEST(EffectOperations, ImagesInOneBufferOverlapFromTheirLastByte) {
    // Destinations that start right after the source's last byte are apart; one byte
    // earlier they share it.
    for (const int32_t bpp : {1, 4}) {
        SCOPED_TRACE(bpp);
        const int32_t w = 5, h = 3;
        // The last row counts without its 3 bytes of padding. For 4-byte pixels the stride is 23
        // and end is 2 * 23 + 20 = 66; for 1-byte pixels they are 8 and 21.
        const std::ptrdiff_t stride = w * bpp + 3, end = (h - 1) * stride + w * bpp;
        // Two images of end bytes each fit exactly, so the one starting at end finishes with the
        // buffer.
        std::vector<uint8_t> buffer(static_cast<size_t>(2 * end), 60);
        const ConstImageView src(buffer.data(), w, h, bpp, stride);
        const ImageView apart{buffer.data() + end, w, h, bpp, stride};
        const ImageView sharing{buffer.data() + end - 1, w, h, bpp, stride};
        // The edge detector works on 1-byte images and the listed operations are run on 4-byte
        // ones, so each pixel size has its own checks.
        if (bpp == 1) {
            EXPECT_TRUE(fx::cannyEdgeDetector(src, apart, 1, 0.5, 0.2));
            EXPECT_FALSE(fx::cannyEdgeDetector(src, sharing, 1, 0.5, 0.2));
            continue;
        }
        for (auto& [name, op] : neighbourhoodOps()) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(op(src, apart));
            EXPECT_FALSE(op(src, sharing));
        }
    }
}

TEST(EffectOperations, RadiiBeyondThePictureTakeTheWholeWindow) {
    Img src(5, 3, 3), dst(5, 3, 3);
    // Values rise from 10 to 142, so the last pixel holds the maximum of each channel: 136, 139,
    // 142.
    for (size_t i = 0; i < src.px.size(); ++i)
        src.px[i] = static_cast<uint8_t>(10 + i * 3);
    // The huge radius must be clamped to the picture before it is used in coordinates or window
    // sizes.
    ASSERT_TRUE(fx::maximumFilter(src.view(), dst.view(), 1 << 30, 15));
    // With the window covering the whole picture, each pixel becomes the last one; i % 3 picks the
    // channel.
    for (size_t i = 0; i < dst.px.size(); ++i)
        EXPECT_EQ(dst.px[i], src.px[src.px.size() - 3 + i % 3]);
    ASSERT_TRUE(fx::minimumFilter(src.view(), dst.view(), -5, 15)); // negative radius: a copy
    EXPECT_EQ(dst.px, src.px);
}

TEST(EffectOperations, MeansOfAWindowHoldingZeroAreZero) {
    Img src(3, 3, 3, 100), dst(3, 3, 3);
    // One zero in the middle channel of the corner. A radius of 1 reaches it from (1, 1) and (1,
    // 0) but not from (2, 2).
    src.at(0, 0, 1) = 0;
    ASSERT_TRUE(fx::geometricMeanFilter(src.view(), dst.view(), 1, 7));
    EXPECT_EQ(dst.at(1, 1, 1), 0);
    // Channels are averaged apart, so the zero in channel 1 leaves channel 0 at 100.
    EXPECT_EQ(dst.at(1, 1, 0), 100);
    ASSERT_TRUE(fx::harmonicMeanFilter(src.view(), dst.view(), 1, 7));
    EXPECT_EQ(dst.at(1, 0, 1), 0);
    EXPECT_EQ(dst.at(2, 2, 1), 100); // its window misses the zero
    EXPECT_EQ(dst.at(2, 2, 2), 100);
}

TEST(EffectOperations, ColourOnlyKeepsOrCopiesAlpha) {
    // The destination's 9 matches no alpha byte of the source, so the first check passes only if
    // alpha is copied across rather than left alone.
    Img src(4, 4, 4), dst(4, 4, 4, 9);
    for (size_t i = 0; i < src.px.size(); ++i)
        src.px[i] = static_cast<uint8_t>(i * 13);
    ASSERT_TRUE(fx::arithmeticMeanFilter(src.view(), dst.view(), 1, 7));
    for (size_t i = 3; i < src.px.size(); i += 4)
        EXPECT_EQ(dst.px[i], src.px[i]);
    ASSERT_TRUE(im::gaussianBlurImage(src.view(), dst.view(), 3, 7));
    for (size_t i = 3; i < src.px.size(); i += 4)
        EXPECT_EQ(dst.px[i], src.px[i]);
}

TEST(EffectOperations, GaussianBlurMatchesItsKernel) {
    // Radius 3: sigma 1, taps -3..3, edges replicated; compared with the direct 2-D sum.
    Img src(7, 5, 1), dst(7, 5, 1);
    for (size_t i = 0; i < src.px.size(); ++i)
        src.px[i] = static_cast<uint8_t>((i * 37) % 256);
    ASSERT_TRUE(im::gaussianBlurImage(src.view(), dst.view(), 3.0, 15));
    double k[7], sum = 0;
    // Sigma 1 makes the exponent -i * i / 2. The weights are then divided by their sum so that
    // they add up to 1 and keep the brightness.
    for (int i = -3; i <= 3; ++i)
        sum += k[i + 3] = std::exp(-i * i / 2.0);
    for (double& v : k)
        v /= sum;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            double acc = 0;
            for (int j = -3; j <= 3; ++j)
                for (int i = -3; i <= 3; ++i)
                    acc += k[i + 3] * k[j + 3] *
                           src.at(std::clamp(x + i, 0, 6), std::clamp(y + j, 0, 4), 0);
            // Rounding to a whole byte accounts for up to 0.5; the remaining 0.01 allows for
            // differences in the arithmetic.
            EXPECT_NEAR(dst.at(x, y, 0), acc, 0.51);
        }
}

TEST(EffectOperations, CannyMarksTheStepOnly) {
    // The edge image starts at 7, neither of the two values allowed below, so a pixel left
    // unwritten is caught.
    Img g(12, 8, 1), e(12, 8, 1, 7);
    // Columns 0 to 5 stay 0 and 6 to 11 become 200, which puts the step between columns 5 and 6.
    for (int y = 0; y < 8; ++y)
        for (int x = 6; x < 12; ++x)
            g.at(x, y, 0) = 200;
    ASSERT_TRUE(fx::cannyEdgeDetector(g.view(), e.view(), 0.6, 0.2, 0.1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            ASSERT_TRUE(e.at(x, y, 0) == 0 || e.at(x, y, 0) == 255);
            if (x < 4 || x > 7) {
                EXPECT_EQ(e.at(x, y, 0), 0) << x << "," << y;
            }
        }
    int marked = 0;
    // Adds at most one per row, whichever side of the step is marked, so 8 means the edge has no
    // gap.
    for (int y = 0; y < 8; ++y)
        marked += e.at(5, y, 0) == 255 || e.at(6, y, 0) == 255;
    EXPECT_EQ(marked, 8);
}

TEST(EffectOperations, TransformListNeedsItsSize) {
    Img src(4, 3, 4, 50), dst(4, 3, 4);
    // The transform list is shared state that outlasts a call: it is cleared first so that entries
    // from elsewhere can't count, and again at the end.
    fx::clearAllTransforms();
    // An empty list is refused, and so is the one below, built for a width of 5 while the image is
    // 4 wide.
    EXPECT_FALSE(fx::transformProcess(src.view(), dst.view(), 2, 0));
    ASSERT_TRUE(fx::addOffsetTransform(5, 3, 1, 0));
    EXPECT_FALSE(fx::transformProcess(src.view(), dst.view(), 2, 0));
    fx::clearAllTransforms();
    ASSERT_TRUE(fx::addOffsetTransform(4, 3, -1, 0));
    ASSERT_TRUE(fx::transformProcess(src.view(), dst.view(), 2, 0x11223344));
    // An offset of -1 moves the picture one column left, so column 3 has no source and takes the
    // background 0x11223344, low byte first. Column 2 still shows the picture.
    EXPECT_EQ(dst.at(3, 0, 0), 0x44);
    EXPECT_EQ(dst.at(3, 0, 3), 0x11);
    EXPECT_EQ(dst.at(2, 0, 0), 50);
    fx::clearAllTransforms();
}

TEST(EffectOperations, TintTurnsRedIntoCyan) {
    Img img(1, 1, 3);
    img.px = {255, 0, 0};
    ASSERT_TRUE(fx::adjustTint(img.view(), 180));
    EXPECT_EQ(img.px, (std::vector<uint8_t>{0, 255, 255}));
    // Works on the result of the first call: a full turn of 360 must leave the cyan as it is.
    ASSERT_TRUE(fx::adjustTint(img.view(), 360));
    EXPECT_EQ(img.px, (std::vector<uint8_t>{0, 255, 255}));
}

TEST(EffectOperations, BrightnessContrastEnds) {
    Img img(4, 1, 3);
    img.px = {0, 100, 127, 128, 200, 255, 10, 20, 30, 140, 150, 160};
    const auto before = img.px;
    ASSERT_TRUE(im::adjustBrightnessContrast(img.view(), 0, 0));
    EXPECT_EQ(img.px, before);
    // Full contrast turns the image into a threshold between 127 and 128. The call above changed
    // nothing, so before still describes its input.
    ASSERT_TRUE(im::adjustBrightnessContrast(img.view(), 0, 1));
    for (size_t i = 0; i < img.px.size(); ++i)
        EXPECT_EQ(img.px[i], before[i] > 127 ? 255 : 0);
}

TEST(EffectOperations, HistogramsKeepAConstantChannel) {
    Img img(3, 2, 4);
    // Channels 0, 2 and 3 are constant, which gives them a value range of zero that a stretch
    // can't divide by. Channel 1 runs from 0 to 150 in steps of 30.
    for (int i = 0; i < 6; ++i)
        img.px[i * 4 + 0] = 70, img.px[i * 4 + 1] = static_cast<uint8_t>(i * 30),
                       img.px[i * 4 + 2] = 5, img.px[i * 4 + 3] = 255;
    ASSERT_TRUE(im::histogramStretchImage(img.view(), 0, 100, 15));
    EXPECT_EQ(img.at(0, 0, 0), 70);
    EXPECT_EQ(img.at(0, 0, 1), 0);
    // Pixel 5 holds 150, the channel's highest value, which the stretch maps to 255.
    EXPECT_EQ(img.at(2, 1, 1), 255);
    EXPECT_EQ(img.at(2, 1, 3), 255);
    ASSERT_TRUE(im::histogramEqualizeImage(img.view(), 0, 255, 15));
    EXPECT_EQ(img.at(1, 1, 2), 5);
}

} // namespace
