// Display rendering of a 4000 x 3000 picture (background plus 8 Normal layers) to BGR24 and
// merging a paint layer, against pixman doing the same work on the same pixels narrowed and
// premultiplied to a8r8g8b8 (the faster of whole-frame and banded use), and against the
// memory floor: reading the bytes the render reads and writing the display, at the read
// bandwidth of one thread measured in the same run. Three layer contents: a row pattern
// (a third each transparent, opaque and mixed), partial alpha everywhere, and mostly
// transparent (about a sixth of each layer painted). The sides alternate and every ratio is
// the median of pairwise ratios (pairwise.h). Our side runs at one thread and at all threads;
// the row pattern also at every processor level the machine has, the portable form included.
// The layers are filled through the mutable pixel access, so the first render works out each
// layer's coverage map from the pixels; the timed renders reuse the maps, as an application's
// repeated renders of an unchanged picture do. The memory floor counts the bytes the
// per-segment rule reads, without that saving.
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "engine/state.h"
#include "pairwise.h"
#include "platform/cpu/cpu.h"
#include "platform/threads/pool.h"

namespace {

using cvx::platform::cpu::Level;

constexpr int32_t kW = 4000, kH = 3000, kLayers = 8;
constexpr std::size_t kPixels = static_cast<std::size_t>(kW) * kH;
constexpr int kSamples = 9;

enum class Content { pattern, partial, sparse };
const char* contentName(Content c) {
    return c == Content::pattern   ? "row pattern"
           : c == Content::partial ? "partial alpha"
                                   : "mostly transparent";
}

void fillLayer(uint16_t* p, uint32_t seed, Content content) {
    std::mt19937 rng(seed);
    // Mostly transparent: two rectangles of a twelfth of the picture each, at random places.
    int32_t rx[2], ry[2];
    const int32_t rw = kW / 3, rh = kH / 4;
    for (int i = 0; i < 2; ++i)
        rx[i] = static_cast<int32_t>(rng() % (kW - rw)),
        ry[i] = static_cast<int32_t>(rng() % (kH - rh));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x, p += 4) {
            p[0] = static_cast<uint16_t>(rng()), p[1] = static_cast<uint16_t>(rng());
            p[2] = static_cast<uint16_t>(rng());
            switch (content) {
            case Content::pattern: {
                const uint32_t third = static_cast<uint32_t>(x) * 3 / kW;
                const uint32_t k = (third + static_cast<uint32_t>(y) + seed) % 3;
                p[3] = k == 0 ? 0 : k == 1 ? 65535 : static_cast<uint16_t>(rng());
                break;
            }
            case Content::partial:
                p[3] = static_cast<uint16_t>(1 + rng() % 65534);
                break;
            case Content::sparse: {
                bool in = false;
                for (int i = 0; i < 2; ++i)
                    in = in || (x >= rx[i] && x < rx[i] + rw && y >= ry[i] && y < ry[i] + rh);
                if (in) {
                    p[3] = (rng() & 1) ? 65535 : static_cast<uint16_t>(rng());
                } else {
                    p[0] = p[1] = p[2] = 65535; // transparent white, as cleared layers are
                    p[3] = 0;
                }
                break;
            }
            }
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

void makePicture(Content content) {
    CVX_CreateImage(nullptr, kW, kH, 16, 0);
    CVX_SetViewSize(kW, kH);
    for (int32_t n = 1; n <= kLayers + 1; ++n) {
        CVX_CreateLayer(n, kW, kH);
        fillLayer(cvx::state().layers.slots[n].pixels.data(), static_cast<uint32_t>(n),
                  n == 1 ? Content::pattern : content);
        CVX_SetLayerOptions(n, 1, 0, 100, "Normal");
    }
    // An opaque background, as a picture's background layer is.
    uint16_t* bg = cvx::state().layers.slots[1].pixels.data();
    for (std::size_t i = 0; i < kPixels; ++i)
        bg[i * 4 + 3] = 65535;
    CVX_SetLayer(2);
}

// Bytes the render reads: per 256-pixel stretch of a row, the layers from the top down to
// the first fully opaque one (the background where none is).
double bytesRendered() {
    const auto& slots = cvx::state().layers.slots;
    double bytes = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x0 = 0; x0 < kW; x0 += 256) {
            const int32_t n = std::min(256, kW - x0);
            int32_t read = 0;
            for (int32_t l = kLayers + 1; l >= 1; --l) {
                ++read;
                const uint16_t* p = slots[l].pixels.data() + (std::size_t(y) * kW + x0) * 4;
                bool opaque = true;
                for (int32_t i = 0; i < n && opaque; ++i)
                    opaque = p[i * 4 + 3] == 65535;
                if (opaque) break;
            }
            bytes += double(read) * n * 8;
        }
    return bytes + double(kPixels) * 3; // and the display written
}

// One thread's read bandwidth in bytes per ms, from summing a 256 MB block.
double readBandwidth() {
    std::vector<uint64_t> block((256u << 20) / 8, 1);
    std::vector<double> t;
    uint64_t sum = 0;
    for (int i = 0; i < 5; ++i)
        t.push_back(cvxbench::timeOnce(
            [&] {
                uint64_t s = 0;
                for (uint64_t v : block)
                    s += v;
                sum += s;
            },
            {}));
    benchmark::DoNotOptimize(sum);
    return double(block.size() * 8) / cvxbench::median(t);
}

struct PixmanPicture {
    std::vector<std::vector<uint32_t>> bits;
    std::vector<pixman_image_t*> layers;
    std::vector<uint32_t> workBits = std::vector<uint32_t>(kPixels);
    std::vector<uint8_t> displayBits = std::vector<uint8_t>(kPixels * 3 + 4);
    pixman_image_t* work = nullptr;
    pixman_image_t* display = nullptr;

    PixmanPicture() {
        for (int32_t n = 1; n <= kLayers + 1; ++n)
            bits.push_back(narrowPremultiplied(cvx::state().layers.slots[n].pixels.data()));
        for (auto& b : bits)
            layers.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, b.data(), kW * 4));
        work = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, workBits.data(), kW * 4);
        display = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH,
                                           reinterpret_cast<uint32_t*>(displayBits.data()), kW * 3);
    }
    ~PixmanPicture() {
        for (auto* l : layers)
            pixman_image_unref(l);
        pixman_image_unref(work);
        pixman_image_unref(display);
    }
    // All layers over rows y..y+h.
    void band(int32_t y, int32_t h) {
        pixman_image_composite32(PIXMAN_OP_SRC, layers[0], nullptr, work, 0, y, 0, 0, 0, y, kW, h);
        for (int32_t n = 1; n <= kLayers; ++n)
            pixman_image_composite32(PIXMAN_OP_OVER, layers[n], nullptr, work, 0, y, 0, 0, 0, y, kW,
                                     h);
        pixman_image_composite32(PIXMAN_OP_SRC, work, nullptr, display, 0, y, 0, 0, 0, y, kW, h);
    }
    void whole() { band(0, kH); }
    // Bands of 16 rows (256 KB a layer band), each composited through while it is in cache.
    void banded() {
        for (int32_t y = 0; y < kH; y += 16)
            band(y, std::min(16, kH - y));
    }
};

struct Threads {
    explicit Threads(int32_t n) { cvx::platform::threads::setThreadCount(n); }
    ~Threads() { cvx::platform::threads::setThreadCount(0); }
};

struct AtLevel {
    explicit AtLevel(Level l) { cvx::platform::cpu::setLevel(l); }
    ~AtLevel() { cvx::platform::cpu::restoreLoadLevel(); }
};

std::string levelLabel(const char* what, Level l) {
    return std::string(what) + " [" + cvx::platform::cpu::levelName(l) + "]";
}

int32_t allThreads() {
    cvx::platform::threads::setThreadCount(0);
    return cvx::platform::threads::threadCount();
}

void renderSuite(Content content, double bandwidth, int32_t threads, bool& ok) {
    makePicture(content);
    std::vector<uint8_t> display(kPixels * 3);
    auto ours = [&] { CVX_Render(display.data(), kW * 3, 0, 0, kW, kH); };
    PixmanPicture px;
    // pixman's better use on this machine: whole frame or banded.
    const cvxbench::Pairwise useBanded = cvxbench::alternate(
        3, [&] { px.banded(); }, [&] { px.whole(); });
    std::function<void()> peer = [&] { px.whole(); };
    if (useBanded.ratio < 1) peer = [&] { px.banded(); };
    const double floorMs = bytesRendered() / bandwidth;
    std::printf("-- %s: pixman %s; memory floor %.2f ms\n", contentName(content),
                useBanded.ratio < 1 ? "banded" : "whole frame", floorMs);
    const double goal = content == Content::partial ? 1.0 : 0.8;
    {
        const Threads one(1);
        ok &= cvxbench::report("render, 1 thread, vs pixman",
                               cvxbench::alternate(kSamples, ours, peer), goal);
        cvxbench::Pairwise f = cvxbench::alternate(3, ours, [] {});
        f.peer = floorMs, f.ratio = f.ours / floorMs;
        cvxbench::report("render, 1 thread, vs memory floor", f, 0);
    }
    {
        const Threads all(threads);
        const std::string label = "render, " + std::to_string(threads) + " threads, vs pixman";
        cvxbench::report(label.c_str(), cvxbench::alternate(kSamples, ours, peer), 0);
        cvxbench::Pairwise f = cvxbench::alternate(3, ours, [] {});
        f.peer = floorMs, f.ratio = f.ours / floorMs;
        const std::string fl = "render, " + std::to_string(threads) + " threads, vs memory floor";
        ok &= cvxbench::report(fl.c_str(), f, 2.0);
    }
    if (content == Content::pattern) {
        const Threads one(1);
        for (int l = static_cast<int>(cvx::platform::cpu::machineLevel()); l >= 0; --l) {
            const AtLevel at(static_cast<Level>(l));
            cvxbench::report(
                levelLabel("render, 1 thread, vs pixman", static_cast<Level>(l)).c_str(),
                cvxbench::alternate(5, ours, peer), 0);
        }
    }
    CVX_DeleteImage();
}

void mergeSuite(Content content, int32_t threads, bool& ok) {
    makePicture(content);
    CVX_CreatePaintLayer(100, "Normal");
    std::vector<uint16_t> paint(kPixels * 4), dest(kPixels * 4);
    fillLayer(paint.data(), 77, content);
    fillLayer(dest.data(), 78, Content::pattern);
    auto& s = cvx::state();
    auto prepareOurs = [&] {
        std::memcpy(s.layers.paint.pixels.data(), paint.data(), paint.size() * 2);
        std::memcpy(s.layers.slots[2].pixels.data(), dest.data(), dest.size() * 2);
    };
    auto ours = [&] { benchmark::DoNotOptimize(CVX_MergePaintLayer(2)); };
    const std::vector<uint32_t> paintRef = narrowPremultiplied(paint.data());
    const std::vector<uint32_t> destRef = narrowPremultiplied(dest.data());
    std::vector<uint32_t> pp = paintRef, pd = destRef;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, pp.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, pd.data(), kW * 4);
    auto preparePeer = [&] {
        std::memcpy(pp.data(), paintRef.data(), pp.size() * 4);
        std::memcpy(pd.data(), destRef.data(), pd.size() * 4);
    };
    auto peer = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        std::memset(pp.data(), 0, pp.size() * 4); // the clear of the source
    };
    std::printf("-- merge paint layer, %s paint\n", contentName(content));
    {
        const Threads one(1);
        ok &= cvxbench::report("merge, 1 thread, vs pixman OVER + clear",
                               cvxbench::alternate(kSamples, ours, peer, prepareOurs, preparePeer),
                               1.2);
    }
    {
        const Threads all(threads);
        const std::string label =
            "merge, " + std::to_string(threads) + " threads, vs pixman OVER + clear (1 thread)";
        cvxbench::report(label.c_str(),
                         cvxbench::alternate(kSamples, ours, peer, prepareOurs, preparePeer), 0);
    }
    // Thread scaling: our merge at t threads against ours at one; the goal is a speed-up of at
    // least 0.6 x t, a time ratio of at most 1 / (0.6 t).
    for (const int32_t t : {2, 4, 8}) {
        if (t > threads) break;
        auto prepareAt = [&, t] {
            cvx::platform::threads::setThreadCount(t);
            prepareOurs();
        };
        auto prepareOne = [&] {
            cvx::platform::threads::setThreadCount(1);
            prepareOurs();
        };
        const std::string label = "merge, " + std::to_string(t) + " threads vs ours at 1 thread";
        ok &= cvxbench::report(label.c_str(),
                               cvxbench::alternate(kSamples, ours, ours, prepareAt, prepareOne),
                               1.0 / (0.6 * t));
    }
    cvx::platform::threads::setThreadCount(0);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    CVX_DeleteImage();
}

} // namespace

// An argument limits the run to the parts whose name contains it ("row pattern", "partial",
// "transparent", "merge").
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    auto wanted = [&](const std::string& name) {
        return only.empty() || name.find(only) != std::string::npos;
    };
    const int32_t threads = allThreads();
    const double bandwidth = readBandwidth();
    std::printf("one thread reads %.2f GB/s; all threads: %d\n", bandwidth / 1e6, threads);
    bool ok = true;
    for (Content c : {Content::pattern, Content::partial, Content::sparse})
        if (wanted(contentName(c))) renderSuite(c, bandwidth, threads, ok);
    for (Content c : {Content::pattern, Content::sparse})
        if (wanted(std::string("merge ") + contentName(c))) mergeSuite(c, threads, ok);
    std::printf("%s\n", ok ? "every goal holds" : "some goals MISSED");
    return 0;
}
