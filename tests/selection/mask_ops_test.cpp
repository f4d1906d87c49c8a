// Selection mask: the grey-level mapping, save and load, colour selections, conversions to
// and from layers and buffers, and the masked clear to transparency.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "engine_fixture.h"

using namespace cvx;

namespace {

// Drives the exported mask functions on tiny pictures and compares the results with exact 16-bit
// values. A test usually builds a picture, plants values straight into the engine state through
// mask() or setPixel(), makes one call and reads the state back through maskValues() or px(). In
// the mask 0xFFFF is fully selected and 0 is protected, which is the reverse of the grey scale,
// where black selects. The engine state is shared between calls, so makePicture() has to come
// before pixels or mask entries are touched, and it also gives a fresh, enabled mask.
class Mask : public cvxtest::EngineTest {
  protected:
    // A w x h picture with layers 1 and 2, layer 2 current.
    static void makePicture(int32_t w, int32_t h) {
        CVX_CreateImage(nullptr, w, h, 8, 0);
        CVX_CreateLayer(1, w, h);
        CVX_CreateLayer(2, w, h);
        // Layer 2 is made current because the masked clear treats layer 1, the background,
        // differently; a test that wants the background selects it itself.
        CVX_SetLayer(2);
    }
    // Returns a reference into the live mask, so a test can plant a value no grey level would
    // produce. The index is flat, y * width + x.
    static uint16_t& mask(std::size_t i) { return state().selection.mask[i]; }
    // Four 16-bit channels per pixel in the order red, green, blue, alpha, so pixel i starts at
    // element 4 * i. The index is flat over the layer's own width, not the picture's.
    static uint16_t* pixel(int32_t layer, std::size_t i) {
        return state().layers.slots[layer].pixels.data() + i * 4;
    }
    static void setPixel(int32_t layer, std::size_t i, std::array<uint16_t, 4> v) {
        for (int c = 0; c < 4; ++c)
            pixel(layer, i)[c] = v[c];
    }
    // Copies the four channels, so the result can be compared as a whole and does not change with
    // later calls.
    static std::array<uint16_t, 4> px(int32_t layer, std::size_t i) {
        const uint16_t* p = pixel(layer, i);
        return {p[0], p[1], p[2], p[3]};
    }
    // A copy, not a view: a snapshot taken before an operation can be compared with the mask after
    // it.
    static std::vector<uint16_t> maskValues() {
        const auto& m = state().selection.mask;
        return {m.data(), m.data() + m.size()};
    }
    // An RGBA32 image of the given pixels.
    static std::vector<uint8_t> rgba(std::initializer_list<std::array<uint8_t, 4>> pixels) {
        std::vector<uint8_t> out;
        for (const auto& p : pixels)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

using Px = std::array<uint16_t, 4>;

TEST_F(Mask, NewPictureIsFullySelectedAndEnabled) {
    // Switched off first, so the check below shows that creating the picture turns the mask on and
    // not that it was on already.
    CVX_EnableMask(0);
    makePicture(5, 3);
    EXPECT_EQ(state().selection.enabled, 1);
    for (uint16_t v : maskValues())
        ASSERT_EQ(v, 0xFFFF);
    CVX_EnableMask(0);
    // Resizing must do the same as creating: mask on again and one fully selected entry for each
    // of the 7 x 2 = 14 pixels.
    CVX_NewSize(nullptr, 7, 2, 8, 0);
    EXPECT_EQ(state().selection.enabled, 1);
    EXPECT_EQ(maskValues(), std::vector<uint16_t>(14, 0xFFFF));
}

// The mask value is 0xFF00 minus the mean of the three levels, with two limits. A mean of 255 or
// less gives 0xFFFF instead of a value near 0xFF00, and a mean of 0xFF00 or more gives 0. For
// example (65535, 65535, 0) has mean 43690, and 65280 - 43690 = 21590 = 0x5456.
TEST_F(Mask, ClearMaskMapsTheGreyLevel) {
    makePicture(3, 2);
    const struct {
        int32_t r, g, b;
        uint16_t v;
    } cases[] = {{0, 0, 0, 0xFFFF},         {255, 255, 255, 0xFFFF},
                 {256, 256, 256, 0xFE00},   {300, 300, 300, 0xFDD4},
                 {65280, 65280, 65280, 0},  {65535, 65535, 65535, 0},
                 {65535, 65535, 0, 0x5456}, {INT32_MAX, INT32_MAX, INT32_MAX, 0},
                 {-900, 0, 0, 0xFFFF}};
    // The INT32_MAX case has a sum that does not fit 32 bits and must still end at 0; the negative
    // case must end at fully selected.
    for (const auto& c : cases) {
        CVX_ClearMask(c.r, c.g, c.b);
        EXPECT_EQ(maskValues(), std::vector<uint16_t>(6, c.v)) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(Mask, InvertTwiceRestores) {
    makePicture(4, 1);
    const uint16_t values[] = {0, 1, 0x8000, 0xFFFF};
    for (int i = 0; i < 4; ++i)
        mask(i) = values[i];
    CVX_InvertMask();
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0xFFFF, 0xFFFE, 0x7FFF, 0}));
    CVX_InvertMask();
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 1, 0x8000, 0xFFFF}));
}

// Saving writes 255 minus the high byte: 0x1234 becomes 255 - 18 = 237. Loading gives 0xFF00 - 237
// * 256 = 4608 = 0x1200, so the low byte is lost. Grey 0 loads as 0xFFFF, which is why 0xFF12
// comes back larger than it was.
TEST_F(Mask, SaveAndLoadRoundTripClearsTheLowByte) {
    makePicture(4, 1);
    const uint16_t values[] = {0x1234, 0xFF12, 0, 0x00FF};
    for (int i = 0; i < 4; ++i)
        mask(i) = values[i];
    std::vector<uint8_t> grey(4 * 3, 7);
    CVX_SaveMask(grey.data(), 12);
    EXPECT_EQ(grey, (std::vector<uint8_t>{237, 237, 237, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
    CVX_ClearMask(0, 0, 0);
    CVX_LoadMask(grey.data(), 12, 4, 1);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0x1200, 0xFFFF, 0, 0}));
}

// A load takes the truncated mean of the three channels as the grey level: pure blue, green
// or red is grey 85 (0xFF00 - 85 x 256 = 43520), and (2, 2, 1) is grey 1, not 2.
TEST_F(Mask, LoadTakesTheMeanOfTheThreeChannels) {
    makePicture(5, 1);
    const std::vector<uint8_t> src = {0, 0, 255, 0, 255, 0, 255, 0, 0, 85, 85, 85, 2, 2, 1};
    CVX_LoadMask(src.data(), 15, 5, 1);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{43520, 43520, 43520, 43520, 0xFE00}));
}

TEST_F(Mask, LoadIsLimitedToThePictureAndTheSource) {
    makePicture(32, 32);
    // A 40 x 36 black source (fully selecting) over a cleared mask fills exactly the picture.
    CVX_ClearMask(65280, 65280, 65280);
    // Larger than the picture both ways, so columns 32 to 39 and rows 32 to 35 have to be dropped.
    const std::vector<uint8_t> big(40 * 36 * 3, 0);
    CVX_LoadMask(big.data(), 40 * 3, 40, 36);
    EXPECT_EQ(maskValues(), std::vector<uint16_t>(32 * 32, 0xFFFF));

    // A 10 x 5 source changes that block only; its own stride is used.
    CVX_ClearMask(65280, 65280, 65280);
    // Ten pixels take 30 bytes and the stride is 33, so each row ends in 3 bytes of padding.
    std::vector<uint8_t> small(5 * 33, 0);
    CVX_LoadMask(small.data(), 33, 10, 5);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(mask(y * 32 + x), (x < 10 && y < 5) ? 0xFFFF : 0) << x << "," << y;

    // Nothing for a null source or an empty size.
    CVX_LoadMask(nullptr, 33, 10, 5);
    CVX_LoadMask(small.data(), 33, 0, 5);
    CVX_LoadMask(small.data(), 33, 10, -1);
    // Row 6 lies below the 5-row block and must still be cleared.
    EXPECT_EQ(mask(32 * 6), 0);
    EXPECT_EQ(mask(0), 0xFFFF);
}

// The last argument is a grey level: a matching pixel gets 0xFF00 - level * 256, so level 0 gives
// 0xFF00 and not 0xFFFF, level 128 gives 0x7F00 and level 255 gives 0. Pixels that do not match
// keep their mask value, so successive selections add up. Alpha plays no part in the match.
TEST_F(Mask, ColourSelection) {
    makePicture(3, 1);
    const auto img = rgba({{10, 20, 30, 0}, {10, 20, 31, 255}, {10, 20, 30, 255}});
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageColor(img.data(), 10, 20, 30, 0);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0xFF00, 0, 0xFF00}));
    // Starting from a full mask shows level 255 taking pixels out of the selection while the pixel
    // that does not match stays at 0xFFFF.
    CVX_ClearMask(0, 0, 0);
    CVX_CreateMaskFromRGBAImageColor(img.data(), 10, 20, 30, 255);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 0xFFFF, 0}));
    CVX_CreateMaskFromRGBAImageColor(img.data(), 10, 20, 31, 128);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 0x7F00, 0}));
}

TEST_F(Mask, RangeSelections) {
    makePicture(4, 1);
    // Colour range, tolerance 1 (T = 2): a difference of 2 in any channel passes, 3 fails.
    auto img = rgba({{102, 100, 100, 0}, {100, 103, 100, 0}, {98, 98, 102, 0}, {100, 100, 97, 0}});
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageColorRange(img.data(), 100, 100, 100, 1, 0);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0xFF00, 0, 0xFF00, 0}));

    // Luminance range, tolerance 10 (T = 25) around grey 100: 125 and 75 pass, 126 and 74 fail.
    img = rgba({{125, 125, 125, 9}, {126, 126, 126, 9}, {75, 75, 75, 9}, {0, 0, 222, 9}});
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageLuminanceRange(img.data(), 100, 100, 100, 10, 0);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0xFF00, 0, 0xFF00, 0}));
    img = rgba({{74, 74, 74, 9}, {0, 150, 150, 0}, {99, 100, 102, 0}, {255, 0, 44, 0}});
    CVX_ClearMask(65280, 65280, 65280);
    // Luminance is the plain mean of the channels, for the reference too: (120, 100, 80) is 100.
    // Pixel 0 at 74 fails, while (0, 150, 150) at 100, (99, 100, 102) at 100 and (255, 0, 44) at
    // 99 pass although their colours are far from the reference.
    CVX_CreateMaskFromRGBAImageLuminanceRange(img.data(), 120, 100, 80, 10, 0);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 0xFF00, 0xFF00, 0xFF00}));

    // Extreme arguments neither overflow nor wrap: the widest tolerance passes every pixel,
    // a reference far outside 0..255 none.
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageColorRange(img.data(), INT32_MIN, 0, 0, 0, 0);
    CVX_CreateMaskFromRGBAImageLuminanceRange(img.data(), INT32_MIN, INT32_MIN, 0, 5, 0);
    EXPECT_EQ(maskValues(), std::vector<uint16_t>(4, 0));
    CVX_CreateMaskFromRGBAImageColorRange(img.data(), 0, 0, 0, INT32_MAX, 0);
    EXPECT_EQ(maskValues(), std::vector<uint16_t>(4, 0xFF00));
}

TEST_F(Mask, HueSelection) {
    makePicture(5, 1);
    // Reference (255, 43, 0) is at 10.1 degrees; tolerance 10 gives T = 18. (255, 123, 0) is
    // 18.8 degrees away (truncated to 18), (255, 124, 0) 19.1; (255, 0, 21) lies at 355
    // degrees and does not wrap round; grey pixels have no hue and pass.
    const auto img = rgba(
        {{255, 123, 0, 0}, {255, 124, 0, 0}, {255, 0, 21, 0}, {128, 128, 128, 0}, {0, 0, 0, 0}});
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageHueRange(img.data(), 255, 43, 0, 10, 0);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0xFF00, 0, 0, 0xFF00, 0xFF00}));
    // A grey reference lets every pixel pass.
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromRGBAImageHueRange(img.data(), 60, 60, 60, 0, 0);
    EXPECT_EQ(maskValues(), std::vector<uint16_t>(5, 0xFF00));
}

// Alpha counts as well: pixel 1 differs only there. The value is stored as given, cut to its low
// 16 bits, so 0x12345 becomes 0x2345; it is not a grey level as in the colour selections.
TEST_F(Mask, DiffSelectsWhereAnyByteDiffers) {
    makePicture(3, 1);
    const auto a = rgba({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}});
    const auto b = rgba({{1, 2, 3, 4}, {1, 2, 3, 5}, {0, 2, 3, 4}});
    CVX_ClearMask(65280, 65280, 65280);
    CVX_CreateMaskFromDiff_RGBA32(a.data(), b.data(), 0x12345);
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 0x2345, 0x2345}));
    CVX_CreateMaskFromDiff_RGBA32(a.data(), nullptr, 7);
    EXPECT_EQ(mask(0), 0);
}

// Alpha is multiplied by the high byte of the mask and shifted right by 8: 255 * 128 >> 8 = 127.
// Even a fully selected pixel loses one step, 255 * 255 >> 8 = 254, and 0x00FF counts as 0 because
// its high byte is 0. Colour bytes stay as they were.
TEST_F(Mask, ApplyToAlpha) {
    makePicture(4, 1);
    auto img = rgba({{1, 2, 3, 255}, {1, 2, 3, 200}, {9, 9, 9, 255}, {9, 9, 9, 255}});
    mask(0) = mask(1) = 0x8000;
    mask(2) = 0xFFFF;
    mask(3) = 0x00FF;
    CVX_ApplyMaskToAlpha_RGBA32(img.data());
    EXPECT_EQ(img, rgba({{1, 2, 3, 127}, {1, 2, 3, 100}, {9, 9, 9, 254}, {9, 9, 9, 0}}));
}

TEST_F(Mask, LayerConversions) {
    makePicture(4, 1);
    const uint16_t values[] = {0, 0x1234, 0xFFFF, 0x00FF};
    for (int i = 0; i < 4; ++i)
        mask(i) = values[i];
    // Each colour channel becomes 0xFFFF minus the mask, capped at 0xFF00, and alpha becomes
    // opaque: 0x1234 gives 0xEDCB, while 0 and 0x00FF both give 0xFF00.
    CVX_CreateImageFromMask();
    EXPECT_EQ(px(2, 0), (Px{0xFF00, 0xFF00, 0xFF00, 0xFFFF}));
    EXPECT_EQ(px(2, 1), (Px{0xEDCB, 0xEDCB, 0xEDCB, 0xFFFF}));
    EXPECT_EQ(px(2, 2), (Px{0, 0, 0, 0xFFFF}));
    EXPECT_EQ(px(2, 3), (Px{0xFF00, 0xFF00, 0xFF00, 0xFFFF}));

    // Alpha takes the mask value unchanged, low byte included, and the colours written by the call
    // before remain.
    CVX_CreateAlphaFromMask();
    EXPECT_EQ(px(2, 1), (Px{0xEDCB, 0xEDCB, 0xEDCB, 0x1234}));

    // The small, distinct alphas 7 to 10 have no effect on the mask made from the image, then show
    // up unchanged in the mask made from alpha.
    setPixel(2, 0, {65535, 65535, 65535, 7});
    setPixel(2, 1, {1000, 1000, 1000, 8});
    setPixel(2, 2, {255, 255, 255, 9});
    setPixel(2, 3, {65535, 0, 300, 10}); // average 21945
    CVX_CreateMaskFromImage();
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{0, 64280, 0xFFFF, 0xFF00 - 21945}));
    CVX_CreateMaskFromAlpha();
    EXPECT_EQ(maskValues(), (std::vector<uint16_t>{7, 8, 9, 10}));
}

// These two work on the caller's buffers alone, so no picture is made. Alpha is spread over three
// grey bytes one way; the other way it becomes the truncated mean, (10 + 20 + 31) / 3 = 20, and
// the colours in the destination are kept.
TEST_F(Mask, BufferAlphaConversions) {
    const auto src = rgba({{1, 2, 3, 40}, {4, 5, 6, 250}});
    std::vector<uint8_t> rgb(6, 0);
    CVX_RGBAlphaToRGB(rgb.data(), 2, 1, src.data());
    EXPECT_EQ(rgb, (std::vector<uint8_t>{40, 40, 40, 250, 250, 250}));

    const std::vector<uint8_t> grey = {10, 20, 31, 255, 255, 254};
    auto dst = rgba({{1, 2, 3, 4}, {5, 6, 7, 8}});
    CVX_RGBToRGBAlpha(dst.data(), 2, 1, grey.data());
    EXPECT_EQ(dst, rgba({{1, 2, 3, 20}, {5, 6, 7, 254}}));

    // Null buffers and empty sizes change nothing.
    CVX_RGBToRGBAlpha(dst.data(), 0, 1, grey.data());
    CVX_RGBToRGBAlpha(dst.data(), 2, -1, grey.data());
    CVX_RGBToRGBAlpha(nullptr, 2, 1, grey.data());
    CVX_RGBAlphaToRGB(rgb.data(), 2, 1, nullptr);
    EXPECT_EQ(dst, rgba({{1, 2, 3, 20}, {5, 6, 7, 254}}));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{40, 40, 40, 250, 250, 250}));
}

TEST_F(Mask, ClearMaskedAlphaWithTheMaskOffIsAPlainClear) {
    // Both layers are tried because they take different paths once the mask is on. With it off,
    // the zero planted in mask(0) is ignored and each channel is the argument times 256, as in 10
    // * 256 = 2560.
    for (int32_t layer : {1, 2}) {
        makePicture(3, 1);
        CVX_SetLayer(layer);
        mask(0) = 0;
        CVX_EnableMask(0);
        CVX_ClearMaskedAlpha(10, 20, 30, 40);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(px(layer, i), (Px{2560, 5120, 7680, 10240})) << layer;
        CVX_DeleteImage();
    }
}

// On layer 1 the pixel is blended towards the clear colour by the mask weight, alpha included. At
// 0x8000 the old green 1234 falls to 617 and the new red arrives at about half of 65280.
TEST_F(Mask, ClearMaskedAlphaOnTheBackgroundIsWeighted) {
    makePicture(3, 1);
    CVX_SetLayer(1);
    for (std::size_t i = 0; i < 3; ++i)
        setPixel(1, i, {0, 1234, 0, 0});
    mask(0) = 0xFFFF;
    mask(1) = 0x8000;
    mask(2) = 0;
    CVX_ClearMaskedAlpha(255, 0, 0, 255);
    EXPECT_EQ(px(1, 0), (Px{65280, 0, 0, 65280}));
    EXPECT_EQ(px(1, 1), (Px{32639, 617, 0, 32639}));
    EXPECT_EQ(px(1, 2), (Px{0, 1234, 0, 0}));
}

// On other layers a fully selected pixel takes the clear colour as byte * 257 (10 becomes 2570)
// and its alpha drops to 0, whatever alpha was passed.
TEST_F(Mask, ClearMaskedAlphaOnOtherLayersLeavesProtectedPixelsExact) {
    makePicture(3, 1);
    setPixel(2, 0, {1111, 2222, 3333, 65535});
    setPixel(2, 1, {0x1234, 0x5678, 0x9ABC, 65535});
    setPixel(2, 2, {0x1234, 0x5678, 0x9ABC, 65535});
    mask(0) = 0xFFFF;
    mask(1) = 0x8000;
    mask(2) = 0;
    // Repeated so that a rounding loss on the protected pixel, however small per call, would add
    // up and show. Its low bytes must survive too.
    for (int i = 0; i < 10; ++i) {
        CVX_ClearMaskedAlpha(10, 20, 30, 200);
        EXPECT_EQ(px(2, 0), (Px{2570, 5140, 7710, 0}));
        EXPECT_EQ(px(2, 2), (Px{0x1234, 0x5678, 0x9ABC, 65535}));
    }
    // A half-selected pixel keeps its high bytes and loses alpha by the inverted weight
    // (255 x 127 >> 8 = 126) on the first call.
    makePicture(3, 1);
    setPixel(2, 1, {0x1234, 0x5678, 0x9ABC, 65535});
    mask(1) = 0x8000;
    CVX_ClearMaskedAlpha(10, 20, 30, 200);
    EXPECT_EQ(px(2, 1), (Px{0x1200, 0x5600, 0x9A00, 126 << 8}));
}

TEST_F(Mask, NothingWithoutAPictureOrAPictureSizedLayer) {
    // No picture: every operation returns without touching memory.
    std::vector<uint8_t> buf(64, 3);
    CVX_InvertMask();
    CVX_ClearMask(1, 2, 3);
    CVX_SaveMask(buf.data(), 12);
    CVX_LoadMask(buf.data(), 12, 4, 1);
    CVX_CreateMaskFromRGBAImageColor(buf.data(), 3, 3, 3, 0);
    CVX_ApplyMaskToAlpha_RGBA32(buf.data());
    CVX_ClearMaskedAlpha(1, 2, 3, 4);
    CVX_CreateImageFromMask();
    EXPECT_EQ(buf, std::vector<uint8_t>(64, 3));
    // The two flags are still set.
    EXPECT_EQ(CVX_EnableMask(0), 0);
    // The flag functions return the new setting and work with no picture present, unlike the
    // operations above.
    EXPECT_EQ(CVX_DisplayMask(1), 1);
    EXPECT_EQ(state().selection.shown, 1);
    CVX_DisplayMask(0);

    // A current layer of another size: the layer conversions leave layer and mask alone.
    makePicture(4, 4);
    // A 2 x 2 layer in a 4 x 4 picture: the mask has 16 entries and the layer 4 pixels, so
    // indexing one by the other's size would run past the layer's end.
    CVX_CreateLayer(3, 2, 2);
    CVX_SetLayer(3);
    mask(0) = 0x1234;
    const std::vector<uint16_t> before = maskValues();
    CVX_CreateImageFromMask();
    CVX_CreateAlphaFromMask();
    CVX_CreateMaskFromImage();
    CVX_CreateMaskFromAlpha();
    CVX_ClearMaskedAlpha(1, 2, 3, 4);
    EXPECT_EQ(maskValues(), before);
    // Transparent white is what the new layer held, so neither the conversions nor the clear wrote
    // to it.
    EXPECT_EQ(px(3, 0), (Px{65535, 65535, 65535, 0}));
    // Without a current layer at all, the same.
    CVX_DeleteLayer(3);
    CVX_CreateMaskFromAlpha();
    EXPECT_EQ(maskValues(), before);
}

} // namespace
