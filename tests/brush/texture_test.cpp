// The paper texture (built from lightness, weighting loads, following Texturize3 layers),
// blobs and the paint layer's alpha blur.
#include <vector>

#include "brush_fixture.h"

namespace cvx::test {
namespace {

class TextureTest : public BrushTest {
  protected:
    // A 4 x 3 picture, layer 1 current and empty (all 0), layer 2 visible.
    void SetUp() override {
        BrushTest::SetUp();
        picture(4, 3, 8);
        CVX_CreateLayer(2, 4, 3);
        CVX_SetLayerOptions(2, 1, 0, 100, "Normal");
        CVX_SetLastError("");
    }
    static const Buffer<uint8_t>& texture() { return state().brushResources.texture; }
    // Red of layer 1 at (0, 0) after a weighted load of 200 everywhere over 0.
    static uint16_t weightedLoad() {
        fillLayer(1, {0, 0, 0, 0});
        const std::vector<uint8_t> rgba(4 * 3 * 4, 200);
        EXPECT_EQ(CVX_LoadRGBA32(rgba.data(), 16, 1), 3);
        return pixel(1, 0, 0)[0];
    }
};

TEST_F(TextureTest, LightnessBecomesTheTextureAndWeighsLoads) {
    const struct {
        Px layer;
        uint8_t t;
        uint16_t loaded;
    } cases[] = {
        {{0x4000, 0x4000, 0x4000, 0xFFFF}, 64, 25599},
        {{65280, 65280, 65280, 65280}, 250, 51200}, // white: held at 250, full weight
        {{65535, 65535, 65535, 0}, 250, 51200},
        {{0x0300, 0x0300, 0x0300, 0xFFFF}, 4, 1599}, // 3 is held at 4
        {{0, 0, 0, 0}, 4, 1599},
        {{0xFF00, 0, 0, 0}, 85, 33999}, // (R + G + B) / 3, alpha ignored
    };
    for (const auto& c : cases) {
        fillLayer(2, c.layer);
        ASSERT_EQ(CVX_CreateTexture(2), 1);
        ASSERT_EQ(texture().size(), 12u);
        for (std::size_t i = 0; i < 12; ++i)
            ASSERT_EQ(texture()[i], c.t);
        EXPECT_EQ(weightedLoad(), c.loaded);
    }
    setPixel(2, 3, 2, {0x8000, 0x8000, 0x8000, 0xFFFF}); // picture stride: the last pixel
    ASSERT_EQ(CVX_CreateTexture(2), 1);
    EXPECT_EQ(texture()[11], 128);
    CVX_DeleteTexture();
    EXPECT_TRUE(texture().empty());
    EXPECT_EQ(weightedLoad(), 51200);
}

TEST_F(TextureTest, RefusedLayersBuildNothingAndKeepTheTexture) {
    fillLayer(2, {0x4000, 0x4000, 0x4000, 0xFFFF});
    ASSERT_EQ(CVX_CreateTexture(2), 1);
    CVX_CreateLayer(5, 2, 2); // not picture-sized
    for (int32_t layer : {-1, 3, 5, 64, INT32_MAX}) {
        EXPECT_EQ(CVX_CreateTexture(layer), 0) << layer;
        ASSERT_EQ(texture().size(), 12u);
        EXPECT_EQ(texture()[0], 64);
    }
    CVX_DeleteImage();
    EXPECT_TRUE(texture().empty());
    EXPECT_EQ(CVX_CreateTexture(1), 0);
    CVX_CreateImage(nullptr, 0, 0, 8, 0);
    CVX_CreateLayer(1, 0, 0);
    EXPECT_EQ(CVX_CreateTexture(1), 0);
    EXPECT_TRUE(texture().empty());
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(TextureTest, FollowsTheTexturize3Layer) {
    fillLayer(2, {0x4000, 0x4000, 0x4000, 0xFFFF});
    // Options build it from a visible layer that is not current.
    CVX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    ASSERT_FALSE(texture().empty());
    EXPECT_EQ(texture()[0], 64);
    // Selecting the layer frees it; leaving it rebuilds it from the layer left.
    CVX_SetLayer(2);
    EXPECT_TRUE(texture().empty());
    fillLayer(2, {0x8000, 0x8000, 0x8000, 0xFFFF});
    CVX_SetLayer(1);
    ASSERT_FALSE(texture().empty());
    EXPECT_EQ(texture()[0], 128);
    // Changing its options drops the texture first; Normal builds none.
    CVX_SetLayerOptions(2, 1, 0, 100, "Normal");
    EXPECT_TRUE(texture().empty());
    // Invisible, or current: no texture.
    CVX_SetLayerOptions(2, 0, 0, 100, "Texturize3");
    EXPECT_TRUE(texture().empty());
    CVX_SetLayer(2);
    CVX_SetLayer(1); // left while invisible
    EXPECT_TRUE(texture().empty());
    CVX_SetLayerOptions(1, 1, 0, 100, "Texturize3");
    EXPECT_TRUE(texture().empty());
    // Selecting the layer that is already current builds nothing.
    CVX_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    ASSERT_FALSE(texture().empty());
    CVX_SetLayer(2);
    CVX_SetLayer(2);
    EXPECT_TRUE(texture().empty());
    // New sizes and deletes free it.
    CVX_SetLayer(1);
    ASSERT_FALSE(texture().empty());
    CVX_NewSize(nullptr, 4, 3, 8, 0);
    EXPECT_TRUE(texture().empty());
}

TEST_F(TextureTest, UndoOntoTheTexturize3LayerFollowsItToo) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(16);
    fillLayer(2, {0x4000, 0x4000, 0x4000, 0xFFFF});
    CVX_SetLayer(2);
    fillLayer(2, {0x8000, 0x8000, 0x8000, 0xFFFF});
    CVX_SaveUndoBuffer();
    CVX_SetLayer(1);
    CVX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    ASSERT_FALSE(texture().empty());
    ASSERT_EQ(CVX_Undo(), 1); // the entry is layer 2's: it becomes current
    EXPECT_EQ(CVX_GetLayerNum(), 2);
    EXPECT_TRUE(texture().empty());
}

TEST_F(TextureTest, AFailedAllocationLeavesNoTextureAndStoresItsText) {
    fillLayer(2, {0x4000, 0x4000, 0x4000, 0xFFFF});
    alloc::armFailure(0);
    EXPECT_EQ(CVX_CreateTexture(2), 0);
    EXPECT_STREQ(CVX_GetLastError(), "CreateTexture Excpt");
    EXPECT_TRUE(texture().empty());
    CVX_SetLastError("");
    CVX_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    EXPECT_STREQ(CVX_GetLastError(), "CreateTexture Excpt");
    EXPECT_TRUE(texture().empty());
    alloc::disarm();
    CVX_SetLayer(2);
    alloc::armFailure(0);
    CVX_SetLastError("");
    CVX_SetLayer(1);
    alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "CreateTexture Excpt");
    EXPECT_TRUE(texture().empty());
    EXPECT_EQ(CVX_GetLayerNum(), 1); // the selection itself went ahead
}

using BlobTest = TextureTest;

TEST_F(BlobTest, AlphaCarriesLightnessAndColourFlattens) {
    const struct {
        Px in;
        int32_t keep;
        Px out;
    } cases[] = {
        {{65280, 65280, 65280, 65280}, 0, {32767, 32767, 32767, 65311}},
        {{65280, 65280, 65280, 65280}, 2, {32767, 32767, 32767, 65311}}, // only 1 keeps
        {{40000, 30000, 20000, 65535}, 1, {41078, 31500, 21922, 34441}},
        {{60000, 60000, 60000, 65535}, 1, {35066, 35066, 35066, 60691}},
        {{32768, 32766, 32767, 65535}, 1, {32768, 32766, 32767, 36862}}, // L = 32767: kept
        {{10000, 20000, 30000, 8191}, 0, {32767, 32767, 32767, 8191}},   // at the threshold
        {{10000, 20000, 30000, 8192}, 0, {32767, 32767, 32767, 25691}},
        {{0, 0, 0, 0}, 1, {32767, 32767, 32767, 0}},
        {{65535, 65535, 65535, 65535}, 1, {32766, 32766, 32766, 65534}}, // the top level
    };
    for (const auto& c : cases) {
        fillLayer(2, c.in);
        CVX_CreateBlobFromImage(2, c.keep);
        EXPECT_EQ(pixel(2, 0, 0), c.out) << c.in[0] << " keep " << c.keep;
        EXPECT_EQ(pixel(2, 3, 2), c.out);
    }
}

TEST_F(BlobTest, WorksAtTheLayersOwnSizeAndIgnoresEmptyLayers) {
    CVX_CreateLayer(6, 5, 7);
    fillLayer(6, {65280, 65280, 65280, 65280});
    CVX_CreateBlobFromImage(6, 0);
    EXPECT_EQ(pixel(6, 4, 6), (Px{32767, 32767, 32767, 65311}));
    for (int32_t layer : {-1, 3, 64, INT32_MIN})
        CVX_CreateBlobFromImage(layer, 0); // nothing to do, nothing touched
    EXPECT_EQ(pixel(1, 0, 0), (Px{0, 0, 0, 0}));
}

class BlurTest : public BrushTest {
  protected:
    // A 30 x 30 picture with a paint layer whose 10 x 10 square at (10, 10) is opaque red.
    void SetUp() override {
        BrushTest::SetUp();
        picture(30, 30, 8);
        ASSERT_GE(CVX_CreatePaintLayer(100, "Normal"), 0);
        for (int32_t y = 10; y < 20; ++y)
            for (int32_t x = 10; x < 20; ++x)
                paint(x, y) = {65280, 0, 0, 65535};
        CVX_SetLastError("");
    }
    static std::array<uint16_t, 4>& paint(int32_t x, int32_t y) {
        auto* p = state().layers.paint.pixels.data() + (static_cast<std::size_t>(y) * 30 + x) * 4;
        return *reinterpret_cast<std::array<uint16_t, 4>*>(p);
    }
};

TEST_F(BlurTest, PaintedAreaStaysSolidAndItsRimSoftens) {
    CVX_BlurPaintLayerAlpha();
    EXPECT_STREQ(CVX_GetLastError(), "");
    for (int32_t i = 10; i < 20; ++i) {
        EXPECT_EQ(paint(i, 10)[3], 65535);
        EXPECT_EQ(paint(19, i)[3], 65535);
    }
    // Just outside: softened, falling off with distance, in steps of 256; far away: 0.
    const uint16_t a1 = paint(9, 15)[3], a3 = paint(7, 15)[3];
    EXPECT_GT(a1, 0);
    EXPECT_LT(a1, 65535);
    EXPECT_EQ(a1 % 256, 0);
    EXPECT_GT(a1, a3);
    EXPECT_EQ(paint(9, 15)[3], paint(20, 15)[3]); // symmetric
    EXPECT_EQ(paint(2, 2)[3], 0);
    EXPECT_EQ(paint(9, 15)[0], 65535); // colour untouched (transparent white)
    EXPECT_EQ(paint(12, 12)[0], 65280);
}

TEST_F(BlurTest, EmptyPaintLayerStaysEmptyAndBelow240IsBlurred) {
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            paint(x, y)[3] = (x < 15) ? 0 : 0xEFFF; // high byte 239: blurred, not kept
    CVX_BlurPaintLayerAlpha();
    EXPECT_EQ(paint(0, 0)[3], 0);
    EXPECT_EQ(paint(29, 29)[3], 239 * 256);
    EXPECT_GT(paint(15, 5)[3], 0);
    EXPECT_LT(paint(15, 5)[3], 239 * 256);
    CVX_ClearPaintLayer();
    CVX_BlurPaintLayerAlpha();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(paint(x, y), (std::array<uint16_t, 4>{65535, 65535, 65535, 0}));
}

TEST_F(BlurTest, NoPaintLayerOrNoMemoryChangesNothing) {
    const std::vector<uint16_t> before(state().layers.paint.pixels.data(),
                                       state().layers.paint.pixels.data() + 30 * 30 * 4);
    alloc::armFailure(1); // the first plane is had, the second is not
    CVX_BlurPaintLayerAlpha();
    alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "BlurPaintLayerAlpha Excpt");
    EXPECT_EQ(std::vector<uint16_t>(state().layers.paint.pixels.data(),
                                    state().layers.paint.pixels.data() + 30 * 30 * 4),
              before);
    CVX_DeletePaintLayer();
    CVX_SetLastError("");
    CVX_BlurPaintLayerAlpha();
    CVX_DeleteImage();
    CVX_BlurPaintLayerAlpha();
    EXPECT_STREQ(CVX_GetLastError(), "");
}

} // namespace
} // namespace cvx::test
