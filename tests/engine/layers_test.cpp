/*
 * Drives the layer calls of the C interface, for numbered slots and for the paint layer, and then
 * reads the engine's state directly to see what they did. Each test starts from the 8 x 4 picture
 * that the fixture creates. The tests keep references into that shared state, so a value read
 * after a call shows the call's effect without being fetched again. Allocation failures are armed
 * just before the call under test and disarmed right after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corvex/corvex.h"
#include "engine/picture.h"
#include "engine_fixture.h"

namespace {

using cvx::state;

class Layers : public cvxtest::EngineTest {
  protected:
    // The paint layer tests depend on this picture: a new paint layer takes its 8 x 4 size, and
    // without a picture its creation returns -1.
    void SetUp() override {
        EngineTest::SetUp();
        CVX_CreateImage(nullptr, 8, 4, 4, 0);
    }
};

bool transparentWhite(const cvx::LayerRecord& l) {
    for (size_t i = 0; i < l.pixels.size(); i += 4)
        if (l.pixels[i] != 65535 || l.pixels[i + 1] != 65535 || l.pixels[i + 2] != 65535 ||
            l.pixels[i + 3] != 0)
            return false;
    // The loop passes trivially when there are no pixels, so this last test is what makes an empty
    // layer fail.
    return l.hasPixels();
}

TEST_F(Layers, CreateLayerCases) {
    auto& slots = state().layers.slots;
    // New layer.
    EXPECT_EQ(CVX_CreateLayer(3, 8, 4), 1);
    EXPECT_EQ(slots[3].width, 8);
    EXPECT_EQ(slots[3].height, 4);
    // The stride counts 16-bit values, not bytes: 8 pixels x 4 channels = 32.
    EXPECT_EQ(slots[3].stride, 32);
    EXPECT_TRUE(transparentWhite(slots[3]));

    // Same size: the block is reused and cleared again.
    const uint16_t* block = slots[3].pixels.data();
    // Index 5 is the second pixel's second channel and index 7 its alpha, so both colour and alpha
    // have to be restored.
    slots[3].pixels[5] = 123;
    slots[3].pixels[7] = 999;
    EXPECT_EQ(CVX_CreateLayer(3, 8, 4), 1);
    EXPECT_EQ(slots[3].pixels.data(), block);
    EXPECT_TRUE(transparentWhite(slots[3]));

    // Other size: replaced.
    EXPECT_EQ(CVX_CreateLayer(3, 5, 6), 1);
    // The new size needs 120 values and the old block held 128, yet the size must be exact.
    EXPECT_EQ(slots[3].pixels.size(), 5u * 6u * 4u);
    EXPECT_EQ(slots[3].stride, 20);
    EXPECT_TRUE(transparentWhite(slots[3]));

    // Refused numbers and sizes change nothing and store no text.
    const struct {
        // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a limit on a 32-bit product alone
        // would let it through.
        int32_t layer, w, h;
    } refused[] = {{64, 8, 4},    {-1, 8, 4},        {1000, 8, 4},     {3, -1, 4},
                   {3, 8, 10001}, {3, 65536, 65536}, {3, 10001, 10001}};
    for (const auto& r : refused) {
        EXPECT_EQ(CVX_CreateLayer(r.layer, r.w, r.h), 0) << r.layer << " " << r.w << "x" << r.h;
        EXPECT_EQ(slots[3].width, 5);
        EXPECT_EQ(slots[3].height, 6);
        EXPECT_TRUE(transparentWhite(slots[3]));
    }
    EXPECT_STREQ(CVX_GetLastError(), "");
    // Slot 3 was created three times and still counts once.
    EXPECT_EQ(CVX_GetLayerCount(), 1);
}

TEST_F(Layers, CreateLayerAllocationFailure) {
    auto& slots = state().layers.slots;
    ASSERT_EQ(CVX_CreateLayer(4, 8, 4), 1);
    // The argument is how many allocations may still succeed, so 0 fails the very next one. The
    // size must differ from 8 x 4, because an equal size reuses the block.
    cvx::alloc::armFailure(0);
    EXPECT_EQ(CVX_CreateLayer(4, 6, 6), 0);
    cvx::alloc::disarm();
    // The old pixels are gone while the slot already carries the new size, so hasPixels() and not
    // the width tells whether a layer is there.
    EXPECT_FALSE(slots[4].hasPixels());
    EXPECT_EQ(slots[4].width, 6);
    EXPECT_EQ(slots[4].height, 6);
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Layers, CountDeleteAndRefusedNumbers) {
    // The numbers leave gaps on purpose: the count is of slots with pixels, 3 here, not the
    // highest number.
    for (int l : {0, 1, 4})
        ASSERT_EQ(CVX_CreateLayer(l, 8, 4), 1);
    EXPECT_EQ(CVX_GetLayerCount(), 3);
    for (int bad : {-1, 64, 1000}) {
        CVX_DeleteLayer(bad);
        CVX_SwapLayers(bad, 4);
        CVX_SwapLayers(4, bad);
        CVX_SetLayer(bad);
    }
    EXPECT_EQ(CVX_GetLayerCount(), 3);
    EXPECT_TRUE(state().layers.slots[4].hasPixels());
    CVX_DeleteLayer(4);
    CVX_DeleteLayer(4); // empty slot: nothing
    EXPECT_EQ(CVX_GetLayerCount(), 2);
}

TEST_F(Layers, SwapMovesTheWholeRecordAndTheReferenceStaysOnItsSlot) {
    auto& slots = state().layers.slots;
    ASSERT_EQ(CVX_CreateLayer(2, 8, 4), 1);
    ASSERT_EQ(CVX_CreateLayer(5, 3, 2), 1);
    // These values differ from those of the freshly created slot 5, so a field left behind by the
    // swap would show.
    slots[2].visible = 1;
    slots[2].alphaLock = 1;
    slots[2].opacity = 128;
    std::strcpy(slots[2].blendName, "Screen");
    slots[2].blendMode = 2;
    const uint16_t* p2 = slots[2].pixels.data();
    const uint16_t* p5 = slots[5].pixels.data();
    CVX_SetLayer(2);
    CVX_SwapLayers(2, 5);
    // Equal addresses prove that the pixel blocks changed hands and were not copied.
    EXPECT_EQ(slots[5].pixels.data(), p2);
    EXPECT_EQ(slots[2].pixels.data(), p5);
    EXPECT_EQ(slots[5].width, 8);
    EXPECT_EQ(slots[2].width, 3);
    EXPECT_EQ(slots[5].visible, 1);
    EXPECT_EQ(slots[5].alphaLock, 1);
    EXPECT_EQ(slots[5].opacity, 128);
    EXPECT_STREQ(slots[5].blendName, "Screen");
    EXPECT_EQ(slots[5].blendMode, 2);
    EXPECT_EQ(slots[2].opacity, 0);
    // The current layer is still slot 2, which now holds the other layer.
    EXPECT_EQ(state().picture.current, &slots[2]);
    EXPECT_EQ(CVX_GetLayerNum(), 2);
}

TEST_F(Layers, SetLayerOnEmptyOrRefusedSlotKeepsTheCurrentLayer) {
    ASSERT_EQ(CVX_CreateLayer(2, 8, 4), 1);
    CVX_SetLayer(2);
    // Slot 7 is valid but empty; the other two are refused as numbers.
    for (int l : {7, -1, 64}) {
        CVX_SetLayer(l);
        EXPECT_EQ(CVX_GetLayerNum(), 2);
        EXPECT_EQ(state().picture.current, &state().layers.slots[2]);
    }
    // After the current slot is emptied, accessors refuse it.
    CVX_DeleteLayer(2);
    EXPECT_EQ(cvx::currentLayer(), nullptr);
    EXPECT_EQ(cvx::currentPictureLayer(), nullptr);
}

TEST_F(Layers, PaintLayerOptions) {
    const struct {
        const char* name;
        int32_t mode;
    } names[] = {{"Normal", 0},      {"Multiply", 1},
                 {"Layer Mask", 35}, {"Luminance Alpha Invert", 37},
                 {"multiply", 0},    {nullptr, 0}};
    // Matching is case-sensitive, and an unknown or null name gives 0, the same as Normal. A
    // result of 0 is therefore a mode and not a failure.
    for (const auto& n : names)
        EXPECT_EQ(CVX_CreatePaintLayer(100, n.name), n.mode);

    const struct {
        int32_t percent;
        uint16_t opacity;
    } percents[] = {{50, 128}, {99, 253}, {150, 256}, {-5, 0}, {100, 256}, {0, 0}};
    // The percentage is limited to 0..100 and scaled to 256, rounding down: 99 x 256 / 100 =
    // 253.44 gives 253.
    for (const auto& p : percents) {
        CVX_CreatePaintLayer(p.percent, "Normal");
        EXPECT_EQ(state().layers.paint.opacity, p.opacity) << p.percent;
    }
    const auto& pl = state().layers.paint;
    // The last call above asked for 0 percent, so being visible does not depend on the opacity.
    EXPECT_EQ(pl.visible, 1);
    EXPECT_EQ(pl.alphaLock, 0);
    EXPECT_EQ(pl.width, 8);
    EXPECT_EQ(pl.height, 4);
    EXPECT_TRUE(transparentWhite(pl));

    // A name of 50 characters or more keeps the old name.
    CVX_CreatePaintLayer(100, "Screen");
    const std::string s49(49, 'x'), s50(50, 'y');
    CVX_CreatePaintLayer(100, s50.c_str());
    EXPECT_STREQ(pl.blendName, "Screen");
    // The longest name that is kept has 49 characters, and it is stored even though it names no
    // mode.
    CVX_CreatePaintLayer(100, s49.c_str());
    EXPECT_EQ(std::string(pl.blendName), s49);
}

TEST_F(Layers, PaintLayerClearDeleteAndNoPicture) {
    EXPECT_EQ(CVX_ClearPaintLayer(), 0);
    EXPECT_EQ(CVX_DeletePaintLayer(), 0);
    ASSERT_EQ(CVX_CreatePaintLayer(100, "Normal"), 0);
    state().layers.paint.pixels[0] = 7;
    state().layers.paint.pixels[3] = 9;
    EXPECT_EQ(CVX_ClearPaintLayer(), 1);
    EXPECT_TRUE(transparentWhite(state().layers.paint));
    EXPECT_EQ(CVX_DeletePaintLayer(), 1);
    EXPECT_EQ(CVX_DeletePaintLayer(), 0);
    EXPECT_EQ(CVX_ClearPaintLayer(), 0);

    cvx::alloc::armFailure(0);
    // Failure is -1 because 0 already means Normal.
    EXPECT_EQ(CVX_CreatePaintLayer(50, "Screen"), -1);
    cvx::alloc::disarm();
    EXPECT_EQ(cvx::paintLayer(), nullptr);

    CVX_DeleteImage();
    EXPECT_EQ(CVX_CreatePaintLayer(50, "Screen"), -1);
    EXPECT_EQ(cvx::paintLayer(), nullptr);
}

} // namespace
