// Display rendering of a 4000 x 3000 picture (background plus 8 Normal layers) to BGR24 and
// merging a paint layer, against pixman doing the same work on the same pixels narrowed and
// premultiplied to a8r8g8b8, and against memcpy of the blocks each one reads. Our side runs
// at every processor level the machine has (portable, SSE2, AVX2), the widest one first.
#include <pixman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "platform/cpu/cpu.h"
#include "ratio_reporter.h"

namespace {

using cvx::platform::cpu::Level;

constexpr int32_t kW = 4000, kH = 3000, kLayers = 8;
constexpr std::size_t kPixels = static_cast<std::size_t>(kW) * kH;

// One row pattern: a third of the pixels transparent, a third opaque, the rest mixed.
void fillLayer(uint16_t* p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x, p += 4) {
            p[0] = static_cast<uint16_t>(rng()), p[1] = static_cast<uint16_t>(rng());
            p[2] = static_cast<uint16_t>(rng());
            const uint32_t third = static_cast<uint32_t>(x) * 3 / kW;
            const uint32_t k = (third + static_cast<uint32_t>(y) + seed) % 3;
            p[3] = k == 0 ? 0 : k == 1 ? 65535 : static_cast<uint16_t>(rng());
        }
}

// The same pixels for pixman: high bytes, premultiplied, a8r8g8b8.
std::vector<uint32_t> narrowPremultiplied(const uint16_t* p) {
    std::vector<uint32_t> out(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i, p += 4) {
        const uint32_t a = p[3] >> 8;
        auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (pm(p[0] >> 8) << 16) | (pm(p[1] >> 8) << 8) | pm(p[2] >> 8);
    }
    return out;
}

struct Picture {
    Picture() {
        CVX_CreateImage(nullptr, kW, kH, 16, 0);
        CVX_SetViewSize(kW, kH);
        for (int32_t n = 1; n <= kLayers + 1; ++n) {
            CVX_CreateLayer(n, kW, kH);
            fillLayer(cvx::state().layers.slots[n].pixels.data(), static_cast<uint32_t>(n));
            CVX_SetLayerOptions(n, 1, 0, 100, "Normal");
        }
        CVX_SetLayer(2);
    }
    ~Picture() { CVX_DeleteImage(); }
};

// Every kernel family at one level while a benchmark runs.
struct AtLevel {
    explicit AtLevel(Level l) { cvx::platform::cpu::setLevel(l); }
    ~AtLevel() { cvx::platform::cpu::restoreLoadLevel(); }
};

void BM_Render(benchmark::State& st, Level level) {
    const AtLevel at(level);
    Picture pic;
    std::vector<uint8_t> display(kPixels * 3);
    for (auto _ : st) {
        CVX_Render(display.data(), kW * 3, 0, 0, kW, kH);
        benchmark::DoNotOptimize(display.data());
        benchmark::ClobberMemory();
    }
}

void BM_PixmanRender(benchmark::State& st) {
    std::vector<std::vector<uint32_t>> bits;
    {
        Picture pic;
        for (int32_t n = 1; n <= kLayers + 1; ++n)
            bits.push_back(narrowPremultiplied(cvx::state().layers.slots[n].pixels.data()));
    }
    std::vector<pixman_image_t*> layers;
    for (auto& b : bits)
        layers.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, b.data(), kW * 4));
    std::vector<uint32_t> workBits(kPixels);
    std::vector<uint8_t> displayBits(kPixels * 3 + 4);
    pixman_image_t* work =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, workBits.data(), kW * 4);
    pixman_image_t* display = pixman_image_create_bits(
        PIXMAN_r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(displayBits.data()), kW * 3);
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_SRC, layers[0], nullptr, work, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int32_t n = 1; n <= kLayers; ++n)
            pixman_image_composite32(PIXMAN_OP_OVER, layers[n], nullptr, work, 0, 0, 0, 0, 0, 0, kW,
                                     kH);
        pixman_image_composite32(PIXMAN_OP_SRC, work, nullptr, display, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::DoNotOptimize(displayBits.data());
        benchmark::ClobberMemory();
    }
    for (auto* l : layers)
        pixman_image_unref(l);
    pixman_image_unref(work);
    pixman_image_unref(display);
}

void BM_MemcpyRender(benchmark::State& st) {
    std::vector<std::vector<uint16_t>> blocks(kLayers + 1, std::vector<uint16_t>(kPixels * 4, 1));
    std::vector<uint16_t> scratch(kPixels * 4);
    for (auto _ : st) {
        for (auto& b : blocks)
            std::memcpy(scratch.data(), b.data(), b.size() * 2);
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    }
}

void BM_MergePaintLayer(benchmark::State& st, Level level) {
    const AtLevel at(level);
    Picture pic;
    CVX_CreatePaintLayer(100, "Normal");
    std::vector<uint16_t> paint(kPixels * 4), dest(kPixels * 4);
    fillLayer(paint.data(), 77);
    fillLayer(dest.data(), 78);
    auto& s = cvx::state();
    for (auto _ : st) {
        st.PauseTiming();
        std::memcpy(s.layers.paint.pixels.data(), paint.data(), paint.size() * 2);
        std::memcpy(s.layers.slots[2].pixels.data(), dest.data(), dest.size() * 2);
        st.ResumeTiming();
        benchmark::DoNotOptimize(CVX_MergePaintLayer(2));
        benchmark::ClobberMemory();
    }
}

void BM_PixmanMerge(benchmark::State& st) {
    std::vector<uint16_t> paint16(kPixels * 4), dest16(kPixels * 4);
    fillLayer(paint16.data(), 77);
    fillLayer(dest16.data(), 78);
    const std::vector<uint32_t> paintRef = narrowPremultiplied(paint16.data());
    const std::vector<uint32_t> destRef = narrowPremultiplied(dest16.data());
    std::vector<uint32_t> paint = paintRef, dest = destRef;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, paint.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dest.data(), kW * 4);
    for (auto _ : st) {
        st.PauseTiming();
        std::memcpy(paint.data(), paintRef.data(), paint.size() * 4);
        std::memcpy(dest.data(), destRef.data(), dest.size() * 4);
        st.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        std::memset(paint.data(), 0, paint.size() * 4); // the clear of the source
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_MemcpyMerge(benchmark::State& st) {
    std::vector<uint16_t> a(kPixels * 4, 1), b(kPixels * 4, 2), scratch(kPixels * 4);
    for (auto _ : st) {
        std::memcpy(scratch.data(), a.data(), a.size() * 2);
        std::memcpy(scratch.data(), b.data(), b.size() * 2);
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PixmanRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpyRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PixmanMerge)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpyMerge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

// Our benchmarks at each level, named BM_Render/<level> and BM_MergePaintLayer/<level>.
std::vector<Level> levelsWidestFirst() {
    std::vector<Level> levels;
    for (int l = static_cast<int>(cvx::platform::cpu::machineLevel()); l >= 0; --l)
        levels.push_back(static_cast<Level>(l));
    return levels;
}

std::string named(const char* name, Level l) {
    return std::string(name) + "/" + cvx::platform::cpu::levelName(l);
}

int main(int argc, char** argv) {
    for (Level l : levelsWidestFirst()) {
        benchmark::RegisterBenchmark(named("BM_Render", l).c_str(), BM_Render, l)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(named("BM_MergePaintLayer", l).c_str(), BM_MergePaintLayer, l)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Targets hold for the level chosen at load; the other levels are printed beside it.
    const Level chosen = cvx::platform::cpu::level();
    for (Level l : levelsWidestFirst()) {
        const bool target = l == chosen;
        const std::string render = named("BM_Render", l), merge = named("BM_MergePaintLayer", l);
        reporter.printRatio("render vs pixman", render, "BM_PixmanRender", target ? 1.0 : 0);
        reporter.printRatio("render vs memcpy", render, "BM_MemcpyRender", target ? 4.0 : 0);
        reporter.printRatio("merge vs pixman", merge, "BM_PixmanMerge", target ? 2.0 : 0);
        reporter.printRatio("merge vs memcpy", merge, "BM_MemcpyMerge", target ? 4.0 : 0);
    }
    benchmark::Shutdown();
    return 0;
}
