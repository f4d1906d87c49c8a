// Distortion rows: the arguments they hand their operations (through a recording operations
// table), the polygon warp's corner cases and the two-pass rows' alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cpu_levels.h"
#include "effects_fixture.h"
#include "imageops/effects/catalogue.h"
#include "imageops/effects/dispatch.h"
#include "imageops/effects/operations.h"
#include "platform/imaging/imaging.h"
#include "platform/script/distortion_effects.h"
#include "platform/script/rotate_effect.h"
#include "platform/script/script.h"

using namespace cvxtest;
namespace fx = cvx::imageops::effects;
namespace im = cvx::platform::imaging;
namespace sc = cvx::platform::script;
using cvx::platform::ConstImageView;
using cvx::platform::ImageView;

namespace {

// Checks what the distortion effects ask of their operations and what they finally draw. Most
// tests swap entries of an operations table for lambdas that write their arguments into one shared
// record, then send a call straight to the dispatcher and compare the record with hand-computed
// numbers. Others use the real operations and compare layer pixels, or replace the registered
// twirl script to watch its two passes. The last part compares the polygon warp with a slow
// per-pixel version at each available CPU level. The shared record and the script registration
// outlive a single test, so the fixture resets the one and removes the other.
struct Record {
    int calls = 0;
    double d[4] = {};
    int32_t i[4] = {};
    // Stays -1 until a transform is rendered; the modes expected in these tests are 0 and 2, so -1
    // means that no rendering took place.
    int32_t mode = -1;
    im::Point to[4] = {};
    // The first destination pixel as the warp receives it, which shows the fill made before any
    // warping.
    uint8_t firstDst[4] = {};
    // One entry for each run of the script effect, so a two-pass row leaves two.
    std::vector<sc::EffectValues> values;
};
// The recording lambdas capture nothing, so they need an object at namespace scope to write to.
Record rec;

// Calls the dispatcher directly so that a test can supply its own operations table. No guard
// surrounds it, so an exception would reach the test itself. The second flag is not copied and
// keeps its default.
int32_t run(const char* name, const Call& c, const fx::Operations& ops) {
    fx::EffectCall call;
    call.name = name;
    call.number0 = c.n0;
    for (int k = 0; k < 6; ++k)
        call.values[k] = c.v[k];
    call.flag1 = c.flag1;
    call.number1 = c.n1;
    call.red = c.red;
    call.green = c.green;
    call.blue = c.blue;
    return fx::imageProcess(call, ops);
}

// A shorter brace list leaves the remaining values at 0: values({500}) sets the first to 500 and
// the other five to 0.
Call values(std::array<int32_t, 6> v, int32_t n1 = 0) {
    Call c;
    c.v = v;
    c.n1 = n1;
    return c;
}

class DistortionShaping : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The record is global, so without this reset a mode or call count from an earlier test
        // could satisfy a later check.
        rec = Record{};
        // Reports success without drawing, so a test using this table can check the requested mode
        // but should not expect transformed pixels.
        ops.transformProcess = [](const ConstImageView&, const ImageView&, int32_t mode, uint32_t) {
            rec.mode = mode;
            return true;
        };
    }
    void TearDown() override {
        // A script registered by a test would otherwise stay in place and be picked up by later
        // tests that run the twirl.
        sc::unregisterEffect(sc::kTwirlEffect);
        EffectsTest::TearDown();
    }
    // A private copy of the platform table: entries a test does not replace still do their real
    // work.
    fx::Operations ops = fx::platformOperations();
};

TEST_F(DistortionShaping, LensRadiusIsAPercentageOfTheLargerSide) {
    picture(300, 200);
    ops.addLensTransform = [](int32_t w, int32_t h, double r, double ox, double oy) {
        rec.i[0] = w;
        rec.i[1] = h;
        rec.d[0] = r;
        rec.d[1] = ox;
        rec.d[2] = oy;
        return true;
    };
    // 500 means 50 percent, and half of the larger side, 300, gives the radius of 150.
    ASSERT_EQ(run("Lens", values({500}), ops), 1);
    EXPECT_EQ(rec.i[0], 300);
    EXPECT_EQ(rec.i[1], 200);
    EXPECT_EQ(rec.d[0], 150.0);
    EXPECT_EQ(rec.d[1], 0.0);
    EXPECT_EQ(rec.mode, 2);
}

TEST_F(DistortionShaping, OffsetsFromPercentagesAndTheEdgeMode) {
    picture(300, 200);
    ops.addOffsetTransform = [](int32_t, int32_t, double dx, double dy, int32_t edge) {
        rec.d[0] = dx;
        rec.d[1] = dy;
        rec.i[0] = edge;
        return true;
    };
    // 50 percent is the neutral point on both axes, so 500 gives no shift.
    ASSERT_EQ(run("Offset", values({500, 500}, 1), ops), 1);
    EXPECT_EQ(rec.d[0], 0.0);
    EXPECT_EQ(rec.d[1], 0.0);
    EXPECT_EQ(rec.i[0], 1);
    // The ends of the range shift by a full side: 0 gives -300 across the width and 1000 gives
    // +200 down the height. The call's number1 passes through as the edge mode.
    ASSERT_EQ(run("Offset", values({0, 1000}, 2), ops), 1);
    EXPECT_EQ(rec.d[0], -300.0);
    EXPECT_EQ(rec.d[1], 200.0);
    EXPECT_EQ(rec.i[0], 2);
}

TEST_F(DistortionShaping, FrostedGlassRendersNearestOthersBilinear) {
    ASSERT_EQ(run("Frosted Glass", values({750}), ops), 1);
    EXPECT_EQ(rec.mode, 0);
    for (const char* name : {"Elliptical", "Lens", "Marble", "Offset", "Pinch", "Ripple", "Spin",
                             "Spin Wave", "Wave", "Wow", "Zig Zag"}) {
        // Cleared for each row, or the 2 left by the previous row would hide one that never
        // rendered.
        rec.mode = -1;
        ASSERT_EQ(run(name, values({750, 750, 750, 750, 750}), ops), 1);
        EXPECT_EQ(rec.mode, 2) << name;
    }
}

TEST_F(DistortionShaping, AFailedAddRendersNothing) {
    ops.addWowTransform = [](int32_t, int32_t, double, int32_t) { return false; };
    const Rgba before = layerImage();
    // The row still returns 1; the refused transform shows only in that no rendering follows and
    // the layer keeps its pixels.
    ASSERT_EQ(run("Wow", values({750}), ops), 1);
    EXPECT_EQ(rec.mode, -1);
    EXPECT_EQ(layerImage(), before);
}

TEST_F(DistortionShaping, PolygonCornersAndFill) {
    picture(300, 200);
    ops.polygonWarp = [](const ConstImageView&, const ImageView& dst, const im::Point*,
                         const im::Point* to) {
        for (int k = 0; k < 4; ++k)
            rec.to[k] = to[k];
        // The fill has to be in the destination before the warp is called, because the warp leaves
        // pixels outside the quad as they are.
        std::memcpy(rec.firstDst, dst.pixels, 4);
        ++rec.calls;
        return true;
    };
    auto corners = [](std::initializer_list<im::Point> want) {
        int k = 0;
        for (const im::Point& p : want) {
            EXPECT_EQ(rec.to[k].x, p.x) << "corner " << k;
            EXPECT_EQ(rec.to[k].y, p.y) << "corner " << k;
            ++k;
        }
    };
    Call all = values({1000, 1000, 1000, 1000});
    all.red = 10;
    all.green = 20;
    all.blue = 30;
    for (const char* name : {"Perspective", "Warp"}) {
        ASSERT_EQ(run(name, all, ops), 1);
        // Corners run bottom left, top left, top right, bottom right. At 100 percent they are the
        // picture's own corners, and the fill has the call's colour with alpha 0.
        corners({{0, 199}, {0, 0}, {299, 0}, {299, 199}});
        EXPECT_EQ(rec.firstDst[0], 10);
        EXPECT_EQ(rec.firstDst[1], 20);
        EXPECT_EQ(rec.firstDst[2], 30);
        EXPECT_EQ(rec.firstDst[3], 0);
    }
    // All 0: every corner at the centre (a = c = 100, b = d = 150).
    ASSERT_EQ(run("Perspective", values({}), ops), 1);
    // With even sides the edges pass each other by one pixel: left is 150 and right is 299 - 150 =
    // 149, top is 100 and bottom is 199 - 100 = 99.
    corners({{150, 99}, {150, 100}, {149, 100}, {149, 99}});
    ASSERT_EQ(run("Warp", values({}), ops), 1);
    corners({{150, 99}, {150, 100}, {149, 100}, {149, 99}});
    // Each parameter moves its own edge or corner.
    ASSERT_EQ(run("Perspective", values({500, 1000, 1000, 1000}), ops), 1);
    // Value 1 at 50 percent pulls both ends of the left edge in by half of 100, so y goes from 199
    // to 149 and from 0 to 50.
    corners({{0, 149}, {0, 50}, {299, 0}, {299, 199}});
    ASSERT_EQ(run("Warp", values({1000, 1000, 500, 1000}), ops), 1);
    // Here value 3 moves the top right corner alone, by half of 150 across and half of 100 down:
    // 299 - 75 = 224 and 0 + 50 = 50.
    corners({{0, 199}, {0, 0}, {224, 50}, {299, 199}});
    EXPECT_EQ(rec.calls, 6);
}

TEST_F(DistortionShaping, TwoPassValuesAreTheSameInBothPasses) {
    // Records its values and leaves the pixels alone; returning true lets the row go on to its
    // second pass.
    sc::registerEffect(sc::kTwirlEffect, [](uint8_t*, int32_t, int32_t, const sc::EffectValues& v) {
        rec.values.push_back(v);
        return true;
    });
    Call c = values({750, 5, 0});
    c.flag1 = 1;
    ASSERT_EQ(run("Twirl", c, ops), 1);
    ASSERT_EQ(rec.values.size(), 2u);
    EXPECT_EQ(rec.values[0], rec.values[1]);
    EXPECT_EQ(rec.values[0][3], 180);
    EXPECT_EQ(rec.values[0][4], 1); // P2 = 0.5 raised to 1
    EXPECT_EQ(rec.values[0][5], 1);
    EXPECT_EQ(rec.values[0][7], 1);
    EXPECT_FALSE(sc::active());
}

TEST_F(DistortionShaping, FailedFirstPassLeavesTheAlphaUnmoved) {
    // The turn fails the first time (the alpha pass) and works the second.
    static int runs;
    // The static keeps its count when the test is repeated in one process, so it has to be set
    // back for the first pass to fail again.
    runs = 0;
    sc::registerEffect(sc::kTwirlEffect,
                       [](uint8_t* p, int32_t w, int32_t h, const sc::EffectValues&) {
                           if (runs++ == 0) return false;
                           sc::EffectValues turn{};
                           turn[3] = 180;
                           turn[4] = 100;
                           // The second pass makes a real half turn, so each colour value comes
                           // from the opposite position, (kW-1-x, kH-1-y), while alpha should stay
                           // in place.
                           return sc::rotateEffect(p, w, h, turn);
                       });
    const Rgba before = layerImage();
    ASSERT_EQ(run("Twirl", values({750}), ops), 1);
    const Rgba after = layerImage();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(after, x, y, c), at(before, kW - 1 - x, kH - 1 - y, c));
            EXPECT_EQ(at(after, x, y, 3), at(before, x, y, 3));
        }
}

TEST_F(DistortionShaping, TransformRowsReadTheSourceBufferAsLeft) {
    // The host's own image in S32: the transform renders it, not the layer.
    const Rgba host(kW * kH * 4, 77);
    // The buffer now differs from the layer, so the result shows which of the two was read. The
    // settings used, offset 500 and warp 1000, move nothing, so the host image should arrive
    // unchanged.
    CVX_IPLSetSrcBuffer32(const_cast<uint8_t*>(host.data()));
    ASSERT_EQ(process("Offset", values({500, 500})), 1);
    EXPECT_EQ(layerImage(), host);
    CVX_IPLSetSrcBuffer32(const_cast<uint8_t*>(host.data()));
    ASSERT_EQ(process("Warp", values({1000, 1000, 1000, 1000})), 1);
    EXPECT_EQ(layerImage(), host);
    // The flips reload the layer first.
    load(fixtureImage());
    CVX_IPLSetSrcBuffer32(const_cast<uint8_t*>(host.data()));
    ASSERT_EQ(process("Horizontal Flip"), 1);
    const Rgba flipped = layerImage(), before = fixtureImage();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(at(flipped, x, y, c), at(before, kW - 1 - x, y, c));
}

TEST_F(DistortionShaping, DegenerateQuadsMapNothing) {
    // An odd-sized picture at all 0 puts every corner on the centre pixel: D32 keeps its
    // fill, so the layer takes the colour with alpha 0.
    picture(7, 5);
    Call zero = values({});
    zero.red = 1;
    zero.green = 2;
    zero.blue = 3;
    ASSERT_EQ(process("Perspective", zero), 1);
    std::vector<uint8_t> img(7 * 5 * 4);
    ASSERT_EQ(CVX_GetRGBA32Layer(img.data(), 7 * 4, kLayer), 5);
    for (size_t i = 0; i < img.size(); i += 4) {
        EXPECT_EQ(img[i], 1);
        EXPECT_EQ(img[i + 1], 2);
        EXPECT_EQ(img[i + 2], 3);
        EXPECT_EQ(img[i + 3], 0);
    }
    // Three corners on a line, or two on one point, leave the destination as it was.
    std::vector<uint8_t> src(16 * 4, 200), dst(16 * 4, 9);
    const ConstImageView s(src.data(), 4, 4, 4, 16);
    const ImageView d(dst.data(), 4, 4, 4, 16);
    const im::Point from[4] = {{0, 3}, {0, 0}, {3, 0}, {3, 3}};
    // The first three points all satisfy x + y = 3, so they span no area.
    const im::Point line[4] = {{0, 3}, {1, 2}, {2, 1}, {3, 3}};
    const im::Point same[4] = {{0, 3}, {0, 3}, {3, 0}, {3, 3}};
    // A quad that cannot be mapped counts as success with nothing drawn, not as a failure.
    EXPECT_TRUE(im::polygonWarpImage(s, d, from, line));
    EXPECT_TRUE(im::polygonWarpImage(s, d, from, same));
    EXPECT_EQ(dst, std::vector<uint8_t>(16 * 4, 9));
    // A twisted quad (corners crossed) renders without fault; the plain one copies exactly.
    const im::Point twisted[4] = {{3, 0}, {0, 0}, {0, 3}, {3, 3}};
    EXPECT_TRUE(im::polygonWarpImage(s, d, from, twisted));
    // Has to come last: mapping the corners to themselves rewrites every pixel, including whatever
    // the twisted quad drew.
    EXPECT_TRUE(im::polygonWarpImage(s, d, from, from));
    EXPECT_EQ(dst, src);
}

} // namespace

namespace {

TEST_F(DistortionShaping, EveryRowFinishesAtTheEndsOfTheValueRange) {
    // Saturated values on every row: radii, counts and sizes are limited, nothing divides by
    // zero and no NaN reaches an integer.
    for (const auto& row : fx::effectRows()) {
        SCOPED_TRACE(row.name);
        // The minimum is written as a subtraction because 2147483648 does not fit an int; a
        // negated literal would have a wider type than its neighbour and the list would not
        // compile.
        for (int32_t value : {2147483647, -2147483647 - 1}) {
            // Each run starts from the fixture picture in both the layer and the source buffer, so
            // one row's output cannot affect the next.
            load(fixtureImage());
            ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), kH);
            // Going through the public entry point puts the extreme number into flags, colours and
            // other numeric arguments as well as the six values.
            EXPECT_EQ(CVX_IPLImageProcess(0, row.name, value, value, value, value, value, value,
                                          value, value, value, value, value, 0, 0, 0, 0, value,
                                          value, value, nullptr),
                      1);
        }
    }
    EXPECT_FALSE(sc::active());
}

} // namespace

namespace {

// The warp taken one destination pixel at a time, straight from its definition: the source
// position by the homography's sums stepped along the row, rounded to 1/2048 pixel, then the
// integer bilinear blend. The library's spans and packed channels must give the same bytes.
void plainWarp(const ConstImageView& src, const ImageView& dst, const double h[9]) {
    // Positions are counted in 1/2048 pixel, so these are the last column and row in that unit.
    const double maxX = (src.width - 1) * 2048.0, maxY = (src.height - 1) * 2048.0;
    for (int32_t y = 0; y < dst.height; ++y) {
        // The three sums start at x = 0 and grow by addition. Multiplying afresh for each x could
        // round differently and break the byte-for-byte comparison.
        double nx = h[1] * y + h[2], ny = h[4] * y + h[5], w = h[7] * y + h[8];
        for (int32_t x = 0; x < dst.width; ++x, nx += h[0], ny += h[3], w += h[6]) {
            // Written as a negated comparison so that NaN is skipped too. A skipped pixel keeps
            // what the destination held.
            if (!(std::fabs(w) > 1e-12)) continue;
            const double inv = 2048.0 / w, fx = nx * inv, fy = ny * inv;
            // The half-unit margin matches the rounding below: adding 0.5 and truncating then
            // gives a position from 0 to the last pixel, never a negative one.
            if (!(fx > -0.5 && fy > -0.5 && fx < maxX + 0.5 && fy < maxY + 0.5)) continue;
            // The upper bits are the pixel and the low 11 bits the blend weight: position 3.25
            // becomes 6656, which is pixel 3 with weight 512 out of 2048.
            const int64_t ix = static_cast<int64_t>(fx + 0.5), iy = static_cast<int64_t>(fy + 0.5);
            const uint32_t ax = ix & 2047, ay = iy & 2047;
            const uint8_t* r0 = src.row(static_cast<int32_t>(iy >> 11)) + (ix >> 11) * 4;
            // With no vertical fraction the same row is used twice. On the last row the fraction
            // is always 0, so nothing below the image is read; dx does the same for the last
            // column.
            const uint8_t* r1 = ay ? r0 + src.stride : r0;
            const int dx = ax ? 4 : 0;
            uint8_t* out = dst.row(y) + x * 4;
            // The four weights add up to 2048 x 2048 = 2^22, so adding 2^21 before the shift
            // rounds to nearest. Even four samples of 255 stay well within 32 unsigned bits.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>(
                    (r0[c] * (2048 - ax) * (2048 - ay) + r0[dx + c] * ax * (2048 - ay) +
                     r1[c] * (2048 - ax) * ay + r1[dx + c] * ax * ay + (1u << 21)) >>
                    22);
        }
    }
}

TEST(PolygonWarp, EqualsThePlainPerPixelWarpByteForByte) {
    // A destination wider than one span, a source of another size, patterned so that every
    // channel differs from its neighbours; quads that shrink, enlarge, cross the edges, hang
    // outside the picture and twist (the projective sum passing through zero on screen).
    constexpr int32_t kSW = 301, kSH = 37, kDW = 611, kDH = 29;
    std::vector<uint8_t> src(kSW * kSH * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    const ConstImageView s(src.data(), kSW, kSH, 4, kSW * 4);
    const im::Point from[4] = {{0, kSH - 1}, {0, 0}, {kSW - 1, 0}, {kSW - 1, kSH - 1}};
    const im::Point quads[][4] = {
        {{40, 27}, {80, 3}, {560, 0}, {600, 28}},
        {{0, kDH - 1}, {0, 0}, {kDW - 1, 0}, {kDW - 1, kDH - 1}},
        {{-300, 60}, {100, -40}, {900, 5}, {500, 20}},
        {{250, 15}, {255, 2}, {262, 3}, {258, 16}},
        {{600, 28}, {0, 0}, {610, 1}, {3, 27}},
        {{-5000, 28}, {300, 0}, {310, 0}, {5000, 28}},
    };
    for (const cvx::platform::cpu::Level level : cvx::test::cpuLevels()) {
        // Needs a name: an unnamed temporary would be destroyed at the end of the statement,
        // before the warps run.
        const cvx::test::ScopedCpuLevel atLevel(level);
        SCOPED_TRACE(cvx::platform::cpu::levelName(level));
        for (const auto& to : quads) {
            SCOPED_TRACE(to[0].x);
            // Both images start with the same 77, so pixels left alone by both agree and a stray
            // write by either one shows up.
            std::vector<uint8_t> ours(kDW * kDH * 4, 77), plain(ours);
            double h[9];
            // The arguments are in the opposite order to the warp call below: the matrix leads
            // from destination to source, since the plain warp looks up a source position for each
            // destination pixel.
            ASSERT_TRUE(im::homography(to, from, h));
            ASSERT_TRUE(
                im::polygonWarpImage(s, ImageView(ours.data(), kDW, kDH, 4, kDW * 4), from, to));
            plainWarp(s, ImageView(plain.data(), kDW, kDH, 4, kDW * 4), h);
            // Counting the differences gives one failure per quad instead of up to 611 x 29 x 4 =
            // 70876 separate messages.
            const size_t differ = [&] {
                size_t n = 0;
                for (size_t i = 0; i < ours.size(); ++i)
                    n += ours[i] != plain[i];
                return n;
            }();
            EXPECT_EQ(differ, 0u);
        }
    }
}

} // namespace
