// "Gaussian Blur" and "Sharpen" through CVX_IPLImageProcess against OpenCV on a 4000 x 3000
// picture, the selection mask enabled and all selected, one thread on both sides.
//   (a) CVX_IPLUpdateSrcBuffer32 + "Gaussian Blur" (radius 15) vs cv::GaussianBlur with the
//       same kernel (31 taps, sigma 5) and replicated edges on the same RGBA8 data;
//   (b) "Sharpen" (its 24-bit buffers included) vs cv::GaussianBlur + cv::addWeighted on the
//       same RGB24 data.
//   (c) "Perspective" (a real warp: P1 = 70, P2 = 80, P3 = 100, P4 = 90) vs
//       cv::warpPerspective (bilinear, BORDER_TRANSPARENT over a prefilled destination) with
//       the same corners on the same RGBA8 data; the verdict times the sides alternately
//       (median of the pairwise ratios), and the warp is also timed at each processor level.
// Conversions, fills and write-back are inside our timings. Prints the ratios (target <= 1.5).
// An argument without dashes limits the run to the comparisons whose name contains it
// ("Gaussian", "Sharpen", "Perspective"); other arguments go to the benchmark library.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "pairwise.h"
#include "platform/cpu/cpu.h"
#include "platform/threads/pool.h"
#include "ratio_reporter.h"

namespace {

constexpr int kW = 4000, kH = 3000;

std::vector<uint8_t>& picture() {
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* q = &p[(static_cast<size_t>(y) * kW + x) * 4];
                q[0] = static_cast<uint8_t>(x * 7 + y);
                q[1] = static_cast<uint8_t>((x ^ y) * 3);
                q[2] = static_cast<uint8_t>(y * 5);
                q[3] = static_cast<uint8_t>(200 + (x & 31));
            }
        return p;
    }();
    return px;
}

void setUpPicture() {
    static bool done = false;
    if (done) return;
    done = true;
    CVX_IPLInit(0);
    CVX_CreateImage(nullptr, kW, kH, 64, 0);
    CVX_CreateLayer(2, kW, kH);
    CVX_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVX_SetLayer(2);
    CVX_LoadRGBA32Layer(picture().data(), kW * 4, 2, kW, kH, 0);
    CVX_EnableMask(1); // the mask is fully selected after creation
    CVX_IPLAllocSrcBuffer32();
    CVX_IPLAllocDstBuffer32();
}

int32_t effect(const char* name, int32_t value1) {
    return CVX_IPLImageProcess(0, name, 0, value1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               nullptr);
}

void BM_OursGaussian(benchmark::State& state) {
    setUpPicture();
    for (auto _ : state) {
        CVX_IPLUpdateSrcBuffer32();
        benchmark::DoNotOptimize(effect("Gaussian Blur", 100)); // P1 = 10: radius 15
    }
}

void BM_OpenCvGaussian(benchmark::State& state) {
    cv::Mat src(kH, kW, CV_8UC4, picture().data()), dst;
    for (auto _ : state) {
        cv::GaussianBlur(src, dst, cv::Size(31, 31), 5.0, 5.0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}

void BM_OursSharpen(benchmark::State& state) {
    setUpPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(effect("Sharpen", 500));
}

void BM_OpenCvSharpen(benchmark::State& state) {
    cv::Mat rgba(kH, kW, CV_8UC4, picture().data()), rgb, blurred, dst;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) {
        cv::GaussianBlur(rgb, blurred, cv::Size(3, 3), 0.0, 0.0, cv::BORDER_REPLICATE);
        cv::addWeighted(rgb, 1.5, blurred, -0.5, 0.0, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}

// "Perspective" on S32 as the host left it (one reload before the first call).
int32_t perspective() {
    return CVX_IPLImageProcess(0, "Perspective", 0, 700, 800, 1000, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 10, 20, 30, nullptr);
}

// The same warp through OpenCV: the corners "Perspective" computes for the same values,
// the destination prefilled with the colour, alpha 0.
struct OpenCvPerspective {
    cv::Mat src, dst, m;
    OpenCvPerspective() : src(kH, kW, CV_8UC4, picture().data()), dst(kH, kW, CV_8UC4) {
        const double hw = kW * 0.5 * 0.01, hh = kH * 0.5 * 0.01;
        const int a = int(30 * hh), b = int(20 * hw), c = 0, d = int(10 * hw);
        const cv::Point2f from[4] = {{0, kH - 1.f}, {0, 0}, {kW - 1.f, 0}, {kW - 1.f, kH - 1.f}};
        const cv::Point2f to[4] = {{float(d), float(kH - 1 - a)},
                                   {float(b), float(a)},
                                   {float(kW - 1 - b), float(c)},
                                   {float(kW - 1 - d), float(kH - 1 - c)}};
        m = cv::getPerspectiveTransform(from, to);
    }
    void operator()() {
        dst.setTo(cv::Scalar(10, 20, 30, 0));
        cv::warpPerspective(src, dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }
};

void BM_OursPerspective(benchmark::State& state) {
    setUpPicture();
    CVX_IPLUpdateSrcBuffer32();
    for (auto _ : state)
        benchmark::DoNotOptimize(perspective());
}

void BM_OpenCvPerspective(benchmark::State& state) {
    OpenCvPerspective peer;
    for (auto _ : state) {
        peer();
        benchmark::DoNotOptimize(peer.dst.data);
    }
}

// The floor under (b): the 24-bit round trip of "Negative" (buffers, conversions, write-back).
void BM_OursNegative(benchmark::State& state) {
    setUpPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(effect("Negative", 0));
}
// The floor under (a): "Blur" at strength 0 is the reload and write-back alone.
void BM_OursCopy(benchmark::State& state) {
    setUpPicture();
    for (auto _ : state) {
        CVX_IPLUpdateSrcBuffer32();
        benchmark::DoNotOptimize(effect("Blur", 0));
    }
}

BENCHMARK(BM_OursNegative)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursGaussian)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenCvGaussian)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursSharpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenCvSharpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursPerspective)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenCvPerspective)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // A first argument without dashes names the comparisons to run; it becomes the
    // benchmark library's filter, so the library's own options still pass through.
    std::string only;
    std::string filter = "--benchmark_filter=";
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        filter += only;
        args[1] = filter.data();
    }
    auto wanted = [&](const char* name) {
        return only.empty() || std::string(name).find(only) != std::string::npos;
    };
    int count = static_cast<int>(args.size());
    cv::setNumThreads(0);
    cvx::platform::threads::setThreadCount(1);
    benchmark::Initialize(&count, args.data());
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    if (reporter.time("BM_OursGaussian") > 0)
        met = reporter.printRatio("Gaussian Blur r = 15", "BM_OursGaussian", "BM_OpenCvGaussian",
                                  1.5) &&
              met;
    if (reporter.time("BM_OursSharpen") > 0)
        met = reporter.printRatio("Sharpen", "BM_OursSharpen", "BM_OpenCvSharpen", 1.5) && met;
    if (reporter.time("BM_OursPerspective") > 0)
        reporter.printRatio("Perspective", "BM_OursPerspective", "BM_OpenCvPerspective", 0);
    // The comparisons again with the sides alternating call by call (median of the pairwise
    // ratios), so that the load of a shared machine falls on both sides alike.
    if (reporter.time("BM_OursGaussian") > 0 || reporter.time("BM_OursSharpen") > 0) {
        setUpPicture();
        cv::Mat src(kH, kW, CV_8UC4, picture().data()), dst, rgb, blurred, sharp;
        cv::cvtColor(src, rgb, cv::COLOR_RGBA2RGB);
        cvxbench::report("Gaussian Blur r = 15, alternating:",
                         cvxbench::alternate(
                             9,
                             [] {
                                 CVX_IPLUpdateSrcBuffer32();
                                 effect("Gaussian Blur", 100);
                             },
                             [&] {
                                 cv::GaussianBlur(src, dst, cv::Size(31, 31), 5.0, 5.0,
                                                  cv::BORDER_REPLICATE);
                             }),
                         1.5);
        cvxbench::report("Sharpen, alternating:",
                         cvxbench::alternate(
                             21, [] { effect("Sharpen", 500); },
                             [&] {
                                 cv::GaussianBlur(rgb, blurred, cv::Size(3, 3), 0.0, 0.0,
                                                  cv::BORDER_REPLICATE);
                                 cv::addWeighted(rgb, 1.5, blurred, -0.5, 0.0, sharp);
                             }),
                         1.5);
    }
    // "Perspective": the verdict alternates the sides; then each processor level alone.
    if (wanted("Perspective")) {
        setUpPicture();
        CVX_LoadRGBA32Layer(picture().data(), kW * 4, 2, kW, kH, 0);
        CVX_IPLUpdateSrcBuffer32();
        OpenCvPerspective peer;
        met = cvxbench::report("Perspective, alternating:",
                               cvxbench::alternate(
                                   21, [] { perspective(); }, [&] { peer(); }),
                               1.5) &&
              met;
        namespace cpu = cvx::platform::cpu;
        for (int l = static_cast<int>(cpu::machineLevel()); l >= 0; --l) {
            const cpu::Level level = cpu::setLevel(static_cast<cpu::Level>(l));
            if (static_cast<int>(level) != l) continue;
            const std::string label =
                std::string("Perspective [") + cpu::levelName(level) + "], alternating:";
            cvxbench::report(label.c_str(),
                             cvxbench::alternate(
                                 7, [] { perspective(); }, [&] { peer(); }),
                             0);
        }
        cpu::restoreLoadLevel();
    }
    int worst = 0;
    if (wanted("Gaussian")) {
        // The same picture both ways: our "Gaussian Blur" stays within 1 of OpenCV's.
        setUpPicture();
        CVX_LoadRGBA32Layer(picture().data(), kW * 4, 2, kW, kH, 0);
        CVX_IPLUpdateSrcBuffer32();
        effect("Gaussian Blur", 100);
        std::vector<uint8_t> ours(picture().size());
        CVX_GetRGBA32Layer(ours.data(), kW * 4, 2);
        cv::Mat src(kH, kW, CV_8UC4, picture().data()), peer;
        cv::GaussianBlur(src, peer, cv::Size(31, 31), 5.0, 5.0, cv::BORDER_REPLICATE);
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(peer.data[i])));
        std::printf("Gaussian Blur r = 15: largest difference from OpenCV %d (target <= 1)%s\n",
                    worst, worst <= 1 ? "" : "  MISSED");
    }
    benchmark::Shutdown();
    return met && worst <= 1 ? 0 : 1;
}
