// The dispatcher: which names run, what it needs, what it frees, how failures come back.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "api/guard.h"
#include "base/error_texts.h"
#include "effects_fixture.h"
#include "engine/alloc.h"
#include "imageops/effects/arguments.h"
#include "imageops/effects/dispatch.h"
#include "imageops/effects/operations.h"
#include "imageops/work_buffers.h"

using namespace cvxtest;
using cvx::imageops::WorkBuffer;
using cvx::imageops::workImage;
namespace fx = cvx::imageops::effects;

namespace {

// Runs effects by name against a loaded picture and checks the result from outside: return code,
// last-error text, layer pixels and the state of the four work buffers. Refused calls go through
// one helper that demands no visible trace, while the failure tests make an operation throw or an
// allocation fail and then look at what is left behind. Two plain tests check how raw call values
// become effect arguments, without needing a picture. Tests that break the buffers put them back
// before the next check, so each refusal has a single cause.
class Dispatcher : public EffectsTest {
  protected:
    // Planting "before" as the error text lets the last check prove that a refused call is silent:
    // it returns 0, leaves the layer alone and does not overwrite an earlier error either.
    void expectNothingRuns(const char* name) {
        CVX_SetLastError("before");
        const Rgba before = layerImage();
        EXPECT_EQ(process(name), 0);
        EXPECT_EQ(layerImage(), before);
        EXPECT_STREQ(CVX_GetLastError(), "before");
    }
};

TEST_F(Dispatcher, NamesOutsideTheBuiltCatalogueRunNothing) {
    for (const char* name : {"blur", "Negative ", " Negative", "negative", "", "lens", "Maximum3"})
        expectNothingRuns(name);
    expectNothingRuns(nullptr);
}

TEST_F(Dispatcher, SimilarNamesAreDifferentRows) {
    // "Maximum" is the script row of radius value 3, "Maximum2" the direct filter of radius
    // int(P1 x 0.2): at value1 0 the second is an identity, the first is not.
    const Rgba before = layerImage();
    // The identity row has to go first: it leaves the layer equal to the saved copy, so that copy
    // still serves as the reference for the second row.
    ASSERT_EQ(process("Maximum2"), 1);
    EXPECT_EQ(layerImage(), before);
    ASSERT_EQ(process("Maximum"), 1);
    EXPECT_NE(layerImage(), before);
}

TEST_F(Dispatcher, MissingWorkBuffersOrLayerRunNothing) {
    CVX_IPLFreeDstBuffer32();
    expectNothingRuns("Negative"); // reads neither 32-bit buffer, still needs both
    // Restores the destination buffer, so that the next refusal can only come from the missing
    // source buffer.
    ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    CVX_IPLFreeSrcBuffer32();
    expectNothingRuns("Negative");
    ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), kH);
    // A buffer of another size counts as missing.
    cvx::state().work.dst32.reset();
    // Sixteen bytes gives a buffer that exists but does not fit the picture, so a plain null check
    // in the dispatcher would let it through.
    cvx::state().work.dst32.allocateOrThrow(16);
    expectNothingRuns("Negative");
    ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    // A current layer of another size (resized without a new picture size) is refused.
    ASSERT_EQ(CVX_CreateLayer(3, kW / 2, kH), 1);
    CVX_SetLayer(3);
    EXPECT_EQ(process("Negative"), 0);
    CVX_SetLayer(kLayer);
    EXPECT_EQ(process("Negative"), 1);
}

TEST_F(Dispatcher, NoPictureRunsNothing) {
    CVX_DeleteImage();
    EXPECT_EQ(process("Negative"), 0);
}

TEST_F(Dispatcher, TwentyFourBitBuffersAreGoneAfterEveryCall) {
    // The list mixes rows that run with an unknown and a null name: the 24-bit buffers are
    // released on the refusing paths too, while the 32-bit pair survives for the next call.
    for (const char* name : {"Negative", "Blur", "nothing", static_cast<const char*>(nullptr)}) {
        ASSERT_EQ(CVX_IPLAllocSrcBuffer24(), kH);
        ASSERT_EQ(CVX_IPLAllocDstBuffer24(), 1);
        process(name);
        EXPECT_EQ(workImage(WorkBuffer::Src24).pixels, nullptr);
        EXPECT_EQ(workImage(WorkBuffer::Dst24).pixels, nullptr);
        EXPECT_NE(workImage(WorkBuffer::Src32).pixels, nullptr);
        EXPECT_NE(workImage(WorkBuffer::Dst32).pixels, nullptr);
    }
}

TEST(EffectArguments, ValuesAreTenthsInSinglePrecision) {
    fx::EffectCall call;
    // Input slots count from 0 and decoded parameters from 1, so values[0] = 1000 becomes p[1] =
    // 100.0 and values[2] = -7 becomes p[3] = -0.7.
    call.values[0] = 1000;
    call.values[1] = 5;
    call.values[2] = -7;
    // Only the low byte of a flag counts: 0x1201 decodes to 1 and 0x302 to 2.
    call.flag1 = 0x1201;
    call.flag2 = 0x302;
    call.red = 1, call.green = 2, call.blue = 3;
    const fx::EffectArgs a = fx::decode(call, 200, 100, 4);
    EXPECT_EQ(a.p[1], 100.0f);
    EXPECT_EQ(a.p[2], 0.5f);
    EXPECT_EQ(a.p[3], -0.7f);
    EXPECT_EQ(a.f1, 1);
    EXPECT_EQ(a.f2, 2);
    // Red sits in the lowest byte, then green, then blue, so 1, 2, 3 packs to 0x030201.
    EXPECT_EQ(a.colour, 0x030201u);
    EXPECT_EQ(a.larger, 200);
    EXPECT_EQ(a.u1, 20);
    EXPECT_EQ(a.u2, 2);
    EXPECT_EQ(fx::decode(call, 10, 10, 1).u2, 1); // at least 1
}

TEST(EffectArguments, IntegerConversionTruncatesAndSaturates) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The product is just under 255 in double precision, so truncation gives 254 where rounding
    // would give 255.
    EXPECT_EQ(fx::toInt(100 * 2.55), 254); // 2.55 lies below 2.55
    EXPECT_EQ(fx::toInt(-2.9), -2);
    EXPECT_EQ(fx::toInt(1e300), kMax);
    EXPECT_EQ(fx::toInt(-1e300), kMin);
    EXPECT_EQ(fx::toInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(fx::toInt(2147483647.0), kMax);
    EXPECT_EQ(fx::toInt(-2147483648.0), kMin);
    EXPECT_EQ(fx::toInt(2147483646.9), 2147483646);
}

TEST_F(Dispatcher, ACaughtFailureIsReportedAndFreesTheBuffers) {
    fx::Operations throwing = fx::platformOperations();
    // Only this local copy of the table throws; the platform table stays intact, which the
    // inversion at the end of the test relies on.
    throwing.invert = [](const cvx::platform::ImageView&) -> bool {
        throw std::runtime_error("x");
    };
    fx::EffectCall call;
    call.name = "Negative";
    CVX_SetLastError("");
    // The guard turns the exception into a 0 return and the error text, but the dispatcher must
    // free its 24-bit buffers itself while the exception passes through.
    const int32_t r =
        cvx::guarded(cvx::err::IPLImageProcess, [&] { return fx::imageProcess(call, throwing); });
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(CVX_GetLastError(), "IPLImageProc Excpt");
    EXPECT_EQ(workImage(WorkBuffer::Src24).pixels, nullptr);
    // The next call works.
    const Rgba before = layerImage();
    EXPECT_EQ(process("Negative"), 1);
    EXPECT_EQ(at(layerImage(), 0, 0, 0), 255 - at(before, 0, 0, 0));
}

TEST_F(Dispatcher, AFailedTwentyFourBitAllocationSkipsTheRow) {
    const Rgba before = layerImage();
    cvx::alloc::armFailure(0);
    // The result is still 1 because the row was found; the failed allocation shows only in the
    // error text and the untouched layer.
    EXPECT_EQ(process("Negative"), 1);
    cvx::alloc::disarm();
    EXPECT_EQ(layerImage(), before);
    EXPECT_STREQ(CVX_GetLastError(), "IPLAllocSrcBuffer24 Excpt");
    EXPECT_EQ(workImage(WorkBuffer::Src24).pixels, nullptr);
}

TEST_F(Dispatcher, HugeValuesFinishQuickly) {
    // Radii and counts saturate and are clamped to the picture: no hang, no fault.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (const char* name :
         {"Blur",         "Gaussian Blur", "Arithmetic Mean",    "Median",  "Oil Paint",
          "Motion Blur",  "Unsharp Mask",  "Dust and Scratches", "Mosaic",  "Halftone",
          "Bevel",        "Crackle",       "Drop Shadow",        "Maximum", "Gamma",
          "Sharpen More", "Stipple",       "Scribble",           "Emboss",  "Edge2"}) {
        SCOPED_TRACE(name);
        Call c;
        c.v = {kMax, kMax, kMax, kMax, kMax, kMax};
        EXPECT_EQ(process(name, c), 1);
        // Negating the maximum stays within int32_t, which negating the minimum would not.
        c.v = {-kMax, -kMax, -kMax, -kMax, -kMax, -kMax};
        EXPECT_EQ(process(name, c), 1);
    }
}

} // namespace
