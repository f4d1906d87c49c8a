// The selection mask and the undo region as painting, loading and display meet them, all
// through the exported functions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "engine_fixture.h"

using namespace cvx;

namespace {

using Px = std::array<uint16_t, 4>;

class MaskInUse : public cvxtest::EngineTest {
  protected:
    void TearDown() override {
        cvxtest::EngineTest::TearDown();
        CVX_SetUndoLevels(0);
        CVX_SetUndoMB(-1);
        CVX_DisplayMask(0);
    }
    // A 32 x 32 picture, layer 1 opaque black and current, a hard 5-pixel brush.
    static void paintSetup() {
        CVX_CreateImage(nullptr, 32, 32, 16, 0);
        CVX_CreateLayer(1, 32, 32);
        CVX_SetLayer(1);
        CVX_Clear(0, 0, 0, 255);
        CVX_SetSize(5);
        CVX_SetAlpha(100);
        CVX_SetTool(1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0);
    }
    static uint16_t mask(int32_t x, int32_t y) { return state().selection.mask[y * 32 + x]; }
    static Px pixel(int32_t x, int32_t y) {
        const uint16_t* p = state().layers.slots[1].pixels.data() + (y * 32 + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(MaskInUse, SolidDabPaintsNothingWhereTheMaskIsZero) {
    paintSetup();
    // Columns 0..9 protected, the rest selected.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 10; ++x)
            state().selection.mask[y * 32 + x] = 0;
    CVX_SetColor(255, 255, 255);
    CVX_SetSolidBrushMode(1);
    CVX_DrawDabGrit(10, 10); // box (8, 8)-(13, 13)
    EXPECT_EQ(pixel(8, 10), (Px{0, 0, 0, 65280}));
    EXPECT_EQ(pixel(9, 10), (Px{0, 0, 0, 65280}));
    EXPECT_EQ(pixel(10, 10), (Px{65280, 65280, 65280, 65535}));
    // Disabled, the mask is ignored.
    CVX_EnableMask(0);
    CVX_DrawDabGrit(10, 10);
    EXPECT_EQ(pixel(9, 10), (Px{65280, 65280, 65280, 65535}));
}

TEST_F(MaskInUse, MaskMakerDabWritesGreyLevels) {
    paintSetup();
    CVX_ClearMask(30000, 30000, 30000);
    CVX_SetColor(0, 0, 0);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(10, 10);
    EXPECT_EQ(mask(10, 10), 0xFFFF);
    EXPECT_EQ(mask(20, 20), 0xFF00 - 30000);
    EXPECT_EQ(pixel(10, 10), (Px{0, 0, 0, 65280})); // the layer is not painted
    CVX_SetColor(255, 255, 255);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(10, 10);
    EXPECT_EQ(mask(10, 10), 0);
    // The flag is one-shot: the next dab paints the layer again.
    CVX_DrawDabGrit(20, 20);
    EXPECT_EQ(pixel(20, 20), (Px{65280, 65280, 65280, 65535}));
}

TEST_F(MaskInUse, DabsWidenTheUndoRegion) {
    paintSetup();
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    CVX_SetColor(255, 255, 255);
    CVX_DrawDabGrit(10, 10);
    CVX_SaveUndoBuffer();
    const UndoEntry& e = state().history.slots[0];
    EXPECT_EQ((std::array<int32_t, 4>{e.x0, e.y0, e.x1, e.y1}),
              (std::array<int32_t, 4>{8, 8, 13, 13}));
    // A dab over the corner is clamped to the picture.
    CVX_DrawDabGrit(0, 31);
    CVX_SaveUndoBuffer();
    EXPECT_EQ((std::array<int32_t, 4>{e.x0, e.y0, e.x1, e.y1}),
              (std::array<int32_t, 4>{0, 29, 3, 31}));
    // Undo puts both dabs' pixels back and leaves the mask alone.
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(pixel(10, 10), (Px{0, 0, 0, 65280}));
    EXPECT_EQ(pixel(0, 31), (Px{0, 0, 0, 65280}));
    // A mask-maker dab is undone with its rectangle of the mask.
    EXPECT_EQ(CVX_Redo(), 1);
    CVX_SetColor(255, 255, 255);
    CVX_SetMaskMakerOn();
    CVX_DrawDabGrit(20, 20);
    ASSERT_EQ(mask(20, 20), 0);
    CVX_SaveUndoBuffer();
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(mask(20, 20), 0xFFFF);
}

TEST_F(MaskInUse, WeightedLoadFollowsTheMask) {
    CVX_CreateImage(nullptr, 2, 1, 8, 0);
    CVX_CreateLayer(1, 2, 1);
    CVX_SetLayer(1);
    CVX_Clear(0, 0, 0, 0);
    state().selection.mask[0] = 0x8000;
    state().selection.mask[1] = 0;
    const uint8_t red[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    CVX_LoadRGBA32(red, 8, 1);
    EXPECT_EQ(pixel(0, 0)[0], 32639);
    EXPECT_EQ(state().layers.slots[1].pixels[4], 0);
    // CVX_ClearMasked reads the mask too.
    CVX_ClearMasked(255, 255, 255, 255);
    EXPECT_EQ(state().layers.slots[1].pixels[4], 0);
}

TEST_F(MaskInUse, ShownMaskTintsTheDisplay) {
    CVX_CreateImage(nullptr, 4, 4, 8, 0);
    CVX_CreateLayer(1, 4, 4);
    CVX_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVX_SetLayer(1);
    auto& px = state().layers.slots[1].pixels;
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = 65535;
    CVX_SetViewSize(4, 4);
    CVX_ClearMask(65280, 65280, 65280);
    CVX_DisplayMask(1);
    std::vector<uint8_t> bgr(4 * 4 * 3, 0);
    CVX_Render(bgr.data(), 12, 0, 0, 4, 4);
    EXPECT_EQ(bgr[2], 127); // red
    EXPECT_EQ(bgr[1], 127); // green
    CVX_DisplayMask(0);
    CVX_Render(bgr.data(), 12, 0, 0, 4, 4);
    EXPECT_EQ(bgr[2], 255);
}

} // namespace
