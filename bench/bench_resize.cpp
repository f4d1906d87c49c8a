// A 4000 x 3000 RGBA image shrunk to 1333 x 1000 and enlarged to 10000 x 7500, with
// "Bilinear" against cv::resize INTER_LINEAR and vips_resize linear, and "Lanczos3"
// against INTER_LANCZOS4 and vips_resize lanczos3. Everything runs on one thread; each
// case prints our time divided by the faster peer's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "ratio_reporter.h"

namespace {

using namespace cvx::platform;

constexpr int kSrcW = 4000, kSrcH = 3000;

struct Target {
    const char* label;
    int w, h;
};
constexpr Target kTargets[] = {{"down", 1333, 1000}, {"up", 10000, 7500}};

const std::vector<uint8_t>& sourcePixels() {
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(static_cast<size_t>(kSrcW) * kSrcH * 4);
        std::mt19937 rng(42);
        // Smooth gradients plus noise, so that no path can shortcut flat areas.
        for (int y = 0; y < kSrcH; ++y)
            for (int x = 0; x < kSrcW; ++x)
                for (int c = 0; c < 4; ++c)
                    v[(static_cast<size_t>(y) * kSrcW + x) * 4 + c] =
                        static_cast<uint8_t>((x * (c + 1) + y * (4 - c)) / 32 + (rng() & 15));
        return v;
    }();
    return px;
}

void fail(benchmark::State& st, const std::string& why) {
    st.SkipWithError(why.c_str());
}

// ---- corvex ----

constexpr const imaging::ResizeMethod* kLanczos3 = imaging::findResizeMethod("Lanczos3");
static_assert(kLanczos3->kind == imaging::ResizeKind::Filter); // also fails without the row

void BM_Ours(benchmark::State& st, int target, bool lanczos) {
    const Target& t = kTargets[target];
    const ConstImageView src(sourcePixels().data(), kSrcW, kSrcH, 4, kSrcW * 4);
    OwnedImage dst = OwnedImage::allocate(t.w, t.h, 4);
    for (auto _ : st) {
        const bool ok = lanczos ? imaging::resample(src, dst.view(), *kLanczos3)
                                : imaging::resizeImage(src, dst.view());
        if (!ok) return fail(st, "resize failed");
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// ---- OpenCV ----

void BM_OpenCV(benchmark::State& st, int target, bool lanczos) {
    const Target& t = kTargets[target];
    cv::setNumThreads(0);
    const cv::Mat src(kSrcH, kSrcW, CV_8UC4, const_cast<uint8_t*>(sourcePixels().data()));
    cv::Mat dst(t.h, t.w, CV_8UC4);
    for (auto _ : st) {
        cv::resize(src, dst, cv::Size(t.w, t.h), 0, 0,
                   lanczos ? cv::INTER_LANCZOS4 : cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    if (dst.cols != t.w || dst.rows != t.h) fail(st, "OpenCV output size differs");
}

// ---- libvips ----

void BM_Vips(benchmark::State& st, int target, bool lanczos) {
    const Target& t = kTargets[target];
    const double hs = static_cast<double>(t.w) / kSrcW, vs = static_cast<double>(t.h) / kSrcH;
    for (auto _ : st) {
        VipsImage* in = vips_image_new_from_memory(sourcePixels().data(), sourcePixels().size(),
                                                   kSrcW, kSrcH, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || vips_resize(in, &out, hs, "vscale", vs, "kernel",
                               lanczos ? VIPS_KERNEL_LANCZOS3 : VIPS_KERNEL_LINEAR, nullptr)) {
            if (in) g_object_unref(in);
            return fail(st, vips_error_buffer());
        }
        size_t bytes = 0;
        void* mem = vips_image_write_to_memory(out, &bytes);
        const int ow = vips_image_get_width(out), oh = vips_image_get_height(out);
        g_object_unref(out);
        g_object_unref(in);
        if (!mem) return fail(st, vips_error_buffer());
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        if (ow != t.w || oh != t.h)
            return fail(st, "vips output is " + std::to_string(ow) + "x" + std::to_string(oh));
    }
}

void registerAll() {
    for (int target = 0; target < 2; ++target)
        for (bool lanczos : {false, true}) {
            const std::string suffix =
                std::string(lanczos ? "Lanczos3" : "Bilinear") + "_" + kTargets[target].label;
            benchmark::RegisterBenchmark(("ours_" + suffix).c_str(), BM_Ours, target, lanczos)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
            benchmark::RegisterBenchmark(("opencv_" + suffix).c_str(), BM_OpenCV, target, lanczos)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
            benchmark::RegisterBenchmark(("vips_" + suffix).c_str(), BM_Vips, target, lanczos)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
}

} // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    cv::setNumThreads(0);
    sourcePixels();
    registerAll();
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool allMet = true;
    for (const char* method : {"Bilinear", "Lanczos3"})
        for (const Target& t : kTargets) {
            const std::string s = std::string(method) + "_" + t.label;
            const double ours = reporter.time("ours_" + s);
            const double cvT = reporter.time("opencv_" + s), vipsT = reporter.time("vips_" + s);
            const bool cvFaster = cvT > 0 && (vipsT <= 0 || cvT <= vipsT);
            const double peer = cvFaster ? cvT : vipsT;
            const double ratio = peer > 0 ? ours / peer : 0.0;
            const bool met = peer > 0 && ratio <= 1.5;
            allMet = allMet && met;
            std::printf("%s %dx%d: ours %.1f ms, OpenCV %.1f ms, vips %.1f ms; ours / %s = %.3f "
                        "(target <= 1.50)%s\n",
                        method, t.w, t.h, ours, cvT, vipsT, cvFaster ? "OpenCV" : "vips", ratio,
                        met ? "" : "  MISSED");
        }
    benchmark::Shutdown();
    vips_shutdown();
    return allMet ? 0 : 1;
}
