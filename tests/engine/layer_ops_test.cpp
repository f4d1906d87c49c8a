// Layer options, merges, mask selection and alpha operations.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "cpu_levels.h"
#include "engine/blend_modes.h"
#include "engine/compositing.h"
#include "engine/layer_ops.h"
#include "engine/merge_fast.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "layer_contents.h"

namespace {

using Px = std::array<uint16_t, 4>;

class LayerOps : public cvxtest::EngineTest {
  protected:
    static constexpr int W = 5, H = 3;
    void SetUp() override {
        EngineTest::SetUp();
        CVX_CreateImage(nullptr, W, H, 8, 0);
    }
    static cvx::LayerRecord& layer(int n) { return cvx::state().layers.slots[n]; }
    static Px px(int n, int i = 0) {
        Px p;
        std::memcpy(p.data(), layer(n).pixels.data() + i * 4, 8);
        return p;
    }
    static void fill(int n, Px p) {
        auto& l = layer(n);
        for (std::size_t i = 0; i < l.pixels.size() / 4; ++i)
            std::memcpy(l.pixels.data() + i * 4, p.data(), 8);
    }
    static void make(int n, Px p, const char* mode = "Normal", int percent = 100, int visible = 1) {
        ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
        fill(n, p);
        CVX_SetLayerOptions(n, visible, 0, percent, mode);
    }
};

TEST_F(LayerOps, OptionsStoreNameModeFlagsAndOpacity) {
    ASSERT_EQ(CVX_CreateLayer(2, W, H), 1);
    for (int32_t m = 0; m < cvx::blend::kModeCount; ++m) {
        CVX_SetLayerOptions(2, 1, 0, 100, cvx::blendModeName(m));
        EXPECT_EQ(layer(2).blendMode, m);
        EXPECT_STREQ(layer(2).blendName, cvx::blendModeName(m));
    }
    CVX_SetLayerOptions(2, 1, 0, 100, "Multiply");
    EXPECT_EQ(layer(2).blendMode, 1);
    EXPECT_EQ(layer(2).opacity, 256);
    CVX_SetLayerOptions(2, 1, 0, 100, "multiply");
    EXPECT_EQ(layer(2).blendMode, 0);
    CVX_SetLayerOptions(2, 1, 0, 100, nullptr);
    EXPECT_EQ(layer(2).blendMode, 0);
    EXPECT_STREQ(layer(2).blendName, "");

    const std::string n49(49, 'x'), n50(50, 'x');
    CVX_SetLayerOptions(2, 1, 0, 100, n49.c_str());
    EXPECT_EQ(n49, layer(2).blendName);
    CVX_SetLayerOptions(2, 1, 0, 100, n50.c_str());
    EXPECT_STREQ(layer(2).blendName, "");
    EXPECT_EQ(layer(2).blendMode, 0);

    CVX_SetLayerOptions(2, 0x102, 0x301, 50, "Screen");
    EXPECT_EQ(layer(2).visible, 2);
    EXPECT_EQ(layer(2).alphaLock, 1);
    const int pct[][2] = {{0, 0},     {1, 2},  {50, 128},  {99, 253},
                          {100, 256}, {-7, 0}, {101, 256}, {100000, 256}};
    for (const auto& p : pct) {
        CVX_SetLayerOptions(2, 1, 0, p[0], "Normal");
        EXPECT_EQ(layer(2).opacity, p[1]) << p[0];
    }
    CVX_SetLayerOptions(-1, 1, 0, 100, "Screen"); // refused
    CVX_SetLayerOptions(64, 1, 0, 100, "Screen");
}

TEST_F(LayerOps, TopLayerIndexIsTheHighestSlotWithPixels) {
    ASSERT_EQ(CVX_CreateLayer(0, W, H), 1);
    CVX_SetLayerOptions(0, 1, 0, 100, "Normal");
    EXPECT_EQ(cvx::state().picture.topLayer, 1); // the trace layer does not count
    ASSERT_EQ(CVX_CreateLayer(7, W, H), 1);
    ASSERT_EQ(CVX_CreateLayer(3, W, H), 1);
    CVX_SetLayerOptions(3, 1, 0, 100, "Normal");
    EXPECT_EQ(cvx::state().picture.topLayer, 7);
    CVX_DeleteLayer(7);
    EXPECT_EQ(cvx::state().picture.topLayer, 7); // stale until options are set
    CVX_SetLayerOptions(3, 1, 0, 100, "Normal");
    EXPECT_EQ(cvx::state().picture.topLayer, 3);
}

TEST_F(LayerOps, AlphaOperations) {
    make(2, {1, 2, 3, 40000}, "Normal", 50);
    CVX_SetLayerAlpha(2, 0x12345);
    EXPECT_EQ(px(2, 4)[3], 0x2345);
    CVX_InvertAlpha(2);
    EXPECT_EQ(px(2, 4)[3], 65535 - 0x2345);
    fill(2, {1, 2, 3, 40001});
    CVX_NormalizeLayerAlpha(2);
    EXPECT_EQ(px(2, 14), (Px{1, 2, 3, 20000}));
    EXPECT_EQ(layer(2).opacity, 256);
    // A layer of its own size: the operations use that size.
    ASSERT_EQ(CVX_CreateLayer(9, 2, 2), 1);
    CVX_SetLayerAlpha(9, 7);
    EXPECT_EQ(px(9, 3)[3], 7);
    std::vector<uint8_t> b(W * H * 4, 0);
    b[3] = 55;
    CVX_InvertAlpha_RGBA32(b.data());
    EXPECT_EQ(b[3], 200);
    EXPECT_EQ(b[W * H * 4 - 1], 255);
    EXPECT_EQ(b[W * H * 4 - 2], 0);
    CVX_InvertAlpha_RGBA32(nullptr);
    CVX_InvertAlpha(-1);
    CVX_SetLayerAlpha(64, 1);
    CVX_NormalizeLayerAlpha(20); // empty slot
}

TEST_F(LayerOps, MergeLayerUsesTheSourceModeAndOpacity) {
    make(1, {65535, 65535, 65535, 65535});
    make(2, {0, 0, 0, 65535}, "Normal", 100, 0); // hidden: merges still use it
    EXPECT_EQ(CVX_MergeLayer(2, 1), H);
    EXPECT_EQ(px(1, 7), (Px{0, 0, 0, 65535}));
    make(3, {40000, 20000, 1000, 65535}, "Multiply");
    fill(1, {32768, 32768, 32768, 65535});
    EXPECT_EQ(CVX_MergeLayer(3, 1), H);
    // Multiply against the base: C = (C x B) >> 16, then source over.
    EXPECT_EQ(px(1, 0), (Px{19999, 9999, 499, 65535}));

    std::vector<uint16_t> block(W * H * 4, 0);
    EXPECT_EQ(CVX_MergeLayerInto(2, block.data()), H);
    EXPECT_EQ(block[3], 65534); // over transparent black: (65535 x 65535) >> 16
    EXPECT_EQ(CVX_MergeLayerInto(2, nullptr), 0);
    EXPECT_EQ(CVX_MergeLayerInto(2, reinterpret_cast<uint8_t*>(block.data()) + 1), 0);
}

TEST_F(LayerOps, MergesRefuseMissingOrMisSizedLayers) {
    make(1, {1, 2, 3, 4});
    make(2, {5, 6, 7, 65535});
    ASSERT_EQ(CVX_CreateLayer(4, W + 1, H), 1);
    EXPECT_EQ(CVX_MergeLayer(2, 9), 0);
    EXPECT_EQ(CVX_MergeLayer(9, 1), 0);
    EXPECT_EQ(CVX_MergeLayer(-1, 1), 0);
    EXPECT_EQ(CVX_MergeLayer(2, 64), 0);
    EXPECT_EQ(CVX_MergeLayer(4, 1), 0);
    EXPECT_EQ(CVX_MergeLayer(2, 4), 0);
    EXPECT_EQ(px(1), (Px{1, 2, 3, 4}));
    std::vector<uint16_t> block(W * H * 4, 0);
    EXPECT_EQ(CVX_MergeLayerInto(4, block.data()), 0);
    EXPECT_EQ(CVX_MergePaintLayer(1), 0); // no paint layer
}

TEST_F(LayerOps, MergePaintLayerClearsItOrKeepsItWhenRefused) {
    make(2, {65535, 65535, 65535, 65535});
    EXPECT_EQ(CVX_CreatePaintLayer(100, "Normal"), 0);
    auto& paint = cvx::state().layers.paint;
    const Px stroke{100, 200, 300, 65535};
    std::memcpy(paint.pixels.data(), stroke.data(), 8);
    EXPECT_EQ(CVX_MergePaintLayer(5), 0); // empty destination: paint kept
    EXPECT_EQ(paint.pixels[0], 100);
    EXPECT_EQ(CVX_MergePaintLayer(2), 1);
    EXPECT_EQ(px(2), (Px{99, 199, 299, 65535}));
    EXPECT_EQ(px(2, 1), (Px{65534, 65534, 65534, 65535})); // transparent paint passes R
    for (std::size_t i = 0; i < paint.pixels.size(); i += 4) {
        ASSERT_EQ(paint.pixels[i], 65535);
        ASSERT_EQ(paint.pixels[i + 3], 0);
    }
    // A resize frees the paint layer: nothing left to merge.
    CVX_NewSize(nullptr, W, H, 8, 0);
    EXPECT_EQ(CVX_MergePaintLayer(2), 0);
}

// The layer above masks a merge only while each of its conditions holds.
TEST_F(LayerOps, LayerMaskConditions) {
    struct Variant {
        const char* what;
        bool masks;
    };
    const Variant variants[] = {{"all conditions", true},
                                {"not below top", false},
                                {"other mode", false},
                                {"no pixels", false},
                                {"hidden", false}};
    for (const Variant& v : variants) {
        CVX_CreateImage(nullptr, W, H, 8, 0);
        make(1, {65535, 65535, 65535, 65535});
        make(4, {0, 0, 0, 65535});
        make(5, {0, 0, 0, 65535}, "Layer Mask"); // black mask: nothing of layer 4
        const std::string what = v.what;
        if (what == "not below top") {
            CVX_DeleteLayer(5);
            ASSERT_EQ(CVX_CreateLayer(5, W, H), 1); // pixels back, top index now stale at 4
            fill(5, {0, 0, 0, 65535});
            cvx::state().picture.topLayer = 4;
        }
        if (what == "other mode") CVX_SetLayerOptions(5, 1, 0, 100, "Normal");
        if (what == "no pixels") {
            CVX_DeleteLayer(5);
            cvx::state().picture.topLayer = 5;
        }
        if (what == "hidden") CVX_SetLayerOptions(5, 0, 0, 100, "Layer Mask");
        EXPECT_EQ(CVX_MergeLayer(4, 1), H);
        EXPECT_EQ(px(1), v.masks ? (Px{65534, 65534, 65534, 65535}) : (Px{0, 0, 0, 65535}))
            << v.what;
    }
}

} // namespace

namespace {

// Merges on every layer content at 1, 2 and 7 threads and every processor level equal the
// per-pixel rule; the merged paint layer is left transparent white.
TEST(Merges, EqualThePerPixelRuleOnEveryContentAtEveryThreadCount) {
    constexpr int W = 173, H = 150;
    // The Normal rounds take the fused paint merge, the others the general one; Alpha Filter
    // turns transparent paint opaque.
    struct Round {
        int percent;
        const char* mode;
        bool masked;
    };
    const Round rounds[] = {{100, "Normal", false},      {0, "Normal", false},
                            {63, "Normal", true},        {63, "Multiply", false},
                            {50, "Normal", false},       {1, "Normal", false},
                            {100, "Alpha Filter", false}};
    std::mt19937 rng(5);
    for (const cvxtest::Content content :
         {cvxtest::Content::pattern, cvxtest::Content::partial, cvxtest::Content::sparse})
        for (int round = 0; round < static_cast<int>(std::size(rounds)); ++round) {
            CVX_CreateImage(nullptr, W, H, 8, 0);
            auto& s = cvx::state();
            for (int n = 1; n <= 4; ++n) {
                ASSERT_EQ(CVX_CreateLayer(n, W, H), 1);
                cvxtest::fillContent(s.layers.slots[n], content, rng);
            }
            const int percent = rounds[round].percent;
            const char* mode = rounds[round].mode;
            const bool masked = rounds[round].masked;
            CVX_SetLayerOptions(3, 1, 0, percent, mode);
            CVX_SetLayerOptions(4, 1, 0, 100, masked ? "Layer Mask" : "Normal");
            const uint16_t* mask = masked ? s.layers.slots[4].pixels.data() : nullptr;
            const std::vector<uint16_t> src(s.layers.slots[3].pixels.data(),
                                            s.layers.slots[3].pixels.data() + W * H * 4);
            const std::vector<uint16_t> dst(s.layers.slots[2].pixels.data(),
                                            s.layers.slots[2].pixels.data() + W * H * 4);
            std::vector<uint16_t> expect = dst;
            for (int i = 0; i < W * H; ++i)
                cvx::reference::compositePixel(cvx::blendModeNumber(mode), &src[i * 4],
                                               &expect[i * 4], mask ? mask + i * 4 : nullptr,
                                               cvx::opacityFromPercent(percent), false);
            for (const int threads : {1, 2, 7}) {
                const cvxtest::ThreadCount count(threads);
                for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
                    const cvx::test::ScopedCpuLevel scoped(level);
                    std::memcpy(s.layers.slots[2].pixels.data(), dst.data(), dst.size() * 2);
                    ASSERT_EQ(CVX_MergeLayer(3, 2), H);
                    ASSERT_EQ(std::memcmp(s.layers.slots[2].pixels.data(), expect.data(),
                                          expect.size() * 2),
                              0)
                        << "merge, content " << static_cast<int>(content) << " round " << round
                        << ", " << threads << " threads";
                    // The same source as the paint layer over layer 3's mask (none here but
                    // in the masked round, where layer 4 masks layer 3).
                    CVX_DeletePaintLayer();
                    CVX_CreatePaintLayer(percent, mode);
                    ASSERT_EQ(s.layers.paint.pixels.size(), src.size());
                    std::memcpy(s.layers.paint.pixels.data(), src.data(), src.size() * 2);
                    std::vector<uint16_t> into(s.layers.slots[3].pixels.data(),
                                               s.layers.slots[3].pixels.data() + W * H * 4);
                    std::vector<uint16_t> want = into;
                    for (int i = 0; i < W * H; ++i)
                        cvx::reference::compositePixel(cvx::blendModeNumber(mode), &src[i * 4],
                                                       &want[i * 4], mask ? mask + i * 4 : nullptr,
                                                       cvx::opacityFromPercent(percent), false);
                    ASSERT_EQ(CVX_MergePaintLayer(3), 1);
                    ASSERT_EQ(
                        std::memcmp(s.layers.slots[3].pixels.data(), want.data(), want.size() * 2),
                        0)
                        << "paint merge, content " << static_cast<int>(content) << " round "
                        << round << ", " << threads << " threads";
                    std::memcpy(s.layers.slots[3].pixels.data(), into.data(), into.size() * 2);
                    for (std::size_t i = 0; i < s.layers.paint.pixels.size(); i += 4)
                        ASSERT_TRUE(s.layers.paint.pixels[i] == 65535 &&
                                    s.layers.paint.pixels[i + 1] == 65535 &&
                                    s.layers.paint.pixels[i + 2] == 65535 &&
                                    s.layers.paint.pixels[i + 3] == 0);
                }
            }
        }
    CVX_DeleteImage();
}

} // namespace

namespace {

// The fused merge equals the per-pixel rule followed by the clear, at every processor level,
// every opacity, with and without keep-alpha, on every length up to a few vectors past the
// widest and a long one. Paint alphas come from the edges (0, 1, 65534, 65535) in runs, so
// whole vectors take the transparent and the opaque shortcut, and also mixed; destinations
// are transparent, opaque or in between, in runs and mixed. The pixels either side of the
// range stay as they were.
TEST(MergeFast, EqualsThePerPixelRuleThenTheClear) {
    const uint16_t alphas[] = {0, 1, 65534, 65535};
    std::mt19937 rng(77);
    auto fillCase = [&](std::vector<uint16_t>& paint, std::vector<uint16_t>& dst, int variant) {
        const std::size_t n = paint.size() / 4;
        for (std::size_t i = 0; i < n; ++i) {
            for (int c = 0; c < 4; ++c) {
                paint[i * 4 + c] = static_cast<uint16_t>(rng());
                dst[i * 4 + c] = static_cast<uint16_t>(rng());
            }
            const std::size_t run = (i / 5) % 7; // runs of five pixels, straddling vectors
            if (variant & 1) {
                paint[i * 4 + 3] = alphas[rng() % 4]; // the edges, mixed
            } else if (run < 4) {
                paint[i * 4 + 3] = alphas[run];
                if (run == 0 && (rng() & 1)) // some already cleared
                    paint[i * 4] = paint[i * 4 + 1] = paint[i * 4 + 2] = 65535;
            }
            if (rng() % 16 == 0) paint[i * 4 + rng() % 3] = rng() & 1 ? 0 : 65535;
            const uint16_t da[] = {0, 65535, static_cast<uint16_t>(rng())};
            dst[i * 4 + 3] = variant & 2 ? da[rng() % 3] : da[(i / 9) % 3];
            if (rng() % 16 == 0) dst[i * 4 + rng() % 3] = rng() % 3;
        }
    };
    for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
        SCOPED_TRACE(cvx::platform::cpu::levelName(level));
        const cvx::test::ScopedCpuLevel scoped(level);
        for (const uint32_t k : {0u, 1u, 128u, 255u, 256u, 300u})
            for (const bool keep : {false, true})
                for (int variant = 0; variant < 4; ++variant)
                    for (std::size_t n = 0; n <= 68; ++n) {
                        const std::size_t count = n == 68 ? 1000 : n;
                        // One guard pixel either side of the range.
                        std::vector<uint16_t> paint((count + 2) * 4), dst((count + 2) * 4);
                        fillCase(paint, dst, variant);
                        std::vector<uint16_t> want = dst, cleared = paint;
                        for (std::size_t i = 1; i <= count; ++i) {
                            cvx::reference::compositePixel(0, &paint[i * 4], &want[i * 4], nullptr,
                                                           k, keep);
                            const uint16_t white[4] = {65535, 65535, 65535, 0};
                            std::memcpy(&cleared[i * 4], white, 8);
                        }
                        cvx::fast::mergeNormal(paint.data() + 4, dst.data() + 4, k, keep, count);
                        ASSERT_EQ(dst, want) << "k " << k << " keep " << keep << " variant "
                                             << variant << " count " << count;
                        ASSERT_EQ(paint, cleared) << "k " << k << " count " << count;
                    }
    }
}

// What a transparent paint pixel does to the destination at every opacity: the colour moves
// to B - 1 of the base (the paint's colour over a transparent destination, the destination's
// over an opaque one, one unit less between), the alpha stays, with or without keep-alpha.
// So the merge still reads and writes the destination there; a destination already at the
// result is left as it is.
TEST(MergeFast, TransparentPaintMovesTheDestinationByTheRule) {
    struct Case {
        Px paint, dst, want;
        bool belowFull; // the case holds for opacities below 256 only
    };
    const Case cases[] = {
        {{65535, 65535, 65535, 0}, {10, 20, 30, 0}, {65534, 65534, 65534, 0}, false},
        {{65535, 65535, 65535, 0}, {65534, 65534, 65534, 0}, {65534, 65534, 65534, 0}, false},
        {{7, 0, 1, 0}, {10, 20, 30, 0}, {6, 0, 0, 0}, false},
        {{7, 8, 9, 0}, {10, 1, 0, 65535}, {9, 0, 0, 65535}, false},
        {{7, 8, 9, 0}, {10, 2, 1, 1}, {8, 0, 0, 1}, false},
        {{7, 8, 9, 0}, {10, 2, 1, 65534}, {8, 0, 0, 65534}, false},
        {{7, 8, 9, 1}, {10, 20, 30, 40000}, {8, 18, 28, 40000}, true}, // (1 x k) >> 8 = 0
    };
    for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
        const cvx::test::ScopedCpuLevel scoped(level);
        for (const uint32_t k : {0u, 1u, 128u, 255u, 256u})
            for (const bool keep : {false, true}) {
                // Each case fills a row of 13, so every form's vectors and tail see it.
                for (const Case& c : cases) {
                    if (c.belowFull && k == 256) continue;
                    constexpr std::size_t n = 13;
                    std::vector<uint16_t> paint(n * 4), dst(n * 4);
                    for (std::size_t i = 0; i < n; ++i) {
                        std::memcpy(&paint[i * 4], c.paint.data(), 8);
                        std::memcpy(&dst[i * 4], c.dst.data(), 8);
                    }
                    cvx::fast::mergeNormal(paint.data(), dst.data(), k, keep, n);
                    for (std::size_t i = 0; i < n; ++i) {
                        Px got;
                        std::memcpy(got.data(), &dst[i * 4], 8);
                        ASSERT_EQ(got, c.want) << cvx::platform::cpu::levelName(level) << " k " << k
                                               << " keep " << keep << " pixel " << i;
                        ASSERT_EQ(paint[i * 4 + 3], 0);
                    }
                }
            }
    }
}

} // namespace
