/*
 * Checks how pictures become brush data: grey conversion, rotation, cutting grit windows and
 * building the dab mask. The first tests work on images held in memory; the last ones write PNG
 * files and pass their paths to CVX_SetTool. A test opens a picture, sets the brush size and runs
 * one step, which writes into the shared brush state that the checks then read back. Where offsets
 * are predicted from fixed draws, the seed has to be set just before the step, since an extra draw
 * would shift them all.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "brush/grit_image.h"
#include "brush/random.h"
#include "brush_fixture.h"
#include "platform/imaging/codecs.h"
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
            // The cast keeps the low byte, so a formula must stay within 0 to 255. The steepest
            // one here, x + 3 * y over 40 x 30, peaks at 39 + 87 = 126.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(grey(x, y));
            p[3] = 255;
        }
    return img;
}

using ImageStepsTest = BrushTest;

// The expected greys agree with (77 R + 150 G + 29 B) >> 8: for (10, 20, 30) that is 770 + 3000 +
// 870 = 4640, giving 18. The weights add up to 256, so white stays 255. The alpha bytes differ
// between pixels and must have no effect.
TEST_F(ImageStepsTest, GreyLevelsWeighTheChannels) {
    const uint8_t rgba[] = {255, 0, 0,   9,   0,   255, 0,  9,  0,  0,
                            255, 9, 255, 255, 255, 0,   10, 20, 30, 0};
    uint8_t grey[5] = {};
    ASSERT_TRUE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 4, 20),
                                                        ImageView{grey, 5, 1, 1, 5}));
    EXPECT_EQ(std::vector<int>(grey, grey + 5), (std::vector<int>{76, 149, 28, 255, 18}));
    // Three-byte pixels without alpha must give the same 18 as the RGBA pixel of that colour.
    const uint8_t rgb[] = {10, 20, 30};
    ASSERT_TRUE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgb, 1, 1, 3, 3),
                                                        ImageView{grey, 1, 1, 1, 1}));
    EXPECT_EQ(grey[0], 18);
    // A destination of another width, and below a source with two channels, must be refused.
    EXPECT_FALSE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 4, 20),
                                                         ImageView{grey, 4, 1, 1, 4}));
    EXPECT_FALSE(platform::imaging::imageToGrayScale8Bit(ConstImageView(rgba, 5, 1, 2, 20),
                                                         ImageView{grey, 5, 1, 1, 5}));
}

TEST_F(ImageStepsTest, RotateEffectTurnsClockwiseAndKeepsWholeTurns) {
    std::vector<uint8_t> px(3 * 3 * 4);
    // The 36 bytes run from 0 to 35 * 7 = 245 without wrapping, so each is unique and a pixel or
    // channel that lands in the wrong place shows up.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> original = px;
    platform::script::EffectValues v{};
    // Whole turns in either direction must leave the pixels alone, so px still equals the original
    // when the quarter turn below starts.
    for (int32_t degrees : {0, 360, -720}) {
        v[3] = degrees;
        v[4] = 100;
        ASSERT_TRUE(platform::script::rotateEffect(px.data(), 3, 3, v));
        EXPECT_EQ(px, original) << degrees;
    }
    v[3] = 90;
    ASSERT_TRUE(platform::script::rotateEffect(px.data(), 3, 3, v));
    // The index is (row * 3 + column) * 4 + channel. A clockwise quarter turn takes top-left to
    // top-right and top-right to bottom-right, while the centre stays; all four channels have to
    // move together.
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
    // These are the first ten draws after seed 1, used in pairs, x before y. Window 0 starts at 41
    // % 13 = 2 and 18467 % 3 = 2, so its first byte is 2 + 3 * 2 = 8.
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

// Both sides must be larger than the span of 27, because an equal side leaves 27 - 27 = 0 possible
// offsets. The first two sizes fail on one side each, the last on both.
TEST_F(ImageStepsTest, GritImageNotLargerThanTheSpanChangesNothing) {
    picture(8, 8, 8);
    CVX_SetSize(2);
    brush().grit[0][0] = 7;
    brush().drawingLength = 3;
    brush().gritLength = 6;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{27, 40}, {40, 27}, {1, 1}}) {
        CVX_SetRandomSeed(1);
        // The temporary image lives until the end of the full expression, so its view stays valid
        // during the call.
        brush::gritFromRGBA(greyImage(w, h, [](int, int) { return 0; }).view());
        EXPECT_EQ(brush().grit[0][0], 7) << w << "x" << h;
        EXPECT_EQ(brush().drawingLength, 3);
        // 41 is the first draw after seed 1, so getting it here proves that the refused image used
        // up no draw.
        EXPECT_EQ(brush::drawRandom(), 41);
    }
}

// Mask values are grey * 256 * opacity: 128 at half opacity gives 16384, 200 at full opacity gives
// 51200, and white gives 65280 rather than 65535. The drawing length is taken from gritLength on
// the way.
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

// When resampling fails the call returns false and the old mask stays, shown by the marker 5 in
// its first entry. The drawing length is still taken from gritLength.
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

namespace cvx::test {
namespace {

// Writes an RGBA32 image as a PNG file under the test's temporary folder.
std::string writePng(const char* name, const OwnedImage& img) {
    platform::ByteVector bytes;
    // An EXPECT is needed here because the ASSERT macros contain a plain return, which does not
    // compile in a function that returns a string.
    EXPECT_TRUE(platform::writePNG(img.view(), 0, bytes));
    const std::string path = ::testing::TempDir() + name;
    // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends in text
    // mode.
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the data, so the file is complete before the path is handed on.
    std::fclose(f);
    return path;
}

using ImageFilesTest = BrushTest;

// The same steps reached through CVX_SetTool, which takes the grit path before the brush path. The
// half-white image must arrive unturned, white on the left, and the drawing length comes from the
// seventh argument.
TEST_F(ImageFilesTest, ToolReadsBrushAndGritImages) {
    picture(8, 8, 8);
    CVX_SetSize(4);
    const std::string brushPng =
        writePng("brush_half.png", greyImage(4, 4, [](int x, int) { return x < 2 ? 255 : 0; }));
    const std::string gritPng =
        writePng("brush_grit.png", greyImage(40, 30, [](int x, int y) { return x + 3 * y; }));
    CVX_SetLastError("");
    CVX_SetRandomSeed(1);
    CVX_SetTool(1.0f, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, gritPng.c_str(), brushPng.c_str(), 0);
    EXPECT_STREQ(CVX_GetLastError(), "");
    EXPECT_EQ(brush().dabMask[1 * 8 + 0], 65280);
    EXPECT_EQ(brush().dabMask[1 * 8 + 3], 0);
    EXPECT_EQ(brush().drawingLength, 12);
    // Span 29 over 40 x 30: offsets below 11 and 1; the first window from the first draws.
    const int dx = 41 % 11, dy = 0;
    // With dx = 8 the first byte is 8, and the byte at row 1, column 2 is 8 + 2 + 3 = 13.
    EXPECT_EQ(brush().grit[0][0], dx + 3 * dy);
    EXPECT_EQ(brush().grit[0][1 * 8 + 2], dx + 2 + 3 * (dy + 1));
}

// Unreadable brush files and a grit image smaller than the span are passed over without an error
// text. The tool then falls back to the computed disc and to random grit.
TEST_F(ImageFilesTest, MissingOrUnsuitableFilesKeepRandomGritAndTheDisc) {
    picture(8, 8, 8);
    CVX_SetSize(5);
    const std::string tiny =
        writePng("brush_tiny.png", greyImage(20, 20, [](int, int) { return 9; }));
    const std::string junk = ::testing::TempDir() + "brush_junk.png";
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
    const char* brushes[] = {"/nonexistent/brush.png", junk.c_str(), "x", ""};
    for (const char* path : brushes) {
        CVX_SetLastError("");
        CVX_SetRandomSeed(3);
        CVX_SetTool(1.0f, 2, 200, 200, 0, 0, 4, 0, 0, 0, 0, 0, 0, tiny.c_str(), path, 0);
        EXPECT_STREQ(CVX_GetLastError(), "") << path;
        // An image mask peaks at 255 * 256 = 65280, so 65535 can only come from the disc.
        EXPECT_EQ(brush().dabMask[2 * 8 + 2], 65535) << path; // the disc
        // Windows cut from the flat image would each start with 9 and add up to 27.
        EXPECT_NE(brush().grit[0][0] + brush().grit[1][0] + brush().grit[2][0], 3 * 9) << path;
    }
    // The random grit stays exactly as built without the grit image.
    std::vector<uint8_t> withTiny(brush().grit[3].data(), brush().grit[3].data() + 100);
    // The same seed and settings without any image paths must give the same bytes, so trying the
    // small grit image may not disturb the draws behind the random grit.
    CVX_SetRandomSeed(3);
    CVX_SetTool(1.0f, 2, 200, 200, 0, 0, 4, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(brush().grit[3].data(), brush().grit[3].data() + 100), withTiny);
}

} // namespace
} // namespace cvx::test
