// Save + undo of a 64 x 64 region and of the whole 4000 x 3000 picture against the same data
// movement done with plain memcpy per row: five rectangle copies of the 8-byte pixels and the
// 2-byte mask values between picture-sized buffers and a rectangle buffer, once allocated
// fresh for every save (as a history without reuse must) and once reused. The sides
// alternate and each ratio is the median of pairwise ratios (pairwise.h).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "history/history.h"
#include "pairwise.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int32_t kDab = 64; // a dab box of 64 is stored 65 x 65, as dabs store it

struct Rect {
    int32_t x, y, w, h;
};

Rect rectFor(bool whole) {
    if (whole) return {0, 0, kWidth, kHeight};
    return {1000, 1000, kDab + 1, kDab + 1};
}

// Copies a w x h rectangle of `bpp`-byte pixels row by row.
void copyRect(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, const Rect& r,
              size_t bpp) {
    for (int32_t row = 0; row < r.h; ++row)
        std::memcpy(dst + row * dstStride, src + row * srcStride, size_t(r.w) * bpp);
}

struct Baseline {
    const size_t n = size_t(kWidth) * kHeight;
    std::vector<uint8_t> layer = std::vector<uint8_t>(n * 8, 1),
                         back = std::vector<uint8_t>(n * 8, 2),
                         mask = std::vector<uint8_t>(n * 2, 3),
                         backMask = std::vector<uint8_t>(n * 2, 4);
    Rect r;
    uint8_t* rectPx = nullptr;
    uint8_t* rectMask = nullptr;
    explicit Baseline(Rect rect) : r(rect) {
        rectPx = static_cast<uint8_t*>(std::malloc(size_t(r.w) * r.h * 8));
        rectMask = static_cast<uint8_t*>(std::malloc(size_t(r.w) * r.h * 2));
        std::memset(rectPx, 0, size_t(r.w) * r.h * 8);
        std::memset(rectMask, 0, size_t(r.w) * r.h * 2);
    }
    ~Baseline() {
        std::free(rectPx);
        std::free(rectMask);
    }
    void run(bool fresh) {
        if (fresh) {
            // A new block for the entry, as a save that allocates one each time.
            std::free(rectPx);
            std::free(rectMask);
            rectPx = static_cast<uint8_t*>(std::malloc(size_t(r.w) * r.h * 8));
            rectMask = static_cast<uint8_t*>(std::malloc(size_t(r.w) * r.h * 2));
        }
        const size_t picPx = size_t(kWidth) * 8, picMask = size_t(kWidth) * 2;
        const size_t offPx = (size_t(r.y) * kWidth + r.x) * 8,
                     offMask = (size_t(r.y) * kWidth + r.x) * 2;
        const size_t rPx = size_t(r.w) * 8, rMask = size_t(r.w) * 2;
        // Save: back buffer into the entry, layer into the back buffer.
        copyRect(rectPx, rPx, back.data() + offPx, picPx, r, 8);
        copyRect(rectMask, rMask, backMask.data() + offMask, picMask, r, 2);
        copyRect(back.data() + offPx, picPx, layer.data() + offPx, picPx, r, 8);
        copyRect(backMask.data() + offMask, picMask, mask.data() + offMask, picMask, r, 2);
        // Undo: entry into the layer, back buffer into the entry, layer into the back buffer.
        copyRect(layer.data() + offPx, picPx, rectPx, rPx, r, 8);
        copyRect(mask.data() + offMask, picMask, rectMask, rMask, r, 2);
        copyRect(rectPx, rPx, back.data() + offPx, picPx, r, 8);
        copyRect(rectMask, rMask, backMask.data() + offMask, picMask, r, 2);
        copyRect(back.data() + offPx, picPx, layer.data() + offPx, picPx, r, 8);
        copyRect(backMask.data() + offMask, picMask, mask.data() + offMask, picMask, r, 2);
        benchmark::ClobberMemory();
    }
};

} // namespace

int main() {
    CVX_CreateImage(nullptr, kWidth, kHeight, 16, 0);
    CVX_CreateLayer(1, kWidth, kHeight);
    CVX_SetLayer(1);
    CVX_SetUndoLevels(500);
    CVX_SetUndoMB(1024);
    bool ok = true;
    for (const bool whole : {false, true}) {
        const Rect r = rectFor(whole);
        // Many repetitions of the small case, so each sample is well above the clock's step.
        const int reps = whole ? 1 : 2000;
        auto ours = [&] {
            for (int i = 0; i < reps; ++i) {
                if (!whole) cvx::history::extendUndoRegion(r.x, r.y, r.x + kDab, r.y + kDab);
                CVX_SaveUndoBuffer();
                CVX_Undo();
            }
        };
        Baseline base(r);
        const char* what = whole ? "whole picture" : "64 x 64";
        for (const bool fresh : {true, false}) {
            auto peer = [&] {
                for (int i = 0; i < reps; ++i)
                    base.run(fresh);
            };
            const std::string label = std::string("save + undo ") + what + " vs memcpy into a " +
                                      (fresh ? "fresh block" : "reused block");
            ok &= cvxbench::report(label.c_str(), cvxbench::alternate(9, ours, peer),
                                   fresh ? 0 : (whole ? 1.3 : 2.0));
        }
        if (CVX_CanRedo() != 1) std::printf("undo did not take place\n");
    }
    CVX_DeleteImage();
    CVX_SetUndoLevels(0);
    std::printf("%s\n", ok ? "every goal holds" : "some goals MISSED");
    return 0;
}
