// cvx-studio latency without a browser, on a 4000 x 3000 picture with 8 layers:
//  - one stroke segment of 10 dabs of a 64 px brush, the render of its changed rectangle at
//    100 % and its encoding for the wire (raw RGBA, which the studio sends, and PNG for
//    comparison): median and 99th percentile over 1,000 segments;
//  - a full 1920 x 1080 view at 50 %.
// Every figure is printed as a ratio to the 60 Hz frame (16.7 ms). Goals: segment p99 at most
// a quarter frame, the full view at most one frame.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "studio.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

std::size_t encodePng(const studio::Pixels& px) {
    std::size_t size = 0;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(px.width);
    image.height = static_cast<png_uint_32>(px.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, px.rgba.data(), 0, nullptr))
        return 0;
    std::vector<unsigned char> out(bytes);
    if (png_image_write_to_memory(&image, out.data(), &bytes, 0, px.rgba.data(), 0, nullptr))
        size = bytes;
    png_image_free(&image);
    return size;
}

void report(const char* label, const std::vector<double>& t, double goal) {
    double med = percentile(t, 0.5), p99 = percentile(t, 0.99);
    std::printf(
        "%-44s median %7.3f ms = %.3f frame, p99 %7.3f ms = %.3f frame (goal p99 <= %.2f)%s\n",
        label, med, med / kFrameMs, p99, p99 / kFrameMs, goal,
        p99 / kFrameMs <= goal ? "" : "  MISSED");
}

} // namespace

int main() {
    studio::Studio::Options o;
    o.width = 4000;
    o.height = 3000;
    o.tempDir = "/tmp";
    studio::Studio doc(o);
    // Background, "Layer 1" and six more; a few with other blend modes and partial opacity.
    const char* modes[] = {"Multiply", "Normal", "Screen", "Overlay", "Normal", "Soft Light"};
    for (int i = 0; i < 6; ++i) {
        doc.addLayer();
        studio::LayerOptions lo;
        lo.blend = modes[i];
        lo.opacity = 60 + 5 * i;
        doc.setLayerOptions(doc.state()["current"], lo);
    }
    studio::Brush brush;
    brush.size = 64;
    brush.softness = 128;
    brush.red = 40;
    brush.green = 90;
    brush.blue = 160;
    brush.spacing = 15; // 9.6 px: ten dabs per 96 px segment
    // Some paint on every layer first, so that compositing works on real pixels.
    for (int slot = 2; slot <= 8; ++slot) {
        doc.selectLayer(slot);
        int64_t id = doc.beginStroke(brush);
        doc.strokePoints(id, {{100.0 + slot * 300, 200}, {3800, 2800.0 - slot * 250}});
        doc.endStroke(id);
    }

    const int kSegments = 1000;
    std::vector<double> raw, png;
    raw.reserve(kSegments);
    int64_t id = doc.beginStroke(brush);
    // A serpentine across the picture, 96 px a segment: rows left and right, 96 px apart.
    double x = 200, y = 200, dx = 96;
    doc.strokePoints(id, {{x, y, 1, 0}});
    int dabs = 0;
    for (int i = 0; i < kSegments; ++i) {
        if (x + dx < 100 || x + dx > 3900) {
            dx = -dx;
            y += 96;
        } else {
            x += dx;
        }
        auto start = Clock::now();
        studio::Rect changed = doc.strokePoints(id, {{x, y, 1, 0}});
        studio::Pixels px = doc.view(changed, studio::Zoom{});
        auto stop = Clock::now();
        raw.push_back(ms(stop - start));
        dabs += px.width > 0;
        auto pngStart = Clock::now();
        std::size_t bytes = encodePng(px);
        png.push_back(raw.back() + ms(Clock::now() - pngStart));
        if (bytes == 0) std::printf("PNG encoding failed\n");
    }
    doc.endStroke(id);

    std::vector<double> full;
    for (int i = 0; i < 20; ++i) {
        auto start = Clock::now();
        studio::Pixels px = doc.view({0, 0, 3840, 2160}, studio::Zoom{1, 2});
        full.push_back(ms(Clock::now() - start));
        if (px.width != 1920 || px.height != 1080)
            std::printf("unexpected view %dx%d\n", px.width, px.height);
    }

    std::printf("bench_studio: 4000 x 3000, 8 layers, 64 px brush, %d segments of 10 dabs\n",
                kSegments);
    report("segment + render 100 % + raw RGBA", raw, 0.25);
    report("segment + render 100 % + PNG (comparison)", png, 0.25);
    report("full view 1920 x 1080 at 50 %", full, 1.0);
    return dabs == kSegments ? 0 : 1; // a missed goal is reported, not a failure
}
