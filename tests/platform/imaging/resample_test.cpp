// The resampler against a plain double-precision reference that sums every output pixel
// directly over the source in two dimensions, plus exact cases and invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>

#include "cpu_levels.h"
#include "platform/imaging/imaging.h"
#include "test_image.h"

using namespace cvx::platform;
using namespace cvx::platform::imaging;
using cvx::test::cpuLevels;
using cvx::test::ScopedCpuLevel;
using cvx::test::TestImage;

namespace {

// ---- Reference kernels, written from their textbook forms ----

double refSinc(double x) {
    return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

double refKeys(double a, double x) {
    x = std::fabs(x);
    if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
}

double refMN(double B, double C, double x) {
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * std::pow(x, 3) + (-18 + 12 * B + 6 * C) * x * x +
                (6 - 2 * B)) /
               6;
    if (x < 2)
        return ((-B - 6 * C) * std::pow(x, 3) + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    return 0;
}

struct RefFilter {
    double support;
    std::function<double(double)> k; // of t; 0 outside the support
};

RefFilter refFilter(int code) {
    auto within = [](double sup, std::function<double(double)> f) {
        return RefFilter{sup,
                         [sup, f](double t) { return std::fabs(t) < sup ? f(std::fabs(t)) : 0.0; }};
    };
    switch (code) {
    case 0:
        return {0.5, [](double t) { return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0; }};
    case 1:
        return within(1, [](double x) { return 1 - x; });
    case 2:
        return within(1, [](double x) { return 0.54 + 0.46 * std::cos(std::numbers::pi * x); });
    case 3:
        return within(1.5, [](double x) { return std::exp(-2 * x * x); });
    case 4:
        return within(
            1.5, [](double x) { return x < 0.5 ? 0.75 - x * x : 0.5 * (x - 1.5) * (x - 1.5); });
    case 5:
        return within(2, [](double x) {
            return x < 1 ? 0.5 * x * x * x - x * x + 2.0 / 3 : std::pow(2 - x, 3) / 6;
        });
    case 6:
        return within(2, [](double x) { return refKeys(-1, x); });
    case 7:
        return within(2, [](double x) { return refKeys(-0.75, x); });
    case 8:
        return within(3, [](double x) { return refSinc(x) * refSinc(x / 3); });
    case 9:
        return within(2, [](double x) { return refMN(1.0 / 3, 1.0 / 3, x); });
    case 10:
        return within(4, [](double x) { return refSinc(x); });
    case 11:
        return within(1, [](double x) { return 2 * x * x * x - 3 * x * x + 1; });
    case 12:
        return within(1, [](double x) { return 0.5 + 0.5 * std::cos(std::numbers::pi * x); });
    default:
        return within(2, [](double x) { return refMN(0, 0.5, x); });
    }
}

using Weights = std::map<int, double>; // source index -> weight, unnormalised

// One axis of every method: the weights of destination i.
Weights refAxis(const std::string& method, int code, int src, int dst, int i) {
    Weights w;
    const double r = static_cast<double>(src) / dst;
    auto clampIdx = [&](long j) {
        return static_cast<int>(std::min<long>(std::max<long>(j, 0), src - 1));
    };
    if (method == "area") {
        const double a = i * r, b = (i + 1) * r;
        for (int j = 0; j < src; ++j) {
            const double ov = std::min<double>(j + 1, b) - std::max<double>(j, a);
            if (ov > 1e-12) w[j] += ov;
        }
    } else if (method == "bilinear" || method == "bicubic") {
        const double c = (i + 0.5) * r - 0.5;
        const long j0 = static_cast<long>(std::floor(c));
        const double f = c - j0;
        if (method == "bilinear") {
            w[clampIdx(j0)] += 1 - f;
            w[clampIdx(j0 + 1)] += f;
        } else {
            for (long j = j0 - 1; j <= j0 + 2; ++j)
                w[clampIdx(j)] += refKeys(-0.5, j - c);
        }
    } else { // filter
        const RefFilter f = refFilter(code);
        const double s = std::max(r, 1.0), c = (i + 0.5) * r;
        double sum = 0;
        for (int j = 0; j < src; ++j) {
            const double v = f.k((j + 0.5 - c) / s);
            if (v != 0) w[j] += v, sum += v;
        }
        if (sum == 0) w = {{clampIdx(static_cast<long>(std::floor(c))), 1.0}};
    }
    return w;
}

// Direct 2-D weighted sum per destination pixel and channel.
TestImage reference(const TestImage& src, int dw, int dh, const std::string& method, int code) {
    TestImage dst(dw, dh, src.bpp);
    for (int y = 0; y < dh; ++y) {
        const Weights wy = refAxis(method, code, src.h, dh, y);
        for (int x = 0; x < dw; ++x) {
            const Weights wx = refAxis(method, code, src.w, dw, x);
            for (int c = 0; c < src.channels(); ++c) {
                double acc = 0, sum = 0;
                for (auto [j, vy] : wy)
                    for (auto [k, vx] : wx) {
                        acc += vy * vx * src.channel(k, j, c);
                        sum += vy * vx;
                    }
                const double v = std::floor(acc / sum + 0.5);
                dst.setChannel(x, y, c,
                               static_cast<uint32_t>(std::clamp(v, 0.0, double(src.maxValue()))));
            }
        }
    }
    return dst;
}

TestImage nearestReference(const TestImage& src, int dw, int dh) {
    TestImage dst(dw, dh, src.bpp);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const int sx = static_cast<int>(((2L * x + 1) * src.w) / (2L * dw));
            const int sy = static_cast<int>(((2L * y + 1) * src.h) / (2L * dh));
            std::memcpy(dst.px(x, y), src.px(sx, sy), static_cast<size_t>(src.bpp));
        }
    return dst;
}

struct Method {
    const char* name;
    std::string kind;
    int code;
};

std::vector<Method> allMethods() {
    std::vector<Method> m = {{"Area Average", "area", -1},
                             {"Nearest Neighbor", "nearest", -1},
                             {"Bilinear", "bilinear", -1},
                             {"Bicubic", "bicubic", -1}};
    const char* names[] = {"Box",      "Triangle", "Hamming", "Gaussian", "Bell",
                           "B-Spline", "Cubic 1",  "Cubic 2", "Lanczos3", "Mitchell",
                           "Sinc",     "Hermite",  "Hanning", "Catrom"};
    for (int c = 0; c < static_cast<int>(std::size(names)); ++c)
        m.push_back({names[c], "filter", c});
    return m;
}

// The component's row of a method.
const ResizeMethod& methodRow(const char* name) {
    const ResizeMethod* m = findResizeMethod(name);
    if (!m) throw std::runtime_error(std::string("no resize method ") + name);
    return *m;
}

bool run(const Method& m, const ConstImageView& s, const ImageView& d) {
    if (m.kind == "area") return decimateImage(s, d);
    if (m.kind == "nearest") return simpleResampleImage(s, d);
    if (m.kind == "bilinear") return resizeImage(s, d);
    if (m.kind == "bicubic") return resizeImageBicubic(s, d);
    return resample(s, d, methodRow(m.name));
}

// Index of Triangle in refFilter.
constexpr int kRefTriangle = 1;

// Largest channel difference.
uint32_t maxDiff(const TestImage& a, const TestImage& b) {
    uint32_t worst = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            for (int c = 0; c < a.channels(); ++c) {
                const uint32_t p = a.channel(x, y, c), q = b.channel(x, y, c);
                worst = std::max(worst, p > q ? p - q : q - p);
            }
    return worst;
}

TEST(Resample, MatchesDirectReferenceForEveryMethod) {
    const int sizes[][2] = {{11, 7}, {13, 5}, {37, 23}, {80, 61}, {1, 1}, {100, 2}};
    for (int bpp : {1, 3, 4, 8}) {
        TestImage src(37, 23, bpp, 0, 3); // padded rows: strides longer than a row
        src.noise(1234u + static_cast<uint32_t>(bpp));
        for (const Method& m : allMethods()) {
            for (const auto& sz : sizes) {
                TestImage dst(sz[0], sz[1], bpp, 0xAB);
                ASSERT_TRUE(run(m, src.cview(), dst.view())) << m.name;
                const bool nearest = m.kind == "nearest";
                const TestImage ref = nearest ? nearestReference(src, sz[0], sz[1])
                                              : reference(src, sz[0], sz[1], m.kind, m.code);
                const uint32_t limit = nearest ? 0 : (bpp == 8 ? 2 : 1);
                EXPECT_LE(maxDiff(dst, ref), limit)
                    << m.name << " bpp " << bpp << " to " << sz[0] << "x" << sz[1];
            }
        }
    }
}

TEST(Resample, ConstantImageStaysConstant) {
    for (int bpp : {1, 2, 3, 4, 8}) {
        TestImage src(29, 17, bpp);
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < src.channels(); ++c)
                    src.setChannel(x, y, c,
                                   bpp == 8 || bpp == 2 ? 40000u + 999 * c : 200u - 37 * c);
        for (const Method& m : allMethods())
            for (auto [w, h] : {std::pair{7, 5}, {29, 17}, {64, 40}}) {
                TestImage dst(w, h, bpp);
                ASSERT_TRUE(run(m, src.cview(), dst.view()));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < src.channels(); ++c)
                            ASSERT_EQ(dst.channel(x, y, c), src.channel(0, 0, c))
                                << m.name << " bpp " << bpp;
            }
    }
}

TEST(Resample, SameSizeReturnsTheImageExceptSmoothingKernels) {
    const std::string smoothing[] = {"B-Spline", "Bell", "Gaussian", "Mitchell"};
    for (int bpp : {1, 4, 8}) {
        TestImage src(19, 13, bpp);
        src.noise(77);
        for (const Method& m : allMethods()) {
            TestImage dst(19, 13, bpp);
            ASSERT_TRUE(run(m, src.cview(), dst.view()));
            const bool smooths = std::find(std::begin(smoothing), std::end(smoothing),
                                           std::string(m.name)) != std::end(smoothing);
            if (smooths)
                EXPECT_NE(dst.bytes, src.bytes) << m.name;
            else
                EXPECT_EQ(dst.bytes, src.bytes) << m.name << " bpp " << bpp;
        }
    }
}

// A one-row 8-bit image.
TestImage row(const std::vector<uint8_t>& v) {
    TestImage img(static_cast<int32_t>(v.size()), 1, 1);
    std::copy(v.begin(), v.end(), img.bytes.begin());
    return img;
}

// One-row cases worked by hand. Destination i of n over a source of m pixels is centred at
// (i + 0.5) x m / n in source units (source j's centre is j + 0.5); point samplers take the
// taps around that centre, filters weigh source centres by their distance from it.
TEST(Resample, ExactSmallCases) {
    const Method triangle{"Triangle", "filter", kRefTriangle};
    const Method area{"Area Average", "area", -1}, nearest{"Nearest Neighbor", "nearest", -1};
    const Method bilinear{"Bilinear", "bilinear", -1}, bicubic{"Bicubic", "bicubic", -1};
    const struct {
        Method m;
        std::vector<uint8_t> src;
        int dst;
        std::vector<uint8_t> want;
    } cases[] = {
        // Centre 1.0: source centres 0.5 .. 3.5 at t = -0.25, 0.25, 0.75, 1.25 (kernel widened
        // by 2): (40 x 0.75 + 80 x 0.25) / 1.75 = 28.6; (40 x .25 + 80 x .75 + 120 x .75) / 1.75.
        {triangle, {0, 40, 80, 120}, 2, {29, 91}},
        // Enlarged, the kernel keeps its width: centres 0.25, 0.75, 1.25, 1.75; 0.75 lies 0.25
        // from source 0 and 0.75 from source 1: 200 x 0.25 = 50.
        {triangle, {0, 200}, 4, {0, 50, 150, 200}},
        // Destination 0 covers [0, 1.5): (30 + 60 x 0.5) / 1.5 = 40.
        {area, {30, 60, 90}, 2, {40, 80}},
        // Destination 1 covers [2/3, 4/3): a third of each source pixel, 60.
        {area, {30, 90}, 3, {30, 60, 90}},
        // (2i + 1) x 5 / 6 = 0, 2, 4.
        {nearest, {10, 20, 30, 40, 50}, 3, {10, 30, 50}},
        // (2i + 1) x 2 / 10 = 0, 0, 1, 1, 1.
        {nearest, {10, 20}, 5, {10, 10, 20, 20, 20}},
        // Tap positions centre - 0.5 = 0.5 and 2.5: halfway between neighbours.
        {bilinear, {0, 64, 128, 192}, 2, {32, 160}},
        // Tap positions -0.25, 0.25, 0.75, 1.25, clamped at the edges: 200 x 0.25 = 50.
        {bilinear, {0, 200}, 4, {0, 50, 150, 200}},
        // At 0.5 the four taps weigh -0.0625, 0.5625, 0.5625, -0.0625 (Keys -0.5):
        // 64 x 0.5625 - 128 x 0.0625 = 28; at 2.5, with the last tap clamped to source 3:
        // -4 + 72 + 108 - 12 = 164.
        {bicubic, {0, 64, 128, 192}, 2, {28, 164}},
        // At 0.25 source 1 weighs k(0.75) + k(1.75) = 0.2265625 - 0.0234375: 200 x 0.203125 =
        // 40.6; at -0.25 only k(1.25) = -0.0703125 falls on source 1 (-14, clamped to 0); at
        // 1.25 it falls on source 0, so source 1 weighs 1.0703125: 214, the kernel overshoots.
        {bicubic, {0, 200}, 4, {0, 41, 159, 214}},
    };
    for (const auto& c : cases) {
        const TestImage src = row(c.src);
        TestImage dst(c.dst, 1, 1);
        ASSERT_TRUE(run(c.m, src.cview(), dst.view())) << c.m.name;
        EXPECT_EQ(dst.bytes, c.want) << c.m.name << " " << src.w << " to " << c.dst;
    }
}

TEST(Resample, ChannelsAreNotPremultiplied) {
    // A transparent red pixel next to an opaque blue one keeps its colour in the mix.
    TestImage src(2, 1, 4);
    const uint8_t px[8] = {255, 0, 0, 0, 0, 0, 255, 255};
    std::memcpy(src.bytes.data(), px, 8);
    TestImage dst(1, 1, 4);
    ASSERT_TRUE(decimateImage(src.cview(), dst.view()));
    EXPECT_EQ(dst.bytes, (std::vector<uint8_t>{128, 0, 128, 128}));
}

TEST(Resample, TallWindowsStreamRows) {
    // Shrinking a tall, wide image to one row widens Triangle over the whole height: too
    // many rows to keep, so they are summed one at a time. Columns stay as they are.
    TestImage src(1100, 3900, 4);
    src.noise(5);
    TestImage dst(1100, 1, 4);
    ASSERT_TRUE(resample(src.cview(), dst.view(), methodRow("Triangle")));
    const Weights wy = refAxis("filter", kRefTriangle, src.h, 1, 0);
    double sum = 0;
    for (auto [j, w] : wy)
        sum += w;
    uint32_t worst = 0;
    for (int x = 0; x < src.w; ++x)
        for (int c = 0; c < 4; ++c) {
            double acc = 0;
            for (auto [j, w] : wy)
                acc += w * src.channel(x, j, c);
            const uint32_t want = static_cast<uint32_t>(std::floor(acc / sum + 0.5));
            const uint32_t got = dst.channel(x, 0, c);
            worst = std::max(worst, got > want ? got - want : want - got);
        }
    EXPECT_LE(worst, 1u);
}

TEST(Resample, BadInputFailsAndWritesNothing) {
    TestImage src(4, 4, 4);
    src.noise(3);
    struct Case {
        const char* what;
        ConstImageView s;
        ImageView d;
    };
    TestImage dst(2, 2, 4, 0x5A);
    TestImage dst3(2, 2, 3, 0x5A);
    const ConstImageView good = src.cview();
    const Case cases[] = {
        {"null source", {nullptr, 4, 4, 4, 16}, dst.view()},
        {"null destination", good, {nullptr, 2, 2, 4, 8}},
        {"zero width", {src.bytes.data(), 0, 4, 4, 16}, dst.view()},
        {"negative height", good, {dst.bytes.data(), 2, -1, 4, 8}},
        {"short stride", {src.bytes.data(), 4, 4, 4, 15}, dst.view()},
        {"pixel size 5", {src.bytes.data(), 3, 3, 5, 16}, {dst.bytes.data(), 1, 1, 5, 8}},
        {"pixel sizes differ", good, dst3.view()},
        {"overlapping", good, {src.bytes.data() + 4, 2, 2, 4, 16}},
    };
    for (const Case& c : cases) {
        for (const Method& m : allMethods())
            EXPECT_FALSE(run(m, c.s, c.d)) << c.what << " " << m.name;
        EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) {
            return b == 0x5A;
        })) << c.what;
        EXPECT_TRUE(
            std::all_of(dst3.bytes.begin(), dst3.bytes.end(), [](uint8_t b) { return b == 0x5A; }));
    }
    // Kernel rows without a kernel or a support are refused.
    for (const ResizeMethod& bad : {ResizeMethod{"x", ResizeKind::Filter, nullptr, 1.0},
                                    ResizeMethod{"x", ResizeKind::Filter, kernel::triangle, 0.0},
                                    ResizeMethod{"x", ResizeKind::Bicubic, nullptr, 2.0},
                                    ResizeMethod{"x", ResizeKind::Bicubic, kernel::bicubic, 0.0}})
        EXPECT_FALSE(resample(good, dst.view(), bad));
    EXPECT_TRUE(
        std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 0x5A; }));
}

// Every processor form of the passes gives the bytes of the portable one, in both orders
// (wide shrinks go columns first) and for every pixel size.
TEST(Resample, EveryProcessorLevelGivesThePortableBytes) {
    const int sizes[][2] = {{13, 7}, {200, 150}, {5, 60}, {96, 3}, {1, 1}};
    for (int bpp : {1, 2, 3, 4, 8}) {
        TestImage src(97, 61, bpp, 0, 5);
        src.noise(77u + static_cast<uint32_t>(bpp));
        for (const Method& m : allMethods()) {
            for (const auto& sz : sizes) {
                TestImage expect(sz[0], sz[1], bpp, 0xCD);
                {
                    const ScopedCpuLevel portable(cpu::Level::portable);
                    ASSERT_TRUE(run(m, src.cview(), expect.view())) << m.name;
                }
                for (const cpu::Level level : cpuLevels()) {
                    const ScopedCpuLevel scoped(level);
                    TestImage got(sz[0], sz[1], bpp, 0xCD);
                    ASSERT_TRUE(run(m, src.cview(), got.view())) << m.name;
                    ASSERT_EQ(got.bytes, expect.bytes)
                        << m.name << " bpp " << bpp << " to " << sz[0] << "x" << sz[1] << " at "
                        << cpu::levelName(level);
                }
            }
        }
    }
}

// The bits of every method, pinned: a hash over a table of sizes (one pixel, one row or
// column, odd reductions by about a third, enlargements by 2.5, mixed axes, wide shrinks
// that go columns first) of a noise image, for 8-bit and 16-bit channels, at every processor
// level and with the rows cut into bands. A faster pass that changes a single bit fails here.
TEST(Resample, EveryMethodKeepsItsBits) {
    const int sizes[][2] = {{1, 1},   {1, 61},   {97, 1},  {33, 20}, {242, 152},
                            {97, 61}, {13, 150}, {500, 7}, {3, 2},   {31, 203}};
    struct Pinned {
        const char* name;
        uint64_t hash8, hash16; // 4-byte and 8-byte pixels
    };
    const Pinned pinned[] = {
        {"Area Average", 0x8ae5dcbea7b7b005ull, 0x9cf7f91749db36f9ull},
        {"Nearest Neighbor", 0xa6e15f308fbfea23ull, 0xb80a7ba9de1c9b30ull},
        {"Bilinear", 0xc65c0106e097835full, 0xa786ccccb48af9cdull},
        {"Bicubic", 0x273cdd187e2111b0ull, 0x300e6d3b0e84da88ull},
        {"Box", 0xced0fc7654336f66ull, 0xf9f6602a458a3b40ull},
        {"Triangle", 0x74ae8673aea9124ull, 0x82ef7afa45dbc97dull},
        {"Hamming", 0x6df56ce31e031338ull, 0x27c79ad18c016be8ull},
        {"Gaussian", 0x727c62a7fd005714ull, 0xa78dc60c43833117ull},
        {"Bell", 0x257f8fd89df298eaull, 0x133e4336f6f7e591ull},
        {"B-Spline", 0x340e75fa860d999eull, 0x35dd2159ac2c1363ull},
        {"Cubic 1", 0x5b7c073463b42cc8ull, 0x43ca46b95a0441c4ull},
        {"Cubic 2", 0xdfeaa5a7d77914f3ull, 0xe7ca5996433c1185ull},
        {"Lanczos3", 0x13a3dca02aaaecc2ull, 0xf3744b7f83edbd70ull},
        {"Mitchell", 0xd217547249d776faull, 0x202a2b1e17961221ull},
        {"Sinc", 0x1f9646f68b42b829ull, 0xf40579d802874b6cull},
        {"Hermite", 0x36c49adc4f6b1d95ull, 0x1aa83c529cf262cfull},
        {"Hanning", 0xd04c54d49b919028ull, 0xd8965dd059f3af51ull},
        {"Catrom", 0x928a1b6b637a1c5bull, 0x24fb1afd58ffa073ull},
    };
    ASSERT_EQ(std::size(pinned), std::size(kResizeMethods));
    // Bands of seven rows, run one after the other.
    const RowRunner bands = [](int64_t rows, int64_t, void (*fn)(void*, int64_t, int64_t) noexcept,
                               void* context) noexcept {
        for (int64_t y = 0; y < rows; y += 7)
            fn(context, y, std::min<int64_t>(rows, y + 7));
    };
    for (const Pinned& p : pinned) {
        const ResizeMethod& m = methodRow(p.name);
        for (const int bpp : {4, 8}) {
            TestImage src(97, 61, bpp, 0, 3);
            src.noise(2026u + static_cast<uint32_t>(bpp));
            for (const cpu::Level level : cpuLevels())
                for (const RowRunner runner : {RowRunner{}, bands}) {
                    const ScopedCpuLevel scoped(level);
                    uint64_t hash = 14695981039346656037ull; // FNV-1a over every result
                    for (const auto& sz : sizes) {
                        TestImage dst(sz[0], sz[1], bpp, 0xCD);
                        ASSERT_TRUE(resample(src.cview(), dst.view(), m, runner)) << p.name;
                        for (const uint8_t b : dst.bytes)
                            hash = (hash ^ b) * 1099511628211ull;
                    }
                    EXPECT_EQ(hash, bpp == 4 ? p.hash8 : p.hash16)
                        << p.name << " bpp " << bpp << " at " << cpu::levelName(level)
                        << (runner ? " in bands" : "") << std::hex << " 0x" << hash;
                }
        }
    }
}

// High-byte images (16-bit channels carrying 8-bit values in their high bytes, noise in
// the low bytes) resample to exactly the 4-byte result of their high bytes, shifted up, for
// every method and size, at every processor level, in bands too; other pixel sizes, and
// mismatched images, are refused with nothing written.
TEST(Resample, HighBytePixelsGiveTheEightBitResult) {
    const int sizes[][2] = {{1, 1}, {1, 61}, {97, 1}, {33, 20}, {242, 152}, {13, 150}, {500, 7}};
    TestImage src(97, 61, 8, 0, 6);
    src.noise(4242u);
    TestImage high(97, 61, 4);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            for (int c = 0; c < 4; ++c)
                high.setChannel(x, y, c, src.channel(x, y, c) >> 8);
    const RowRunner bands = [](int64_t rows, int64_t, void (*fn)(void*, int64_t, int64_t) noexcept,
                               void* context) noexcept {
        for (int64_t y = 0; y < rows; y += 5)
            fn(context, y, std::min<int64_t>(rows, y + 5));
    };
    for (const ResizeMethod& m : kResizeMethods)
        for (const auto& sz : sizes) {
            TestImage expect(sz[0], sz[1], 4);
            ASSERT_TRUE(resample(high.cview(), expect.view(), m)) << m.name;
            for (const cpu::Level level : cpuLevels())
                for (const RowRunner runner : {RowRunner{}, bands}) {
                    const ScopedCpuLevel scoped(level);
                    TestImage got(sz[0], sz[1], 8, 0xCD, 2);
                    ASSERT_TRUE(resampleHighBytes(src.cview(), got.view(), m, runner)) << m.name;
                    for (int y = 0; y < sz[1]; ++y) {
                        for (int x = 0; x < sz[0]; ++x)
                            for (int c = 0; c < 4; ++c)
                                ASSERT_EQ(got.channel(x, y, c), expect.channel(x, y, c) << 8)
                                    << m.name << " to " << sz[0] << "x" << sz[1] << " at " << x
                                    << "," << y << " " << cpu::levelName(level);
                        // The row padding stays as it was.
                        EXPECT_EQ(got.px(sz[0] - 1, y)[8], 0xCD);
                        EXPECT_EQ(got.px(sz[0] - 1, y)[9], 0xCD);
                    }
                }
        }
    const ResizeMethod& bilinear = methodRow("Bilinear");
    TestImage four(10, 10, 4, 7), eight(10, 10, 8, 0x5A);
    TestImage four2(10, 10, 4, 7);
    EXPECT_FALSE(resampleHighBytes(four.cview(), four2.view(), bilinear)); // 4-byte pixels
    EXPECT_FALSE(resampleHighBytes(src.cview(), four2.view(), bilinear));  // sizes differ
    EXPECT_FALSE(resampleHighBytes(four.cview(), eight.view(), bilinear));
    EXPECT_FALSE(resampleHighBytes(eight.cview(), eight.view(), bilinear)); // overlapping
    EXPECT_TRUE(
        std::all_of(four2.bytes.begin(), four2.bytes.end(), [](uint8_t b) { return b == 7; }));
    EXPECT_TRUE(
        std::all_of(eight.bytes.begin(), eight.bytes.end(), [](uint8_t b) { return b == 0x5A; }));
}

} // namespace
