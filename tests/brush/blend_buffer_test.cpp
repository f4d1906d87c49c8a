// Blend-buffer copies (tint, opaque outside, clipping, every source) and filters.
#include <cstring>
#include <vector>

#include "brush_fixture.h"

namespace cvx::test {
namespace {

class BlendBufferTest : public BrushTest {
  protected:
    // An 8 x 6 picture with dab limit 8, brush size 4, blending on, primary (10, 20, 30);
    // layer 1 current with pixel (x, y) = (x * 0x100 + 0x10, y * 0x100 + 0x20, 0x30, 0xFFFF).
    void SetUp() override {
        BrushTest::SetUp();
        picture(8, 6, 8);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                setPixel(1, x, y, coded(x, y));
        ASSERT_EQ(CVX_SetSize(4), 4);
        CVX_SetBlendStrength(128);
        CVX_SetColor(10, 20, 30);
        fillBlend(kMarker);
    }

    static Px coded(int32_t x, int32_t y) {
        return {static_cast<uint16_t>(x * 0x100 + 0x10), static_cast<uint16_t>(y * 0x100 + 0x20),
                0x30, 0xFFFF};
    }
    // What a copy with tint 0 makes of an opaque picture pixel: colour + 1, alpha kept.
    static Px copied(Px p) {
        return {static_cast<uint16_t>(p[0] + 1), static_cast<uint16_t>(p[1] + 1),
                static_cast<uint16_t>(p[2] + 1), p[3]};
    }

    static constexpr Px kMarker = {111, 222, 333, 444};

    static uint16_t* blendAt(int32_t r, int32_t c) {
        return &state().brushResources.blendBuffer[(static_cast<std::size_t>(r) * limit() + c) * 4];
    }
    static Px blendPx(int32_t r, int32_t c) {
        const uint16_t* p = blendAt(r, c);
        return {p[0], p[1], p[2], p[3]};
    }
    static void setBlendPx(int32_t r, int32_t c, Px v) { std::memcpy(blendAt(r, c), v.data(), 8); }
    static void fillBlend(Px v) {
        for (int32_t r = 0; r < limit(); ++r)
            for (int32_t c = 0; c < limit(); ++c)
                setBlendPx(r, c, v);
    }
    static std::vector<uint16_t> blendCopy() {
        const auto& b = state().brushResources.blendBuffer;
        return {b.data(), b.data() + b.size()};
    }
};

TEST_F(BlendBufferTest, TintAndOpaqueTable) {
    const struct {
        Px source;
        int32_t tint, opaque;
        Px expect;
    } cases[] = {
        {{65535, 255, 0, 65535}, 0, 0, {65280, 256, 1, 65535}}, // +1, capped at 65280
        {{65280, 0, 0, 65280}, 0, 1, {65280, 1, 1, 65280}},
        {{0x8000, 0, 0xFFFF, 0xFFFF}, 64, 0, {25217, 1281, 51072, 65535}},
        {{0x8000, 0, 0xFFFF, 0xFFFF}, 64, 1, {25217, 1281, 51072, 65535}},
        {{0x8000, 0x4000, 0, 0x1000}, 256, 0, {2561, 5121, 7681, 65535}},  // the primary + 1
        {{0x8000, 0x4000, 0, 0x1000}, 300, 0, {2561, 5121, 7681, 65535}},  // tint held at 256
        {{0x8000, 0x4000, 0, 0x1000}, -9, 0, {0x8001, 0x4001, 1, 0x1000}}, // tint held at 0
        // Transparent source pixels take the primary colour; alpha (s' & 255) x 256 with
        // opaque outside, (s & 255) x 256 without.
        {{500, 600, 700, 0}, 0, 1, {2560, 5120, 7680, 0}},
        {{500, 600, 700, 0}, 64, 1, {2560, 5120, 7680, 49152}},
        {{500, 600, 700, 0}, 64, 0, {2560, 5120, 7680, 16384}},
        {{500, 600, 700, 0}, 64, 0x100, {2560, 5120, 7680, 16384}}, // the flag's low byte
        {{500, 600, 700, 0}, 256, 0, {2560, 5120, 7680, 0}},
        {{500, 600, 700, 0}, 0, 0, {2560, 5120, 7680, 0}},
    };
    for (const auto& c : cases) {
        fillLayer(1, c.source);
        fillBlend(kMarker);
        ASSERT_EQ(CVX_CopyBlendBufferSurface(4, 3, c.tint, c.opaque), 1);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 4; ++col)
                ASSERT_EQ(blendPx(r, col), c.expect) << c.tint << " " << c.opaque;
        EXPECT_EQ(blendPx(0, 4), kMarker); // beyond the size: untouched
        EXPECT_EQ(blendPx(4, 0), kMarker);
    }
}

TEST_F(BlendBufferTest, BoxIsCentredAndClippedToThePicture) {
    // Inside: (4, 3) with size 4 covers columns 2..5 and rows 1..4.
    ASSERT_EQ(CVX_CopyBlendBufferSurface(4, 3, 0, 0), 1);
    EXPECT_EQ(blendPx(0, 0), copied(coded(2, 1)));
    EXPECT_EQ(blendPx(3, 3), copied(coded(5, 4)));

    // Top-left corner: the part outside keeps its colour with alpha 0, or 65535 opaque.
    for (int32_t opaque : {0, 1}) {
        fillBlend(kMarker);
        ASSERT_EQ(CVX_CopyBlendBufferSurface(0, 0, 0, opaque), 1);
        const uint16_t outside = opaque ? 65535 : 0;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c) {
                const Px expect =
                    (r < 2 || c < 2) ? Px{111, 222, 333, outside} : copied(coded(c - 2, r - 2));
                EXPECT_EQ(blendPx(r, c), expect) << r << "," << c;
            }
        EXPECT_EQ(blendPx(0, 4), kMarker);
    }

    // Right edge: (7, 3) covers columns 5..8; column 8 is outside.
    fillBlend(kMarker);
    ASSERT_EQ(CVX_CopyBlendBufferSurface(7, 3, 0, 1), 1);
    EXPECT_EQ(blendPx(1, 2), copied(coded(7, 2)));
    EXPECT_EQ(blendPx(1, 3), (Px{111, 222, 333, 65535}));

    // A box ending exactly at the right and bottom edges is not clipped: every used pixel
    // comes from the picture and no other alpha is touched.
    fillBlend(kMarker);
    ASSERT_EQ(CVX_CopyBlendBufferSurface(6, 4, 0, 1), 1);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(blendPx(r, c), copied(coded(4 + c, 2 + r)));
    EXPECT_EQ(blendPx(0, 4), kMarker);

    // Wholly outside: only the outside alpha is written.
    fillBlend(kMarker);
    ASSERT_EQ(CVX_CopyBlendBufferSurface(INT32_MAX, INT32_MIN, 0, 1), 1);
    EXPECT_EQ(blendPx(3, 3), (Px{111, 222, 333, 65535}));
}

TEST_F(BlendBufferTest, EachVariantReadsItsOwnSource) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(16);
    CVX_CreateLayer(0, 8, 6);
    fillLayer(0, {0x0100, 0x0100, 0x0100, 0xFFFF});
    CVX_CreateLayer(2, 8, 6);
    fillLayer(2, {0x0200, 0x0200, 0x0200, 0xFFFF});
    CVX_SetLayer(2);
    CVX_SetLayer(1); // the back buffer now holds layer 1 as coded
    fillLayer(1, {0x0300, 0x0300, 0x0300, 0xFFFF});
    std::vector<uint8_t> caller(8 * 6 * 8 + 1); // at an odd address
    const uint16_t px[4] = {0x0400, 0x0400, 0x0400, 0xFFFF};
    for (std::size_t i = 0; i < 48; ++i)
        std::memcpy(caller.data() + 1 + i * 8, px, 8);

    const auto first = [] { return blendPx(0, 0)[0]; };
    ASSERT_EQ(CVX_CopyBlendBufferTrace(4, 3, 0), 1);
    EXPECT_EQ(first(), 0x0101);
    ASSERT_EQ(CVX_CopyBlendBufferLayer(2, 4, 3, 0), 1);
    EXPECT_EQ(first(), 0x0201);
    ASSERT_EQ(CVX_CopyBlendBufferSurface(4, 3, 0, 0), 1);
    EXPECT_EQ(first(), 0x0301);
    ASSERT_EQ(CVX_DoCopyBlendBuffer(4, 3, caller.data() + 1, 0, 0), 1);
    EXPECT_EQ(first(), 0x0401);
    ASSERT_EQ(CVX_CopyBlendBufferHistory(4, 3, 0), 1);
    EXPECT_EQ(blendPx(0, 0), copied(coded(2, 1)));
    fillBlend(kMarker);
    ASSERT_EQ(CVX_CopyBlendBufferUnderLayer(4, 3, 0), 1);
    EXPECT_EQ(blendPx(0, 0), copied(coded(2, 1)));

    // The layer and history copies take opaque outside off; the others as given.
    ASSERT_EQ(CVX_CopyBlendBufferLayer(2, 0, 0, 0), 1);
    EXPECT_EQ(blendPx(0, 0)[3], 0);
    ASSERT_EQ(CVX_DoCopyBlendBuffer(0, 0, caller.data() + 1, 0, 1), 1);
    EXPECT_EQ(blendPx(0, 0)[3], 65535);
}

TEST_F(BlendBufferTest, NothingHappensWithoutStrengthSourceOrUsableBuffer) {
    const std::vector<uint16_t> caller(8 * 6 * 4, 0x1234);
    const auto all = [&] {
        return CVX_CopyBlendBufferSurface(4, 3, 0, 1) + CVX_CopyBlendBufferLayer(1, 4, 3, 0) +
               CVX_CopyBlendBufferHistory(4, 3, 0) + CVX_CopyBlendBufferUnderLayer(4, 3, 0) +
               CVX_CopyBlendBufferTrace(4, 3, 0) + CVX_DoCopyBlendBuffer(4, 3, caller.data(), 0, 1);
    };
    CVX_CreateLayer(0, 8, 6);
    const std::vector<uint16_t> before = blendCopy();
    CVX_SetBlendStrength(0);
    EXPECT_EQ(all(), 0);
    EXPECT_EQ(blendCopy(), before);
    CVX_SetBlendStrength(128);

    // Missing or ill-sized sources, each alone.
    CVX_CreateLayer(3, 2, 2);
    for (int32_t layer : {-1, 3, 5, 64, INT32_MIN})
        EXPECT_EQ(CVX_CopyBlendBufferLayer(layer, 4, 3, 0), 0) << layer;
    EXPECT_EQ(CVX_DoCopyBlendBuffer(4, 3, nullptr, 0, 0), 0);
    CVX_DeleteLayer(0);
    EXPECT_EQ(CVX_CopyBlendBufferTrace(4, 3, 0), 0);
    CVX_SetLayer(3); // not picture-sized
    EXPECT_EQ(CVX_CopyBlendBufferSurface(4, 3, 0, 0), 0);
    state().history.backPixels.reset();
    EXPECT_EQ(CVX_CopyBlendBufferHistory(4, 3, 0), 0);
    EXPECT_EQ(blendCopy(), before);

    // Sizes the buffer cannot hold.
    CVX_CreateLayer(0, 8, 6);
    CVX_SetLayer(1);
    for (int32_t size : {0, -3, 9}) {
        brush().size = size;
        EXPECT_EQ(CVX_CopyBlendBufferLayer(0, 4, 3, 0), 0) << size;
        EXPECT_EQ(CVX_DoCopyBlendBuffer(4, 3, caller.data(), 0, 1), 0) << size;
        CVX_FilterBlendBuffer(290, 0);
        EXPECT_EQ(blendCopy(), before);
    }
    brush().size = 4;
    state().brushResources.blendBuffer.allocate(7 * 7 * 4); // not dab limit squared
    EXPECT_EQ(CVX_CopyBlendBufferLayer(0, 4, 3, 0), 0);
    CVX_FilterBlendBuffer(290, 0);
    EXPECT_EQ(blendCopy(), std::vector<uint16_t>(7 * 7 * 4, 0));

    // No picture, and a 0 x 0 one.
    CVX_DeleteImage();
    EXPECT_EQ(all(), 0);
    CVX_CreateImage(nullptr, 0, 0, 8, 0);
    CVX_SetSize(4);
    EXPECT_EQ(CVX_DoCopyBlendBuffer(0, 0, caller.data(), 0, 1), 0);
}

TEST_F(BlendBufferTest, FiltersChangeColourOfTheUsedPartOnly) {
    const struct {
        int32_t filter, amount;
        Px in, out;
    } cases[] = {
        {291, 50, {32766, 32767, 32768, 1000}, {0, 32767, 32768, 1000}},
        {291, 50, {0, 65535, 1, 0}, {0, 65535, 0, 0}},
        {292, 50, {32766, 32767, 32768, 65535}, {32766, 32767, 65280, 65535}},
        {292, 0, {0, 1, 65535, 7}, {0, 65280, 65280, 7}},
        {291, 100, {65534, 65535, 0, 9}, {0, 65535, 0, 9}}, // t = 65535
        {291, 200, {65534, 65535, 0, 9}, {0, 0, 0, 9}},     // t above every channel
        {292, -1, {0, 1, 2, 9}, {65280, 65280, 65280, 9}},  // t below every channel
        {290, 0, {0, 1000, 65535, 1234}, {65535, 64535, 0, 1234}},
        {289, 0, {1, 2, 4, 4321}, {2, 2, 2, 4321}},
        {289, 0, {65535, 65535, 65534, 0}, {65534, 65534, 65534, 0}},
        {288, 50, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {293, 50, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0, 50, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        fillBlend(c.in);
        CVX_FilterBlendBuffer(c.filter, c.amount);
        EXPECT_EQ(blendPx(0, 0), c.out) << c.filter << " " << c.amount;
        EXPECT_EQ(blendPx(3, 3), c.out) << c.filter << " " << c.amount;
        EXPECT_EQ(blendPx(3, 4), c.in); // outside the used part
        EXPECT_EQ(blendPx(4, 0), c.in);
    }
    CVX_FilterBlendBuffer(291, INT32_MAX); // no overflow in t
    EXPECT_EQ(blendPx(0, 0), (Px{0, 0, 0, 4}));
}

} // namespace
} // namespace cvx::test
