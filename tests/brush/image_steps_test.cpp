#include <vector>

#include "brush/grit_image.h"
#include "brush/random.h"
#include "brush_fixture.h"
#include "platform/imaging/grey.h"
#include "platform/script/rotate_effect.h"

namespace cvx::test {
namespace {

using platform::ConstImageView;
using platform::ImageView;
using platform::OwnedImage;

// An RGBA32 image whose pixel (x, y) is grey(x, y) in all three colour channels.
template <class F> OwnedImage greyImage(int32_t w, int32_t h, F grey) {
    OwnedImage img = OwnedImage::allocate(w, h, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = img.view().row(y) + x * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(grey(x, y));
            p[3] = 255;
        }
    return img;
}

using ImageStepsTest = BrushTest;

TEST_F(ImageStepsTest, GreyLevelsWeighTheChannels) {
    const uint8_t rgba[] = {255, 0, 0,   9,   0,   255, 0,  9,  0,  0,
                            255, 9, 255, 255, 255, 0,   10, 20, 30, 0};
    uint8_t grey[5] = {};
    ASSERT_TRUE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 4, 20),
                                                        ImageView{grey, 5, 1, 1, 5}));
    EXPECT_EQ(std::vector<int>(grey, grey + 5), (std::vector<int>{76, 149, 28, 255, 18}));
    const uint8_t rgb[] = {10, 20, 30};
    ASSERT_TRUE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgb, 1, 1, 3, 3),
                                                        ImageView{grey, 1, 1, 1, 1}));
    EXPECT_EQ(grey[0], 18);
    EXPECT_FALSE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 4, 20),
                                                         ImageView{grey, 4, 1, 1, 4}));
    EXPECT_FALSE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 2, 20),
                                                         ImageView{grey, 5, 1, 1, 5}));
}

TEST_F(ImageStepsTest, RotateEffectTurnsClockwiseAndKeepsWholeTurns) {
    std::vector<uint8_t> px(3 * 3 * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> original = px;
    platform::script::EffectValues v{};
    for (int32_t degrees : {0, 360, -720}) {
        v[3] = degrees;
        v[4] = 100;
        ASSERT_TRUE(platform::script::rotateEffect(px.data(), 3, 3, v));
        EXPECT_EQ(px, original) << degrees;
    }
    v[3] = 90;
    ASSERT_TRUE(platform::script::rotateEffect(px.data(), 3, 3, v));
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(px[(0 * 3 + 2) * 4 + ch],
                  original[(0 * 3 + 0) * 4 + ch]); // top-left to top-right
        EXPECT_EQ(px[(2 * 3 + 2) * 4 + ch], original[(0 * 3 + 2) * 4 + ch]);
        EXPECT_EQ(px[(1 * 3 + 1) * 4 + ch], original[(1 * 3 + 1) * 4 + ch]);
    }
    EXPECT_FALSE(platform::script::rotateEffect(nullptr, 3, 3, v));
    EXPECT_NE(platform::script::findEffect(51), nullptr);
}

TEST_F(ImageStepsTest, GritWindowsComeFromTheImageAtDrawnPlaces) {
    picture(8, 8, 8);
    CVX_SetSize(2); // span 27: offsets below 40 - 27 = 13 and 30 - 27 = 3
    brush().gritLength = 6;
    const OwnedImage img = greyImage(40, 30, [](int x, int y) { return x + 3 * y; });
    CVX_SetRandomSeed(1);
    brush::gritFromRGBA(img.view());
    const int32_t draws[10] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int k = 0; k < 5; ++k) {
        const int32_t dx = draws[2 * k] % 13, dy = draws[2 * k + 1] % 3;
        const auto& g = brush().grit[k];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                ASSERT_EQ(g[r * 8 + c], (dx + c) + 3 * (dy + r)) << k << r << c;
        for (std::size_t i = 64; i < g.size(); ++i)
            ASSERT_EQ(g[i], 255) << k << i; // clipped to 8 x 8
    }
    EXPECT_EQ(brush().currentGrit, (GritPosition{4, 0, 0}));
    EXPECT_EQ(brush().drawingLength, 6);
}

TEST_F(ImageStepsTest, GritImageNotLargerThanTheSpanChangesNothing) {
    picture(8, 8, 8);
    CVX_SetSize(2);
    brush().grit[0][0] = 7;
    brush().drawingLength = 3;
    brush().gritLength = 6;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{27, 40}, {40, 27}, {1, 1}}) {
        CVX_SetRandomSeed(1);
        brush::gritFromRGBA(greyImage(w, h, [](int, int) { return 0; }).view());
        EXPECT_EQ(brush().grit[0][0], 7) << w << "x" << h;
        EXPECT_EQ(brush().drawingLength, 3);
        EXPECT_EQ(brush::drawRandom(), 41);
    }
}

TEST_F(ImageStepsTest, MaskFromAnImage) {
    picture(8, 8, 8);
    CVX_SetSize(4);
    brush().opacity = 0.5f;
    brush().gritLength = 9;
    const auto maskAt = [](int r, int c) { return state().brush.dabMask[r * 8 + c]; };
    // Grown from 2 x 2 and shrunk from 8 x 8: flat images stay flat.
    ASSERT_TRUE(brush::maskFromRGBA(greyImage(2, 2, [](int, int) { return 128; }).view(), 0,
                                    brush::platformResamplers()));
    EXPECT_EQ(maskAt(3, 3), 16384);
    EXPECT_EQ(brush().drawingLength, 9);
    brush().opacity = 1.0f;
    ASSERT_TRUE(brush::maskFromRGBA(greyImage(8, 8, [](int, int) { return 200; }).view(), 0,
                                    brush::platformResamplers()));
    EXPECT_EQ(maskAt(0, 0), 51200);
    EXPECT_EQ(maskAt(4, 4), 0); // outside the brush size

    // The effect value turns the image: a half turn moves the white half to the right.
    const OwnedImage half = greyImage(4, 4, [](int x, int) { return x < 2 ? 255 : 0; });
    ASSERT_TRUE(brush::maskFromRGBA(half.view(), 180, brush::platformResamplers()));
    EXPECT_EQ(maskAt(1, 0), 0);
    EXPECT_EQ(maskAt(1, 3), 65280);
}

TEST_F(ImageStepsTest, FailingResampleMakesNoMask) {
    picture(8, 8, 8);
    CVX_SetSize(4);
    brush().gritLength = 9;
    brush().dabMask[0] = 5;
    const brush::Resamplers failing{
        [](const ConstImageView&, const ImageView&) noexcept { return false; },
        [](const ConstImageView&, const ImageView&) noexcept { return false; }};
    EXPECT_FALSE(
        brush::maskFromRGBA(greyImage(2, 2, [](int, int) { return 128; }).view(), 0, failing));
    EXPECT_EQ(brush().drawingLength, 9);
    EXPECT_EQ(brush().dabMask[0], 5);
}

} // namespace
} // namespace cvx::test
