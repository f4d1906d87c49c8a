// Save + undo of a 64 x 64 region and of the whole 4000 x 3000 picture against the same data
// movement done with plain memcpy per row: five rectangle copies of the 8-byte pixels and the
// 2-byte mask values between picture-sized buffers and a rectangle buffer allocated once.
#include <cstring>
#include <vector>

#include "corvex/corvex.h"
#include "history/history.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kDab = 64; // a dab box of 64 is stored 65 x 65, as dabs store it

struct Rect {
    int32_t x, y, w, h;
};

Rect rectFor(int64_t side) {
    if (side == 0) return {0, 0, kWidth, kHeight};
    return {1000, 1000, kDab + 1, kDab + 1};
}

void BM_HistorySaveUndo(benchmark::State& st) {
    CVX_CreateImage(nullptr, kWidth, kHeight, 16, 0);
    CVX_CreateLayer(1, kWidth, kHeight);
    CVX_SetLayer(1);
    CVX_SetUndoLevels(500);
    CVX_SetUndoMB(1024);
    const Rect r = rectFor(st.range(0));
    int64_t held = 0;
    for (auto _ : st) {
        if (st.range(0) != 0) cvx::history::extendUndoRegion(r.x, r.y, r.x + kDab, r.y + kDab);
        CVX_SaveUndoBuffer();
        held = cvx::history::bytesHeld() - int64_t{kWidth} * kHeight * 10;
        CVX_Undo();
        benchmark::ClobberMemory();
    }
    const double changed = st.range(0) == 0 ? double(kWidth) * kHeight : double(kDab) * kDab;
    st.counters["history_bytes_per_px"] = double(held) / changed;
    if (CVX_CanRedo() != 1) st.SkipWithError("undo did not take place");
    CVX_DeleteImage();
    CVX_SetUndoLevels(0);
}

// Copies a w x h rectangle of `bpp`-byte pixels row by row.
void copyRect(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, const Rect& r,
              size_t bpp) {
    for (int32_t row = 0; row < r.h; ++row)
        std::memcpy(dst + row * dstStride, src + row * srcStride, size_t(r.w) * bpp);
}

void BM_MemcpyBaseline(benchmark::State& st) {
    const size_t n = size_t(kWidth) * kHeight;
    std::vector<uint8_t> layer(n * 8, 1), back(n * 8, 2), mask(n * 2, 3), backMask(n * 2, 4);
    const Rect r = rectFor(st.range(0));
    std::vector<uint8_t> rectPx(size_t(r.w) * r.h * 8), rectMask(size_t(r.w) * r.h * 2);
    const size_t picPx = size_t(kWidth) * 8, picMask = size_t(kWidth) * 2;
    const size_t offPx = (size_t(r.y) * kWidth + r.x) * 8,
                 offMask = (size_t(r.y) * kWidth + r.x) * 2;
    const size_t rPx = size_t(r.w) * 8, rMask = size_t(r.w) * 2;
    for (auto _ : st) {
        // Save: back buffer into the entry, layer into the back buffer.
        copyRect(rectPx.data(), rPx, back.data() + offPx, picPx, r, 8);
        copyRect(rectMask.data(), rMask, backMask.data() + offMask, picMask, r, 2);
        copyRect(back.data() + offPx, picPx, layer.data() + offPx, picPx, r, 8);
        copyRect(backMask.data() + offMask, picMask, mask.data() + offMask, picMask, r, 2);
        // Undo: entry into the layer, back buffer into the entry, layer into the back buffer.
        copyRect(layer.data() + offPx, picPx, rectPx.data(), rPx, r, 8);
        copyRect(mask.data() + offMask, picMask, rectMask.data(), rMask, r, 2);
        copyRect(rectPx.data(), rPx, back.data() + offPx, picPx, r, 8);
        copyRect(rectMask.data(), rMask, backMask.data() + offMask, picMask, r, 2);
        copyRect(back.data() + offPx, picPx, layer.data() + offPx, picPx, r, 8);
        copyRect(backMask.data() + offMask, picMask, mask.data() + offMask, picMask, r, 2);
        benchmark::ClobberMemory();
    }
}

// Argument: the region's side, 0 for the whole picture.
BENCHMARK(BM_HistorySaveUndo)->Arg(kDab)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBaseline)->Arg(kDab)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("save + undo 64 x 64 vs memcpy", "BM_HistorySaveUndo/64",
                        "BM_MemcpyBaseline/64", 2.0);
    reporter.printRatio("save + undo whole picture vs memcpy", "BM_HistorySaveUndo/0",
                        "BM_MemcpyBaseline/0", 2.0);
    benchmark::Shutdown();
    return 0;
}
