// The shared pipelines: which buffer a row reads, the reload, the transform and two-pass
// script pipelines, the weighted write-back and the noise generator's seed.
#include <gtest/gtest.h>

#include <cstring>

#include "effects_fixture.h"
#include "engine/transfer.h"
#include "imageops/effects/arguments.h"
#include "imageops/effects/operations.h"
#include "imageops/effects/pipelines.h"
#include "imageops/work_buffers.h"
#include "platform/effects/effects.h"
#include "platform/script/rotate_effect.h"
#include "platform/script/script.h"

using namespace cvxtest;
namespace fx = cvx::imageops::effects;
using cvx::imageops::WorkBuffer;
using cvx::imageops::workImage;

namespace {

class Pipelines : public EffectsTest {
  protected:
    // Runs `body` with a context over the current buffers, as a row would.
    template <class Body> void withContext(Body body) {
        // Only the colour is set, and it shows up wherever a pipeline fills pixels that have no
        // source; the other arguments keep the defaults of EffectCall.
        fx::EffectCall call;
        call.red = 10, call.green = 20, call.blue = 30;
        const fx::EffectArgs args = fx::decode(call, kW, kH, kLayer);
        fx::Context c(args, fx::platformOperations(), workImage(WorkBuffer::Src32),
                      workImage(WorkBuffer::Dst32));
        body(c);
        // The 24-bit buffers go away once the body returns, so a test that wants to see them must
        // copy or compare them inside the body, as the banded test does.
        CVX_IPLFreeSrcBuffer24();
        CVX_IPLFreeDstBuffer24();
    }
};

Rgba uniformImage(uint8_t v) {
    Rgba img(kW * kH * 4, v);
    for (size_t i = 3; i < img.size(); i += 4)
        img[i] = 255;
    return img;
}

TEST_F(Pipelines, DirectAndGrayRowsUseTheSourceBufferAsTheHostLeftIt) {
    struct Case {
        const char* name;
        Call call;
        uint8_t colour;
    };
    Call blur0;
    // The layer holds the fixture while the source buffer holds grey 77, so a 77 in the result can
    // only have come from the buffer. Grayscale keeps it exactly, because its weights 77 + 150 +
    // 29 add up to 256.
    const Rgba host = uniformImage(77);
    for (const Case& c : {Case{"Blur", blur0, 77}, Case{"Grayscale", blur0, 77}}) {
        SCOPED_TRACE(c.name);
        load(fixtureImage());
        CVX_IPLSetSrcBuffer32(host.data());
        ASSERT_EQ(process(c.name, c.call), 1);
        const Rgba after = layerImage();
        for (size_t i = 0; i < after.size(); i += 4)
            ASSERT_EQ(after[i], c.colour);
    }
    // "Fingerprint" and "Drop Shadow" read it too: a uniform, opaque source gives uniform
    // ridges of its grey and a shadowless copy of itself.
    load(fixtureImage());
    CVX_IPLSetSrcBuffer32(host.data());
    Call shadow;
    shadow.v = {30, 0, 0};
    ASSERT_EQ(process("Drop Shadow", shadow), 1);
    EXPECT_EQ(layerImage(), host);
}

TEST_F(Pipelines, LayerRowsReloadTheSourceBuffer) {
    const Rgba host = uniformImage(9);
    CVX_IPLSetSrcBuffer32(host.data());
    ASSERT_EQ(process("Mosaic"), 1); // cell 1: the reloaded layer unchanged
    EXPECT_EQ(layerImage(), fixtureImage());
    const auto s32 = workImage(WorkBuffer::Src32);
    // Checking the buffer as well as the layer shows that the reload replaced the host's 9s in the
    // shared source buffer itself, not in a private copy.
    EXPECT_EQ(Rgba(s32.pixels, s32.pixels + kW * kH * 4), fixtureImage());
}

TEST_F(Pipelines, TransformWithoutOffsetIsIdentityAndFillsWhereNothingMaps) {
    withContext([](fx::Context& c) {
        fx::transform(c, [](int32_t w, int32_t h) {
            return cvx::platform::effects::addOffsetTransform(w, h, 0, 0);
        });
    });
    EXPECT_EQ(layerImage(), fixtureImage());
    withContext([](fx::Context& c) {
        fx::transform(c, [](int32_t w, int32_t h) {
            return cvx::platform::effects::addOffsetTransform(w, h, 2, 1);
        });
    });
    const Rgba after = layerImage(), before = fixtureImage();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                // With an offset of 2, 1 the pixel (2, 1) reads (0, 0). Columns 0 and 1 and row 0
                // would read outside the picture, so they take the call's colour 10, 20, 30 with
                // alpha 0.
                const bool outside = x < 2 || y < 1;
                const int want = outside ? (c == 0   ? 10
                                            : c == 1 ? 20
                                            : c == 2 ? 30
                                                     : 0)
                                         : at(before, x - 2, y - 1, c);
                ASSERT_EQ(at(after, x, y, c), want) << x << "," << y << " c" << c;
            }
}

TEST_F(Pipelines, TwoPassScriptTurnsTheAlphaWithTheColour) {
    withContext([](fx::Context& c) {
        // The pairs are slot and value: 180 in slot 3 and 100 in slot 4. The result must be a half
        // turn with no resampling, so (0, 0) and (7, 7) trade places and their alphas 255 and 129
        // trade with them.
        fx::twoPassScript(c, cvx::platform::script::kRotateEffect, {{3, 180}, {4, 100}});
    });
    const Rgba after = layerImage(), before = fixtureImage();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(at(after, x, y, c), at(before, kW - 1 - x, kH - 1 - y, c))
                    << x << "," << y;
}

// Counts calls across the two passes; it is global because the registered lambda captures nothing.
int passes = 0;

TEST_F(Pipelines, AFailedFirstPassKeepsTheLayersAlpha) {
    // Fails the first time; the second time turns every byte to 0x33.
    passes = 0;
    cvx::platform::script::registerEffect(
        900, [](uint8_t* p, int32_t w, int32_t h, const cvx::platform::script::EffectValues&) {
            if (passes++ == 0) return false;
            std::memset(p, 0x33, static_cast<size_t>(w) * h * 4);
            return true;
        });
    withContext([](fx::Context& c) { fx::twoPassScript(c, 900, {}); });
    // Removed before the ASSERT in the loop below, which would leave the test early and keep
    // effect 900 registered for later tests.
    cvx::platform::script::unregisterEffect(900);
    // The failure of the first pass does not cancel the second: the colours still become 0x33, and
    // only the alpha that the first pass would have turned stays as it was.
    EXPECT_EQ(passes, 2);
    const Rgba after = layerImage(), before = fixtureImage();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], i % 4 == 3 ? before[i] : 0x33);
}

TEST_F(Pipelines, WriteBackIsWeightedByTheMask) {
    cvx::SelectionState& s = cvx::state().selection;
    for (int i = 0; i < kW * kH; ++i)
        s.mask[i] = 32512;
    CVX_EnableMask(1);
    const cvx::LayerRecord* l = cvx::layerAt(kLayer);
    // Copied at 16 bits, because the write-back changes the layer in place and an 8-bit read would
    // hide errors in the low byte of a blended channel.
    const std::vector<uint16_t> before(l->pixels.data(), l->pixels.data() + kW * kH * 4);
    ASSERT_EQ(process("Negative"), 1);
    for (int i = 0; i < kW * kH * 4; ++i) {
        // The first red is 40, stored as 10240. Shifting gives 40 back, the negative is 215, and
        // weightedStore blends that with the old 10240 by the mask value 32512. Alpha is expected
        // unchanged.
        const uint16_t want =
            i % 4 == 3 ? before[i] : cvx::weightedStore(255 - (before[i] >> 8), before[i], 32512);
        ASSERT_EQ(l->pixels[i], want) << i;
    }
}

// The banded colour-24 pipeline gives the layer, S24 and D24 of the whole-picture one, for
// bands of one row, of rows that do not divide the height, and of the whole picture, with
// the write-back weighted (left half protected, one row half selected).
TEST_F(Pipelines, BandedColourTwentyFourEqualsTheWholePicture) {
    // The products wrap at 256 and give neighbouring bytes and rows very different values, so a
    // band that read a wrong neighbouring row would show in the result.
    Rgba img = fixtureImage();
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<uint8_t>(img[i] * 13 + i * 7);
    // The inner lambda keeps a reference to the context, so it may be used only while the body
    // given to withContext is running.
    auto sharpen = [](fx::Context& c) {
        return [&c](fx::Const s, fx::View d) { return c.op.sharpen(s, d, 60, 7); };
    };
    // Layer and mask are set anew for each run. Row 3 is overwritten after protectLeftHalf(), so
    // its left half is partly selected too and the blend is tested across the whole width.
    auto prepare = [&] {
        load(img);
        protectLeftHalf();
        for (int32_t x = 0; x < kW; ++x)
            cvx::state().selection.mask[3 * kW + x] = 32768;
    };
    Rgba wholeLayer, wholeS24, wholeD24;
    prepare();
    withContext([&](fx::Context& c) {
        fx::colour24ToDst(c, sharpen(c));
        const auto s = workImage(WorkBuffer::Src24), d = workImage(WorkBuffer::Dst24);
        // These copies are needed because withContext frees both 24-bit buffers as soon as this
        // body ends.
        wholeS24.assign(s.pixels, s.pixels + kW * kH * 3);
        wholeD24.assign(d.pixels, d.pixels + kW * kH * 3);
    });
    wholeLayer = layerImage();
    // If sharpening left the picture alone, the comparisons below would pass without showing
    // anything.
    ASSERT_NE(wholeLayer, img);
    // Eight rows in bands of 3 split into 3, 3 and 2, which covers a short last band.
    for (int32_t band : {1, 3, kH}) {
        SCOPED_TRACE(band);
        prepare();
        withContext([&](fx::Context& c) {
            fx::colour24ToDstBands(c, 1, sharpen(c), band);
            const auto s = workImage(WorkBuffer::Src24), d = workImage(WorkBuffer::Dst24);
            EXPECT_EQ(Rgba(s.pixels, s.pixels + kW * kH * 3), wholeS24);
            EXPECT_EQ(Rgba(d.pixels, d.pixels + kW * kH * 3), wholeD24);
        });
        EXPECT_EQ(layerImage(), wholeLayer);
    }
}

TEST_F(Pipelines, NoiseFollowsTheGeneratorsSeed) {
    Call noise;
    noise.v = {100};
    auto once = [&](uint32_t seed) {
        load(fixtureImage());
        // Seeding comes right before the row, so draws made earlier by anything else cannot shift
        // the sequence.
        cvx::platform::effects::seed(seed);
        EXPECT_EQ(process("Add Gaussian Noise", noise), 1);
        return layerImage();
    };
    // The three initialisers run from left to right, each on a freshly loaded fixture, so the
    // results are independent of one another.
    const Rgba a = once(1), b = once(1), c = once(2);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // One draw per pixel with the flag: a grey picture stays grey.
    load(uniformImage(128));
    // With the flag set, the three channels of a pixel must move by the same amount; separate
    // draws would give the grey picture coloured dots.
    noise.flag1 = 1;
    ASSERT_EQ(process("Add Uniform Noise", noise), 1);
    const Rgba g = layerImage();
    for (size_t i = 0; i < g.size(); i += 4) {
        ASSERT_EQ(g[i], g[i + 1]);
        ASSERT_EQ(g[i], g[i + 2]);
    }
    EXPECT_NE(g, uniformImage(128));
}

TEST_F(Pipelines, ColourNoiseIsSeededByNumberOne) {
    Call c;
    c.v = {500};
    c.n1 = 11;
    ASSERT_EQ(process("Color Noise", c), 1);
    const Rgba a = layerImage();
    // No call seeds the shared generator here: repeating the number 11 on a reloaded layer must be
    // enough to repeat the result, and 12 must change it.
    load(fixtureImage());
    ASSERT_EQ(process("Color Noise", c), 1);
    EXPECT_EQ(layerImage(), a);
    load(fixtureImage());
    c.n1 = 12;
    ASSERT_EQ(process("Color Noise", c), 1);
    EXPECT_NE(layerImage(), a);
}

} // namespace
