/*
 * Follows a picture through creation, resizing, deletion and failed allocations, and checks the
 * buffers and view settings that belong to it. The tests act through the C interface and read the
 * result from the engine's shared state. One helper holds everything expected of a freshly built
 * picture, and the tests for creation, resizing and recovery all use it, so a change to a buffer's
 * size or starting value is made there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "corvex/corvex.h"
#include "engine/picture.h"
#include "engine_fixture.h"

namespace {

using cvx::state;
using cvxtest::EngineTest;

// Compares raw bytes whatever T is, so 0xFF stands for 65535 in a 16-bit item. An empty buffer
// passes, which is why callers also check the size.
template <class T> bool allBytes(const cvx::Buffer<T>& b, unsigned char v) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    return std::all_of(p, p + b.bytes(), [v](unsigned char c) { return c == v; });
}

// A side out of range is replaced by 100, not cut to the nearest limit: 10001 gives 100 while
// 10000 stays.
TEST(Clamp, SidesOutsideTheRangeBecome100) {
    const struct {
        int32_t in, out;
    } cases[] = {{-5, 100}, {20000, 100}, {10001, 100}, {10000, 10000}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(cvx::clampPictureSide(c.in), c.out) << c.in;
        // For 10000 the height and dab limit are set to 1; a full square at 10 bytes a pixel would
        // need about 1 GB for the back buffer alone.
        CVX_CreateImage(nullptr, c.in, c.in == 10000 ? 1 : c.in, c.in == 10000 ? 1 : c.in, 0);
        EXPECT_EQ(state().picture.width, c.out);
        if (c.in != 10000) {
            EXPECT_EQ(state().picture.height, c.out);
            EXPECT_EQ(state().picture.dabLimit, c.out);
        }
        // This test has no fixture, so it frees its own picture before the next case.
        CVX_DeleteImage();
    }
}

class Lifecycle : public EngineTest {};

// States what CreateImage and NewSize must both leave behind. Call it before anything changes the
// view, the selection or the work buffers.
void expectPictureBuffers(int32_t w, int32_t h, int32_t limit) {
    const auto& s = state();
    const size_t L = static_cast<size_t>(limit), px = static_cast<size_t>(w) * h;
    EXPECT_EQ(s.picture.width, w);
    EXPECT_EQ(s.picture.height, h);
    EXPECT_EQ(s.picture.stride, w * 4);
    EXPECT_EQ(s.picture.dabLimit, limit);
    EXPECT_EQ(s.picture.dabStride, limit * 4);
    for (const auto& g : s.brush.grit) {
        // One byte per item with a margin of 25 on each side length: a limit of 12 gives 37 x 37 =
        // 1369 bytes.
        EXPECT_EQ(g.bytes(), (L + 25) * (L + 25));
        EXPECT_TRUE(allBytes(g, 0xFF)); // fresh grit patterns are empty (255)
    }
    // The dab buffers depend on the dab limit and not on the picture: at 12 the mask takes 288
    // bytes and the blend buffer 1152.
    EXPECT_EQ(s.brush.dabMask.bytes(), L * L * 2);
    EXPECT_TRUE(allBytes(s.brush.dabMask, 0));
    EXPECT_EQ(s.brushResources.blendBuffer.bytes(), L * L * 8);
    EXPECT_TRUE(allBytes(s.brushResources.blendBuffer, 0));
    EXPECT_EQ(s.selection.mask.size(), px);
    EXPECT_TRUE(allBytes(s.selection.mask, 0xFF));
    EXPECT_EQ(s.selection.stride, w * 2);
    EXPECT_EQ(s.selection.enabled, 1);
    // Four values per pixel here and one in the mask below.
    EXPECT_EQ(s.history.backPixels.size(), px * 4);
    EXPECT_EQ(s.history.backMask.size(), px);
    EXPECT_TRUE(allBytes(s.history.backPixels, 0));
    EXPECT_EQ(s.picture.scaleX, 1);
    EXPECT_EQ(s.picture.scaleY, 1);
    EXPECT_EQ(s.picture.offsetX, 0);
    EXPECT_EQ(s.picture.offsetY, 0);
    EXPECT_EQ(s.picture.tracing, 0);
    EXPECT_FALSE(s.work.src32 || s.work.dst32 || s.work.src24 || s.work.dst24);
}

TEST_F(Lifecycle, CreateAllocatesZeroedBuffersAndResetsTheView) {
    // Everything is set away from its default first, so the checks can tell a reset from a value
    // that was never touched.
    CVX_SetViewSize(800, 600);
    CVX_SetScale(3, 4);
    CVX_SetOffset(5, 6);
    state().picture.tracing = 1;
    state().picture.currentNumber = 7;
    CVX_CreateImage(nullptr, 40, 30, 12, 99);
    expectPictureBuffers(40, 30, 12);
    EXPECT_EQ(state().picture.reserved, 99);
    EXPECT_EQ(state().picture.viewWidth, 800);
    EXPECT_EQ(state().picture.viewHeight, 600);
    // The number 7 survives although no layer is current, so a layer number alone does not prove
    // that there is a current layer.
    EXPECT_EQ(state().picture.current, nullptr);
    EXPECT_EQ(CVX_GetLayerNum(), 7);
    // 1200 pixels x 10 bytes = 12000: 8 for the colour and alpha values and 2 for the mask.
    EXPECT_EQ(state().history.memoryInUse, 40 * 30 * 10); // exact bytes of the back buffer
}

TEST_F(Lifecycle, ZeroWidthGivesEmptyPictureBuffers) {
    CVX_CreateImage(nullptr, 0, 50, 0, 0);
    // A side of 0 is accepted, and empty buffers do not count as a failed allocation.
    EXPECT_STREQ(CVX_GetLastError(), "");
    EXPECT_EQ(state().picture.width, 0);
    EXPECT_TRUE(state().selection.mask.empty());
    EXPECT_TRUE(state().brush.dabMask.empty());
    // With a dab limit of 0 the margin remains, so the pattern still has 625 items.
    EXPECT_EQ(state().brush.grit[0].size(), 25u * 25u);
}

TEST_F(Lifecycle, ResizeRebuildsBuffersAndKeepsLayers) {
    CVX_CreateImage(nullptr, 40, 30, 12, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 40, 30), 1);
    CVX_SetLayer(2);
    ASSERT_EQ(CVX_CreatePaintLayer(100, "Normal"), 0);
    CVX_SetScale(2, 2);
    state().picture.tracing = 1;
    CVX_NewSize(nullptr, 64, 48, 20, 1);
    expectPictureBuffers(64, 48, 20);
    EXPECT_EQ(state().layers.slots[2].width, 40);
    EXPECT_EQ(state().layers.slots[2].height, 30);
    EXPECT_TRUE(state().layers.slots[2].hasPixels());
    EXPECT_EQ(CVX_GetLayerNum(), 2);
    // The record stays in its slot, so the pointer to the current layer outlives the resize.
    EXPECT_EQ(state().picture.current, &state().layers.slots[2]);
    // Unlike the slots, the paint layer is dropped and has to be created again at the new size.
    EXPECT_EQ(cvx::paintLayer(), nullptr);
    // The current layer is no longer picture-sized: operations over the picture refuse it.
    EXPECT_NE(cvx::currentLayer(), nullptr);
    EXPECT_EQ(cvx::currentPictureLayer(), nullptr);
}

TEST_F(Lifecycle, DeleteFreesEverythingAndKeepsSizes) {
    CVX_CreateImage(nullptr, 40, 30, 12, 0);
    CVX_CreateLayer(0, 40, 30);
    CVX_CreateLayer(5, 40, 30);
    CVX_CreatePaintLayer(50, "Normal");
    // Filled by hand, since creating a picture leaves the work buffers empty and the delete must
    // free them too.
    state().work.src32.allocate(16);
    CVX_DeleteImage();
    const auto& s = state();
    for (const auto& g : s.brush.grit)
        EXPECT_TRUE(g.empty());
    EXPECT_TRUE(s.brush.dabMask.empty());
    EXPECT_TRUE(s.brushResources.blendBuffer.empty());
    EXPECT_TRUE(s.selection.mask.empty());
    EXPECT_TRUE(s.history.backPixels.empty());
    EXPECT_TRUE(s.history.backMask.empty());
    EXPECT_EQ(s.history.memoryInUse, 0);
    EXPECT_TRUE(s.layers.paint.pixels.empty());
    EXPECT_TRUE(s.work.src32.empty());
    EXPECT_EQ(CVX_GetLayerCount(), 0);
    EXPECT_EQ(s.picture.width, 40);
    EXPECT_EQ(s.picture.height, 30);
    // The width and height outlive the picture, so they cannot be used to tell whether one exists.
    EXPECT_FALSE(cvx::pictureExists());
    CVX_DeleteImage(); // a second delete is harmless
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Lifecycle, CreateOverAPictureReleasesTheOldOne) {
    CVX_CreateImage(nullptr, 40, 30, 12, 0);
    CVX_CreateLayer(3, 40, 30);
    CVX_CreatePaintLayer(50, "Normal");
    CVX_CreateImage(nullptr, 20, 10, 8, 0);
    expectPictureBuffers(20, 10, 8);
    // Creating anew discards the layers, whereas NewSize keeps them.
    EXPECT_EQ(CVX_GetLayerCount(), 0);
    EXPECT_EQ(cvx::paintLayer(), nullptr);
    ASSERT_EQ(CVX_CreatePaintLayer(50, "Normal"), 0);
    EXPECT_EQ(state().layers.paint.width, 20);
    EXPECT_EQ(state().layers.paint.height, 10);
    // Leaks would be reported by the address sanitizer build.
}

// Each case lets a number of allocations succeed and fails the next, in creation or in resizing.
TEST_F(Lifecycle, AllocationFailureStoresTheTextAndKeepsWhatWasReached) {
    const struct {
        long successes;
        bool create;
    } cases[] = {{0, true}, {3, true}, {7, true}, {2, false}, {8, false}};
    for (const auto& c : cases) {
        CVX_SetLastError("");
        // The picture to resize is built before the failure is armed, so that only NewSize can
        // meet it.
        if (!c.create) CVX_CreateImage(nullptr, 40, 30, 12, 0);
        cvx::alloc::armFailure(c.successes);
        if (c.create)
            CVX_CreateImage(nullptr, 40, 30, 12, 0);
        else
            CVX_NewSize(nullptr, 50, 40, 10, 0);
        // Disarmed before the checks, because the recovery below has to allocate again.
        cvx::alloc::disarm();
        EXPECT_STREQ(CVX_GetLastError(), c.create ? "CreateImage Excpt" : "NewSize Excpt");
        // What was reached stays: the first `successes` buffers exist, the rest are null.
        const auto& s = state();
        // The first grit pattern is allocated first, so it is missing only when no allocation
        // succeeds. The back mask is not reached even after 8.
        EXPECT_EQ(s.brush.grit[0].empty(), c.successes == 0);
        EXPECT_TRUE(s.history.backMask.empty());
        // The engine recovers completely.
        CVX_DeleteImage();
        CVX_CreateImage(nullptr, 40, 30, 12, 0);
        expectPictureBuffers(40, 30, 12);
        CVX_DeleteImage();
    }
}

// The two values of each pair differ, so storing them in the wrong order or returning the second
// would fail. A negative offset is kept as it is.
TEST_F(Lifecycle, ViewSettersStoreThePairAndReturnTheFirstValue) {
    EXPECT_EQ(CVX_SetScale(4, 5), 4);
    EXPECT_EQ(CVX_SetOffset(-3, 9), -3);
    EXPECT_EQ(CVX_SetViewSize(1024, 768), 1024);
    const auto& p = state().picture;
    EXPECT_EQ(p.scaleX, 4);
    EXPECT_EQ(p.scaleY, 5);
    EXPECT_EQ(p.offsetX, -3);
    EXPECT_EQ(p.offsetY, 9);
    EXPECT_EQ(p.viewWidth, 1024);
    EXPECT_EQ(p.viewHeight, 768);
}

} // namespace
