// A 4000 x 3000 RGBA image shrunk to 1333 x 1000 and enlarged to 10000 x 7500, with
// "Bilinear" against cv::resize INTER_LINEAR and vips_resize linear, and "Lanczos3"
// against INTER_LANCZOS4 and vips_resize lanczos3: the resampler on 8-bit images, and the
// export CVX_IPLResize on a one-layer 16-bit picture (its conversions and allocation
// included). Peers run on one thread; our side on one thread (the verdicts) and on 2, 4, 8
// and all threads (printed beside, with the export's own scaling against one thread, whose
// goal is at least 0.6 x n times faster up to 8 threads). The sides alternate and each ratio is the
// median of pairwise ratios (pairwise.h).
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "pairwise.h"
#include "platform/imaging/imaging.h"
#include "platform/threads/pool.h"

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

// ---- corvex ----

constexpr const imaging::ResizeMethod* kLanczos3 = imaging::findResizeMethod("Lanczos3");
constexpr const imaging::ResizeMethod* kBilinear = imaging::findResizeMethod("Bilinear");
static_assert(kLanczos3->kind == imaging::ResizeKind::Filter); // also fails without the row
static_assert(kBilinear->kind == imaging::ResizeKind::Bilinear);

constexpr int kSamples = 7;

struct Threads {
    explicit Threads(int32_t n) { cvx::platform::threads::setThreadCount(n); }
    ~Threads() { cvx::platform::threads::setThreadCount(0); }
};

// A one-layer 16-bit picture of the source pixels (high bytes) with low-byte noise.
void makePicture() {
    CVX_CreateImage(nullptr, kSrcW, kSrcH, 16, 0);
    CVX_CreateLayer(1, kSrcW, kSrcH);
    CVX_SetLayer(1);
    uint16_t* p = cvx::state().layers.slots[1].pixels.data();
    const auto& src = sourcePixels();
    for (size_t i = 0; i < src.size(); ++i)
        p[i] = static_cast<uint16_t>(src[i] << 8 | (i * 37 & 255));
}

// 2, 4 and 8 threads where the machine has them, and all threads.
std::vector<int32_t> threadCounts(int32_t all) {
    std::vector<int32_t> counts;
    for (const int32_t n : {2, 4, 8})
        if (n < all) counts.push_back(n);
    counts.push_back(all);
    return counts;
}

} // namespace

// An argument limits the run to the cases whose "method WxH" name contains it
// ("Bilinear", "Lanczos3 1333").
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (VIPS_INIT(argv[0])) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    cv::setNumThreads(0);
    const ConstImageView src(sourcePixels().data(), kSrcW, kSrcH, 4, kSrcW * 4);
    cvx::platform::threads::setThreadCount(0);
    const int32_t all = cvx::platform::threads::threadCount();
    bool ok = true;
    for (const bool lanczos : {false, true})
        for (const Target& t : kTargets) {
            const char* method = lanczos ? "Lanczos3" : "Bilinear";
            const std::string name =
                std::string(method) + " " + std::to_string(t.w) + "x" + std::to_string(t.h);
            if (!only.empty() && name.find(only) == std::string::npos) continue;
            std::printf("-- %s %dx%d -> %dx%d\n", method, kSrcW, kSrcH, t.w, t.h);
            OwnedImage dst = OwnedImage::allocate(t.w, t.h, 4);
            cv::Mat cvSrc(kSrcH, kSrcW, CV_8UC4, const_cast<uint8_t*>(sourcePixels().data()));
            cv::Mat cvDst(t.h, t.w, CV_8UC4);
            auto opencv = [&] {
                cv::resize(cvSrc, cvDst, cv::Size(t.w, t.h), 0, 0,
                           lanczos ? cv::INTER_LANCZOS4 : cv::INTER_LINEAR);
                benchmark::DoNotOptimize(cvDst.data);
            };
            const double hs = double(t.w) / kSrcW, vs = double(t.h) / kSrcH;
            auto vips = [&] {
                VipsImage* in =
                    vips_image_new_from_memory(sourcePixels().data(), sourcePixels().size(), kSrcW,
                                               kSrcH, 4, VIPS_FORMAT_UCHAR);
                VipsImage* out = nullptr;
                if (!in ||
                    vips_resize(in, &out, hs, "vscale", vs, "kernel",
                                lanczos ? VIPS_KERNEL_LANCZOS3 : VIPS_KERNEL_LINEAR, nullptr)) {
                    std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
                    std::exit(1);
                }
                size_t bytes = 0;
                void* mem = vips_image_write_to_memory(out, &bytes);
                g_object_unref(out);
                g_object_unref(in);
                benchmark::DoNotOptimize(mem);
                g_free(mem);
            };
            const imaging::ResizeMethod& m = lanczos ? *kLanczos3 : *kBilinear;
            auto kernelOurs = [&] {
                if (!imaging::resample(src, dst.view(), m)) std::exit(1);
                benchmark::DoNotOptimize(dst.data());
            };
            auto exportOurs = [&] { CVX_IPLResize(t.w, t.h, method); };
            const double kernelGoal = lanczos ? 0.999 : 1.5;
            {
                const Threads one(1);
                ok &=
                    cvxbench::report("resampler, 1 thread, vs OpenCV",
                                     cvxbench::alternate(kSamples, kernelOurs, opencv), kernelGoal);
                ok &= cvxbench::report("resampler, 1 thread, vs vips",
                                       cvxbench::alternate(kSamples, kernelOurs, vips),
                                       lanczos ? kernelGoal : 0);
                ok &= cvxbench::report(
                    "CVX_IPLResize, 1 thread, vs OpenCV",
                    cvxbench::alternate(kSamples, exportOurs, opencv, makePicture), 1.5);
                if (lanczos)
                    ok &= cvxbench::report(
                        "CVX_IPLResize, 1 thread, vs vips",
                        cvxbench::alternate(kSamples, exportOurs, vips, makePicture), 0.999);
            }
            // Our side at 2, 4, 8 and all threads against OpenCV on one, and the export's
            // scaling: n threads against 1 thread of ours, alternating, with the goal of at
            // least 0.6 x n times faster up to 8 threads.
            for (const int32_t n : threadCounts(all)) {
                const Threads many(n);
                const std::string label =
                    "CVX_IPLResize, " + std::to_string(n) + " threads, vs OpenCV (1 thread)";
                cvxbench::report(label.c_str(),
                                 cvxbench::alternate(kSamples, exportOurs, opencv, makePicture), 0);
            }
            for (const int32_t n : threadCounts(all)) {
                const std::string label =
                    "CVX_IPLResize, " + std::to_string(n) + " threads vs 1 thread";
                const auto at = [&](int32_t count) {
                    return [&, count] {
                        makePicture();
                        cvx::platform::threads::setThreadCount(count);
                    };
                };
                const cvxbench::Pairwise scale =
                    cvxbench::alternate(kSamples, exportOurs, exportOurs, at(n), at(1));
                const double goal = n <= 8 ? 1.0 / (0.6 * n) : 0;
                ok &= cvxbench::report(label.c_str(), scale, goal);
            }
            cvx::platform::threads::setThreadCount(0);
            CVX_DeleteImage();
        }
    std::printf("%s\n", ok ? "every goal holds" : "some goals MISSED");
    vips_shutdown();
    return 0;
}
