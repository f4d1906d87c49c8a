/*
 * Runs the resize, crop, quarter-turn and mirror exports on layers whose pattern tells where each
 * pixel came from. Geometry results are compared with a function that maps a result position back
 * to its source position; resize results mostly with what the imaging component makes of the same
 * 8-bit image. Other tests pass refused arguments, make allocations fail, or vary the thread count
 * and the processor level, settings that outlive a call and so are put back afterwards. A
 * transform changes the size of the layers but not of the picture, and layers that differ from the
 * picture are skipped, so after a change of size a test has to rebuild the picture or restore the
 * layer before it transforms again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "corvex/corvex.h"
#include "cpu_levels.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/transfer.h"
#include "engine_fixture.h"
#include "imageops/transforms.h"
#include "layer_pattern.h"
#include "platform/imaging/imaging.h"
#include "platform/threads/pool.h"

using namespace cvxtest;
namespace img = cvx::platform::imaging;

namespace {

// Width and height differ, so a result with the two swapped cannot pass.
constexpr int32_t kW = 300, kH = 200;
// The gap at 3 and 4 lets expectLayers check that empty slots below the top layer stay empty.
const int32_t kSlots[] = {1, 2, 5};

// picture() sets the starting state; expectLayers() and expectUnchanged() check the two possible
// outcomes, a complete transform or none. They tell them apart by the low bytes as well: 0 after a
// transform, 0x5A before it.
class Transforms : public EngineTest {
  protected:
    // A 300 x 200 picture with pattern layers in slots 0 (trace), 1, 2 and 5.
    void picture() {
        CVX_CreateImage(nullptr, kW, kH, 16, 0);
        for (int32_t s : {0, 1, 2, 5})
            makePatternLayer(s, kW, kH);
        CVX_SetLayerOptions(5, 1, 0, 100, "Normal"); // top layer index 5
        CVX_SetLayer(2);
        // Taken with the low bytes 0x5A in place, so even a rewrite of slot 0 through 8 bits would
        // show.
        trace = layerCopy(0);
    }
    // Every transformed layer has size w x h and, at (x, y), the high bytes of the source
    // pixel `from(x, y)` with low bytes 0; slot 0 and the empty slots are untouched.
    void expectLayers(int32_t w, int32_t h, std::function<std::pair<int, int>(int, int)> from) {
        for (int32_t s : kSlots) {
            const cvx::LayerRecord* l = cvx::layerAt(s);
            // The sizes are asserted before any pixel is read, because channelAt() does not check
            // its position. A failed assertion leaves this helper at the first bad value instead
            // of reporting up to 240000 of them per layer.
            ASSERT_EQ(l->width, w) << "slot " << s;
            ASSERT_EQ(l->height, h) << "slot " << s;
            // The stride counts 16-bit values, not bytes: 4 per pixel and no padding.
            ASSERT_EQ(l->stride, w * 4);
            ASSERT_EQ(l->pixels.size(), static_cast<size_t>(w) * h * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto [sx, sy] = from(x, y);
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(channelAt(s, x, y, c), patternByte(s, sx, sy, c) << 8)
                            << "slot " << s << " at " << x << "," << y << " channel " << c;
                }
        }
        EXPECT_EQ(cvx::layerAt(0)->width, kW);
        EXPECT_EQ(layerCopy(0), trace);
        for (int32_t s : {3, 4, 6})
            EXPECT_FALSE(cvx::layerAt(s)->hasPixels());
        EXPECT_EQ(cvx::state().picture.width, kW);
        EXPECT_EQ(cvx::state().picture.height, kH);
    }
    // Looks at a sample, every 7th row and 5th column. Channel 1 holds the row number, which is
    // unique here since kH is below 241, and the expected 0x5A also rules out a pass through 8
    // bits.
    void expectUnchanged() {
        for (int32_t s : kSlots) {
            const cvx::LayerRecord* l = cvx::layerAt(s);
            ASSERT_EQ(l->width, kW);
            ASSERT_EQ(l->height, kH);
            for (int y = 0; y < kH; y += 7)
                for (int x = 0; x < kW; x += 5)
                    ASSERT_EQ(channelAt(s, x, y, 1), patternByte(s, x, y, 1) << 8 | 0x5A);
        }
    }
    std::vector<uint16_t> trace;
};

TEST_F(Transforms, RotateRightGivesTallLayersAndKeepsThePictureSize) {
    picture();
    CVX_IPLRotateRight();
    // Clockwise: the source's bottom-left corner becomes the top-left.
    expectLayers(kH, kW, [](int x, int y) { return std::pair{y, kH - 1 - x}; });
    EXPECT_STREQ(CVX_GetLastError(), "");
}

// Counterclockwise: (0, 0) comes from (299, 0), the source's top-right corner.
TEST_F(Transforms, RotateLeft) {
    picture();
    CVX_IPLRotateLeft();
    expectLayers(kH, kW, [](int x, int y) { return std::pair{kW - 1 - y, x}; });
}

// Right and bottom are exclusive: 110 - 10 = 100 columns and 70 - 20 = 50 rows, the last pixel
// coming from (109, 69).
TEST_F(Transforms, Crop) {
    picture();
    CVX_IPLCrop(10, 20, 110, 70);
    expectLayers(100, 50, [](int x, int y) { return std::pair{x + 10, y + 20}; });
}

// The mirrors work inside the existing block, so the data pointer must stay the same. The second
// mirror acts on the result of the first, which is why the last mapping reverses both axes.
TEST_F(Transforms, FlipsKeepEachLayersBlock) {
    picture();
    const uint16_t* before = cvx::layerAt(2)->pixels.data();
    CVX_IPLFlipHorizontal();
    expectLayers(kW, kH, [](int x, int y) { return std::pair{kW - 1 - x, y}; });
    EXPECT_EQ(cvx::layerAt(2)->pixels.data(), before);
    CVX_IPLFlipVertical();
    expectLayers(kW, kH, [](int x, int y) { return std::pair{kW - 1 - x, kH - 1 - y}; });
    EXPECT_EQ(cvx::layerAt(2)->pixels.data(), before);
}

TEST_F(Transforms, ResizeByNearestNeighbour) {
    picture();
    CVX_IPLResize(150, 400, "Nearest Neighbor");
    // Samples at pixel centres, halving one axis and doubling the other. Column x takes 2x + 1,
    // and row y takes (2y + 1) / 4 rounded down, so rows 0 and 1 come from 0, rows 2 and 3 from 1.
    expectLayers(150, 400, [](int x, int y) {
        return std::pair{(2 * x + 1) * kW / 300, (2 * y + 1) * kH / 800};
    });
}

TEST_F(Transforms, RefusedArgumentsChangeNothing) {
    picture();
    for (const char* name :
         std::initializer_list<const char*>{"bilinear", "Bilinear ", "", "Lanczos", nullptr})
        CVX_IPLResize(100, 100, name);
    for (auto [w, h] : {std::pair{0, 100}, {100, 0}, {-5, 100}, {10001, 100}, {100, 10001}})
        CVX_IPLResize(w, h, "Bilinear");
    // Empty and reversed rectangles, then one that leaves the 300 x 200 layer by a single pixel on
    // each side in turn.
    for (auto [l, t, r, b] : {std::tuple{10, 20, 10, 70},
                              {10, 20, 110, 20},
                              {110, 20, 10, 70},
                              {-1, 0, 10, 10},
                              {0, -1, 10, 10},
                              {0, 0, 301, 10},
                              {0, 0, 10, 201}})
        CVX_IPLCrop(l, t, r, b);
    expectUnchanged();
    // Refused arguments leave no error text, unlike a failed allocation.
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Transforms, EachNameReachesItsMethod) {
    CVX_CreateImage(nullptr, 23, 17, 16, 0);
    makePatternLayer(1, 23, 17);
    cvx::LayerRecord* l = cvx::layerAt(1);
    // Replaces the smooth pattern with noise, so that the methods give results that can be told
    // apart, which is asserted below.
    for (size_t i = 0; i < l->pixels.size(); ++i)
        l->pixels[i] = static_cast<uint16_t>((i * 2654435761u) >> 8);
    const std::vector<uint16_t> original = layerCopy(1);
    std::vector<uint8_t> src(23 * 17 * 4);
    // The 8-bit form of the layer is the input for the component, since the export also works on 8
    // bits.
    cvx::getRGBA32Layer(src.data(), 23 * 4, 1);
    const cvx::platform::ConstImageView sv(src.data(), 23, 17, 4, 23 * 4);

    // What each method makes of the 8-bit image, straight from the component.
    const auto& methods = img::kResizeMethods;
    const int32_t n = static_cast<int32_t>(std::size(methods));
    // A fixed count, so adding a method to the table makes this test fail until it is looked at
    // again.
    ASSERT_EQ(n, 18);
    std::vector<std::vector<uint8_t>> expected(n, std::vector<uint8_t>(9 * 13 * 4));
    for (int32_t i = 0; i < n; ++i) {
        const cvx::platform::ImageView dv{expected[i].data(), 9, 13, 4, 9 * 4};
        const std::string name = methods[i].name;
        bool ok = false;
        // Four names have a function of their own; the rest share resample() and differ by their
        // table entry.
        if (name == "Area Average")
            ok = img::decimateImage(sv, dv);
        else if (name == "Nearest Neighbor")
            ok = img::simpleResampleImage(sv, dv);
        else if (name == "Bilinear")
            ok = img::resizeImage(sv, dv);
        else if (name == "Bicubic")
            ok = img::resizeImageBicubic(sv, dv);
        else
            ok = img::resample(sv, dv, methods[i]);
        ASSERT_TRUE(ok) << name;
    }
    // All results must differ in pairs. If two were equal, a name that led to the wrong one of
    // them would go unnoticed.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < i; ++j)
            ASSERT_NE(expected[i], expected[j]) << i << " vs " << j;

    for (int32_t i = 0; i < n; ++i) {
        // The previous round left a 9 x 13 layer, which no longer matches the 23 x 17 picture and
        // would be skipped. Pixels, width, height and stride therefore go back together.
        l->pixels.allocateUninitialised(original.size());
        std::copy(original.begin(), original.end(), l->pixels.data());
        l->width = 23, l->height = 17, l->stride = 23 * 4;
        CVX_IPLResize(9, 13, methods[i].name);
        ASSERT_EQ(l->width, 9);
        ASSERT_EQ(l->height, 13);
        for (size_t k = 0; k < l->pixels.size(); ++k)
            ASSERT_EQ(l->pixels[k], expected[i][k] << 8) << methods[i].name;
    }
}

TEST_F(Transforms, NamesInOrder) {
    const char* want[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic",  "Box",
                          "Triangle",     "Hamming",          "Gaussian", "Bell",     "B-Spline",
                          "Cubic 1",      "Cubic 2",          "Lanczos3", "Mitchell", "Sinc",
                          "Hermite",      "Hanning",          "Catrom"};
    // Fatal, because the loop below indexes both tables by the same i.
    ASSERT_EQ(std::size(img::kResizeMethods), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i)
        EXPECT_STREQ(img::kResizeMethods[i].name, want[i]);
}

// With the lock on, the alpha has to move along with the colours; expectLayers() compares all four
// channels.
TEST_F(Transforms, AlphaLockedLayersKeepTheirAlphaTransformed) {
    picture();
    for (int32_t s : kSlots)
        CVX_SetLayerOptions(s, 1, 1, 100, "Normal");
    CVX_IPLRotateRight();
    expectLayers(kH, kW, [](int x, int y) { return std::pair{y, kH - 1 - x}; });

    // A fresh picture, as the rotated layers are 200 x 300 and the flip would skip them.
    picture();
    for (int32_t s : kSlots)
        CVX_SetLayerOptions(s, 1, 1, 100, "Normal");
    CVX_IPLFlipVertical();
    expectLayers(kW, kH, [](int x, int y) { return std::pair{x, kH - 1 - y}; });
    EXPECT_EQ(cvx::layerAt(2)->alphaLock, 1); // the lock itself stays
}

TEST_F(Transforms, LayerThatCannotBeRecreatedStaysAsItWas) {
    picture();
    const std::vector<uint16_t> before2 = layerCopy(2), before5 = layerCopy(5);
    cvx::alloc::armFailure(1); // slot 1's new block, then none for slots 2 and 5
    CVX_IPLRotateRight();
    cvx::alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "IPLRotateRight Excpt");
    // The layer finished before the failure keeps its new size: nothing is rolled back, and the
    // layers may end up with different sizes.
    EXPECT_EQ(cvx::layerAt(1)->width, kH);
    EXPECT_EQ(channelAt(1, 0, 0, 1), patternByte(1, 0, kH - 1, 1) << 8);
    for (const int32_t s : {2, 5})
        EXPECT_EQ(cvx::layerAt(s)->width, kW) << "slot " << s;
    EXPECT_EQ(layerCopy(2), before2);
    EXPECT_EQ(layerCopy(5), before5);
}

// The transforms need no working images: a new block that cannot be had is the first
// failure and changes nothing; the mirrors work in place and need no memory at all.
TEST_F(Transforms, NewBlocksThatCannotBeHadChangeNothing) {
    struct Case {
        void (*run)();
        const char* text;
    };
    // These lambdas capture nothing, which is what lets them convert to plain function pointers.
    const Case cases[] = {
        {[] { CVX_IPLResize(30, 40, "Bilinear"); }, "IPLResize Excpt"},
        {[] { CVX_IPLResize(30, 40, "Nearest Neighbor"); }, "IPLResize Excpt"},
        {[] { CVX_IPLResize(30, 40, "Lanczos3"); }, "IPLResize Excpt"},
        {[] { CVX_IPLCrop(0, 0, 30, 40); }, "IPLCrop Excpt"},
        {[] { CVX_IPLRotateLeft(); }, "IPLRotateLeft Excpt"},
        {[] { CVX_IPLRotateRight(); }, "IPLRotateRight Excpt"},
    };
    picture();
    for (const Case& c : cases) {
        // Several cases expect the same text, so a message left over from the case before could
        // hide a missing one.
        CVX_SetLastError("");
        // 0 makes the very first allocation fail, where 1 in the test above let one through.
        cvx::alloc::armFailure(0);
        c.run();
        cvx::alloc::disarm();
        EXPECT_STREQ(CVX_GetLastError(), c.text);
        // Since each case must leave the layers as they were, one picture serves them all.
        expectUnchanged();
    }
    CVX_SetLastError("");
    cvx::alloc::armFailure(0);
    CVX_IPLFlipHorizontal();
    CVX_IPLFlipVertical();
    cvx::alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "");
    expectLayers(kW, kH, [](int x, int y) { return std::pair{kW - 1 - x, kH - 1 - y}; });
}

TEST_F(Transforms, LayersOfAnotherSizeAreSkipped) {
    picture();
    CVX_IPLRotateRight(); // layers 200 x 300, the picture still 300 x 200
    const std::vector<uint16_t> rotated = layerCopy(2);
    // The unary plus turns each lambda into a function pointer, giving the braced list the single
    // element type it needs.
    for (auto run :
         {+[] { CVX_IPLRotateRight(); }, +[] { CVX_IPLFlipHorizontal(); },
          +[] { CVX_IPLResize(50, 50, "Lanczos3"); }, +[] { CVX_IPLCrop(0, 0, 10, 10); }})
        run();
    EXPECT_EQ(cvx::layerAt(2)->width, kH);
    EXPECT_EQ(layerCopy(2), rotated);
    // After the new size the layers are picture-sized again and transform normally.
    CVX_NewSize(nullptr, kH, kW, 16, 0);
    CVX_IPLCrop(0, 0, 10, 10);
    EXPECT_EQ(cvx::layerAt(2)->width, 10);
}

TEST_F(Transforms, NoPictureDoesNothing) {
    CVX_IPLResize(10, 10, "Bilinear");
    CVX_IPLCrop(0, 0, 1, 1);
    CVX_IPLRotateLeft();
    CVX_IPLRotateRight();
    CVX_IPLFlipHorizontal();
    CVX_IPLFlipVertical();
    EXPECT_STREQ(CVX_GetLastError(), "");
}

} // namespace

namespace {

// Sets the thread count for a scope and puts it back to 0 at its end, also when a failed assertion
// returns early. It needs a named variable: a temporary would undo the setting within the same
// statement.
struct ScopedThreads {
    explicit ScopedThreads(int32_t n) { cvx::platform::threads::setThreadCount(n); }
    ~ScopedThreads() { cvx::platform::threads::setThreadCount(0); }
};

// Every method on a table of sizes (down by a third, up by 2.5, one axis each way, odd
// sizes, one pixel, one row and one column) at 1, 2 and 7 threads and at every processor
// level gives the one-pass 8-bit result of the component, widened; the layers' low bytes
// (noise here) never reach the result.
TEST_F(Transforms, ResizeEqualsTheOnePassResultAtEveryThreadCount) {
    constexpr int32_t w = 157, h = 211;
    struct Size {
        int32_t w, h;
    };
    // {157, 37} keeps the width, {1, 211} and {157, 1} keep one axis and shrink the other to a
    // single pixel, and {158, 212} grows each axis by just one.
    const Size sizes[] = {{53, 70}, {392, 527}, {157, 37}, {11, 300}, {51, 71},
                          {1, 1},   {1, 211},   {157, 1},  {3, 2},    {158, 212}};
    CVX_CreateImage(nullptr, w, h, 16, 0);
    makePatternLayer(1, w, h);
    cvx::LayerRecord* l = cvx::layerAt(1);
    for (size_t i = 0; i < l->pixels.size(); ++i)
        l->pixels[i] = static_cast<uint16_t>((i * 2654435761u) >> 5);
    const std::vector<uint16_t> original = layerCopy(1);
    std::vector<uint8_t> src(w * h * 4);
    cvx::getRGBA32Layer(src.data(), w * 4, 1);
    const cvx::platform::ConstImageView sv(src.data(), w, h, 4, w * 4);
    for (const img::ResizeMethod& m : img::kResizeMethods)
        for (const Size& size : sizes) {
            std::vector<uint8_t> expected(static_cast<size_t>(size.w) * size.h * 4);
            const cvx::platform::ImageView dv{expected.data(), size.w, size.h, 4, size.w * 4};
            // Worked out once per method and size, before the scoped level and thread count below
            // are set, so all the runs are held against the same reference.
            ASSERT_TRUE(img::resample(sv, dv, m)) << m.name;
            for (const auto level : cvx::test::cpuLevels())
                for (const int32_t threads : {1, 2, 7}) {
                    // Both objects live to the end of the loop body and so cover the resize. With
                    // 18 methods, 10 sizes and 3 thread counts that is 540 resizes per processor
                    // level.
                    const cvx::test::ScopedCpuLevel scopedLevel(level);
                    const ScopedThreads count(threads);
                    // Each resize leaves a layer of another size, so it is put back to the
                    // picture's 157 x 211 before the next; otherwise it would be skipped.
                    l->pixels.allocateUninitialised(original.size());
                    std::copy(original.begin(), original.end(), l->pixels.data());
                    l->width = w, l->height = h, l->stride = w * 4;
                    CVX_IPLResize(size.w, size.h, m.name);
                    ASSERT_EQ(l->width, size.w);
                    ASSERT_EQ(l->height, size.h);
                    ASSERT_EQ(l->pixels.size(), expected.size());
                    // Both buffers have four entries per pixel in the same order, so one index
                    // serves the bytes and the 16-bit values.
                    for (size_t k = 0; k < l->pixels.size(); ++k)
                        ASSERT_EQ(l->pixels[k], expected[k] << 8)
                            << m.name << " to " << size.w << "x" << size.h << ", " << threads
                            << " threads at " << cvx::platform::cpu::levelName(level) << ", at "
                            << k;
                }
        }
}

// Crop, quarter turns and flips at 2 and 7 threads equal the one-thread result.
TEST_F(Transforms, GeometryIsTheSameAtEveryThreadCount) {
    const std::function<void()> ops[] = {[] { CVX_IPLCrop(3, 5, 250, 190); },
                                         [] { CVX_IPLRotateLeft(); }, [] { CVX_IPLRotateRight(); },
                                         [] { CVX_IPLFlipHorizontal(); },
                                         [] { CVX_IPLFlipVertical(); }};
    for (const auto& op : ops) {
        std::vector<std::vector<uint16_t>> one;
        // 1 has to come first: that run fills `one`, which the others are compared with.
        for (const int32_t threads : {1, 2, 7}) {
            const ScopedThreads count(threads);
            // Rebuilt for each run, as the operation before has changed the layers.
            picture();
            op();
            std::vector<std::vector<uint16_t>> got;
            for (int32_t s : kSlots)
                got.push_back(layerCopy(s));
            if (threads == 1)
                one = got;
            else
                EXPECT_EQ(got, one) << threads << " threads";
        }
    }
}

// Odd sizes, one row, one column and one pixel, at 1 and 7 threads: every geometry
// transform puts each source pixel where it belongs, with low bytes 0 (an odd height's middle
// row included in the vertical mirror).
TEST_F(Transforms, GeometryOnOddSizes) {
    using Map = std::function<std::pair<int, int>(int, int, int, int)>; // (x, y, w, h)
    struct Op {
        const char* name;
        void (*run)();
        bool turns; // the result is h x w
        // Gives the source position of result pixel (x, y), with w and h the size before the
        // transform. It is null for the crop, whose mapping is built in the loop.
        Map from;
    };
    const Op ops[] = {
        {"crop", nullptr, false, nullptr}, // its rectangle follows the size, below
        {"right", [] { CVX_IPLRotateRight(); }, true,
         [](int x, int y, int, int h) {
             return std::pair{y, h - 1 - x};
         }},
        {"left", [] { CVX_IPLRotateLeft(); }, true,
         [](int x, int y, int w, int) {
             return std::pair{w - 1 - y, x};
         }},
        {"horizontal", [] { CVX_IPLFlipHorizontal(); }, false,
         [](int x, int y, int w, int) {
             return std::pair{w - 1 - x, y};
         }},
        {"vertical", [] { CVX_IPLFlipVertical(); }, false,
         [](int x, int y, int, int h) {
             return std::pair{x, h - 1 - y};
         }},
    };
    const int sizes[][2] = {{7, 5}, {1, 9}, {9, 1}, {1, 1}, {33, 17}};
    for (const auto& sz : sizes)
        for (const Op& op : ops)
            for (const int32_t threads : {1, 7}) {
                const ScopedThreads count(threads);
                const int w = sz[0], h = sz[1];
                CVX_CreateImage(nullptr, w, h, 16, 0);
                makePatternLayer(1, w, h);
                // Expected result size; a quarter turn swaps the sides.
                int rw = op.turns ? h : w, rh = op.turns ? w : h;
                Map from = op.from;
                if (!from) { // the crop keeps the rectangle from (w / 3, h / 2) on
                    // The rectangle is never empty, because w / 3 < w and h / 2 < h: 7 x 5 gives
                    // (2, 2) and a result of 5 x 3, 1 x 1 gives (0, 0) and keeps its pixel.
                    const int l = w / 3, t = h / 2;
                    CVX_IPLCrop(l, t, w, h);
                    rw = w - l, rh = h - t;
                    // Captured by value, because the mapping is used after l and t have gone out
                    // of scope.
                    from = [l, t](int x, int y, int, int) { return std::pair{x + l, y + t}; };
                } else {
                    op.run();
                }
                ASSERT_EQ(cvx::layerAt(1)->width, rw) << op.name;
                ASSERT_EQ(cvx::layerAt(1)->height, rh) << op.name;
                for (int y = 0; y < rh; ++y)
                    for (int x = 0; x < rw; ++x) {
                        const auto [sx, sy] = from(x, y, w, h);
                        for (int c = 0; c < 4; ++c)
                            ASSERT_EQ(channelAt(1, x, y, c), patternByte(1, sx, sy, c) << 8)
                                << op.name << " " << w << "x" << h << " at " << x << "," << y
                                << ", " << threads << " threads";
                    }
            }
}

} // namespace
