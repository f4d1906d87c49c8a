// The polygon warp's span kernels: every processor level's positions and samples equal the
// plain forms bit for bit on a table of quads, band heights and span lengths.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "cpu_levels.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/polygon_warp_spans.h"

using namespace cvx::platform;
using namespace cvx::platform::imaging;
using namespace cvx::platform::imaging::detail;

namespace {

constexpr int32_t kSW = 301, kSH = 37;

std::vector<uint8_t> patterned(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    return v;
}

struct Quad {
    const char* name;
    Point to[4]; // where the source corners (bottom-left, top-left, top-right, bottom-right) go
    bool maps;   // false: three corners on a line, nothing is mapped
};

const Point kFrom[4] = {{0, kSH - 1}, {0, 0}, {kSW - 1, 0}, {kSW - 1, kSH - 1}};

const Quad kQuads[] = {
    {"identity", {{0, kSH - 1}, {0, 0}, {kSW - 1, 0}, {kSW - 1, kSH - 1}}, true},
    {"perspective", {{30, 300}, {60, 11}, {540, 0}, {580, 260}}, true},
    {"twisted", {{600, 28}, {0, 0}, {610, 1}, {3, 27}}, true},
    {"vanishing", {{-5000, 28}, {300, 0}, {310, 0}, {5000, 28}}, true},
    {"degenerate", {{0, 20}, {10, 10}, {20, 0}, {300, 300}}, false},
};

TEST(WarpSpans, EveryLevelPlacesAndSamplesAsThePlainForms) {
    const std::vector<uint8_t> src = patterned(kSW * kSH * 4);
    for (const cpu::Level level : cvx::test::cpuLevels()) {
        const cvx::test::ScopedCpuLevel atLevel(level);
        SCOPED_TRACE(cpu::levelName(level));
        const PositionsFn positions = warpPositions();
        const SampleSpanFn sample = warpSampler();
        for (const Quad& q : kQuads) {
            SCOPED_TRACE(q.name);
            if (!q.maps) {
                // No map: the destination keeps what it held.
                std::vector<uint8_t> dst(64 * 64 * 4, 9);
                EXPECT_TRUE(polygonWarpImage(ConstImageView(src.data(), kSW, kSH, 4, kSW * 4),
                                             ImageView(dst.data(), 64, 64, 4, 64 * 4), kFrom,
                                             q.to));
                EXPECT_EQ(dst, std::vector<uint8_t>(64 * 64 * 4, 9));
                continue;
            }
            double h[9];
            ASSERT_TRUE(homography(q.to, kFrom, h));
            const WarpStep step = warpStep(h, kSW, kSH, kSW * 4);
            // Band heights from one row to a full band, spans from one pixel (no four-pixel
            // step), through a ragged one, to a full span; two spans in a row continue the sums.
            for (const int32_t rows : {1, 3, 5, kBandRows})
                for (const int32_t n : {1, 7, kSpan})
                    for (const int32_t y0 : {0, 32, 250}) {
                        SCOPED_TRACE(testing::Message()
                                     << rows << " rows, " << n << " px at " << y0);
                        BandSums ours = bandSums(h, y0, rows), plain = ours;
                        std::vector<std::ptrdiff_t> at(kBandRows * kSpan, 5), plainAt(at);
                        std::vector<uint32_t> frac(kBandRows * kSpan, 6), plainFrac(frac);
                        for (int span = 0; span < 2; ++span) {
                            positions(step, ours, rows, n, at.data(), frac.data());
                            positionsPortable(step, plain, rows, n, plainAt.data(),
                                              plainFrac.data());
                            EXPECT_EQ(at, plainAt);
                            EXPECT_EQ(frac, plainFrac);
                            EXPECT_EQ(std::memcmp(&ours, &plain, sizeof ours), 0);
                        }
                        for (int32_t r = 0; r < rows; ++r) {
                            std::vector<uint8_t> out(kSpan * 4, 77), plainOut(out);
                            sample(src.data(), step.stride, src.size(), at.data() + r * kSpan,
                                   frac.data() + r * kSpan, n, out.data());
                            sampleSpanPortable(src.data(), step.stride, src.size(),
                                               at.data() + r * kSpan, frac.data() + r * kSpan, n,
                                               plainOut.data());
                            EXPECT_EQ(out, plainOut);
                        }
                    }
        }
    }
}

// Bytes that end where an unreadable page begins: a read past them faults.
class BeforeAGuardPage {
  public:
    explicit BeforeAGuardPage(size_t bytes) : bytes_(bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        map_ = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map_ == MAP_FAILED || mprotect(static_cast<uint8_t*>(map_) + page_, page_, PROT_NONE))
            map_ = nullptr;
    }
    ~BeforeAGuardPage() {
        if (map_) munmap(map_, 2 * page_);
    }
    BeforeAGuardPage(const BeforeAGuardPage&) = delete;
    BeforeAGuardPage& operator=(const BeforeAGuardPage&) = delete;
    uint8_t* data() const { return map_ ? static_cast<uint8_t*>(map_) + page_ - bytes_ : nullptr; }

  private:
    size_t bytes_, page_ = 0;
    void* map_ = nullptr;
};

TEST(WarpSpans, SamplesOfTheLastPixelReadNothingPastTheSource) {
    // Sources that end at an unreadable page; nine pixels, so the wide forms' eight-pixel step
    // runs: each takes the last pixel, its right and lower fractions zero, except pixel 1
    // (outside) and pixel 2 (the first pixel, or halfway to the second where there is one).
    struct Source {
        int32_t width, height;
        uint32_t frac2; // pixel 2's fractions
        uint8_t pixel2; // its first channel
    };
    const Source sources[] = {{1, 1, 0, 10}, {2, 1, 1024, 15}, {1, 2, 1024u << 16, 15}};
    for (const cpu::Level level : cvx::test::cpuLevels()) {
        const cvx::test::ScopedCpuLevel atLevel(level);
        SCOPED_TRACE(cpu::levelName(level));
        for (const Source& src : sources) {
            const std::ptrdiff_t stride = src.width * 4, end = src.height * stride;
            const BeforeAGuardPage memory(static_cast<size_t>(end));
            uint8_t* const pixels = memory.data();
            ASSERT_NE(pixels, nullptr);
            for (std::ptrdiff_t i = 0; i < end; ++i)
                pixels[i] = static_cast<uint8_t>(10 + 10 * (i / 4) + i % 4);
            std::vector<std::ptrdiff_t> at(9, end - 4);
            std::vector<uint32_t> frac(9, 0);
            at[1] = -1, at[2] = 0, frac[2] = src.frac2;
            std::vector<uint8_t> out(9 * 4, 77);
            warpSampler()(pixels, stride, end, at.data(), frac.data(), 9, out.data());
            for (int k = 0; k < 9; ++k)
                for (int c = 0; c < 4; ++c) {
                    const int last = 10 + 10 * (static_cast<int>(end) / 4 - 1) + c;
                    const int want = k == 1 ? 77 : k == 2 ? src.pixel2 + c : last;
                    EXPECT_EQ(out[k * 4 + c], want) << src.width << " x " << src.height << " " << k;
                }
        }
    }
}

TEST(WarpSpans, WidePositionsOnlyWhereTheyFit) {
    EXPECT_TRUE(wideFits(kWideSide, kWideSide, (std::ptrdiff_t{1} << 31) - 1));
    EXPECT_FALSE(wideFits(kWideSide + 1, 1, 8 * kWideSide));
    EXPECT_FALSE(wideFits(1, kWideSide + 1, 4));
    EXPECT_FALSE(wideFits(1, 1, std::ptrdiff_t{1} << 31));
    // A source one pixel too wide warps with the plain positions at every level, alike.
    constexpr int32_t kWide = kWideSide + 1, kDW = 37, kDH = 9;
    const std::vector<uint8_t> src = patterned(size_t{kWide} * 2 * 4);
    const ConstImageView s(src.data(), kWide, 2, 4, size_t{kWide} * 4);
    const Point from[4] = {{0, 1}, {0, 0}, {kWide - 1, 0}, {kWide - 1, 1}};
    const Point to[4] = {{2, kDH - 1}, {0, 0}, {kDW - 1, 1}, {kDW - 5, kDH - 2}};
    std::vector<uint8_t> first;
    for (const cpu::Level level : cvx::test::cpuLevels()) {
        const cvx::test::ScopedCpuLevel atLevel(level);
        std::vector<uint8_t> dst(kDW * kDH * 4, 3);
        ASSERT_TRUE(polygonWarpImage(s, ImageView(dst.data(), kDW, kDH, 4, kDW * 4), from, to));
        if (first.empty()) first = dst;
        EXPECT_EQ(dst, first) << cpu::levelName(level);
    }
    EXPECT_NE(first, std::vector<uint8_t>(kDW * kDH * 4, 3));
}

} // namespace
