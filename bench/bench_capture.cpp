// Converting a 3840 x 2160 32-bit capture (least significant byte first, masks ff0000,
// ff00, ff) to RGBA32, against memcpy of the same bytes; and CVX_ToClipboard of a
// 4000 x 3000 layer under an Xvfb this program starts, against CVX_GetRGBA32 of that layer
// (the helper encodes only when a format is asked for).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvex/corvex.h"
#include "platform/desktop/clip_offer.h"
#include "platform/desktop/x_image.h"
#include "ratio_reporter.h"
#include "xvfb.h"

namespace {

constexpr int kCW = 3840, kCH = 2160;
constexpr int kLW = 4000, kLH = 3000;

const std::vector<uint8_t>& capture() {
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(std::size_t(kCW) * kCH * 4);
        uint32_t seed = 7;
        for (auto& b : p) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        return p;
    }();
    return px;
}

void BM_ConvertCapture(benchmark::State& st) {
    const auto& src = capture();
    std::vector<uint8_t> dst(src.size());
    const cvx::platform::XPixelFormat f; // 32 bits, LSB first, ff0000 / ff00 / ff
    for (auto _ : st) {
        if (!cvx::platform::convertXImage(src.data(), src.size(), kCW, kCH, f, dst.data()))
            st.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_MemcpyCapture(benchmark::State& st) {
    const auto& src = capture();
    std::vector<uint8_t> dst(src.size());
    for (auto _ : st) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_ToClipboard(benchmark::State& st) {
    std::vector<uint8_t> out(std::size_t(kLW) * kLH * 4);
    for (auto _ : st)
        CVX_ToClipboard();
}

void BM_GetRGBA32(benchmark::State& st) {
    std::vector<uint8_t> out(std::size_t(kLW) * kLH * 4);
    for (auto _ : st) {
        CVX_GetRGBA32(out.data(), kLW * 4);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_ConvertCapture)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_MemcpyCapture)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ToClipboard)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GetRGBA32)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cvxtest::Xvfb server(640, 480, 24);
    if (server.display().empty()) return 1;
    setenv("DISPLAY", server.display().c_str(), 1);
    cvx::platform::setClipboardHelperPath(CLIPD_PATH);
    CVX_CreateImage(nullptr, kLW, kLH, 10, 0);
    CVX_CreateLayer(2, kLW, kLH);
    CVX_SetLayer(2);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("capture conversion", "BM_ConvertCapture", "BM_MemcpyCapture", 3.0);
    reporter.printRatio("copy to clipboard", "BM_ToClipboard", "BM_GetRGBA32", 4.0);
    CVX_DeleteImage();
    return 0;
}
