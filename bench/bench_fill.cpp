// Flood fill at tolerance 0 over a 4000 x 3000 RGBA image (uniform, and a two-colour maze of
// 1-pixel corridors) against cv::floodFill on a 3-channel copy (4-connected, fixed range,
// zero differences), single-threaded; and the spare-colour search over a 4096 x 4096 image
// holding every colour (its slowest case) against memcpy of the same 64 MiB.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imageops/fills.h"
#include "platform/imaging/drawing.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// Uniform grey, or rows of corridor (even rows) joined by one gap at alternating ends.
std::vector<uint8_t> picture(bool maze) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4, 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const bool corridor = !maze || y % 2 == 0 || x == ((y / 2) % 2 ? 0 : kW - 1);
            uint8_t* p = px.data() + (size_t(y) * kW + x) * 4;
            p[0] = p[1] = p[2] = corridor ? 128 : 20;
            p[3] = 255;
        }
    return px;
}

void BM_Ours(benchmark::State& st, bool maze) {
    std::vector<uint8_t> px = picture(maze);
    const cvx::platform::ImageView v{px.data(), kW, kH, 4, kW * 4};
    int flip = 0;
    for (auto _ : st) {
        // Alternate the fill colour so every run fills the same region anew.
        const uint32_t colour = (flip ^= 1) ? 0x404040 : 0x808080;
        benchmark::DoNotOptimize(cvx::platform::floodFillImage(v, 0, 0, colour, 1, 0, 0));
    }
}

void BM_OpenCV(benchmark::State& st, bool maze) {
    std::vector<uint8_t> px = picture(maze);
    cv::Mat rgba(kH, kW, CV_8UC4, px.data()), rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    int flip = 0;
    for (auto _ : st) {
        const cv::Scalar colour = (flip ^= 1) ? cv::Scalar(64, 64, 64) : cv::Scalar(128, 128, 128);
        benchmark::DoNotOptimize(cv::floodFill(rgb, cv::Point(0, 0), colour, nullptr, cv::Scalar(),
                                               cv::Scalar(), 4 | cv::FLOODFILL_FIXED_RANGE));
    }
}

std::vector<uint8_t>& everyColour() {
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(size_t(1) << 26);
        for (uint32_t i = 0; i < (1u << 24); ++i) {
            v[size_t(i) * 4] = uint8_t(i), v[size_t(i) * 4 + 1] = uint8_t(i >> 8);
            v[size_t(i) * 4 + 2] = uint8_t(i >> 16), v[size_t(i) * 4 + 3] = 255;
        }
        return v;
    }();
    return px;
}

void BM_FindUnusedColor(benchmark::State& st) {
    const std::vector<uint8_t>& px = everyColour();
    const cvx::platform::ConstImageView v{px.data(), 4096, 4096, 4, 4096 * 4};
    for (auto _ : st)
        benchmark::DoNotOptimize(cvx::imageops::findUnusedColor(v));
}

void BM_Memcpy(benchmark::State& st) {
    const std::vector<uint8_t>& px = everyColour();
    std::vector<uint8_t> dst(px.size(), 1);
    for (auto _ : st) {
        std::memcpy(dst.data(), px.data(), px.size());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(0);
    for (bool maze : {false, true}) {
        const char* name = maze ? "maze" : "uniform";
        benchmark::RegisterBenchmark((std::string("ours_flood_") + name).c_str(), BM_Ours, maze)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("opencv_flood_") + name).c_str(), BM_OpenCV, maze)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("ours_find_unused_color", BM_FindUnusedColor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memcpy_64MiB", BM_Memcpy)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = reporter.printRatio("flood fill, uniform", "ours_flood_uniform",
                                   "opencv_flood_uniform", 1.5);
    met =
        reporter.printRatio("flood fill, maze", "ours_flood_maze", "opencv_flood_maze", 1.5) && met;
    met =
        reporter.printRatio("spare colour search", "ours_find_unused_color", "memcpy_64MiB", 4.0) &&
        met;
    benchmark::Shutdown();
    return met ? 0 : 1;
}
