// TIFF through libtiff on memory, with per-handle error and warning handlers (nothing is
// printed; any error fails the read). 8- and 16-bit RGB, grey and CIELab strips or tiles,
// contiguous or planar, are read directly, because libtiff's RGBA interface premultiplies
// unassociated alpha; every other layout goes through that interface and is un-premultiplied
// afterwards. 16-bit samples keep their high byte on both paths. The result is the displayed
// picture: all eight orientations are applied (5-8 swap width and height).
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

constexpr tmsize_t kMaxCodecAlloc = tmsize_t(1) << 30; // libtiff's single allocation limit
constexpr uint64_t kMaxChunkBytes = uint64_t(1) << 28; // one strip or tile

struct MemFile {
    ByteSpan in;
    ByteVector* out = nullptr;
    uint64_t pos = 0;
    bool failed = false; // an error was reported or a write could not grow the buffer
};

uint64_t fileSize(const MemFile* m) {
    return m->out ? m->out->size() : m->in.size();
}

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemFile*>(h);
    const uint64_t size = fileSize(m);
    if (n < 0 || m->pos >= size) return 0;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), size - m->pos);
    const uint8_t* src = m->out ? m->out->data() : m->in.data();
    std::memcpy(buf, src + m->pos, static_cast<std::size_t>(take));
    m->pos += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemFile*>(h);
    if (!m->out || n < 0) return -1;
    try {
        const uint64_t end = m->pos + static_cast<uint64_t>(n);
        if (end > m->out->size()) m->out->resize(static_cast<std::size_t>(end));
        std::memcpy(m->out->data() + m->pos, buf, static_cast<std::size_t>(n));
        m->pos = end;
        return n;
    } catch (...) {
        m->failed = true;
        return -1;
    }
}

toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemFile*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = fileSize(m);
    const uint64_t target = base + off;
    if (target > (uint64_t(1) << 40)) return static_cast<toff_t>(-1);
    m->pos = target;
    return target;
}
int memClose(thandle_t) {
    return 0;
}
toff_t memSize(thandle_t h) {
    return fileSize(static_cast<MemFile*>(h));
}
int memMap(thandle_t, void**, toff_t*) {
    return 0;
}
void memUnmap(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<MemFile*>(user)->failed = true;
    return 1; // handled: nothing reaches the global handler
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* openMemory(MemFile& m, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &m);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxCodecAlloc);
    TIFF* t = TIFFClientOpenExt("memory", mode, &m, memRead, memWrite, memSeek, memClose, memSize,
                                memMap, memUnmap, opts);
    TIFFOpenOptionsFree(opts);
    return t;
}

struct TiffCloser {
    TIFF* t;
    ~TiffCloser() {
        if (t) TIFFClose(t);
    }
};

void unpremultiply(uint8_t* p, std::size_t pixels) noexcept {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
    }
}

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = 1;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    int alpha = 0; // 0 none, 1 unassociated, 2 associated
};

// Orientations 5-8 store the picture's columns as rows.
bool transposed(uint16_t orientation) noexcept {
    return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
}

// Places the stored raster (w x h RGBA, rows as stored) into the displayed picture, which is
// h x w for the transposed orientations. Stored row y, column x lands at:
//   1 (x, y)   2 (w-1-x, y)   3 (w-1-x, h-1-y)   4 (x, h-1-y)
//   5 (y, x)   6 (h-1-y, x)   7 (h-1-y, w-1-x)   8 (y, w-1-x)
void reorient(const uint8_t* stored, uint32_t w, uint32_t h, uint16_t orientation,
              uint8_t* out) noexcept {
    const uint32_t outW = transposed(orientation) ? h : w;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(stored) + std::size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t dx = x, dy = y;
            switch (orientation) {
            case ORIENTATION_TOPRIGHT:
                dx = w - 1 - x;
                break;
            case ORIENTATION_BOTRIGHT:
                dx = w - 1 - x;
                dy = h - 1 - y;
                break;
            case ORIENTATION_BOTLEFT:
                dy = h - 1 - y;
                break;
            case ORIENTATION_LEFTTOP:
                dx = y;
                dy = x;
                break;
            case ORIENTATION_RIGHTTOP:
                dx = h - 1 - y;
                dy = x;
                break;
            case ORIENTATION_RIGHTBOT:
                dx = h - 1 - y;
                dy = w - 1 - x;
                break;
            case ORIENTATION_LEFTBOT:
                dx = y;
                dy = w - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(out + (std::size_t(dy) * outW + dx) * 4, s + x, 4);
        }
    }
}

unsigned colourSamples(const Layout& L) noexcept {
    return L.photometric == PHOTOMETRIC_RGB || L.photometric == PHOTOMETRIC_CIELAB ? 3 : 1;
}

// Which picture channel a sample feeds: 0-2 colour (grey feeds all three), 3 alpha, -1 none.
int channelOf(const Layout& L, unsigned sample) noexcept {
    const unsigned colour = colourSamples(L);
    const bool grey = colour == 1;
    if (sample < colour) return grey ? -2 : static_cast<int>(sample);
    return (L.alpha && sample == colour) ? 3 : -1;
}

// Converts `rows` rows of a chunk (8 or 16 bits a sample, 16-bit samples keep their high
// byte) at column x0 into the raster. A chunk holds all samples of a pixel (`first` 0,
// `count` spp) or one plane (`first` the plane, `count` 1).
void convertRows(const Layout& L, const uint8_t* src, std::size_t srcStride, uint32_t x0,
                 uint32_t y0, uint32_t cols, uint32_t rows, unsigned first, unsigned count,
                 uint8_t* img) noexcept {
    const bool wide = L.bits == 16;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src + r * srcStride;
        uint8_t* d = img + (static_cast<std::size_t>(y0 + r) * L.width + x0) * 4;
        for (uint32_t x = 0; x < cols; ++x, d += 4)
            for (unsigned i = 0; i < count; ++i) {
                const int ch = channelOf(L, first + i);
                if (ch == -1) continue;
                const std::size_t at = static_cast<std::size_t>(x) * count + i;
                uint8_t v = s[at];
                if (wide) {
                    uint16_t w16;
                    std::memcpy(&w16, s + at * 2, 2);
                    v = static_cast<uint8_t>(w16 >> 8);
                }
                if (ch == -2)
                    d[0] = d[1] = d[2] = v;
                else
                    d[ch] = v;
            }
    }
}

// Strips or tiles of 8- or 16-bit RGB or grey samples, contiguous or one plane a sample,
// read without libtiff's RGBA interface (which premultiplies unassociated alpha and rounds
// 16-bit samples).
bool readDirect(TIFF* t, const Layout& L, uint8_t* img, MemFile& m) {
    const bool planar = L.planar == PLANARCONFIG_SEPARATE;
    const unsigned used = colourSamples(L) + (L.alpha ? 1u : 0u);
    const unsigned planes = planar ? used : 1;
    const unsigned perChunk = planar ? 1 : L.spp;
    const std::size_t pixelBytes = static_cast<std::size_t>(perChunk) * (L.bits / 8);
    if (!L.alpha)
        for (std::size_t i = 0, n = std::size_t(L.width) * L.height; i < n; ++i)
            img[4 * i + 3] = 255;
    ByteVector chunk;
    if (TIFFIsTiled(t)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        const uint64_t tileBytes = static_cast<uint64_t>(tw) * th * pixelBytes;
        if (tw == 0 || th == 0 || tileBytes > kMaxChunkBytes) return false;
        chunk.resize(static_cast<std::size_t>(tileBytes));
        for (unsigned p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < L.height; y += th)
                for (uint32_t x = 0; x < L.width; x += tw) {
                    const tmsize_t n =
                        TIFFReadEncodedTile(t, TIFFComputeTile(t, x, y, 0, p), chunk.data(),
                                            static_cast<tmsize_t>(tileBytes));
                    if (n != static_cast<tmsize_t>(tileBytes) || m.failed) return false;
                    convertRows(L, chunk.data(), static_cast<std::size_t>(tw) * pixelBytes, x, y,
                                std::min(tw, L.width - x), std::min(th, L.height - y),
                                planar ? p : 0, perChunk, img);
                }
        return true;
    }
    uint32_t rps = L.height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > L.height) rps = L.height;
    const std::size_t rowBytes = static_cast<std::size_t>(L.width) * pixelBytes;
    const uint64_t stripBytes = static_cast<uint64_t>(rowBytes) * rps;
    if (stripBytes > kMaxChunkBytes) return false;
    chunk.resize(static_cast<std::size_t>(stripBytes));
    for (unsigned p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < L.height; y += rps) {
            const uint32_t rows = std::min(rps, L.height - y);
            const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
            const tmsize_t n =
                TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y, p), chunk.data(), want);
            if (n != want || m.failed) return false;
            convertRows(L, chunk.data(), rowBytes, 0, y, L.width, rows, planar ? p : 0, perChunk,
                        img);
        }
    return true;
}

// CIELab samples (L 0-255 for 0-100, a and b signed; 16-bit samples give their high byte, the
// whole units) to sRGB, in place: Lab to XYZ under the D50 white, then the D50-adapted sRGB
// matrix and transfer curve, so that L 100 is white.
void labToRGB(uint8_t* p, std::size_t pixels) noexcept {
    auto finv = [](double t) {
        constexpr double d = 6.0 / 29.0;
        return t > d ? t * t * t : 3 * d * d * (t - 4.0 / 29.0);
    };
    auto encode = [](double v) {
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        return static_cast<uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0));
    };
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const double L = p[0] * (100.0 / 255.0);
        const double a = static_cast<int8_t>(p[1]), b = static_cast<int8_t>(p[2]);
        const double fy = (L + 16) / 116;
        const double X = 0.96422 * finv(fy + a / 500), Y = finv(fy),
                     Z = 0.82521 * finv(fy - b / 200);
        p[0] = encode(3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z);
        p[1] = encode(-0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z);
        p[2] = encode(0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z);
    }
}

// Every other layout through libtiff's RGBA interface, in stored row order (the requested
// orientation is the file's own, so nothing is flipped). 16-bit RGB and grey never come here.
bool readGeneral(TIFF* t, const Layout& L, uint8_t* img, MemFile& m) {
    char message[1024];
    if (!TIFFRGBAImageOK(t, message)) return false;
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageBegin(&rgba, t, 1, message)) return false;
    rgba.req_orientation = L.orientation;
    auto* raster = reinterpret_cast<uint32_t*>(img);
    const int ok = TIFFRGBAImageGet(&rgba, raster, L.width, L.height);
    TIFFRGBAImageEnd(&rgba);
    if (!ok || m.failed) return false;
    // Packed as red in bits 0-7 up to alpha in 24-31: bytes R, G, B, A in memory here.
    for (std::size_t i = 0, n = static_cast<std::size_t>(L.width) * L.height; i < n; ++i) {
        const uint32_t p = raster[i];
        uint8_t* d = img + 4 * i;
        d[0] = static_cast<uint8_t>(TIFFGetR(p));
        d[1] = static_cast<uint8_t>(TIFFGetG(p));
        d[2] = static_cast<uint8_t>(TIFFGetB(p));
        d[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    return true;
}

} // namespace

bool readTIFF(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    try {
        MemFile m;
        m.in = b;
        TiffCloser t{openMemory(m, "rm")};
        if (!t.t || m.failed) return false;
        Layout L;
        if (!TIFFGetField(t.t, TIFFTAG_IMAGEWIDTH, &L.width) ||
            !TIFFGetField(t.t, TIFFTAG_IMAGELENGTH, &L.height))
            return false;
        if (!imageSizeAllowed(L.width, L.height, limits)) return false;
        TIFFGetFieldDefaulted(t.t, TIFFTAG_BITSPERSAMPLE, &L.bits);
        TIFFGetFieldDefaulted(t.t, TIFFTAG_SAMPLESPERPIXEL, &L.spp);
        TIFFGetFieldDefaulted(t.t, TIFFTAG_PLANARCONFIG, &L.planar);
        TIFFGetFieldDefaulted(t.t, TIFFTAG_SAMPLEFORMAT, &L.format);
        TIFFGetFieldDefaulted(t.t, TIFFTAG_ORIENTATION, &L.orientation);
        if (L.orientation < ORIENTATION_TOPLEFT || L.orientation > ORIENTATION_LEFTBOT)
            L.orientation = ORIENTATION_TOPLEFT;
        if (!TIFFGetField(t.t, TIFFTAG_PHOTOMETRIC, &L.photometric)) L.photometric = 0xFFFF;
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        if (TIFFGetField(t.t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0) {
            if (extra[0] == EXTRASAMPLE_UNASSALPHA)
                L.alpha = 1;
            else if (extra[0] == EXTRASAMPLE_ASSOCALPHA)
                L.alpha = 2;
        }
        const bool lab = L.photometric == PHOTOMETRIC_CIELAB;
        const bool direct =
            (L.bits == 8 || L.bits == 16) && L.format == SAMPLEFORMAT_UINT &&
            (L.planar == PLANARCONFIG_CONTIG || L.planar == PLANARCONFIG_SEPARATE) &&
            (L.photometric == PHOTOMETRIC_RGB || L.photometric == PHOTOMETRIC_MINISBLACK || lab) &&
            L.spp >= colourSamples(L) + (L.alpha ? 1 : 0);

        // The displayed picture; the stored raster goes through a buffer of its own when the
        // orientation moves pixels.
        const bool swap = transposed(L.orientation);
        uint8_t* const img =
            allocateRGBA(sink, swap ? L.height : L.width, swap ? L.width : L.height, limits);
        if (!img) return false;
        const std::size_t pixels = static_cast<std::size_t>(L.width) * L.height;
        ByteVector stored;
        uint8_t* raster = img;
        if (L.orientation != ORIENTATION_TOPLEFT) {
            stored.resize(pixels * 4);
            raster = stored.data();
        }
        if (!(direct ? readDirect(t.t, L, raster, m) : readGeneral(t.t, L, raster, m)))
            return false;
        if (lab && direct) labToRGB(raster, pixels);
        // Associated alpha is undone here; libtiff's interface premultiplies unassociated
        // alpha, so that is undone too on the general path.
        if (L.alpha == 2 || (L.alpha && !direct)) unpremultiply(raster, pixels);
        if (raster != img) reorient(raster, L.width, L.height, L.orientation, img);
        return !m.failed;
    } catch (...) {
        return false;
    }
}

} // namespace detail

using namespace detail;

bool writeTIFF(const ConstImageView& rgba, uint32_t dotsPerInch, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgba, 4)) return false;
    try {
        MemFile m;
        m.out = &out;
        TiffCloser t{openMemory(m, "w")};
        if (!t.t) {
            ByteVector().swap(out);
            return false;
        }
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t.t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(rgba.width));
        TIFFSetField(t.t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rgba.height));
        TIFFSetField(t.t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t.t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t.t, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t.t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t.t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t.t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t.t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t.t, 0));
        if (dotsPerInch >= 1 && dotsPerInch <= 65535) {
            TIFFSetField(t.t, TIFFTAG_XRESOLUTION, static_cast<float>(dotsPerInch));
            TIFFSetField(t.t, TIFFTAG_YRESOLUTION, static_cast<float>(dotsPerInch));
            TIFFSetField(t.t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        bool ok = !m.failed;
        for (int32_t y = 0; ok && y < rgba.height; ++y)
            ok = TIFFWriteScanline(t.t, const_cast<uint8_t*>(rgba.row(y)), static_cast<uint32_t>(y),
                                   0) == 1;
        ok = ok && TIFFWriteDirectory(t.t) == 1 && !m.failed;
        TIFFClose(t.t);
        t.t = nullptr;
        ok = ok && !m.failed;
        if (!ok) ByteVector().swap(out);
        return ok;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

bool getTIFFDims(ByteSpan b, ImageDims& out) noexcept {
    try {
        MemFile m;
        m.in = b;
        TiffCloser t{openMemory(m, "rm")};
        if (!t.t || m.failed) return false;
        ImageDims d;
        uint32_t w = 0, h = 0;
        TIFFGetField(t.t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t.t, TIFFTAG_IMAGELENGTH, &h);
        d.width = static_cast<int32_t>(w);
        d.height = static_cast<int32_t>(h);
        float xres = 0;
        uint16_t unit = RESUNIT_INCH;
        if (TIFFGetField(t.t, TIFFTAG_XRESOLUTION, &xres) && xres >= 0 && xres < 4294967296.0f) {
            TIFFGetFieldDefaulted(t.t, TIFFTAG_RESOLUTIONUNIT, &unit);
            d.resolution = xres;
            d.unit = unit;
        }
        out = d;
        return true;
    } catch (...) {
        return false;
    }
}

namespace detail {

// Classic TIFF and BigTIFF, either byte order.
bool looksLikeTIFF(ByteSpan b) noexcept {
    return startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4) || startsWith(b, "II+\0", 4) ||
           startsWith(b, "MM\0+", 4);
}

bool encodeTIFF(const ConstImageView& rgba, uint32_t dotsPerInch, ByteVector& out) noexcept {
    return writeTIFF(rgba, dotsPerInch, out);
}

} // namespace detail

} // namespace cvx::platform
