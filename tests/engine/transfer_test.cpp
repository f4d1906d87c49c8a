// Pixel transfer: conversions, weighted loads, clears, rectangles and the compressed form.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "engine/alloc.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "engine_fixture.h"

namespace {

using Px = std::array<uint16_t, 4>;

// The tests call the exported pixel transfers and a few engine helpers on a small picture, then
// compare what lands in the layer or caller's buffer with exact numbers. SetUp builds a picture
// and makes an equally large layer 2 current, with the selection mask off; a test then switches on
// the mask or alpha lock it needs. The fixture's accessors read and write the shared engine state
// directly, past the transfer code, so they serve as an independent view of it. Later tests on
// wider pictures build their own picture and layer and take their expected values from the
// engine's single-pixel helpers.
class Transfer : public cvxtest::EngineTest {
  protected:
    // The sides differ, so code that swaps rows and columns gives wrong pixels here instead of
    // passing by symmetry.
    static constexpr int W = 4, H = 3;
    void SetUp() override {
        EngineTest::SetUp();
        CVX_CreateImage(nullptr, W, H, 8, 0);
        ASSERT_EQ(CVX_CreateLayer(2, W, H), 1);
        // Calls without a layer number, such as CVX_Clear and CVX_LoadRGB24, act on the current
        // layer, so they need this selection first.
        CVX_SetLayer(2);
        CVX_EnableMask(0);
    }
    static cvx::LayerRecord& layer(int n = 2) { return cvx::state().layers.slots[n]; }
    static Px px(int x, int y, int n = 2) {
        Px p;
        // The offset counts 16-bit channels and uses the layer's own width, so it also holds for
        // layers of another size than the picture. Pixel (1, 1) of a layer 4 wide starts at
        // channel (1 * 4 + 1) * 4 = 20, and its four channels take 8 bytes. Coordinates are not
        // checked.
        std::memcpy(p.data(), layer(n).pixels.data() + (y * layer(n).width + x) * 4, 8);
        return p;
    }
    static void setPx(int x, int y, Px p, int n = 2) {
        std::memcpy(layer(n).pixels.data() + (y * layer(n).width + x) * 4, p.data(), 8);
    }
    static void fillLayer(Px p, int n = 2) {
        for (int y = 0; y < layer(n).height; ++y)
            for (int x = 0; x < layer(n).width; ++x)
                setPx(x, y, p, n);
    }
    // Gives a tightly packed picture-sized buffer, 48 bytes with a stride of W * 4, in which each
    // pixel has the same four bytes.
    static std::vector<uint8_t> rgba32(std::array<uint8_t, 4> v) {
        std::vector<uint8_t> b(W * H * 4);
        for (int i = 0; i < W * H; ++i)
            std::memcpy(&b[i * 4], v.data(), 4);
        return b;
    }
    // Sets the mask values only; whether weighted calls look at them depends on CVX_EnableMask.
    static void setMask(uint16_t v) {
        auto& m = cvx::state().selection.mask;
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = v;
    }
};

TEST_F(Transfer, WideningShiftsAndNarrowingKeepsTheHighByte) {
    const std::array<uint8_t, 4> in{255, 0, 1, 128};
    uint16_t wide[4];
    cvx::rgba32ToRgba64(in.data(), wide, 1);
    // Widening is a plain shift by 8, so 255 becomes 255 * 256 = 65280 and not 65535. Expected
    // values throughout these tests rely on this.
    EXPECT_EQ(wide[0], 65280);
    EXPECT_EQ(wide[2], 256);
    // 65535 and 65280 share the high byte 255 and narrow to the same value, while 0x00FF lies
    // wholly in the low byte and gives 0 because nothing is rounded.
    const uint16_t back[4] = {65535, 65280, 0x00FF, 0x8000};
    uint8_t narrow[4];
    cvx::rgba64ToRgba32(back, narrow, 1);
    EXPECT_EQ(narrow[0], 255);
    EXPECT_EQ(narrow[1], 255);
    EXPECT_EQ(narrow[2], 0);
    EXPECT_EQ(narrow[3], 128);

    auto buf = rgba32({255, 0, 128, 255});
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, W, H, 0), H);
    EXPECT_EQ(px(3, 2), (Px{65280, 0, 32768, 65280}));
    setPx(1, 1, {65535, 65280, 0x00FF, 0});
    // The fill of 7 differs from the expected 255 and 0, so a byte the call fails to write is
    // noticed.
    std::vector<uint8_t> out(W * H * 4, 7);
    EXPECT_EQ(CVX_GetRGBA32Layer(out.data(), W * 4, 2), H);
    EXPECT_EQ(out[(1 * W + 1) * 4 + 0], 255);
    EXPECT_EQ(out[(1 * W + 1) * 4 + 1], 255);
    EXPECT_EQ(out[(1 * W + 1) * 4 + 2], 0);
}

TEST_F(Transfer, SelectionWeightFromTextureAndMask) {
    auto& tex = cvx::state().brushResources.texture;
    ASSERT_TRUE(tex.allocate(W * H));
    CVX_EnableMask(1);
    struct Row {
        uint8_t t;
        uint16_t m;
        uint32_t w;
    };
    // With a full mask, texture 128 already gives full weight and 64 gives half, 32767. Texture
    // and mask reduce the weight together: 64 with mask 32768 leaves about a quarter, 16383. Only
    // when both are full does the weight reach 65535; mask 65534 gives 65533.
    const Row rows[] = {
        {63, 65535, 32255}, {64, 65535, 32767},  {127, 65535, 65023}, {128, 65535, 65535},
        {255, 0, 0},        {255, 32768, 32767}, {64, 32768, 16383},  {128, 65534, 65533},
    };
    for (const Row& r : rows) {
        // Index 5 is pixel (1, 1) in a picture 4 wide, 1 * 4 + 1, which is the position asked for
        // below.
        tex[5] = r.t;
        cvx::state().selection.mask[5] = r.m;
        // The cast makes the texture value print as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(cvx::selectionWeight(1, 1), r.w) << int(r.t) << " " << r.m;
    }
}

TEST_F(Transfer, WeightedLoadMixesBySelection) {
    fillLayer({0, 65535, 32768, 0});
    CVX_EnableMask(1);
    setMask(32768);
    auto buf = rgba32({255, 0, 128, 255});
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, W, H, 1), H);
    // Mask 32768 gives weight 32767, and the old value keeps 65535 - 32767 = 32768. Red is 65280 *
    // 32767 / 65536, cut to 32639, and green is 65535 * 32768 / 65536, cut to 32767. Since the two
    // weights add up to 65535 and not 65536, blue drops from 32768 to 32767 although source and
    // target agree.
    EXPECT_EQ(px(0, 0), (Px{32639, 32767, 32767, 32639}));
    // Mask 0 protects, 65535 stores plainly.
    fillLayer({0, 65535, 32768, 0});
    cvx::state().selection.mask[0] = 0;
    cvx::state().selection.mask[1] = 65535;
    // This call has no weighted argument and still follows the mask while it is enabled.
    CVX_LoadRGBA32Into(buf.data(), W * 4, 2, W, H);
    EXPECT_EQ(px(0, 0), (Px{0, 65535, 32768, 0}));
    EXPECT_EQ(px(1, 0), (Px{65280, 0, 32768, 65280}));
    // Only the low byte of the weighted argument counts: 0x100 loads plainly.
    fillLayer({0, 65535, 32768, 0});
    CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, W, H, 0x100);
    // Pixel (2, 2) still has mask 32768, so a weighted load would have shown up as a mix.
    EXPECT_EQ(px(2, 2), (Px{65280, 0, 32768, 65280}));
}

TEST_F(Transfer, AlphaLockKeepsAlphaWeightedOrNot) {
    layer().alphaLock = 1;
    // Writes straight into the pixels, so the alpha lock set above does not stop the starting
    // alpha from being stored.
    fillLayer({0, 0, 0, 1234});
    auto buf = rgba32({10, 20, 30, 40});
    CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, W, H, 0);
    EXPECT_EQ(px(0, 0), (Px{2560, 5120, 7680, 1234}));
    CVX_EnableMask(1);
    setMask(32768);
    CVX_LoadRGBA32(buf.data(), W * 4, 1);
    EXPECT_EQ(px(0, 0)[3], 1234);
    // The compressed load honours the lock too.
    std::vector<uint8_t> z(1024);
    ASSERT_EQ(CVX_CreateLayer(3, W, H), 1);
    const int32_t n = CVX_GetRGBA32LayerCompressed(z.data(), 0, 1024, 3); // transparent white
    ASSERT_GT(n, 0);
    CVX_LoadRGBA32LayerCompressed(z.data(), 0, n, 2);
    // The stream holds 255, 255, 255, 0, which widens to 65280 per colour channel, and the locked
    // alpha stays. The mask is still enabled at 32768, yet the colours arrive unmixed: the
    // compressed load ignores the selection.
    EXPECT_EQ(px(0, 0), (Px{65280, 65280, 65280, 1234}));
}

TEST_F(Transfer, LoadIsOpaqueAndLoadRGB24KeepsAlpha) {
    layer().alphaLock = 1; // the BGR24 load makes the layer opaque whatever the lock
    fillLayer({0, 0, 0, 77});
    std::vector<uint8_t> bgr(W * H * 3);
    for (int i = 0; i < W * H; ++i)
        bgr[i * 3] = 1, bgr[i * 3 + 1] = 2, bgr[i * 3 + 2] = 3;
    // The stride stays that of a full row while only 2 x 1 pixels are asked for, so pixels (2, 0)
    // and (0, 1) must keep their old value.
    CVX_Load(bgr.data(), W * 3, 2, 1); // 2 x 1 pixels only
    // The buffer holds blue 1, green 2, red 3 and the layer stores red first, hence 3 * 256 = 768
    // in front.
    EXPECT_EQ(px(0, 0), (Px{768, 512, 256, 65535}));
    EXPECT_EQ(px(1, 0), (Px{768, 512, 256, 65535}));
    EXPECT_EQ(px(2, 0), (Px{0, 0, 0, 77}));
    EXPECT_EQ(px(0, 1), (Px{0, 0, 0, 77}));
    // The same bytes read in RGB order give red 256 and blue 768. The alpha of 77 survives, unlike
    // with CVX_Load.
    CVX_LoadRGB24(bgr.data(), W * 3); // RGB order
    EXPECT_EQ(px(3, 2), (Px{256, 512, 768, 77}));
    std::vector<uint8_t> rgb(W * H * 3, 9);
    CVX_GetRGB24(rgb.data(), W * 3);
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[2], 3);
}

TEST_F(Transfer, ClearAndClearMasked) {
    EXPECT_EQ(CVX_Clear(255, 1, 0, 128), H);
    EXPECT_EQ(px(3, 2), (Px{65280, 256, 0, 32768}));
    fillLayer({0, 65535, 0, 0});
    CVX_EnableMask(1);
    setMask(32768);
    cvx::state().selection.mask[1] = 65535;
    cvx::state().selection.mask[2] = 0;
    EXPECT_EQ(CVX_ClearMasked(255, 0, 0, 0), H);
    // The masked clear mixes with the mask value itself: 65280 * 32768 / 65536 = 32640, and 65535
    // * 32767 / 65536 is cut to 32766, one off from the weighted load's figures. A partly selected
    // pixel also ends opaque, although the old alpha and the clearing alpha are both 0.
    EXPECT_EQ(px(0, 0), (Px{32640, 32766, 0, 65535}));
    // Full selection takes the given alpha of 0 as it is; only the mixed case above forces 65535.
    EXPECT_EQ(px(1, 0), (Px{65280, 0, 0, 0}));
    EXPECT_EQ(px(2, 0), (Px{0, 65535, 0, 0}));
    CVX_EnableMask(0); // plain clear
    CVX_ClearMasked(1, 2, 3, 4);
    // Pixel 2 still has mask 0, so its change shows that a disabled mask is not consulted.
    EXPECT_EQ(px(2, 0), (Px{256, 512, 768, 1024}));

    std::vector<uint8_t> b64(W * H * 8), b32(W * H * 4);
    // The 64-bit clear takes 16-bit channel values without widening and keeps the low 16 bits,
    // 0x12345 becoming 0x2345; the 32-bit clear below keeps the low 8 in the same way. The last
    // pixel is checked to show that the whole picture was covered.
    CVX_ClearRGBA64(b64.data(), W * 8, 0x12345, 2, 3, 4);
    uint16_t first;
    std::memcpy(&first, &b64[(W * H - 1) * 8], 2);
    EXPECT_EQ(first, 0x2345);
    CVX_ClearRGBA32(b32.data(), W * 4, 0x1FF, 2, 3, 4);
    EXPECT_EQ(b32[(W * H - 1) * 4], 0xFF);
    EXPECT_EQ(b32[(W * H - 1) * 4 + 3], 4);
}

TEST_F(Transfer, RectangleReadsTheRightPixels) {
    std::vector<uint16_t> src(10 * 4 * 4);
    // Each pixel carries its own index in the high byte, so after narrowing every channel of an
    // output pixel names the source pixel it came from.
    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 4; ++c)
            src[i * 4 + c] = static_cast<uint16_t>((i << 8) | c);
    std::vector<uint8_t> out(3 * 2 * 4, 0xEE);
    CVX_RGBA64RectToRGBA32(src.data(), 2, 1, 3, 2, 10, 0, out.data());
    // In a source 10 wide, the rectangle at (2, 1) starts at index 1 * 10 + 2 = 12, and its second
    // row starts at 22. The output rows follow one another without gaps.
    const uint8_t expect[] = {12, 13, 14, 22, 23, 24};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i * 4], expect[i]);
    std::vector<uint8_t> rgb(3 * 2 * 3, 0xEE);
    CVX_RGBA64RectToRGBA24(src.data(), 2, 1, 3, 2, 10, 0, rgb.data());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rgb[i * 3 + 2], expect[i]);
    // Refused rectangles write nothing.
    const int bad[][5] = {{-1, 0, 1, 1, 10}, {0, -1, 1, 1, 10}, {0, 0, 0, 1, 10},
                          {0, 0, 1, 0, 10},  {8, 0, 3, 1, 10},  {0, 0, -2, 1, 10}};
    // The cases are negative x, negative y, zero width, zero height, a right edge at 8 + 3 = 11 in
    // a source 10 wide, and a negative width.
    for (const auto& b : bad) {
        std::vector<uint8_t> o(16, 0xEE);
        CVX_RGBA64RectToRGBA32(src.data(), b[0], b[1], b[2], b[3], b[4], 0, o.data());
        EXPECT_EQ(o, std::vector<uint8_t>(16, 0xEE));
    }
}

TEST_F(Transfer, SetPixelRGB24AndColourKey) {
    std::vector<uint8_t> rgb(W * H * 3, 0);
    // The channels are given as 16-bit values and stored as their high byte, so 0x00FF ends up as
    // 0.
    CVX_SetPixelRGB24(rgb.data(), W * 3, 3, 2, 0xFF00, 0x1234, 0x00FF);
    EXPECT_EQ(rgb[(2 * W + 3) * 3 + 0], 0xFF);
    EXPECT_EQ(rgb[(2 * W + 3) * 3 + 1], 0x12);
    EXPECT_EQ(rgb[(2 * W + 3) * 3 + 2], 0x00);
    const std::vector<uint8_t> before = rgb;
    // Each axis needs its own bounds check: x = W in row 0 would address the first pixel of row 1,
    // which is still inside the buffer.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {W, 0}, {0, H}})
        CVX_SetPixelRGB24(rgb.data(), W * 3, x, y, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(rgb, before);

    auto img = rgba32({1, 2, 3, 200});
    img[4] = 9;
    // The call takes no size or stride and works on a picture-sized, packed RGBA image. Pixel 1
    // differs from the key only in red, which is enough to keep its alpha of 200.
    CVX_SetAlphaFromRGBAImageColor(img.data(), 1, 2, 3);
    EXPECT_EQ(img[3], 0);
    EXPECT_EQ(img[7], 200);
}

TEST_F(Transfer, RGBA64CopiesAndConversions) {
    std::vector<uint16_t> in(W * H * 4);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint16_t>(i * 1000 + 7);
    // The 16-bit path copies without narrowing, so the full values must come back. Strides are in
    // bytes, W * 8 for four 16-bit channels.
    EXPECT_EQ(CVX_SetRGBA64Layer(in.data(), W * 8, 2), H);
    std::vector<uint16_t> out(W * H * 4);
    EXPECT_EQ(CVX_GetRGBA64Layer(out.data(), W * 8, 2), H);
    EXPECT_EQ(out, in);
    std::vector<uint16_t> raw(W * H * 4);
    CVX_GetLayerData(raw.data(), 2);
    EXPECT_EQ(raw, in);
    CVX_SetLayerData(out.data(), 3); // empty slot: nothing
    std::vector<uint8_t> b32(W * H * 4), b24(W * H * 3);
    // These conversions return 0 on success, unlike the layer transfers, which return the row
    // count. The null call in the bad input test returns 0 too, so the result does not tell the
    // two apart.
    EXPECT_EQ(CVX_GetRGBA32FromRGBA64(b32.data(), W * 4, in.data(), W * 8), 0);
    EXPECT_EQ(b32[5], (5 * 1000 + 7) >> 8);
    EXPECT_EQ(CVX_GetRGB24FromRGBA64(b24.data(), W * 3, in.data(), W * 8), 0);
    EXPECT_EQ(b24[3], (4 * 1000 + 7) >> 8);
}

TEST_F(Transfer, NegativeStrideWalksRowsUpwards) {
    std::vector<uint8_t> buf = rgba32({0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        buf[y * W * 4] = static_cast<uint8_t>(y + 1);
    // Start at the last row and step back: layer row 0 takes buffer row H - 1.
    CVX_LoadRGBA32Layer(buf.data() + (H - 1) * W * 4, -W * 4, 2, W, H, 0);
    EXPECT_EQ(px(0, 0)[0], 3 << 8);
    EXPECT_EQ(px(0, 2)[0], 1 << 8);
}

TEST_F(Transfer, BadInputIsRefused) {
    fillLayer({1, 2, 3, 4});
    auto buf = rgba32({9, 9, 9, 9});
    EXPECT_EQ(CVX_LoadRGBA32Layer(nullptr, W * 4, 2, W, H, 0), 0);
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, -1, W, H, 0), 0);
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 64, W, H, 0), 0);
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 5, W, H, 0), 0); // no pixels
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, -1, H, 0), 0);
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), W * 4, 2, W, -1, 0), 0);
    // The refused loads must leave the layer alone as well as return 0.
    EXPECT_EQ(px(0, 0), (Px{1, 2, 3, 4}));
    EXPECT_EQ(CVX_GetRGBA32Layer(nullptr, W * 4, 2), 0);
    EXPECT_EQ(CVX_GetRGBA32Layer(buf.data(), W * 4, 64), 0);
    EXPECT_EQ(CVX_GetRGBA64Layer(buf.data(), W * 4, -3), 0);
    EXPECT_EQ(CVX_SetRGBA64Layer(nullptr, W * 8, 2), 0);
    EXPECT_EQ(CVX_GetRGBA32FromRGBA64(nullptr, 0, nullptr, 0), 0);
    CVX_Load(nullptr, 0, W, H);
    CVX_LoadRGB24(nullptr, 0);
    CVX_GetRGB24(nullptr, 0);
    CVX_ClearRGBA64(nullptr, 0, 1, 1, 1, 1);
    CVX_SetAlphaFromRGBAImageColor(nullptr, 0, 0, 0);
    EXPECT_EQ(px(0, 0), (Px{1, 2, 3, 4}));
}

// A layer of another size than the picture is refused by everything that addresses it with
// the picture's size; loads at the layer's own size still work.
TEST_F(Transfer, LayerOfAnotherSizeIsRefusedWherePictureSized) {
    ASSERT_EQ(CVX_CreateLayer(4, 2, 2), 1);
    // Much larger than any transfer here needs, so the refusals come from the layer's size and not
    // from a short buffer.
    std::vector<uint8_t> big(64 * 64 * 8, 0);
    EXPECT_EQ(CVX_GetRGBA32Layer(big.data(), W * 4, 4), 0);
    EXPECT_EQ(CVX_GetRGBA64Layer(big.data(), W * 8, 4), 0);
    EXPECT_EQ(CVX_SetRGBA64Layer(big.data(), W * 8, 4), 0);
    EXPECT_EQ(CVX_GetRGBA32LayerCompressed(big.data(), 0, 4096, 4), 0);
    CVX_SetLayerData(big.data(), 4);
    // Transparent white is what a new layer holds, so this shows that nothing was written.
    EXPECT_EQ(px(0, 0, 4), (Px{65535, 65535, 65535, 0}));
    CVX_SetLayer(4);
    EXPECT_EQ(CVX_Clear(1, 1, 1, 1), 0);
    EXPECT_EQ(px(1, 1, 4), (Px{65535, 65535, 65535, 0}));
    EXPECT_EQ(CVX_LoadRGBA32(big.data(), 8, 0), 2); // own size
    EXPECT_EQ(px(1, 1, 4), (Px{0, 0, 0, 0}));
}

// A weighted load into a layer larger than the picture weights the part inside the picture
// and leaves the rest.
TEST_F(Transfer, WeightedLoadCoversOnlyThePictureArea) {
    ASSERT_EQ(CVX_CreateLayer(4, W + 2, H + 1), 1);
    CVX_EnableMask(1);
    setMask(65535);
    std::vector<uint8_t> buf((W + 2) * (H + 1) * 4, 0x80);
    // The result counts the layer's rows, including the last one, which lies below the picture and
    // is not written.
    EXPECT_EQ(CVX_LoadRGBA32Layer(buf.data(), (W + 2) * 4, 4, W + 2, H + 1, 1), H + 1);
    EXPECT_EQ(px(W - 1, H - 1, 4), (Px{32768, 32768, 32768, 32768}));
    EXPECT_EQ(px(W, 0, 4), (Px{65535, 65535, 65535, 0}));
    EXPECT_EQ(px(0, H, 4), (Px{65535, 65535, 65535, 0}));
}

// A buffer with more rows and columns than the layer: every load returns the layer's height
// and writes only the layer's own rows and columns, plain or weighted, picture-sized or not.
TEST_F(Transfer, BufferLargerThanTheLayerLoadsOnlyTheLayer) {
    constexpr int BW = W + 2, BH = H + 3;
    std::vector<uint8_t> buf(BW * BH * 4);
    // Gives each buffer pixel its own non-zero value, so a wrong stride or offset cannot go
    // unnoticed. Pixel (2, 1) gets 16 + 2 + 1 = 19, stored as 4864; the largest, 86 at (5, 5),
    // still fits a byte.
    auto grey = [](int x, int y) { return static_cast<uint16_t>((16 * y + x + 1) << 8); };
    for (int y = 0; y < BH; ++y)
        for (int x = 0; x < BW; ++x) {
            uint8_t* p = &buf[(y * BW + x) * 4];
            p[0] = p[1] = p[2] = static_cast<uint8_t>(grey(x, y) >> 8);
            p[3] = 200;
        }
    // Layer 4 is smaller than the picture and layer 2 has its size, so each kind of load is tried
    // against both.
    ASSERT_EQ(CVX_CreateLayer(4, 3, 2), 1);
    const struct {
        const char* name;
        int32_t weighted; // -1: CVX_LoadRGBA32Into
    } loads[] = {{"plain", 0}, {"weighted", 1}, {"into", -1}};
    for (const auto& load : loads)
        for (const int n : {2, 4}) {
            SCOPED_TRACE(std::string(load.name) + " layer " + std::to_string(n));
            CVX_EnableMask(load.weighted != 0);
            // A full mask makes the weighted loads store plain values, so one expectation serves
            // all three kinds of load.
            setMask(65535);
            layer(n).alphaLock = 0; // options outlive pictures: an earlier test may lock it
            // Refilled in each round, so a load that writes nothing cannot pass on the pixels of
            // the round before.
            fillLayer({1, 2, 3, 4}, n);
            const int32_t rows =
                load.weighted < 0
                    ? CVX_LoadRGBA32Into(buf.data(), BW * 4, n, BW, BH)
                    : CVX_LoadRGBA32Layer(buf.data(), BW * 4, n, BW, BH, load.weighted);
            EXPECT_EQ(rows, layer(n).height);
            for (int y = 0; y < layer(n).height; ++y)
                for (int x = 0; x < layer(n).width; ++x) {
                    const uint16_t v = grey(x, y);
                    ASSERT_EQ(px(x, y, n), (Px{v, v, v, 200 << 8})) << x << "," << y;
                }
        }
    // The BGR24 load stops at the picture's rows and columns too.
    std::vector<uint8_t> bgr(BW * BH * 3);
    for (int i = 0; i < BW * BH; ++i)
        bgr[i * 3] = bgr[i * 3 + 1] = bgr[i * 3 + 2] =
            static_cast<uint8_t>(grey(i % BW, i / BW) >> 8);
    fillLayer({1, 2, 3, 4});
    CVX_Load(bgr.data(), BW * 3, BW, BH);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint16_t v = grey(x, y);
            ASSERT_EQ(px(x, y), (Px{v, v, v, 65535})) << x << "," << y;
        }
}

// A separate computation of the checksum that ends a zlib stream, so the engine's trailer is not
// checked against itself. Both sums are reduced at every byte and cannot overflow 32 bits. An
// empty input gives 1; a single byte 1 gives a = 2, b = 2 and so 0x00020002.
uint32_t adler32(const uint8_t* p, std::size_t n) {
    uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

TEST_F(Transfer, CompressedFormRoundTripsAndIsAZlibStream) {
    for (int i = 0; i < W * H; ++i)
        setPx(i % W, i / W,
              {static_cast<uint16_t>(i * 5000 + 0x7F), 65535, 0x00FF,
               static_cast<uint16_t>(i * 300)});
    std::vector<uint8_t> image(W * H * 4);
    // The checksum covers the uncompressed 8-bit image, so the same narrowed bytes are fetched
    // here for comparison.
    ASSERT_EQ(CVX_GetRGBA32Layer(image.data(), W * 4, 2), H);
    std::vector<uint8_t> z(4096, 0);
    const int32_t n = CVX_GetRGBA32LayerCompressed(z.data(), 0, 4096, 2);
    // The two header bytes and the four checksum bytes alone make 6, so a stream with data must be
    // longer.
    ASSERT_GT(n, 6);
    EXPECT_EQ(z[0] & 0x0F, 8);               // deflate
    EXPECT_EQ(((z[0] << 8) | z[1]) % 31, 0); // header check
    EXPECT_EQ(z[1] & 0x20, 0);               // no preset dictionary
    // The checksum is stored with its high byte first. The first byte is cast before the shift
    // because a value of 128 or more shifted by 24 does not fit a signed int.
    const uint32_t trailer =
        (uint32_t(z[n - 4]) << 24) | (z[n - 3] << 16) | (z[n - 2] << 8) | z[n - 1];
    EXPECT_EQ(trailer, adler32(image.data(), image.size()));

    ASSERT_EQ(CVX_CreateLayer(3, W, H), 1);
    CVX_LoadRGBA32LayerCompressed(z.data(), 0, n + 10, 3); // bytes after the end are ignored
    for (int i = 0; i < W * H; ++i) {
        const Px a = px(i % W, i / W, 2), b = px(i % W, i / W, 3);
        // Only the high byte survives the trip: 5127 comes back as 5120, and 0x00FF as 0.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(b[c], (a[c] >> 8) << 8);
    }
    EXPECT_STREQ(CVX_GetLastError(), "");
    // Too small a capacity: 0 and nothing past it.
    std::vector<uint8_t> small(n + 8, 0xAB);
    EXPECT_EQ(CVX_GetRGBA32LayerCompressed(small.data(), 0, 4, 2), 0);
    // The check starts at 4, the given capacity; the bytes before it may have been written.
    for (std::size_t i = 4; i < small.size(); ++i)
        EXPECT_EQ(small[i], 0xAB);
    EXPECT_EQ(CVX_GetRGBA32LayerCompressed(small.data(), 0, -5, 2), 0);
}

TEST_F(Transfer, BadCompressedDataLeaveTheLayerAndSetTheText) {
    std::vector<uint8_t> z(4096);
    const int32_t n = CVX_GetRGBA32LayerCompressed(z.data(), 0, 4096, 2);
    ASSERT_GT(n, 0);
    ASSERT_EQ(CVX_CreateLayer(5, W, H + 1), 1); // another size
    std::vector<uint8_t> flipped(z.begin(), z.begin() + n);
    flipped[n / 2] ^= 0x10;
    std::vector<uint8_t> badSum(z.begin(), z.begin() + n);
    // Only the trailer is wrong here, so the pixels themselves decompress normally. The layer may
    // therefore be written only after the checksum has been verified.
    badSum[n - 1] ^= 1;
    struct Bad {
        const char* what;
        const uint8_t* data;
        int32_t length;
        int32_t layer;
    };
    const Bad bad[] = {{"truncated", z.data(), n - 5, 3},
                       {"bit flipped", flipped.data(), n, 3},
                       {"bad checksum", badSum.data(), n, 3},
                       {"wrong size", z.data(), n, 5},
                       {"empty", z.data(), 0, 3},
                       {"null", nullptr, n, 3},
                       {"negative length", z.data(), -1, 3}};
    ASSERT_EQ(CVX_CreateLayer(3, W, H), 1);
    for (const Bad& b : bad) {
        // Marks one pixel and leaves its neighbour as created, so the checks below notice a
        // partial write as well as a reset of the layer.
        setPx(0, 0, {1, 2, 3, 4}, 3);
        setPx(0, 0, {1, 2, 3, 4}, 5);
        CVX_SetLastError("");
        CVX_LoadRGBA32LayerCompressed(b.data, 0, b.length, b.layer);
        EXPECT_STREQ(CVX_GetLastError(), "LoadRGBA32LayerCompressed Excpt") << b.what;
        EXPECT_EQ(px(0, 0, b.layer), (Px{1, 2, 3, 4})) << b.what;
        EXPECT_EQ(px(1, 0, b.layer), (Px{65535, 65535, 65535, 0})) << b.what;
    }
    // Too long: the stream of a taller layer into layer 3 (loaded at its own size).
    CVX_NewSize(nullptr, W, H + 1, 8, 0);
    ASSERT_EQ(CVX_CreateLayer(6, W, H + 1), 1);
    const int32_t longer = CVX_GetRGBA32LayerCompressed(flipped.data(), 0, 4096, 6);
    ASSERT_GT(longer, 0);
    CVX_SetLastError("");
    CVX_LoadRGBA32LayerCompressed(flipped.data(), 0, longer, 3);
    EXPECT_STREQ(CVX_GetLastError(), "LoadRGBA32LayerCompressed Excpt");
    // A layer without pixels: nothing, no text.
    CVX_SetLastError("");
    // An empty target slot is passed over silently, unlike bad data, which sets the error text.
    CVX_LoadRGBA32LayerCompressed(z.data(), 0, n, 9);
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Transfer, SelectionFlagsAndClearMask) {
    // Only the low byte of the flag counts: 0x101 switches on, and 0x200 below switches off.
    EXPECT_EQ(CVX_EnableMask(0x101), 1);
    EXPECT_EQ(cvx::state().selection.enabled, 1);
    EXPECT_EQ(CVX_DisplayMask(0x200), 0);
    EXPECT_EQ(CVX_DisplayMask(1), 1);
    // The grey scale is inverted in the mask: white, 65280, selects nothing.
    CVX_ClearMask(65280, 65280, 65280);
    EXPECT_EQ(cvx::state().selection.mask[0], 0);
    // Values below 256 count as black and select fully, giving 0xFFFF where the subtraction used
    // for other greys would give 65280 - 255 = 65025.
    CVX_ClearMask(255, 255, 255);
    EXPECT_EQ(cvx::state().selection.mask[W * H - 1], 0xFFFF);
    CVX_ClearMask(256 * 100, 256 * 100, 256 * 100);
    EXPECT_EQ(cvx::state().selection.mask[3], 0xFF00 - 25600);
    CVX_ClearMask(65535, 65535, 65535); // above the grey scale: nothing selected
    EXPECT_EQ(cvx::state().selection.mask[3], 0);
    CVX_DisplayMask(0);
}

} // namespace

namespace {

TEST_F(Transfer, CompressedTransfersReportExhaustion) {
    std::vector<uint8_t> z(4096);
    const int32_t n = CVX_GetRGBA32LayerCompressed(z.data(), 0, 4096, 2);
    ASSERT_GT(n, 0);
    setPx(0, 0, {1, 2, 3, 4});
    // With 0 successes allowed, the next engine allocation fails, and the failure stays armed for
    // both calls below until disarm. The stream has to be made before this point.
    cvx::alloc::armFailure(0);
    EXPECT_EQ(CVX_GetRGBA32LayerCompressed(z.data(), 0, 4096, 2), 0);
    EXPECT_STREQ(CVX_GetLastError(), "GetRGBA32Layer Excpt");
    CVX_SetLastError("");
    CVX_LoadRGBA32LayerCompressed(z.data(), 0, n, 2);
    cvx::alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "LoadRGBA32LayerCompressed Excpt");
    EXPECT_EQ(px(0, 0), (Px{1, 2, 3, 4}));
}

} // namespace

// The 24-bit transfers on a picture 7 pixels wide (rows in blocks of four and a tail):
// narrowing keeps each colour channel's high byte, and the weighted load stores fully selected
// rows plainly, keeps alpha, and mixes the others pixel by pixel by their own weight.
class Transfer24 : public cvxtest::EngineTest {};

TEST_F(Transfer24, RowsOfAnyWidthNarrowAndLoadByTheirWeights) {
    // Seven pixels are one block of four and a tail of three, so each row passes through both.
    constexpr int w = 7, h = 3;
    CVX_CreateImage(nullptr, w, h, 8, 0);
    ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
    CVX_SetLayer(2);
    cvx::LayerRecord& l = cvx::state().layers.slots[2];
    for (int i = 0; i < w * h * 4; ++i)
        l.pixels[i] = static_cast<uint16_t>(i * 2477 + 300);
    const std::vector<uint16_t> before(l.pixels.data(), l.pixels.data() + w * h * 4);
    std::vector<uint8_t> rgb(w * h * 3);
    CVX_GetRGB24(rgb.data(), w * 3);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(rgb[i * 3 + c], before[i * 4 + c] >> 8) << i;
    // Changes every byte, so a load that does nothing is noticed: v * 7 + 11 equals v modulo 256
    // only if 6 * v + 11 is a multiple of 256, and that sum is odd.
    for (uint8_t& v : rgb)
        v = static_cast<uint8_t>(v * 7 + 11);
    CVX_EnableMask(1);
    auto& mask = cvx::state().selection.mask;
    // The product wraps at 16 bits, which scatters the weights: index 7 gives 63007 and index 8
    // gives 72008 - 65536 = 6472.
    for (int i = 0; i < w * h; ++i) // row 0 fully selected, rows 1 and 2 mixed
        mask[i] = i < w ? 65535 : static_cast<uint16_t>(i * 9001 % 65536);
    CVX_LoadRGB24(rgb.data(), w * 3);
    for (int i = 0; i < w * h; ++i) {
        // The expected value is built pixel by pixel from the old channel, the new byte and the
        // weight, so the row-wise load must agree with the single-pixel helpers. The copy in
        // before is needed because the load overwrites the layer.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(l.pixels[i * 4 + c], cvx::weightedStore(rgb[i * 3 + c], before[i * 4 + c],
                                                              cvx::selectionWeight(i % w, i / w)))
                << i;
        EXPECT_EQ(l.pixels[i * 4 + 3], before[i * 4 + 3]) << i;
    }
    // The mask values stay mixed, so plain results here show that the disabled mask is ignored.
    CVX_EnableMask(0);
    CVX_LoadRGB24(rgb.data(), w * 3);
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(l.pixels[i * 4 + 1], rgb[i * 3 + 1] << 8) << i;
}

// The weighted 32-bit load row by row: a fully selected row is stored plainly (alpha too,
// unless locked), the other rows mix by each pixel's weight.
TEST_F(Transfer24, WeightedRGBA32RowsFullOrMixedWithAndWithoutAlphaLock) {
    constexpr int w = 5, h = 2;
    CVX_CreateImage(nullptr, w, h, 8, 0);
    ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
    CVX_SetLayer(2);
    cvx::LayerRecord& l = cvx::state().layers.slots[2];
    CVX_EnableMask(1);
    auto& mask = cvx::state().selection.mask;
    for (int i = 0; i < w * h; ++i)
        mask[i] = i < w ? 65535 : static_cast<uint16_t>(i * 7919);
    std::vector<uint8_t> buf(w * h * 4);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<uint8_t>(i * 37 + 5);
    for (int lock : {0, 1}) {
        SCOPED_TRACE(lock);
        l.alphaLock = lock;
        // Starts both rounds from the same pixels, since the load of the first round has
        // overwritten them; the mask and the source buffer are shared.
        for (int i = 0; i < w * h * 4; ++i)
            l.pixels[i] = static_cast<uint16_t>(i * 3001 + 17);
        const std::vector<uint16_t> before(l.pixels.data(), l.pixels.data() + w * h * 4);
        ASSERT_EQ(CVX_LoadRGBA32Layer(buf.data(), w * 4, 2, w, h, 1), h);
        // Alpha is mixed by weight like the colours, except under the lock, where it must equal
        // the old value even in the fully selected row.
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(l.pixels[i * 4 + c],
                          c == 3 && lock ? before[i * 4 + 3]
                                         : cvx::weightedStore(buf[i * 4 + c], before[i * 4 + c],
                                                              cvx::selectionWeight(i % w, i / w)))
                    << i << " " << c;
    }
}
