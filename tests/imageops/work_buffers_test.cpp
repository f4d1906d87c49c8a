/*
 * Checks the four image work buffers, a 32-bit and a 24-bit source and destination, through the
 * exported CVX_IPL calls and the engine state behind them. The fixture makes a small picture with
 * a patterned current layer; the tests then allocate, refresh, overwrite and free buffers and read
 * the outcome back as views. A source call reports the rows it copied and a destination call
 * reports 1, so zero rows can still go with a buffer that exists. The buffers live in the global
 * engine state, so a picture has to come first, and resizing or deleting it drops them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "imageops/work_buffers.h"
#include "layer_pattern.h"

using cvx::imageops::WorkBuffer;
using cvx::imageops::workImage;
using namespace cvxtest;

namespace {

// Unequal sides make swapped axes visible, and a 24-bit row of 7 * 3 = 21 bytes is no multiple of
// four, so a padded stride would fail the checks.
constexpr int32_t kW = 7, kH = 5;

// Scans stride * height bytes as one block, 28 * 5 = 140 for a 32-bit view. An empty range also
// yields true, so the result alone does not prove that a buffer exists.
bool allZero(const cvx::platform::ImageView& v) {
    const size_t n = static_cast<size_t>(v.stride) * v.height;
    return std::all_of(v.pixels, v.pixels + n, [](uint8_t b) { return b == 0; });
}

// Looks from both sides: a stale pointer would show in the views, a block that was kept in the
// engine state.
void expectAllAbsent() {
    for (WorkBuffer b :
         {WorkBuffer::Src32, WorkBuffer::Dst32, WorkBuffer::Src24, WorkBuffer::Dst24})
        EXPECT_EQ(workImage(b).pixels, nullptr);
    EXPECT_TRUE(cvx::state().work.src32.empty() && cvx::state().work.dst32.empty() &&
                cvx::state().work.src24.empty() && cvx::state().work.dst24.empty());
}

// With the 7 x 5 layer each source call gives 5 and each destination call 1, so the sum is 2 * 5 +
// 2 = 12. The operands of + may run in any order, so the calls must not depend on one another.
int32_t allocateAll() {
    return CVX_IPLAllocSrcBuffer32() + CVX_IPLAllocDstBuffer32() + CVX_IPLAllocSrcBuffer24() +
           CVX_IPLAllocDstBuffer24();
}

class WorkBuffers : public EngineTest {
  protected:
    void picture() {
        CVX_CreateImage(nullptr, kW, kH, 16, 0);
        makePatternLayer(2, kW, kH);
        CVX_SetLayer(2);
    }
};

TEST_F(WorkBuffers, SourceBuffersHoldTheCurrentLayersHighBytes) {
    picture();
    EXPECT_EQ(CVX_IPLAllocSrcBuffer32(), kH);
    EXPECT_EQ(CVX_IPLAllocSrcBuffer24(), kH);
    const auto s32 = workImage(WorkBuffer::Src32);
    const auto s24 = workImage(WorkBuffer::Src24);
    ASSERT_NE(s32.pixels, nullptr);
    ASSERT_NE(s24.pixels, nullptr);
    EXPECT_EQ(s32.stride, kW * 4);
    EXPECT_EQ(s24.stride, kW * 3);
    // Rows are packed without padding: 7 * 5 * 4 = 140 bytes here and 7 * 5 * 3 = 105 below.
    EXPECT_EQ(cvx::state().work.src32.size(), size_t{kW * kH * 4});
    EXPECT_EQ(cvx::state().work.src24.size(), size_t{kW * kH * 3});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                // Pixel x = 2 starts at byte 8 in the 32-bit row and at byte 6 in the 24-bit one,
                // which has no alpha.
                EXPECT_EQ(s32.row(y)[x * 4 + c], patternByte(2, x, y, c));
                if (c < 3) {
                    EXPECT_EQ(s24.row(y)[x * 3 + c], patternByte(2, x, y, c));
                }
            }
}

TEST_F(WorkBuffers, DestinationBuffersAreZeroedAtThePicturesSize) {
    picture();
    EXPECT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    EXPECT_EQ(CVX_IPLAllocDstBuffer24(), 1);
    EXPECT_EQ(cvx::state().work.dst32.size(), size_t{kW * kH * 4});
    EXPECT_EQ(cvx::state().work.dst24.size(), size_t{kW * kH * 3});
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Dst32)));
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Dst24)));
}

TEST_F(WorkBuffers, UpdateAndSet) {
    picture();
    EXPECT_EQ(CVX_IPLUpdateSrcBuffer32(), 0); // no buffer yet
    ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), kH);
    // The buffer is a copy that keeps the high byte of each 16-bit channel, so 0xAB00 appears as
    // 0xAB, and only after the update call.
    cvx::layerAt(2)->pixels[0] = 0xAB00;
    EXPECT_EQ(workImage(WorkBuffer::Src32).pixels[0], patternByte(2, 0, 0, 0));
    EXPECT_EQ(CVX_IPLUpdateSrcBuffer32(), kH);
    EXPECT_EQ(workImage(WorkBuffer::Src32).pixels[0], 0xAB);

    // Since 7 is odd, i * 7 modulo 256 repeats only after 256 steps; all 140 bytes differ and any
    // shift in the copy shows.
    std::vector<uint8_t> image(kW * kH * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    // The call is given no size, so the caller's image must hold as many bytes as the buffer.
    CVX_IPLSetSrcBuffer32(image.data());
    EXPECT_EQ(0, std::memcmp(workImage(WorkBuffer::Src32).pixels, image.data(), image.size()));
    CVX_IPLSetSrcBuffer32(nullptr); // nothing
    EXPECT_EQ(0, std::memcmp(workImage(WorkBuffer::Src32).pixels, image.data(), image.size()));
    CVX_IPLFreeSrcBuffer32();
    CVX_IPLSetSrcBuffer32(image.data()); // no buffer: nothing
    EXPECT_EQ(workImage(WorkBuffer::Src32).pixels, nullptr);
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(WorkBuffers, FreesAndReallocation) {
    picture();
    EXPECT_EQ(allocateAll(), 2 * kH + 2);
    CVX_IPLFreeSrcBuffer32();
    CVX_IPLFreeDstBuffer32();
    CVX_IPLFreeSrcBuffer24();
    CVX_IPLFreeDstBuffer24();
    expectAllAbsent();
    CVX_IPLFreeSrcBuffer32(); // harmless twice
    EXPECT_EQ(allocateAll(), 2 * kH + 2);
    EXPECT_EQ(allocateAll(), 2 * kH + 2); // reallocating replaces
}

TEST_F(WorkBuffers, NewSizeAndDeleteImageFreeAllFour) {
    picture();
    allocateAll();
    // At 9 x 4 the old buffers would no longer match the picture; all four are dropped, not
    // resized.
    CVX_NewSize(nullptr, 9, 4, 16, 0);
    expectAllAbsent();
    allocateAll();
    CVX_DeleteImage();
    expectAllAbsent();
}

TEST_F(WorkBuffers, NoPictureAllocatesNothing) {
    EXPECT_EQ(allocateAll(), 0);
    EXPECT_EQ(CVX_IPLUpdateSrcBuffer32(), 0);
    expectAllAbsent();
    CVX_IPLFreeSrcBuffer32();
    CVX_IPLFreeDstBuffer32();
    CVX_IPLFreeSrcBuffer24();
    CVX_IPLFreeDstBuffer24();
    CVX_IPLSetSrcBuffer32(nullptr);
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(WorkBuffers, CurrentLayerWithoutPixelsLeavesTheBufferZeroed) {
    CVX_CreateImage(nullptr, kW, kH, 16, 0); // no current layer
    EXPECT_EQ(CVX_IPLAllocSrcBuffer32(), 0);
    EXPECT_EQ(CVX_IPLAllocSrcBuffer24(), 0);
    // Zero rows copied does not mean that the allocation failed: the buffer is there and zeroed.
    // The ASSERT also stops the test before a null pointer is scanned.
    ASSERT_NE(workImage(WorkBuffer::Src32).pixels, nullptr);
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Src32)));
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Src24)));
    makePatternLayer(2, kW, kH);
    CVX_SetLayer(2);
    CVX_DeleteLayer(2); // current, but without pixels
    EXPECT_EQ(CVX_IPLAllocSrcBuffer32(), 0);
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Src32)));
}

TEST_F(WorkBuffers, SmallerCurrentLayerIsNotReadPastItsEnd) {
    picture();
    // The picture is now 21 x 10, but the layer still holds 35 pixels, so a copy at the picture's
    // size would overrun them. Expected are 0 rows and a zeroed buffer, not a partial copy.
    CVX_NewSize(nullptr, kW * 3, kH * 2, 16, 0); // the layer keeps its 7 x 5 block
    EXPECT_EQ(CVX_IPLAllocSrcBuffer32(), 0);
    EXPECT_EQ(CVX_IPLAllocSrcBuffer24(), 0);
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Src32)));
    EXPECT_TRUE(allZero(workImage(WorkBuffer::Src24)));
    EXPECT_EQ(CVX_IPLUpdateSrcBuffer32(), 0);
}

TEST_F(WorkBuffers, AllocationFailureStoresEachText) {
    picture();
    struct Case {
        int32_t (*alloc)();
        WorkBuffer which;
        const char* text;
    };
    const Case cases[] = {
        {CVX_IPLAllocSrcBuffer32, WorkBuffer::Src32, "IPLAllocSrcBuffer32 Excpt"},
        {CVX_IPLAllocDstBuffer32, WorkBuffer::Dst32, "IPLAllocDstBuffer32 Excpt"},
        {CVX_IPLAllocSrcBuffer24, WorkBuffer::Src24, "IPLAllocSrcBuffer24 Excpt"},
        {CVX_IPLAllocDstBuffer24, WorkBuffer::Dst24, "IPLAllocDstBuffer24 Excpt"},
    };
    for (const Case& c : cases) {
        ASSERT_GE(c.alloc(), 1); // present before: the failed allocation frees it
        // Cleared so that the text found below can come only from this case's failure.
        CVX_SetLastError("");
        cvx::alloc::armFailure(0);
        EXPECT_EQ(c.alloc(), 0);
        cvx::alloc::disarm();
        EXPECT_STREQ(CVX_GetLastError(), c.text);
        EXPECT_EQ(workImage(c.which).pixels, nullptr);
    }
}

} // namespace
