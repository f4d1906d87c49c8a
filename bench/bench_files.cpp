// Writing and reading a 4000 x 3000 picture as PNG and JPEG through the exports, against
// libpng and libjpeg-turbo called directly with the same settings (default zlib level and
// filters; quality 75, 4:2:0; RGBA output) on tmpfs.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "corvex/corvex.h"
#include "ratio_reporter.h"

namespace {

// Both sides work on these dimensions, so an RGB picture is 4000 * 3000 * 3 = 36,000,000 bytes and
// its RGBA form 48,000,000.
constexpr int kW = 4000, kH = 3000;

const std::string& dir() {
    static const std::string d = [] {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/dev/shm/cvx-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return d;
}

// A photo-like picture: smooth gradients with fixed-seed noise.
const std::vector<uint8_t>& picture() {
    // Built on the first call and shared afterwards. The write benchmarks call picture() ahead of
    // their loops, which keeps this work out of the timings.
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(std::size_t(kW) * kH * 3);
        uint32_t seed = 42;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The unsigned multiply and add wrap modulo 2^32, so every run gets the same
                // sequence.
                seed = seed * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, shifted here to -8 to 7. The low bits of such a
                // generator repeat after short periods and would show as a pattern.
                const int noise = int(seed >> 28) - 8;
                uint8_t* d = &p[(std::size_t(y) * kW + x) * 3];
                // Noise can leave the byte range at the edges: x = 3999 gives 254, plus 7 is 261,
                // which would wrap to 5 without the clamp.
                d[0] = uint8_t(std::clamp((x * 255) / kW + noise, 0, 255));
                d[1] = uint8_t(std::clamp((y * 255) / kH + noise, 0, 255));
                d[2] = uint8_t(std::clamp(((x + y) * 127) / (kW + kH) + 64 + noise, 0, 255));
            }
        return p;
    }();
    return px;
}

std::string path(const char* name) {
    return dir() + "/" + name;
}

void BM_CorvexWritePNG(benchmark::State& st) {
    const auto& px = picture();
    for (auto _ : st)
        if (CVX_WriteToFileRGB24(px.data(), kW, kH, path("cvx.png").c_str(), ".png", 72) != 1)
            st.SkipWithError("write failed");
}

void BM_LibpngWritePNG(benchmark::State& st) {
    const auto& px = picture();
    // Opening, encoding, teardown and closing are all timed, because the export called on the
    // other side takes a path and does the whole job in one call.
    for (auto _ : st) {
        FILE* f = std::fopen(path("peer.png").c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handler passed in, libpng reports a fatal error by jumping here, so this
        // must be set before the calls that follow.
        if (setjmp(png_jmpbuf(png))) std::abort();
        png_init_io(png, f);
        png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // pHYs counts pixels per metre: 72 per inch is 72 / 0.0254 = 2834.6, cut to 2834.
        png_set_pHYs(png, info, 2834, 2834, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        for (int y = 0; y < kH; ++y)
            png_write_row(png, &px[std::size_t(y) * kW * 3]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
}

void BM_CorvexWriteJPEG(benchmark::State& st) {
    const auto& px = picture();
    for (auto _ : st)
        if (CVX_WriteToFileRGB24(px.data(), kW, kH, path("cvx.jpg").c_str(), ".jpg", 72) != 1)
            st.SkipWithError("write failed");
}

void BM_LibjpegWriteJPEG(benchmark::State& st) {
    const auto& px = picture();
    for (auto _ : st) {
        FILE* f = std::fopen(path("peer.jpg").c_str(), "wb");
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        // The error manager has to be in place before jpeg_create_compress, which may already
        // report through it. The standard one exits the process on a fatal error, so no setjmp is
        // needed here.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = kW;
        c.image_height = kH;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // Reads in_color_space, so that must be set first. It also resets quality and density, so
        // those must come after.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 75, TRUE);
        c.density_unit = 1;
        c.X_density = c.Y_density = 72;
        jpeg_start_compress(&c, TRUE);
        // The library advances next_scanline as it accepts rows, and jpeg_finish_compress fails if
        // any row is still owed.
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(&px[std::size_t(c.next_scanline) * kW * 3]);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
    }
}

// The files the read benchmarks read, written on first use only (a benchmark function runs
// several times).
void prepareFiles() {
    // Both sides of each read comparison decode the same file, and the static makes later calls
    // return at once.
    static const bool written = [] {
        const auto& px = picture();
        CVX_WriteToFileRGB24(px.data(), kW, kH, path("in.png").c_str(), ".png", 72);
        CVX_WriteToFileRGB24(px.data(), kW, kH, path("in.jpg").c_str(), ".jpg", 72);
        return true;
    }();
    (void)written;
}

void BM_CorvexReadPNG(benchmark::State& st) {
    prepareFiles();
    for (auto _ : st)
        if (CVX_ReadFromFile(path("in.png").c_str()) != 1) st.SkipWithError("read failed");
    CVX_DeleteNewRGBA();
}

void BM_LibpngReadPNG(benchmark::State& st) {
    prepareFiles();
    for (auto _ : st) {
        FILE* f = std::fopen(path("in.png").c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) std::abort();
        png_init_io(png, f);
        png_read_info(png, info);
        // These four transforms bring palette, grey, 16-bit and RGB input alike to four 8-bit
        // channels, with opaque alpha where the file has none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // Applies the transforms to the row layout, so it must follow them and precede the first
        // row read.
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        auto* out = static_cast<uint8_t*>(std::malloc(std::size_t(w) * h * 4));
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, out + std::size_t(y) * w * 4, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        // Makes the decoded pixels count as used, so the compiler can't discard the work before
        // the buffer is freed.
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}

void BM_CorvexReadJPEG(benchmark::State& st) {
    prepareFiles();
    for (auto _ : st)
        if (CVX_ReadFromFile(path("in.jpg").c_str()) != 1) st.SkipWithError("read failed");
    CVX_DeleteNewRGBA();
}

void BM_LibjpegReadJPEG(benchmark::State& st) {
    prepareFiles();
    for (auto _ : st) {
        FILE* f = std::fopen(path("in.jpg").c_str(), "rb");
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        // jpeg_read_header picks a default output space, so the override belongs after it and
        // before jpeg_start_decompress. This libjpeg-turbo extension writes four bytes a pixel, as
        // the buffer below expects.
        d.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&d);
        // output_width and output_height are settled by jpeg_start_decompress, so the buffer is
        // sized only now.
        auto* out =
            static_cast<uint8_t*>(std::malloc(std::size_t(d.output_width) * d.output_height * 4));
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = out + std::size_t(d.output_scanline) * d.output_width * 4;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}

// At least five samples a side: one PNG write takes about a second.
BENCHMARK(BM_CorvexWritePNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibpngWritePNG)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CorvexWriteJPEG)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibjpegWriteJPEG)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CorvexReadPNG)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibpngReadPNG)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CorvexReadJPEG)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibjpegReadJPEG)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the functions registered above, and the ratios can only be printed once
    // the run has filled the reporter.
    reporter.printRatio("write PNG", "BM_CorvexWritePNG", "BM_LibpngWritePNG", 1.15);
    reporter.printRatio("write JPEG", "BM_CorvexWriteJPEG", "BM_LibjpegWriteJPEG", 1.15);
    reporter.printRatio("read PNG", "BM_CorvexReadPNG", "BM_LibpngReadPNG", 1.15);
    reporter.printRatio("read JPEG", "BM_CorvexReadJPEG", "BM_LibjpegReadJPEG", 1.15);
    std::system(("rm -rf '" + dir() + "'").c_str());
    return 0;
}
