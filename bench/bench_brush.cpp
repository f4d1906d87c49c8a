// Dabs per second of a round soft dab, 64 and 256 pixels across, on an opaque 2048 x 2048
// layer, against libmypaint's fixed tiled surface drawing the same dabs (radius 32 and 128,
// hardness 0.5, fully opaque, same colour and positions, one atomic block per 100 dabs).
// Both run on one core.
#include <cstdint>
#include <cstdlib>

#include "corvex/corvex.h"
#include "ratio_reporter.h"

extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
}

namespace {

constexpr int32_t kSide = 2048;
constexpr int kBatch = 100;

// Dab centres walk a diagonal lattice over the canvas, away from the edges.
struct Walk {
    int32_t i = 0;
    void next(int32_t margin, int32_t& x, int32_t& y) noexcept {
        const int32_t span = kSide - 2 * margin;
        x = margin + (i * 37) % span;
        y = margin + (i * 53 + (i / 97) * 11) % span;
        ++i;
    }
};

void BM_CorvexDab(benchmark::State& st) {
    const int32_t size = static_cast<int32_t>(st.range(0));
    CVX_CreateImage(nullptr, kSide, kSide, 256, 0);
    CVX_CreateLayer(2, kSide, kSide);
    CVX_SetLayer(2);
    CVX_SetLayerAlpha(2, 65535); // opaque white
    CVX_SetSize(size);
    CVX_SetColor(40, 90, 200);
    CVX_SetAlpha(100);
    CVX_SetTool(1.0f, 0, 0, 0, 128, 0, 1000000, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0);
    CVX_SetMixMode(32, 255);
    Walk walk;
    for (auto _ : st) {
        for (int k = 0; k < kBatch; ++k) {
            int32_t x, y;
            walk.next(size, x, y);
            CVX_DrawDabGrit(x, y);
        }
    }
    st.SetItemsProcessed(st.iterations() * kBatch);
    CVX_DeleteImage();
}

void BM_MyPaintDab(benchmark::State& st) {
    const int32_t size = static_cast<int32_t>(st.range(0));
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    // An opaque white start, like the corvex layer.
    mypaint_surface_begin_atomic(surface);
    for (int32_t y = 64; y < kSide; y += 128)
        for (int32_t x = 64; x < kSide; x += 128)
            mypaint_surface_draw_dab(surface, x, y, 100.0f, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(surface, &roi);
    const float r = 40 / 255.0f, g = 90 / 255.0f, b = 200 / 255.0f;
    Walk walk;
    for (auto _ : st) {
        mypaint_surface_begin_atomic(surface);
        for (int k = 0; k < kBatch; ++k) {
            int32_t x, y;
            walk.next(size, x, y);
            mypaint_surface_draw_dab(surface, static_cast<float>(x), static_cast<float>(y),
                                     size * 0.5f, r, g, b, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f,
                                     0.0f);
        }
        mypaint_surface_end_atomic(surface, &roi);
    }
    st.SetItemsProcessed(st.iterations() * kBatch);
    mypaint_surface_unref(surface);
}

BENCHMARK(BM_CorvexDab)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MyPaintDab)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    setenv("OMP_NUM_THREADS", "1", 1); // before libmypaint's first use
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"64", "256"}) {
        const double ours = reporter.time(std::string("BM_CorvexDab/") + size);
        const double peer = reporter.time(std::string("BM_MyPaintDab/") + size);
        const double ratio = ours > 0 ? peer / ours : 0.0;
        std::printf("%s px dabs: corvex %.0f dabs/s, libmypaint %.0f dabs/s, ratio %.2f "
                    "(target >= 2.0)%s\n",
                    size, ours > 0 ? kBatch * 1e3 / ours : 0.0,
                    peer > 0 ? kBatch * 1e3 / peer : 0.0, ratio, ratio >= 2.0 ? "" : "  MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
