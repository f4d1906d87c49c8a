// Colour samplers: packing, clamping, channel words and every source, present or missing.
#include <cstring>
#include <vector>

#include "brush_fixture.h"

namespace cvx::test {
namespace {

class SamplingTest : public BrushTest {
  protected:
    // A 6 x 4 picture, layer 1 current with pixel (x, y) = (x * 0x1000, y * 0x1000, 0x4242,
    // 0xFFFF) and the last pixel (0x12AB, 0x34CD, 0x56EF, 0x0100).
    void SetUp() override {
        BrushTest::SetUp();
        picture(6, 4, 16);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                setPixel(1, x, y,
                         {static_cast<uint16_t>(x * 0x1000), static_cast<uint16_t>(y * 0x1000),
                          0x4242, 0xFFFF});
        setPixel(1, 5, 3, {0x12AB, 0x34CD, 0x56EF, 0x0100});
    }
};

TEST_F(SamplingTest, PacksHighBytesRedHighAndTransparentIsMinusOne) {
    EXPECT_EQ(CVX_GetColorAtSurface(5, 3), 0x123456);
    setPixel(1, 5, 3, {0x12AB, 0x34CD, 0x56EF, 0x00FF});
    EXPECT_EQ(CVX_GetColorAtSurface(5, 3), -1);
    EXPECT_EQ(CVX_GetColorAtSurface(2, 1), 0x201042);
}

TEST_F(SamplingTest, CoordinatesClampToTheNearestEdgePixel) {
    const struct {
        int32_t x, y, expect;
    } cases[] = {{-5, -7, 0x000042}, {100, 100, 0x123456}, {-1, 2, 0x002042},
                 {3, 99, 0x303042},  {6, 0, 0x500042},     {INT32_MIN, INT32_MAX, 0x003042}};
    for (const auto& c : cases)
        EXPECT_EQ(CVX_GetColorAtSurface(c.x, c.y), c.expect) << c.x << "," << c.y;
}

TEST_F(SamplingTest, ChannelWordsInsideAndZeroOutside) {
    EXPECT_EQ(CVX_GetRed64(5, 3), 0x12AB);
    EXPECT_EQ(CVX_GetGreen64(5, 3), 0x34CD);
    EXPECT_EQ(CVX_GetBlue64(5, 3), 0x56EF);
    EXPECT_EQ(CVX_GetAlpha64(5, 3), 0x0100);
    EXPECT_EQ(CVX_GetAlpha64(0, 0), 0xFFFF);
    for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 4}}) {
        EXPECT_EQ(CVX_GetRed64(x, y), 0);
        EXPECT_EQ(CVX_GetAlpha64(x, y), 0);
    }
}

TEST_F(SamplingTest, EachSamplerReadsItsOwnSource) {
    CVX_CreateLayer(0, 6, 4); // trace: transparent white
    CVX_CreateLayer(2, 6, 4);
    fillLayer(2, {0xAA00, 0xBB00, 0xCC00, 0xFFFF});
    EXPECT_EQ(CVX_GetColorAtLayer(0, 0, 2), 0xAABBCC);
    EXPECT_EQ(CVX_GetColorAtLayer(5, 3, 1), 0x123456);
    EXPECT_EQ(CVX_GetColorAtTrace(0, 0), -1);
    fillLayer(0, {0x0100, 0x0200, 0x0300, 0x8000});
    EXPECT_EQ(CVX_GetColorAtTrace(0, 0), 0x010203);
    // A caller's buffer, at an odd address too.
    std::vector<uint8_t> bytes(6 * 4 * 8 + 1);
    uint8_t* buf = bytes.data() + 1;
    const uint16_t px[4] = {0xFE00, 0x0100, 0x7F00, 0x0100};
    std::memcpy(buf + (1 * 6 + 2) * 8, px, 8);
    EXPECT_EQ(CVX_GetColorAt(2, 1, buf), 0xFE017F);
    EXPECT_EQ(CVX_GetColorAt(0, 0, buf), -1);
}

TEST_F(SamplingTest, UnderLayerIsTheLastSaveAndHistoryNeedsAnUndo) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(16);
    // The back buffer holds layer 1 as it was selected.
    fillLayer(1, {0x0900, 0x0800, 0x0700, 0xFFFF});
    EXPECT_EQ(CVX_GetColorAtSurface(0, 0), 0x090807);
    EXPECT_EQ(CVX_GetColorAtUnderLayer(0, 0), 0x000042);
    EXPECT_EQ(CVX_GetColorAtHistory(0, 0), 0); // nothing to undo yet
    CVX_SaveUndoBuffer();
    EXPECT_EQ(CVX_GetColorAtUnderLayer(0, 0), 0x090807);
    EXPECT_EQ(CVX_GetColorAtHistory(0, 0), 0x090807);
    CVX_ClearUndo();
    EXPECT_EQ(CVX_GetColorAtHistory(0, 0), 0);
    EXPECT_EQ(CVX_GetColorAtUnderLayer(0, 0), 0x090807);
    CVX_SaveUndoBuffer();
    ASSERT_EQ(CVX_Undo(), 1); // the only entry undone: nothing left to undo
    EXPECT_EQ(CVX_CanUndo(), 0);
    EXPECT_EQ(CVX_GetColorAtHistory(0, 0), 0);
}

TEST_F(SamplingTest, MissingSourcesGiveZero) {
    // Empty, out-of-range and not picture-sized layers.
    CVX_CreateLayer(3, 2, 2);
    fillLayer(3, {0xFF00, 0xFF00, 0xFF00, 0xFFFF});
    for (int32_t layer : {-1, 2, 3, 64, INT32_MAX})
        EXPECT_EQ(CVX_GetColorAtLayer(0, 0, layer), 0) << layer;
    EXPECT_EQ(CVX_GetColorAtTrace(0, 0), 0); // no layer 0
    EXPECT_EQ(CVX_GetColorAt(0, 0, nullptr), 0);
    // A current layer that is not picture-sized.
    CVX_SetLayer(3);
    EXPECT_EQ(CVX_GetColorAtSurface(0, 0), 0);
    EXPECT_EQ(CVX_GetRed64(0, 0), 0);
    // No current layer after a create, then no picture at all.
    CVX_CreateImage(nullptr, 6, 4, 16, 0);
    CVX_CreateLayer(1, 6, 4);
    EXPECT_EQ(CVX_GetColorAtSurface(0, 0), 0);
    EXPECT_EQ(CVX_GetAlpha64(0, 0), 0);
    CVX_DeleteImage();
    const std::vector<uint16_t> buf(6 * 4 * 4, 0xFFFF);
    EXPECT_EQ(CVX_GetColorAt(0, 0, buf.data()), 0);
    EXPECT_EQ(CVX_GetColorAtUnderLayer(0, 0), 0);
    EXPECT_EQ(CVX_GetColorAtHistory(0, 0), 0);
    // A 0 x 0 picture has no pixel to clamp to.
    CVX_CreateImage(nullptr, 0, 0, 16, 0);
    EXPECT_EQ(CVX_GetColorAt(-1, -1, buf.data()), 0);
    EXPECT_EQ(CVX_GetColorAtUnderLayer(0, 0), 0);
}

} // namespace
} // namespace cvx::test
