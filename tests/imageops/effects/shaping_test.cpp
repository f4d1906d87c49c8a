// The arguments each row hands its operation, seen through a recording operations table and
// recording script effects.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "effects_fixture.h"
#include "imageops/effects/dispatch.h"
#include "imageops/effects/operations.h"
#include "imageops/work_buffers.h"
#include "platform/script/filter_effects.h"
#include "platform/script/script.h"

using namespace cvxtest;
namespace fx = cvx::imageops::effects;
using cvx::platform::ConstImageView;
using cvx::platform::ImageView;
using cvx::platform::OwnedImage;

namespace {

// What the last recorded call received.
struct Record {
    int calls = 0;
    int32_t i[4] = {};
    double d[4] = {};
    cvx::platform::script::EffectValues values{};
};
Record rec;

// Calls imageProcess directly, so that a test can pass its own operations table. The colour, the
// seed number n0 and the script path of the Call are not carried over.
int32_t run(const char* name, const Call& c, const fx::Operations& ops) {
    fx::EffectCall call;
    call.name = name;
    for (int k = 0; k < 6; ++k)
        call.values[k] = c.v[k];
    call.flag1 = c.flag1;
    call.flag2 = c.flag2;
    call.number1 = c.n1;
    call.number2 = c.n2;
    return fx::imageProcess(call, ops);
}

Call values(std::array<int32_t, 6> v, int32_t flag1 = 0, int32_t flag2 = 0) {
    Call c;
    c.v = v;
    c.flag1 = flag1;
    c.flag2 = flag2;
    return c;
}

class Shaping : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        rec = Record{};
    }
    void TearDown() override {
        for (int32_t n : {28, 900})
            cvx::platform::script::unregisterEffect(n);
        EffectsTest::TearDown();
    }
    // Each test gets a new fixture object and with it a new copy of the platform table, so entries
    // replaced in one test do not reach the next.
    fx::Operations ops = fx::platformOperations();
};

TEST_F(Shaping, ScriptValuesAreTruncatedProducts) {
    cvx::platform::script::registerEffect(
        cvx::platform::script::kColorizeEffect,
        [](uint8_t*, int32_t, int32_t, const cvx::platform::script::EffectValues& v) {
            rec.values = v;
            ++rec.calls;
            return true;
        });
    ASSERT_EQ(run("Colorize", values({1000, 500, 1000}), ops), 1);
    EXPECT_EQ(rec.calls, 1);
    // The full setting 1000 gives 254 and not 255, and 500 gives 127. Rounding to nearest in the
    // row would break these expectations.
    EXPECT_EQ(rec.values[3], 254);
    EXPECT_EQ(rec.values[4], 127);
    EXPECT_EQ(rec.values[5], 254);
}

TEST_F(Shaping, LevelsReachTheirTop) {
    ops.threshold = [](const ImageView&, int32_t lo, int32_t hi, int32_t ch) {
        rec.i[0] = lo, rec.i[1] = hi, rec.i[2] = ch;
        return true;
    };
    ops.brightnessHistogramEqualize = [](const ImageView&, int32_t lo, int32_t hi) {
        rec.i[0] = lo, rec.i[1] = hi;
        return true;
    };
    run("Threshold", values({1000, 0}), ops);
    // Unlike the script values above, a level at 1000 must arrive as 255, or the brightest pixels
    // could never be selected.
    EXPECT_EQ(rec.i[0], 255);
    // 15 has its four low bits set; the table test accordingly expects "Threshold" to act on alpha
    // as well as on the three colours.
    EXPECT_EQ(rec.i[2], 15);
    run("Brightness Histogram Equalize", values({0, 1000}), ops);
    EXPECT_EQ(rec.i[0], 0);
    EXPECT_EQ(rec.i[1], 255);
}

TEST_F(Shaping, RadiiAndCellsHaveTheirFloors) {
    ops.dustAndScratches = [](const ConstImageView&, const ImageView&, int32_t r, int32_t t,
                              double amount, int32_t) {
        rec.i[0] = r, rec.i[1] = t, rec.d[0] = amount;
        return true;
    };
    ops.halftone = [](const ImageView&, int32_t d, int32_t) {
        rec.i[0] = d;
        return true;
    };
    ops.mosaic = [](const ImageView&, int32_t d) {
        rec.i[1] = d;
        return true;
    };
    run("Dust and Scratches", values({10, 1000, 500}), ops);
    // A setting of 10 is 1.0 on the 0 to 100 scale, and still the operation gets a radius of 2.
    EXPECT_EQ(rec.i[0], 2);
    EXPECT_EQ(rec.i[1], 0); // int(255 - 100 x 2.559) truncates -0.9 to 0
    EXPECT_DOUBLE_EQ(rec.d[0], 50.0 * 0.01);
    // Halftone and Mosaic write to the same two record slots as the call above, so its results
    // have to be checked before these run.
    run("Halftone", values({0}), ops);
    run("Mosaic", values({0}), ops);
    EXPECT_EQ(rec.i[0], 1);
    EXPECT_EQ(rec.i[1], 1);
}

TEST_F(Shaping, UnsharpMaskPassesEachReadTheLastResult) {
    // The stand-in writes source + 1: after n passes the layer's colour is n above the start.
    ops.unsharpMask = [](const ConstImageView& s, const ImageView& d, int32_t, double, double,
                         int32_t) {
        ++rec.calls;
        // The views hold three bytes per pixel, so the alpha never passes through the operation
        // and must come out of the row unchanged.
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width * 3; ++x)
                d.row(y)[x] = static_cast<uint8_t>(s.row(y)[x] + 1);
        return false; // pass results do not stop the row
    };
    struct Case {
        int32_t value4;
        int passes;
    };
    // The pass count is held between 1 and 10: 99 gives 1, 1000 gives 10, and the largest integer
    // and a negative value land on the two ends.
    for (const Case c : {Case{99, 1}, Case{1000, 10}, Case{std::numeric_limits<int32_t>::max(), 10},
                         Case{-5000, 1}}) {
        SCOPED_TRACE(c.value4);
        load(fixtureImage());
        const Rgba before = layerImage();
        rec.calls = 0;
        ASSERT_EQ(run("Unsharp Mask", values({500, 500, 500, c.value4}), ops), 1);
        EXPECT_EQ(rec.calls, c.passes);
        const Rgba after = layerImage();
        // The first red is 40, so ten passes reach 50 and the addition cannot wrap. A row that fed
        // each pass the original source would stop at 41.
        EXPECT_EQ(at(after, 0, 0, 0), at(before, 0, 0, 0) + c.passes);
        EXPECT_EQ(at(after, 0, 0, 3), at(before, 0, 0, 3));
    }
}

TEST_F(Shaping, FlagBitsTakeOnlyTheValueOne) {
    ops.oilPaint = [](const ConstImageView&, const ImageView&, int32_t r, int32_t levels,
                      int32_t bits) {
        rec.i[0] = r, rec.i[1] = levels, rec.i[2] = bits;
        return true;
    };
    run("Oil Paint", values({0, 1000}, 2, 0), ops);
    EXPECT_EQ(rec.i[0], -1); // the row passes int(-1); the operation treats it as 0
    EXPECT_EQ(rec.i[1], 255);
    // A flag of 2 is not 1, so it sets no bit, although it is not zero.
    EXPECT_EQ(rec.i[2], 0);
    run("Oil Paint", values({1000, 0}, 1, 1), ops);
    EXPECT_EQ(rec.i[0], 14);
    // Flag 1 supplies bit 0 and flag 2 bit 1, so both together give 3.
    EXPECT_EQ(rec.i[2], 3);
    run("Oil Paint", values({0, 0}, 0x101, 0), ops); // only the low byte counts
    EXPECT_EQ(rec.i[2], 1);
}

TEST_F(Shaping, DeinterlaceModeFromTheFlagsLowByte) {
    ops.deinterlace = [](const ImageView&, int32_t mode) {
        rec.i[0] = mode;
        return true;
    };
    run("Deinterlace", values({}, 256), ops);
    // The low byte of 256 is 0, which gives mode 5, while 3 gives mode 1; testing the whole
    // integer for zero would treat 256 like 3.
    EXPECT_EQ(rec.i[0], 5);
    run("Deinterlace", values({}, 3), ops);
    EXPECT_EQ(rec.i[0], 1);
}

TEST_F(Shaping, EmbossAnglesAreSinglePrecisionProducts) {
    ops.emboss = [](const ConstImageView&, double az, double el, int32_t depth,
                    const ConstImageView&, const ImageView&) {
        rec.d[0] = az, rec.d[1] = el, rec.i[0] = depth;
        return true;
    };
    run("Emboss", values({375, 250, 801}), ops);
    // 37.5 x 3.6 is 135 degrees, or 0.375 of a turn, giving about 2.355; the elevation below gives
    // about 0.785. The comparison is exact, so the constants 6.28 and 3.14 and the narrowing to
    // float must all stay.
    EXPECT_EQ(rec.d[0], double(static_cast<float>(37.5 * 3.6 * 0.002777777777777778 * 6.28)));
    EXPECT_EQ(rec.d[1], double(static_cast<float>(25.0 * 3.6 * 0.002777777777777778 * 3.14)));
    EXPECT_EQ(rec.i[0], 40);
}

TEST_F(Shaping, GammaAndDuotoneStayInRange) {
    ops.adjustGamma = [](const ImageView&, double g) {
        rec.d[0] = g;
        return true;
    };
    ops.duotone = [](const ImageView&, uint32_t colour) {
        rec.i[0] = static_cast<int32_t>(colour);
        return true;
    };
    run("Gamma", values({0}), ops);
    // A setting of 0 arrives as 0.01, so the operation is not handed a gamma of zero.
    EXPECT_EQ(rec.d[0], 0.01);
    run("Duotone", values({3000, -50, 1280}), ops);
    // Red sits in the low byte. 3000 is held at 255, -50 at 0, and 1280 becomes 128, which gives
    // blue 0x80, green 0x00 and red 0xFF.
    EXPECT_EQ(rec.i[0], 0x8000FF);
}

TEST_F(Shaping, AFailedCallWritesNothingBack) {
    // The stand-in changes its buffer and reports failure: the layer keeps its pixels.
    ops.invert = [](const ImageView& img) {
        std::memset(img.pixels, 0, static_cast<size_t>(img.stride) * img.height);
        return false;
    };
    ops.mosaic = [](const ImageView& img, int32_t) {
        std::memset(img.pixels, 0, static_cast<size_t>(img.stride) * img.height);
        return false;
    };
    const Rgba before = layerImage();
    // The row returns 1 although its operation failed, so the return value does not tell a caller
    // whether the layer changed.
    EXPECT_EQ(run("Negative", Call{}, ops), 1);
    EXPECT_EQ(run("Mosaic", Call{}, ops), 1);
    EXPECT_EQ(layerImage(), before);
}

TEST_F(Shaping, DropShadowWritesDestinationWithOrWithoutAnImage) {
    const ImageView d32 = cvx::imageops::workImage(cvx::imageops::WorkBuffer::Dst32);
    // The marker 0x40 makes the destination buffer recognisable: with no image returned, the
    // buffer's present content is still what reaches the layer.
    std::memset(d32.pixels, 0x40, static_cast<size_t>(d32.stride) * d32.height);
    ops.dropShadow = [](const ConstImageView&, int32_t, int32_t, int32_t, OwnedImage& out) {
        out = OwnedImage{};
        return true;
    };
    ASSERT_EQ(run("Drop Shadow", Call{}, ops), 1);
    Rgba after = layerImage();
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t b) { return b == 0x40; }));
    // An image smaller than the picture covers only its own size.
    ops.dropShadow = [](const ConstImageView&, int32_t, int32_t, int32_t, OwnedImage& out) {
        out = OwnedImage::allocate(2, 3, 4);
        std::memset(out.data(), 0x90, out.bytes());
        return true;
    };
    ASSERT_EQ(run("Drop Shadow", Call{}, ops), 1);
    after = layerImage();
    // (1, 2) is the last pixel of the 2 x 3 image. The pixels to its right and below it keep the
    // 0x40 left in the destination buffer from the first call.
    EXPECT_EQ(at(after, 1, 2, 0), 0x90);
    EXPECT_EQ(at(after, 2, 2, 0), 0x40);
    EXPECT_EQ(at(after, 1, 3, 0), 0x40);
    // A failed call writes nothing.
    load(fixtureImage());
    ops.dropShadow = [](const ConstImageView&, int32_t, int32_t, int32_t, OwnedImage&) {
        return false;
    };
    ASSERT_EQ(run("Drop Shadow", Call{}, ops), 1);
    EXPECT_EQ(layerImage(), fixtureImage());
}

} // namespace
