// Display rendering: background, layers, paint layer, masks, tracing, selection tint, zoom,
// clipping and the host buffer's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "cpu_levels.h"
#include "engine/blend_modes.h"
#include "engine/compositing.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "layer_contents.h"
#include "png_writer.h"

namespace {

using Px = std::array<uint16_t, 4>;
using Bgr = std::array<uint8_t, 3>;

class Render : public cvxtest::EngineTest {
  protected:
    int W = 96, H = 64;
    void SetUp() override {
        EngineTest::SetUp();
        picture(96, 64);
    }
    void picture(int w, int h, int dabLimit = 8) {
        W = w, H = h;
        CVX_CreateImage(nullptr, W, H, dabLimit, 0);
        CVX_SetViewSize(4000, 4000);
        CVX_EnableMask(0);
        CVX_DisplayMask(0);
        make(1, {65535, 65535, 65535, 65535});
        CVX_SetLayer(1);
    }
    static cvx::LayerRecord& layer(int n) { return cvx::state().layers.slots[n]; }
    void fillRect(int n, int x0, int y0, int x1, int y1, Px p) {
        auto& l = n < 0 ? cvx::state().layers.paint : layer(n);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                std::memcpy(l.pixels.data() + (y * l.width + x) * 4, p.data(), 8);
    }
    void make(int n, Px p, const char* mode = "Normal", int percent = 100, int visible = 1) {
        ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
        fillRect(n, 0, 0, W, H, p);
        CVX_SetLayerOptions(n, visible, 0, percent, mode);
    }
    // Renders into a buffer of `cols` x `rows` pixels (plus padding) filled with 0xEE.
    struct Out {
        std::vector<uint8_t> bytes;
        int stride;
        Bgr at(int i, int j) const {
            return {bytes[j * stride + i * 3], bytes[j * stride + i * 3 + 1],
                    bytes[j * stride + i * 3 + 2]};
        }
        bool untouched(int i, int j) const { return at(i, j) == Bgr{0xEE, 0xEE, 0xEE}; }
    };
    Out render(int x, int y, int w, int h, int cols, int rows, int pad = 0) {
        Out o{std::vector<uint8_t>(static_cast<std::size_t>(cols * 3 + pad) * rows, 0xEE),
              cols * 3 + pad};
        CVX_Render(o.bytes.data(), o.stride, x, y, w, h);
        return o;
    }
    Out renderAll() { return render(0, 0, W, H, W, H); }
    // Drops every layer's coverage map, so the next render works it out from the pixels.
    static void forgetCoverage() {
        for (auto& l : cvx::state().layers.slots)
            l.pixels.markAllStale();
        cvx::state().layers.paint.pixels.markAllStale();
    }
};

constexpr Bgr kWhite{255, 255, 255};

TEST_F(Render, BackgroundInBlueGreenRedHighBytes) {
    fillRect(1, 0, 0, W, H, {0x1234, 0x56FF, 0x9ABC, 0});
    const Out o = renderAll();
    EXPECT_EQ(o.at(0, 0), (Bgr{0x9A, 0x56, 0x12}));
    EXPECT_EQ(o.at(W - 1, H - 1), (Bgr{0x9A, 0x56, 0x12}));
}

TEST_F(Render, CheckerboardWhereTheBackgroundIsHiddenOrMissing) {
    CVX_SetLayerOptions(1, 0, 0, 100, "Normal");
    Out o = renderAll();
    EXPECT_EQ(o.at(0, 0), kWhite);
    EXPECT_EQ(o.at(31, 31), kWhite);
    EXPECT_EQ(o.at(32, 0), (Bgr{159, 159, 159}));
    EXPECT_EQ(o.at(0, 32), (Bgr{159, 159, 159}));
    EXPECT_EQ(o.at(32, 32), kWhite);
    // Squares keep their size in picture pixels when reduced.
    CVX_SetScale(1, 2);
    o = render(0, 0, W, H, W / 2, H / 2);
    EXPECT_EQ(o.at(15, 0), kWhite);
    EXPECT_EQ(o.at(16, 0), (Bgr{159, 159, 159}));
    // Enlarged by 3 from picture (20, 10): display (i, j) shows picture (20 + i / 3,
    // 10 + j / 3), so the squares change at display column 36 (picture 32) and row 66.
    CVX_SetScale(3, 1);
    o = render(20, 10, 40, 30, 120, 90);
    EXPECT_EQ(o.at(35, 0), kWhite);               // picture (31, 10)
    EXPECT_EQ(o.at(36, 0), (Bgr{159, 159, 159})); // (32, 10)
    EXPECT_EQ(o.at(0, 65), kWhite);               // (20, 31)
    EXPECT_EQ(o.at(0, 66), (Bgr{159, 159, 159})); // (20, 32)
    EXPECT_EQ(o.at(36, 66), kWhite);              // (32, 32)
    EXPECT_EQ(o.at(119, 89), kWhite);             // (59, 39)
    // Slot 1 without pixels: the checkerboard under the current layer.
    CVX_SetScale(1, 1);
    make(2, {0, 0, 0, 0});
    CVX_SetLayer(2);
    CVX_DeleteLayer(1);
    o = renderAll();
    EXPECT_EQ(o.at(0, 0), kWhite);
    EXPECT_EQ(o.at(40, 0), (Bgr{159, 159, 159}));
}

TEST_F(Render, TransparentAndZeroOpacityLayersStillPassTheColourThroughTheMix) {
    fillRect(1, 0, 0, W, H, {65280, 65280, 65280, 65535});
    make(2, {0, 0, 0, 65535}, "Normal", 0);
    EXPECT_EQ(renderAll().at(5, 5), (Bgr{254, 254, 254}));
    make(2, {0, 0, 0, 0});
    EXPECT_EQ(renderAll().at(5, 5), (Bgr{254, 254, 254}));
}

TEST_F(Render, PaintLayerSitsDirectlyAboveTheCurrentLayer) {
    make(2, {0, 0, 0, 0});
    make(3, {0, 0, 0, 0});
    fillRect(3, 0, 0, W / 2, H, {65535, 0, 0, 65535}); // red over the left half
    CVX_SetLayer(2);
    ASSERT_EQ(CVX_CreatePaintLayer(100, "Normal"), 0);
    fillRect(-1, 0, 0, W, H, {0, 0, 65535, 65535}); // blue stroke everywhere
    Out o = renderAll();
    EXPECT_EQ(o.at(10, 10), (Bgr{0, 0, 255}));
    EXPECT_EQ(o.at(70, 10), (Bgr{255, 0, 0}));
    // A hidden current layer hides the stroke too.
    CVX_SetLayerOptions(2, 0, 0, 100, "Normal");
    o = renderAll();
    EXPECT_EQ(o.at(70, 10), kWhite);
    EXPECT_EQ(o.at(10, 10), (Bgr{0, 0, 255}));
}

TEST_F(Render, LayerMaskMasksTheLayerBelowAndThePaintLayer) {
    make(2, {0, 0, 0, 65535});
    make(3, {0, 0, 0, 65535}, "Layer Mask");
    fillRect(3, 0, 0, W / 2, H, {65535, 65535, 65535, 0}); // white (alpha ignored): shows
    CVX_SetLayer(2);
    ASSERT_EQ(CVX_CreatePaintLayer(100, "Normal"), 0);
    fillRect(-1, 0, 0, W, 1, {0, 65535, 0, 65535}); // green stroke in row 0
    Out o = renderAll();
    EXPECT_EQ(o.at(10, 10), (Bgr{0, 0, 0}));
    EXPECT_EQ(o.at(70, 10), kWhite); // masked away; the mask layer itself is not seen
    EXPECT_EQ(o.at(10, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(o.at(70, 0), kWhite);
    CVX_SetLayerOptions(3, 0, 0, 100, "Layer Mask"); // hidden: no mask
    o = renderAll();
    EXPECT_EQ(o.at(70, 10), (Bgr{0, 0, 0}));
    EXPECT_EQ(o.at(70, 0), (Bgr{0, 255, 0}));
}

// The layer above masks the rendered layer only while each of its conditions holds.
TEST_F(Render, LayerMaskConditions) {
    const char* variants[] = {"all conditions", "not below top", "other mode", "no pixels",
                              "hidden"};
    for (const std::string what : variants) {
        picture(96, 64);
        make(4, {0, 0, 0, 65535});
        make(5, {0, 0, 0, 65535}, "Layer Mask"); // black mask: nothing of layer 4
        CVX_SetLayer(1);
        if (what == "not below top") cvx::state().picture.topLayer = 4;
        if (what == "other mode") CVX_SetLayerOptions(5, 1, 0, 0, "Normal");
        if (what == "no pixels") {
            CVX_DeleteLayer(5);
            cvx::state().picture.topLayer = 5;
        }
        if (what == "hidden") CVX_SetLayerOptions(5, 0, 0, 100, "Layer Mask");
        EXPECT_EQ(renderAll().at(1, 1), what == "all conditions" ? kWhite : (Bgr{0, 0, 0})) << what;
    }
}

TEST_F(Render, Texturize3ShowsOpaqueOnlyWhileCurrent) {
    make(2, {0, 40000, 0, 0}, "Texturize3");
    make(3, {0, 0, 0, 0});
    CVX_SetLayer(2);
    EXPECT_EQ(renderAll().at(3, 3), (Bgr{0, 156, 0}));
    CVX_SetLayer(3);
    EXPECT_EQ(renderAll().at(3, 3), kWhite);
}

TEST_F(Render, TracingMixesTheTraceLayerAtHalf) {
    make(0, {0, 0, 0, 12345});
    EXPECT_EQ(renderAll().at(0, 0), kWhite);
    EXPECT_EQ(CVX_SetTracingMode(0x201), 1);
    EXPECT_EQ(renderAll().at(0, 0), (Bgr{127, 127, 127}));
    // On 16-bit channels, before narrowing, and without wrapping: red (65535 + 65535) >> 1,
    // green (255 + 511) >> 1 = 383 (byte 1), blue (40000 + 20001) >> 1 = 30000 (byte 117).
    fillRect(0, 1, 0, 2, 1, {65535, 255, 40000, 0});
    fillRect(1, 1, 0, 2, 1, {65535, 511, 20001, 65535});
    EXPECT_EQ(renderAll().at(1, 0), (Bgr{117, 1, 255}));
    CVX_DeleteLayer(0);
    EXPECT_EQ(renderAll().at(0, 0), kWhite);
}

TEST_F(Render, SelectionTint) {
    CVX_EnableMask(1);
    CVX_DisplayMask(1);
    CVX_ClearMask(65280, 65280, 65280); // nothing selected
    Out o = renderAll();
    EXPECT_EQ(o.at(0, 0), (Bgr{127, 127, 127}));
    EXPECT_EQ(o.at(32, 0), (Bgr{231, 127, 127}));
    CVX_ClearMask(0, 0, 0); // everything selected
    fillRect(1, 0, 0, W, H, {65280, 65280, 65280, 65535});
    EXPECT_EQ(renderAll().at(32, 0), (Bgr{254, 254, 254}));
    CVX_EnableMask(0); // shown but not enabled: no tint
    CVX_ClearMask(65280, 65280, 65280);
    EXPECT_EQ(renderAll().at(32, 0), (Bgr{255, 255, 255}));

    // Worked pixels over (65280, 32768, 16384). At m = 49152 (t = 16383) on an odd square:
    // blue = ((53247 x 16383) >> 8 = 3407600, plus (49152 x 16384) >> 8 = 3145728) >> 16 = 99,
    // green = (49152 x 32768) >> 24 = 96, red = (49152 x 65280) >> 24 = 191; on an even square
    // blue = 3145728 >> 16 = 48. m = 1000 counts as 32767 (t = 32768): blue 135 odd, 31 even,
    // green 63, red 127.
    fillRect(1, 0, 0, W, H, {65280, 32768, 16384, 65535});
    auto& mask = cvx::state().selection.mask;
    mask[0] = mask[32] = 49152;
    mask[1] = mask[33] = 1000;
    CVX_EnableMask(1);
    const Out t = renderAll();
    EXPECT_EQ(t.at(32, 0), (Bgr{99, 96, 191}));
    EXPECT_EQ(t.at(0, 0), (Bgr{48, 96, 191}));
    EXPECT_EQ(t.at(33, 0), (Bgr{135, 63, 127}));
    EXPECT_EQ(t.at(1, 0), (Bgr{31, 63, 127}));
}

// Each picture pixel gets its own colour so the mapping can be read back.
void coordinateColours(cvx::LayerRecord& l) {
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            uint16_t* p = l.pixels.data() + (y * l.width + x) * 4;
            p[0] = static_cast<uint16_t>(x << 8);
            p[1] = static_cast<uint16_t>(y << 8);
            p[2] = 0;
        }
}

TEST_F(Render, EnlargedViewRepeatsEachPixel) {
    coordinateColours(layer(1));
    CVX_SetScale(3, 1);
    CVX_SetViewSize(25, 40);
    const Out o = render(5, 7, 10, 10, 32, 32);
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            if (i < 25 && j < 30)
                ASSERT_EQ(o.at(i, j), (Bgr{0, uint8_t(7 + j / 3), uint8_t(5 + i / 3)}))
                    << i << "," << j;
            else
                ASSERT_TRUE(o.untouched(i, j)) << i << "," << j;
        }
}

TEST_F(Render, ReducedViewSamplesEveryNthPixel) {
    picture(128, 128);
    coordinateColours(layer(1));
    CVX_SetScale(1, 4);
    CVX_SetViewSize(20, 100);
    const Out o = render(3, 2, 100, 100, 30, 30);
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i) {
            if (i < 20 && j < 25)
                ASSERT_EQ(o.at(i, j), (Bgr{0, uint8_t(2 + 4 * j), uint8_t(3 + 4 * i)}))
                    << i << "," << j;
            else
                ASSERT_TRUE(o.untouched(i, j)) << i << "," << j;
        }
    CVX_SetScale(2, 2); // equal factors: 1:1
    EXPECT_EQ(render(3, 2, 10, 10, 12, 12).at(9, 9), (Bgr{0, 11, 12}));
}

TEST_F(Render, ClippingAndBufferBounds) {
    coordinateColours(layer(1));
    // Right and bottom edges clip the rectangle.
    Out o = render(90, 60, 20, 20, 10, 10, 4);
    EXPECT_EQ(o.at(5, 3), (Bgr{0, 63, 95}));
    EXPECT_TRUE(o.untouched(6, 0));
    EXPECT_TRUE(o.untouched(0, 4));
    for (int j = 0; j < 10; ++j)
        for (int b = 30; b < 34; ++b)
            ASSERT_EQ(o.bytes[j * o.stride + b], 0xEE); // padding
    // A negative x starts at 0 without shrinking the width.
    o = render(-10, 0, 20, 1, 30, 1);
    EXPECT_EQ(o.at(19, 0), (Bgr{0, 0, 19}));
    EXPECT_TRUE(o.untouched(20, 0));
    // Outside the picture: nothing.
    o = render(200, 0, 20, 20, 4, 4);
    EXPECT_TRUE(o.untouched(0, 0));
    // Negative stride: rows go upwards from the given address.
    std::vector<uint8_t> buf(4 * 3 * 3, 0xEE);
    CVX_Render(buf.data() + 2 * 12, -12, 0, 0, 4, 3);
    EXPECT_EQ(buf[0 * 12 + 3 * 3 + 2], 3); // last buffer row shows picture row 2
    EXPECT_EQ(buf[0 * 12 + 3 * 3 + 1], 2);
    EXPECT_EQ(buf[2 * 12 + 1], 0);
}

TEST_F(Render, BadArgumentsDrawNothing) {
    struct Setting {
        int sx, sy, x, y, w, h;
    };
    const Setting bad[] = {
        {-1, 0, 0, 0, 10, 10}, {0, -1, 0, 0, 10, 10},           {1, 1, INT_MAX - 5, 0, INT_MAX, 10},
        {1, 1, 0, 0, -5, 10},  {1, 1, 0, INT_MAX, 10, INT_MAX}, {INT_MIN, INT_MAX, 0, 0, 10, 10},
    };
    for (const Setting& s : bad) {
        CVX_SetScale(s.sx, s.sy);
        const Out o = render(s.x, s.y, s.w, s.h, 4, 4);
        EXPECT_TRUE(o.untouched(0, 0)) << s.sx << " " << s.sy << " " << s.x;
    }
    // A huge enlargement is limited by the view size and does not overflow.
    CVX_SetScale(INT_MAX, 1);
    CVX_SetViewSize(4, 4);
    EXPECT_EQ(render(0, 0, W, H, 4, 4).at(3, 3), kWhite);
    CVX_SetScale(1, 1);
    CVX_Render(nullptr, 0, 0, 0, W, H);
    CVX_SetViewSize(0, 10);
    EXPECT_TRUE(render(0, 0, W, H, 4, 4).untouched(0, 0));
    CVX_SetViewSize(4, 4);
    // A current layer of another size than the picture: nothing.
    ASSERT_EQ(CVX_CreateLayer(2, W + 1, H), 1);
    CVX_SetLayer(2);
    EXPECT_TRUE(render(0, 0, W, H, 4, 4).untouched(0, 0));
    // Another-size slot that is not current is skipped.
    CVX_SetLayer(1);
    EXPECT_EQ(render(0, 0, W, H, 4, 4).at(0, 0), kWhite);
    // No current layer after a new picture.
    CVX_CreateImage(nullptr, W, H, 8, 0);
    ASSERT_EQ(CVX_CreateLayer(1, W, H), 1);
    EXPECT_TRUE(render(0, 0, W, H, 4, 4).untouched(0, 0));
}

// The whole display against a per-pixel rendering built from the scalar compositing oracle.
struct Oracle {
    static Bgr pixel(int px, int py) {
        const auto& s = cvx::state();
        const auto& pic = s.picture;
        const std::size_t at = static_cast<std::size_t>(py * pic.width + px) * 4;
        uint32_t r[3];
        const auto& bg = s.layers.slots[1];
        const bool odd = (((px >> 5) + (py >> 5)) & 1) != 0;
        if (bg.hasPixels() && bg.visible)
            for (int c = 0; c < 3; ++c)
                r[c] = bg.pixels[at + c];
        else
            r[0] = r[1] = r[2] = odd ? 40959 : 65535;
        bool pending = s.layers.paint.hasPixels();
        for (int i = 1; i <= pic.topLayer; ++i) {
            const auto& l = s.layers.slots[i];
            if (!l.hasPixels() || (i > 1 && !l.visible)) continue;
            const uint16_t* mask = nullptr;
            if (i < pic.topLayer && s.layers.slots[i + 1].blendMode == 35 &&
                s.layers.slots[i + 1].hasPixels() && s.layers.slots[i + 1].visible)
                mask = s.layers.slots[i + 1].pixels.data() + at;
            if (i > 1)
                cvx::reference::compositeOverOpaque(l.blendMode, l.pixels.data() + at, mask,
                                                    l.opacity, i == pic.currentNumber, r);
            if (pending && &l == pic.current) {
                pending = false;
                const auto& p = s.layers.paint;
                cvx::reference::compositeOverOpaque(p.blendMode, p.pixels.data() + at, mask,
                                                    p.opacity, i == pic.currentNumber, r);
            }
        }
        const auto& t = s.layers.slots[0];
        if (pic.tracing && t.hasPixels())
            for (int c = 0; c < 3; ++c)
                r[c] = (t.pixels[at + c] + r[c]) >> 1;
        if (s.selection.shown && s.selection.enabled) {
            uint32_t m = s.selection.mask[py * pic.width + px];
            if (m < 32767) m = 32767;
            const uint32_t g = odd ? 53247 : 0;
            return {uint8_t((((g * (65535 - m)) >> 8) + ((m * r[2]) >> 8)) >> 16),
                    uint8_t((m * r[1]) >> 24), uint8_t((m * r[0]) >> 24)};
        }
        return {uint8_t(r[2] >> 8), uint8_t(r[1] >> 8), uint8_t(r[0] >> 8)};
    }
};

TEST_F(Render, EqualsThePerPixelOracleOnRandomLayers) {
    picture(300, 40); // rows longer than one segment
    std::mt19937 rng(99);
    const uint16_t edges[] = {0, 1, 255, 8191, 12287, 32767, 32768, 36862, 65280, 65534, 65535};
    auto value = [&]() -> uint16_t {
        return (rng() & 1) ? edges[rng() % std::size(edges)] : static_cast<uint16_t>(rng());
    };
    for (int round = 0; round < 12; ++round) {
        for (int n = 0; n <= 9; ++n) {
            ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
            for (auto* p = layer(n).pixels.data();
                 p != layer(n).pixels.data() + layer(n).pixels.size(); ++p)
                *p = value();
            int mode = static_cast<int>(rng() % cvx::blend::kModeCount);
            int percent = static_cast<int>(rng() % 101);
            if (n > 1 && rng() % 3 == 0) {
                // An opaque Normal stretch in every row hides what lies below it.
                mode = 0;
                percent = 100;
                const int from = static_cast<int>(rng() % W),
                          to = from + static_cast<int>(rng() % W);
                for (int y = 0; y < H; ++y)
                    for (int x = from; x < std::min(to, W); ++x)
                        layer(n).pixels[(y * W + x) * 4 + 3] = 65535;
            }
            CVX_SetLayerOptions(n, rng() % 5 != 0, 0, percent, cvx::blendModeName(mode));
        }
        CVX_SetLayerOptions(1, rng() & 1, 0, 100, "Normal");
        CVX_SetLayer(2 + static_cast<int>(rng() % 7));
        CVX_DeletePaintLayer();
        if (rng() & 1) {
            CVX_CreatePaintLayer(static_cast<int>(rng() % 101),
                                 cvx::blendModeName(rng() % cvx::blend::kModeCount));
            auto& p = cvx::state().layers.paint;
            for (std::size_t i = 0; i < p.pixels.size(); ++i)
                p.pixels[i] = value();
        }
        CVX_SetTracingMode(rng() & 1);
        CVX_EnableMask(rng() & 1);
        CVX_DisplayMask(rng() & 1);
        auto& m = cvx::state().selection.mask;
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = value();
        for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
            const cvx::test::ScopedCpuLevel scoped(level);
            const Out o = renderAll();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(o.at(x, y), Oracle::pixel(x, y))
                        << "round " << round << " at " << x << "," << y << " level "
                        << cvx::platform::cpu::levelName(level);
        }
    }
}

// Every content at 1, 2 and 7 threads and every processor level equals the per-pixel rule,
// at 1:1 and in the 1:3 view; enlarged and reduced views at 2 and 7 threads equal the
// one-thread render.
TEST_F(Render, EqualsThePerPixelOracleOnEveryContentAtEveryThreadCount) {
    picture(300, 120);
    std::mt19937 rng(7);
    for (const cvxtest::Content content :
         {cvxtest::Content::pattern, cvxtest::Content::partial, cvxtest::Content::sparse})
        for (int round = 0; round < 4; ++round) {
            for (int n = 0; n <= 9; ++n) {
                ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
                cvxtest::fillContent(layer(n), content, rng);
                // Mostly Normal at full opacity (the fast paths), some other modes and
                // opacities, opacity 0, and now and then a layer mask.
                int mode = 0, percent = 100;
                const uint32_t pick = rng() % 8;
                if (pick == 0) mode = static_cast<int>(rng() % cvx::blend::kModeCount);
                if (pick == 1) percent = static_cast<int>(rng() % 100);
                if (pick == 2) percent = 0;
                if (pick == 3 && n > 2) mode = 35;
                CVX_SetLayerOptions(n, rng() % 6 != 0, 0, percent, cvx::blendModeName(mode));
            }
            CVX_SetLayerOptions(1, round != 1, 0, 100, "Normal");
            CVX_SetLayer(2 + static_cast<int>(rng() % 7));
            CVX_DeletePaintLayer();
            if (round >= 2) {
                CVX_CreatePaintLayer(round == 2 ? 100 : 37, "Normal");
                cvxtest::fillContent(cvx::state().layers.paint, content, rng);
            }
            CVX_SetTracingMode(round == 3);
            CVX_EnableMask(round == 3);
            CVX_DisplayMask(round == 3);
            CVX_SetScale(1, 1);
            std::vector<Bgr> expect;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    expect.push_back(Oracle::pixel(x, y));
            for (const int threads : {1, 2, 7}) {
                const cvxtest::ThreadCount count(threads);
                // The coverage maps are worked out at this thread count, then reused.
                forgetCoverage();
                for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
                    const cvx::test::ScopedCpuLevel scoped(level);
                    const Out o = renderAll();
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            ASSERT_EQ(o.at(x, y), expect[static_cast<std::size_t>(y * W + x)])
                                << "content " << static_cast<int>(content) << " round " << round
                                << " at " << x << "," << y << ", " << threads << " threads, level "
                                << cvx::platform::cpu::levelName(level);
                }
            }
            CVX_SetViewSize(W, H); // the display fits the buffer at every scale
            for (const auto& [sx, sy] : {std::pair{3, 1}, std::pair{1, 3}}) {
                CVX_SetScale(sx, sy);
                std::vector<uint8_t> one;
                for (const int threads : {1, 2, 7}) {
                    const cvxtest::ThreadCount count(threads);
                    forgetCoverage();
                    const Out o = render(0, 0, W, H, W, H);
                    if (threads == 1) {
                        one = o.bytes;
                    } else {
                        ASSERT_EQ(o.bytes, one) << sx << ":" << sy << ", " << threads;
                    }
                    if (sy != 3) continue;
                    for (int y = 0; y < H / 3; ++y) // every third pixel of every third row
                        for (int x = 0; x < W / 3; ++x) {
                            const Bgr want = expect[static_cast<std::size_t>(y * 3 * W + x * 3)];
                            ASSERT_EQ(o.at(x, y), want)
                                << "1:3 content " << static_cast<int>(content) << " round " << round
                                << " at " << x << "," << y << ", " << threads;
                        }
                }
            }
            CVX_SetViewSize(4000, 4000);
        }
}

// ---- the layers' coverage maps ----

// A 600 x 40 picture (rows of three 256-column segments, the last one short) whose layers
// hold clear, opaque and mixed segments: layers 2, 3 and 5 Normal, 4 Multiply at 70%, and a
// paint layer on layer 3.
class Coverage : public Render {
  public:
    using Render::renderAll;

  protected:
    static constexpr int kTop = 5;
    void SetUp() override {
        Render::SetUp();
        fresh();
    }
    void fresh() {
        picture(600, 40, 32);
        std::mt19937 rng(5);
        for (int n = 2; n <= kTop; ++n) {
            ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
            segmented(layer(n), n, rng);
            CVX_SetLayerOptions(n, 1, 0, n == 4 ? 70 : 100, n == 4 ? "Multiply" : "Normal");
        }
        CVX_SetLayer(3);
        CVX_CreatePaintLayer(100, "Normal");
        segmented(cvx::state().layers.paint, 7, rng);
    }
    // What segment k of row y of a layer made with `n` holds: (k + y / 8 + n) % 4 is clear,
    // opaque, mixed (random alpha, a third of it 0) or clear. Colours are random.
    static int kind(int n, int y, int k) { return (k + y / 8 + n) % 4; }
    static void segmented(cvx::LayerRecord& l, int n, std::mt19937& rng) {
        uint16_t* p = l.pixels.data();
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                uint16_t* q = p + (y * l.width + x) * 4;
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<uint16_t>(rng());
                const int k = kind(n, y, x / 256);
                q[3] = k == 1   ? 65535
                       : k == 2 ? static_cast<uint16_t>(rng() % 3 == 0 ? 0 : rng())
                                : 0;
            }
    }
    // The whole display and a part starting inside a segment, against the per-pixel rule.
    void expectOracle(const std::string& what) {
        const cvx::PictureState& pic = cvx::state().picture;
        W = pic.width, H = pic.height;
        const Out o = renderAll();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(o.at(x, y), Oracle::pixel(x, y)) << what << " at " << x << "," << y;
        const int x0 = std::min(100, W - 1), y0 = std::min(3, H - 1);
        const Out part = render(x0, y0, W - x0, H - y0, W - x0, H - y0);
        for (int y = y0; y < H; ++y)
            for (int x = x0; x < W; ++x)
                ASSERT_EQ(part.at(x - x0, y - y0), Oracle::pixel(x, y))
                    << what << " (part) at " << x << "," << y;
    }
    static void dabs() {
        CVX_SetSize(30);
        CVX_SetTool(0.8f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0);
        CVX_SetColor(200, 100, 50);
        CVX_SetAlpha(100);
        // Where the layers above the paint layer are clear, one across a segment's edge.
        for (const auto& [x, y] :
             {std::pair{384, 4}, std::pair{100, 12}, std::pair{590, 20}, std::pair{250, 28}})
            CVX_DrawDabGrit(x, y);
    }
    static std::vector<uint8_t> rgba(int w, int h, uint8_t alpha) {
        std::vector<uint8_t> b(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = i % 4 == 3 ? (i / 4 % 5 == 0 ? 0 : alpha) : static_cast<uint8_t>(i * 7);
        return b;
    }
    // After a transform that changes the layers' size, the picture takes that size, as an
    // application does.
    static void adoptLayerSize() {
        CVX_NewSize(nullptr, layer(2).width, layer(2).height, 32, 0);
        CVX_SetViewSize(4000, 4000);
        CVX_SetLayer(3);
    }
    static void undoable() {
        CVX_SetUndoLevels(10);
        CVX_SetUndoMB(64);
        CVX_DeletePaintLayer();
        CVX_SetLayer(2);
        CVX_SetLayer(3);
        dabs();
        CVX_SaveUndoBuffer();
    }
};

// Every kind of write between two renders: the second render, which reuses what the first
// learnt of the layers it did not change, equals the per-pixel rule.
TEST_F(Coverage, RenderAfterEveryKindOfWriteEqualsThePerPixelRule) {
    struct Case {
        const char* name;
        void (*write)(Coverage&);
        bool shows = true; // whether the display changes
    };
    const Case cases[] = {
        {"dabs into the paint layer", [](Coverage&) { dabs(); }},
        {"dabs into the current layer",
         [](Coverage&) {
             CVX_DeletePaintLayer();
             dabs();
         }},
        {"rectangle load",
         [](Coverage&) {
             const auto b = rgba(300, 21, 255);
             ASSERT_EQ(CVX_LoadRGBA32Layer(b.data(), 300 * 4, 3, 300, 21, 0), 21);
         }},
        {"clear load",
         [](Coverage&) {
             const auto b = rgba(600, 40, 0);
             ASSERT_EQ(CVX_LoadRGBA32Layer(b.data(), 600 * 4, 5, 600, 40, 0), 40);
         }},
        {"RGB24 rows",
         [](Coverage&) {
             std::vector<uint8_t> b(600 * 40 * 3, 77);
             CVX_LoadRGB24(b.data(), 600 * 3);
         }},
        {"clear transparent", [](Coverage&) { CVX_Clear(10, 20, 30, 0); }},
        {"clear opaque", [](Coverage&) { CVX_Clear(10, 20, 30, 255); }},
        {"paint layer merge", [](Coverage&) { ASSERT_EQ(CVX_MergePaintLayer(3), 1); }},
        {"merge then dabs",
         [](Coverage& t) {
             ASSERT_EQ(CVX_MergePaintLayer(3), 1);
             t.renderAll();
             dabs();
         }},
        {"layer merge", [](Coverage&) { ASSERT_EQ(CVX_MergeLayer(5, 2), 40); }},
        {"invert alpha", [](Coverage&) { CVX_InvertAlpha(2); }},
        {"set alpha", [](Coverage&) { CVX_SetLayerAlpha(5, 0); }},
        // The same display, but layer 5's opaque segments are no longer opaque.
        {"normalise alpha",
         [](Coverage& t) {
             CVX_SetLayerOptions(5, 1, 0, 50, "Normal");
             t.renderAll();
             CVX_NormalizeLayerAlpha(5);
         },
         false},
        {"flip", [](Coverage&) { CVX_IPLFlipHorizontal(); }},
        {"rotate",
         [](Coverage&) {
             CVX_IPLRotateLeft();
             adoptLayerSize();
         }},
        {"resize",
         [](Coverage&) {
             CVX_IPLResize(520, 30, "Bilinear");
             adoptLayerSize();
         }},
        {"crop",
         [](Coverage&) {
             CVX_IPLCrop(130, 5, 590, 37);
             adoptLayerSize();
         }},
        {"paint layer alpha blur", [](Coverage&) { CVX_BlurPaintLayerAlpha(); }},
        {"undo",
         [](Coverage& t) {
             undoable();
             t.renderAll();
             ASSERT_EQ(CVX_Undo(), 1);
         }},
        {"redo",
         [](Coverage& t) {
             undoable();
             ASSERT_EQ(CVX_Undo(), 1);
             t.renderAll();
             ASSERT_EQ(CVX_Redo(), 1);
         }},
        {"raw pointer",
         [](Coverage&) {
             uint16_t* p = layer(5).pixels.data();
             for (int y = 0; y < 40; ++y)
                 for (int x = 0; x < 600; ++x)
                     p[(y * 600 + x) * 4 + 3] = static_cast<uint16_t>(x % 256 < 128 ? 65535 : 0);
         }},
    };
    for (const Case& c : cases) {
        fresh();
        const Out before = renderAll();
        c.write(*this);
        expectOracle(c.name);
        if (c.shows && W == 600 && H == 40) {
            EXPECT_TRUE(renderAll().bytes != before.bytes) << c.name << " changed nothing";
        }
        // And again from nothing known.
        forgetCoverage();
        expectOracle(std::string(c.name) + ", from scratch");
    }
}

TEST_F(Coverage, EntriesAfterARenderAndStaleAfterAWrite) {
    using cvx::Coverage;
    // Steps from the top down: whether each covers what lies below where it is opaque.
    const cvx::LayerRecord* steps[] = {&layer(5), &layer(4), &cvx::state().layers.paint, &layer(3),
                                       &layer(2)};
    const int made[] = {5, 4, 7, 3, 2};
    const bool covers[] = {true, false, true, true, true};
    for (const auto* l : steps)
        EXPECT_TRUE(l->pixels.wholeMapStale());
    renderAll();
    const Coverage kinds[] = {Coverage::clear, Coverage::opaque, Coverage::mixed, Coverage::clear};
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < 3; ++k) {
            bool covered = false;
            for (int s = 0; s < 5; ++s) {
                const cvx::CoverageMap& m = steps[s]->pixels.coverage();
                ASSERT_EQ(m.segmentsPerRow(), 3);
                const int kd = kind(made[s], y, k);
                // Under an opaque covering segment nothing is read.
                EXPECT_EQ(m.at(y, k), covered ? Coverage::stale : kinds[kd])
                    << "step " << s << " row " << y << " segment " << k;
                covered = covered || (covers[s] && kd == 1);
            }
        }
    for (const auto* l : steps)
        EXPECT_FALSE(l->pixels.wholeMapStale());
    // A mutable access marks the whole map of that layer alone; the next render mends it.
    (void)layer(3).pixels.data();
    EXPECT_TRUE(layer(3).pixels.wholeMapStale());
    EXPECT_FALSE(layer(2).pixels.wholeMapStale());
    renderAll();
    EXPECT_FALSE(layer(3).pixels.wholeMapStale());
    // A rectangle write marks the entries it touches and nothing else.
    cvx::LayerPixels& top = layer(5).pixels;
    std::vector<Coverage> before;
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < 3; ++k)
            before.push_back(top.coverage().at(y, k));
    top.writeRect(255, 9, 257, 11);
    top.writeRows(39, 40);
    EXPECT_FALSE(top.wholeMapStale());
    for (int y = 0; y < H; ++y)
        for (int k = 0; k < 3; ++k) {
            const bool marked = ((y == 9 || y == 10) && k < 2) || y == 39;
            EXPECT_EQ(top.coverage().at(y, k), marked ? Coverage::stale : before[y * 3 + k])
                << y << "," << k;
        }
}

// With CVX_PREVIEW_DIR set, writes a sheet of every blend mode for looking at.
TEST_F(Render, PreviewSheetWhenAsked) {
    const char* dir = std::getenv("CVX_PREVIEW_DIR");
    if (!dir) GTEST_SKIP() << "set CVX_PREVIEW_DIR to write preview sheets";
    const int cell = 64;
    picture(cell * 8, cell * 5);
    // Background: horizontal grey ramp with a coloured band; source: vertical colour ramp
    // whose alpha falls to the right of each cell.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint16_t* b = layer(1).pixels.data() + (y * W + x) * 4;
            const uint16_t v = static_cast<uint16_t>((x % cell) * 65535 / (cell - 1));
            b[0] = v, b[1] = (y % cell) < 16 ? 0 : v, b[2] = (y % cell) < 16 ? 65535 : v,
            b[3] = 65535;
        }
    // Each cell is drawn enlarged by 2, so the sheet also shows the enlarged path.
    const int zoom = 2, sheetW = W * zoom, sheetH = H * zoom;
    std::vector<uint8_t> sheet(static_cast<std::size_t>(sheetW) * sheetH * 3);
    CVX_SetScale(zoom, 1);
    for (int mode = 0; mode < cvx::blend::kModeCount; ++mode) {
        const int cx = (mode % 8) * cell, cy = (mode / 8) * cell;
        make(2, {0, 0, 0, 0}, cvx::blendModeName(mode));
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                uint16_t* p = layer(2).pixels.data() + ((cy + y) * W + cx + x) * 4;
                p[0] = static_cast<uint16_t>(y * 1024),
                p[1] = static_cast<uint16_t>(65535 - y * 1024);
                p[2] = 20000, p[3] = static_cast<uint16_t>(65535 - x * 1024);
            }
        CVX_SetLayer(1);
        const Out o = render(cx, cy, cell, cell, cell * zoom, cell * zoom);
        for (int y = 0; y < cell * zoom; ++y)
            for (int x = 0; x < cell * zoom; ++x) {
                const Bgr c = o.at(x, y);
                uint8_t* d = &sheet[((cy * zoom + y) * sheetW + cx * zoom + x) * 3];
                d[0] = c[2], d[1] = c[1], d[2] = c[0];
            }
    }
    ASSERT_TRUE(cvxtest::writePngRGB(std::string(dir) + "/blend_modes.png", sheetW, sheetH, sheet));
}

} // namespace
