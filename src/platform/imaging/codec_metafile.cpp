// Enhanced and Windows metafiles. The renderer draws the records that carry a
// device-independent bitmap (stretch-DIB and DIB-blit records) onto a background, with the
// metafile's bounds mapped onto the target size; enhanced metafiles place them through their
// mapping mode, window and viewport; every other record is skipped. The writers
// store a picture as one 24-bit stretch-DIB record at its own size.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {

using namespace detail;

namespace {

enum : uint32_t { kEmrHeader = 1, kEmrEOF = 14, kEmrStretchDIBits = 81 };
enum : uint16_t {
    kMetaEOF = 0x0000,
    kMetaSetWindowOrg = 0x020B,
    kMetaSetWindowExt = 0x020C,
    kMetaDIBStretchBlt = 0x0B41,
    kMetaStretchDIB = 0x0F43,
};
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr int32_t kMaxWMFSide = 32767;

// Target picture plus the mapping from metafile coordinates onto it.
struct Canvas {
    OwnedImage image; // RGB24
    double originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1; // target pixels per metafile unit
};

bool makeCanvas(Canvas& c, int32_t w, int32_t h, int64_t ownW, int64_t ownH, uint32_t background,
                const ReadLimits& limits) noexcept {
    if (w < 1 || h < 1) {
        w = static_cast<int32_t>(std::min<int64_t>(ownW, INT32_MAX));
        h = static_cast<int32_t>(std::min<int64_t>(ownH, INT32_MAX));
    }
    if (ownW < 1 || ownH < 1 || !imageSizeAllowed(w, h, limits)) return false;
    c.image = OwnedImage::allocate(w, h, 3);
    if (c.image.empty()) return false;
    uint8_t* p = c.image.data();
    for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i, p += 3) {
        p[0] = static_cast<uint8_t>(background);
        p[1] = static_cast<uint8_t>(background >> 8);
        p[2] = static_cast<uint8_t>(background >> 16);
    }
    c.scaleX = double(w) / double(ownW);
    c.scaleY = double(h) / double(ownH);
    return true;
}

// One bitmap drawing: the packed header, the pixel bytes, the source rectangle in the bitmap
// and the destination rectangle in metafile units.
struct DibDraw {
    ByteSpan info, bits;
    int64_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    int64_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
    bool deviceExtent = false; // the destination size is in device units, not logical ones
};

// A sub-span of a record at [off, off + len), or an empty span when it does not fit.
ByteSpan within(ByteSpan rec, uint64_t off, uint64_t len) noexcept {
    if (off > rec.size() || len > rec.size() - off) return {};
    return rec.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
}

// Enhanced-metafile records that carry a bitmap; offsets count from the record's start.
bool emfStretchDIBits(ByteSpan rec, DibDraw& d) {
    ByteReader f(rec, 24);
    d.xDest = f.i32le();
    d.yDest = f.i32le();
    d.xSrc = f.i32le();
    d.ySrc = f.i32le();
    d.cxSrc = f.i32le();
    d.cySrc = f.i32le();
    const uint32_t offBmi = f.u32le(), cbBmi = f.u32le(), offBits = f.u32le(), cbBits = f.u32le();
    f.skip(8); // colour usage, raster operation
    d.cxDest = f.i32le();
    d.cyDest = f.i32le();
    d.info = within(rec, offBmi, cbBmi);
    d.bits = within(rec, offBits, cbBits);
    return f.ok();
}
bool emfSetDIBitsToDevice(ByteSpan rec, DibDraw& d) {
    ByteReader f(rec, 24);
    d.xDest = f.i32le();
    d.yDest = f.i32le();
    d.xSrc = f.i32le();
    d.ySrc = f.i32le();
    d.cxSrc = d.cxDest = f.i32le();
    d.cySrc = d.cyDest = f.i32le();
    d.deviceExtent = true;
    const uint32_t offBmi = f.u32le(), cbBmi = f.u32le(), offBits = f.u32le(), cbBits = f.u32le();
    d.info = within(rec, offBmi, cbBmi);
    d.bits = within(rec, offBits, cbBits);
    return f.ok();
}
bool emfBitBlt(ByteSpan rec, DibDraw& d, bool stretch) {
    ByteReader f(rec, 24);
    d.xDest = f.i32le();
    d.yDest = f.i32le();
    d.cxDest = f.i32le();
    d.cyDest = f.i32le();
    f.skip(4); // raster operation
    d.xSrc = f.i32le();
    d.ySrc = f.i32le();
    f.skip(24 + 4 + 4); // source transform, background colour, colour usage
    const uint32_t offBmi = f.u32le(), cbBmi = f.u32le(), offBits = f.u32le(), cbBits = f.u32le();
    d.cxSrc = d.cxDest;
    d.cySrc = d.cyDest;
    if (stretch) {
        d.cxSrc = f.i32le();
        d.cySrc = f.i32le();
    }
    d.info = within(rec, offBmi, cbBmi);
    d.bits = within(rec, offBits, cbBits);
    return f.ok() && cbBmi != 0; // without a bitmap the record only fills a pattern
}
bool emfBitBltPlain(ByteSpan rec, DibDraw& d) {
    return emfBitBlt(rec, d, false);
}
bool emfStretchBlt(ByteSpan rec, DibDraw& d) {
    return emfBitBlt(rec, d, true);
}

struct EmfDibRecord {
    uint32_t type;
    uint32_t minSize;
    bool (*parse)(ByteSpan, DibDraw&);
};
constexpr EmfDibRecord kEmfDibRecords[] = {
    {76, 100, emfBitBltPlain},
    {77, 108, emfStretchBlt},
    {80, 76, emfSetDIBitsToDevice},
    {kEmrStretchDIBits, 80, emfStretchDIBits},
};

// Windows-metafile records that carry a bitmap: after the 6-byte record header some leading
// parameters (raster operation, colour usage, scan lines), then 16-bit rectangles in reverse
// order (the source size only for stretching records; otherwise it equals the destination
// size), then the packed bitmap.
struct WmfDibRecord {
    uint16_t function;
    uint8_t leading; // bytes of parameters before the rectangles
    bool stretch;
};
constexpr WmfDibRecord kWmfDibRecords[] = {
    {0x0940, 4, false},            // DIB blit: raster operation
    {kMetaDIBStretchBlt, 4, true}, // raster operation
    {0x0D33, 6, false},            // set DIB to device: colour usage, scan count, start scan
    {kMetaStretchDIB, 6, true},    // raster operation, colour usage
};

bool wmfDIB(ByteSpan rec, const WmfDibRecord& kind, DibDraw& d) {
    ByteReader f(rec, 6);
    f.skip(kind.leading);
    if (kind.stretch) {
        d.cySrc = f.i16le();
        d.cxSrc = f.i16le();
    }
    d.ySrc = f.i16le();
    d.xSrc = f.i16le();
    d.cyDest = f.i16le();
    d.cxDest = f.i16le();
    if (!kind.stretch) {
        d.cySrc = d.cyDest;
        d.cxSrc = d.cxDest;
    }
    d.yDest = f.i16le();
    d.xDest = f.i16le();
    d.info = within(rec, f.pos(), rec.size() - f.pos());
    d.bits = dibPixels(d.info);
    return f.ok();
}

// Logical coordinates to the metafile's device units, one axis: device = logical * scale + offset.
struct AxisMap {
    double scale = 1, offset = 0;
    double operator()(double v) const noexcept { return v * scale + offset; }
};
struct Mapping {
    AxisMap x, y;
};

// The source index at position v of a source `n` wide, clamped into it (in floating point, so
// that any position converts safely).
int64_t sourceIndex(double v, int64_t n) noexcept {
    v = std::floor(v);
    if (!(v >= 0)) return 0;
    return v >= double(n - 1) ? n - 1 : static_cast<int64_t>(v);
}

// Draws the source rectangle of `dib` into the destination rectangle (logical units, through
// `map`). `ySrc` counts from the bottom of a bottom-up bitmap, as the records store it.
void drawDIB(Canvas& c, const DibDraw& d, const ReadLimits& limits,
             const Mapping& map = {}) noexcept {
    const ByteSpan info = d.info, bits = d.bits;
    const int64_t xSrc = d.xSrc, ySrc = d.ySrc, cxSrc = d.cxSrc, cySrc = d.cySrc;
    const int64_t xDest = d.xDest, yDest = d.yDest, cxDest = d.cxDest, cyDest = d.cyDest;
    if (info.empty() || bits.empty()) return;
    if (cxSrc <= 0 || cySrc <= 0 || cxDest == 0 || cyDest == 0) return;
    OwnedImage dib = decodeDIB(info, bits, limits);
    if (dib.empty()) return;
    ByteReader hr(info);
    bool bottomUp = true;
    if (hr.u32le() != 12) { // core headers are always bottom-up
        hr.seek(8);
        bottomUp = hr.i32le() > 0;
    }
    const int64_t top = bottomUp ? dib.height() - ySrc - cySrc : ySrc;
    // Target-space destination rectangle; negative extents mirror.
    double x0 = (map.x(double(xDest)) - c.originX) * c.scaleX;
    double x1 = (map.x(double(xDest + cxDest)) - c.originX) * c.scaleX;
    double y0 = (map.y(double(yDest)) - c.originY) * c.scaleY;
    double y1 = (map.y(double(yDest + cyDest)) - c.originY) * c.scaleY;
    if (d.deviceExtent) { // the bitmap keeps its size in device units
        x1 = x0 + double(cxDest) * c.scaleX;
        y1 = y0 + double(cyDest) * c.scaleY;
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    // Far outside the target every position is alike; bounded, they convert to integers.
    constexpr double kFar = 1e12;
    x0 = std::clamp(x0, -kFar, kFar);
    x1 = std::clamp(x1, -kFar, kFar);
    y0 = std::clamp(y0, -kFar, kFar);
    y1 = std::clamp(y1, -kFar, kFar);
    const bool flipX = x1 < x0, flipY = y1 < y0;
    if (flipX) std::swap(x0, x1);
    if (flipY) std::swap(y0, y1);
    const int32_t W = c.image.width(), H = c.image.height();
    const int64_t tx0 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(x0 - 0.5)));
    const int64_t tx1 = std::min<int64_t>(W, static_cast<int64_t>(std::ceil(x1 - 0.5)));
    const int64_t ty0 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(y0 - 0.5)));
    const int64_t ty1 = std::min<int64_t>(H, static_cast<int64_t>(std::ceil(y1 - 0.5)));
    const double fx = double(cxSrc) / (x1 - x0), fy = double(cySrc) / (y1 - y0);
    for (int64_t ty = ty0; ty < ty1; ++ty) {
        int64_t sy = sourceIndex((ty + 0.5 - y0) * fy, cySrc);
        if (flipY) sy = cySrc - 1 - sy;
        sy += top;
        if (sy < 0 || sy >= dib.height()) continue;
        const uint8_t* srow = dib.data() + std::size_t(sy) * dib.width() * 4;
        uint8_t* drow = c.image.data() + std::size_t(ty) * W * 3;
        for (int64_t tx = tx0; tx < tx1; ++tx) {
            int64_t sx = sourceIndex((tx + 0.5 - x0) * fx, cxSrc);
            if (flipX) sx = cxSrc - 1 - sx;
            sx += xSrc;
            if (sx < 0 || sx >= dib.width()) continue;
            std::memcpy(drow + 3 * tx, srow + 4 * sx, 3);
        }
    }
}

// The device context state that places logical coordinates: mapping mode, window and
// viewport origins and extents. Fixed modes measure logical units in 0.1 mm, 0.01 mm,
// 0.01 inch, 0.001 inch or 1/1440 inch with y upwards, at the reference device's pixels per
// millimetre; the isotropic mode keeps equal scales on both axes.
enum : uint32_t {
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrSetMapMode = 17,
    kEmrSaveDC = 33,
    kEmrRestoreDC = 34,
};
enum : int32_t {
    kMMText = 1,
    kMMLoMetric,
    kMMHiMetric,
    kMMLoEnglish,
    kMMHiEnglish,
    kMMTwips,
    kMMIsotropic,
    kMMAnisotropic
};

struct EmfMapState {
    int32_t mode = kMMText;
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
};

struct EmfDevice {
    double pxPerMmX = 1, pxPerMmY = 1; // reference device
};

// Logical units per millimetre of the fixed modes (index: mode - kMMLoMetric).
constexpr double kUnitsPerMm[] = {10.0, 100.0, 100.0 / 25.4, 1000.0 / 25.4, 1440.0 / 25.4};

void setMapMode(EmfMapState& s, int32_t mode, const EmfDevice& dev) noexcept {
    if (mode < kMMText || mode > kMMAnisotropic) return;
    s.mode = mode;
    if (mode == kMMText) {
        s.winExtX = s.winExtY = s.vpExtX = s.vpExtY = 1;
    } else if (mode != kMMAnisotropic) {
        // Fixed modes use the scale of their unit; the isotropic mode starts at 0.1 mm. The
        // anisotropic mode keeps the extents it finds.
        const double perMm = kUnitsPerMm[mode <= kMMTwips ? mode - kMMLoMetric : 0];
        s.winExtX = perMm;
        s.winExtY = perMm;
        s.vpExtX = dev.pxPerMmX;
        s.vpExtY = -dev.pxPerMmY;
    }
}

void fitIsotropic(EmfMapState& s) noexcept {
    if (s.mode != kMMIsotropic || s.winExtX == 0 || s.winExtY == 0) return;
    const double sx = s.vpExtX / s.winExtX, sy = s.vpExtY / s.winExtY;
    if (std::fabs(sx) > std::fabs(sy))
        s.vpExtX = std::copysign(std::fabs(sy) * s.winExtX, s.vpExtX);
    else
        s.vpExtY = std::copysign(std::fabs(sx) * s.winExtY, s.vpExtY);
}

Mapping mappingOf(const EmfMapState& s) noexcept {
    Mapping m;
    if (s.winExtX == 0 || s.winExtY == 0) return m;
    m.x.scale = s.vpExtX / s.winExtX;
    m.y.scale = s.vpExtY / s.winExtY;
    m.x.offset = s.vpOrgX - s.winOrgX * m.x.scale;
    m.y.offset = s.vpOrgY - s.winOrgY * m.y.scale;
    return m;
}

// Applies a record that changes the mapping; false for every other record.
bool applyMapRecord(uint32_t type, ByteSpan rec, EmfMapState& s, std::vector<EmfMapState>& saved,
                    const EmfDevice& dev) {
    ByteReader f(rec, 8);
    const int32_t a = f.i32le(), bb = f.i32le();
    const bool two = f.ok();
    const bool scalable = s.mode == kMMIsotropic || s.mode == kMMAnisotropic;
    switch (type) {
    case kEmrSetMapMode:
        if (rec.size() >= 12) setMapMode(s, a, dev);
        return true;
    case kEmrSetWindowOrgEx:
        if (two) s.winOrgX = a, s.winOrgY = bb;
        return true;
    case kEmrSetViewportOrgEx:
        if (two) s.vpOrgX = a, s.vpOrgY = bb;
        return true;
    case kEmrSetWindowExtEx:
        if (two && scalable && a != 0 && bb != 0) {
            s.winExtX = a;
            s.winExtY = bb;
            fitIsotropic(s);
        }
        return true;
    case kEmrSetViewportExtEx:
        if (two && scalable && a != 0 && bb != 0) {
            s.vpExtX = a;
            s.vpExtY = bb;
            fitIsotropic(s);
        }
        return true;
    case kEmrSaveDC:
        if (saved.size() < 1024) saved.push_back(s);
        return true;
    case kEmrRestoreDC: { // a negative count goes back that many saves
        const int32_t which = rec.size() >= 12 ? a : -1;
        if (which < 0 && static_cast<std::size_t>(-static_cast<int64_t>(which)) <= saved.size()) {
            saved.resize(saved.size() - static_cast<std::size_t>(-static_cast<int64_t>(which)) + 1);
            s = saved.back();
            saved.pop_back();
        }
        return true;
    }
    default:
        return false;
    }
}

OwnedImage drawEMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                   const ReadLimits& limits) {
    ByteReader r(b);
    if (r.u32le() != kEmrHeader) return {};
    const uint32_t headerSize = r.u32le();
    int64_t left = r.i32le(), topB = r.i32le(), right = r.i32le(), bottom = r.i32le();
    const int32_t frame[4] = {r.i32le(), r.i32le(), r.i32le(), r.i32le()};
    r.seek(72);
    const int32_t devicePx[2] = {r.i32le(), r.i32le()}, deviceMm[2] = {r.i32le(), r.i32le()};
    if (!r.ok() || headerSize < 88 || headerSize % 4 || headerSize > b.size()) return {};
    if (right < left || bottom < topB) {
        // Empty bounds (nothing drawn): take the picture frame, in 0.01 mm, at the reference
        // device's resolution.
        if (devicePx[0] <= 0 || devicePx[1] <= 0 || deviceMm[0] <= 0 || deviceMm[1] <= 0) return {};
        const double sx = double(devicePx[0]) / (deviceMm[0] * 100.0);
        const double sy = double(devicePx[1]) / (deviceMm[1] * 100.0);
        left = static_cast<int64_t>(std::floor(frame[0] * sx));
        topB = static_cast<int64_t>(std::floor(frame[1] * sy));
        right = static_cast<int64_t>(std::ceil(frame[2] * sx)) - 1;
        bottom = static_cast<int64_t>(std::ceil(frame[3] * sy)) - 1;
    }
    Canvas c;
    if (!makeCanvas(c, w, h, right - left + 1, bottom - topB + 1, background, limits)) return {};
    c.originX = static_cast<double>(left);
    c.originY = static_cast<double>(topB);
    EmfDevice dev;
    if (devicePx[0] > 0 && devicePx[1] > 0 && deviceMm[0] > 0 && deviceMm[1] > 0) {
        dev.pxPerMmX = double(devicePx[0]) / deviceMm[0];
        dev.pxPerMmY = double(devicePx[1]) / deviceMm[1];
    }
    EmfMapState state;
    std::vector<EmfMapState> saved;
    std::size_t at = 0;
    while (at < b.size()) {
        ByteReader rec(b, at);
        const uint32_t type = rec.u32le();
        const uint32_t size = rec.u32le();
        if (!rec.ok() || size < 8 || size % 4 || size > b.size() - at) return {};
        const ByteSpan body = b.subspan(at, size);
        if (type == kEmrEOF) break;
        if (!applyMapRecord(type, body, state, saved, dev))
            for (const EmfDibRecord& kind : kEmfDibRecords) {
                DibDraw d;
                if (kind.type == type && size >= kind.minSize && kind.parse(body, d))
                    drawDIB(c, d, limits, mappingOf(state));
            }
        at += size;
    }
    return std::move(c.image);
}

OwnedImage drawWMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                   const ReadLimits& limits) {
    ByteReader r(b);
    bool placeable = false;
    int64_t bl = 0, bt = 0, bw = 0, bh = 0;
    uint16_t inch = 0;
    if (r.u32le() == 0x9AC6CDD7u) {
        placeable = true;
        r.u16le();
        const int16_t l = r.i16le(), t = r.i16le(), rr = r.i16le(), bb = r.i16le();
        inch = r.u16le();
        r.skip(6);
        bl = l;
        bt = t;
        bw = int64_t(rr) - l;
        bh = int64_t(bb) - t;
    } else {
        r.seek(0);
    }
    const std::size_t headerAt = r.pos();
    r.u16le();
    const uint16_t headerWords = r.u16le();
    if (!r.ok() || headerWords != 9) return {};
    const std::size_t recordsAt = headerAt + 18;
    if (recordsAt > b.size()) return {};

    // First pass: validate the record chain and find the window.
    int64_t orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool haveExt = false;
    for (std::size_t at = recordsAt; at < b.size();) {
        ByteReader rec(b, at);
        const uint64_t bytes = uint64_t(rec.u32le()) * 2;
        const uint16_t fn = rec.u16le();
        if (!rec.ok() || bytes < 6 || bytes > b.size() - at) return {};
        if (fn == kMetaEOF) break;
        if (fn == kMetaSetWindowOrg && bytes >= 10) {
            orgY = rec.i16le();
            orgX = rec.i16le();
        } else if (fn == kMetaSetWindowExt && bytes >= 10) {
            extY = rec.i16le();
            extX = rec.i16le();
            haveExt = extX != 0 && extY != 0;
        }
        at += static_cast<std::size_t>(bytes);
    }
    int64_t ownW = 0, ownH = 0;
    if (placeable && bw > 0 && bh > 0) {
        const int64_t units = inch ? inch : 1440;
        ownW = std::max<int64_t>(1, bw * 96 / units);
        ownH = std::max<int64_t>(1, bh * 96 / units);
        if (!haveExt) {
            orgX = bl;
            orgY = bt;
            extX = bw;
            extY = bh;
            haveExt = true;
        }
    } else if (haveExt) {
        ownW = std::abs(extX);
        ownH = std::abs(extY);
    }
    if (!haveExt || ownW > kMaxWMFSide || ownH > kMaxWMFSide) return {};
    Canvas c;
    if (!makeCanvas(c, w, h, ownW, ownH, background, limits)) return {};
    c.originX = static_cast<double>(orgX);
    c.originY = static_cast<double>(orgY);
    c.scaleX = double(c.image.width()) / double(extX);
    c.scaleY = double(c.image.height()) / double(extY);

    for (std::size_t at = recordsAt; at < b.size();) {
        ByteReader rec(b, at);
        const uint64_t bytes = uint64_t(rec.u32le()) * 2;
        const uint16_t fn = rec.u16le();
        if (fn == kMetaEOF) break;
        const ByteSpan body = b.subspan(at, static_cast<std::size_t>(bytes));
        for (const WmfDibRecord& kind : kWmfDibRecords) {
            DibDraw d;
            // Records of these kinds without a bitmap are (function >> 8) + 3 words long.
            if (kind.function == fn && bytes > 2u * ((fn >> 8) + 3) && wmfDIB(body, kind, d))
                drawDIB(c, d, limits);
        }
        at += static_cast<std::size_t>(bytes);
    }
    return std::move(c.image);
}

} // namespace

namespace detail {

bool looksLikeEMF(ByteSpan b) noexcept {
    ByteReader r(b);
    const uint32_t type = r.u32le();
    const uint32_t size = r.u32le();
    r.seek(40);
    const uint32_t sig = r.u32le();
    return r.ok() && type == 1 && size >= 88 && sig == 0x464D4520u;
}

bool looksLikeWMF(ByteSpan b) noexcept {
    ByteReader r(b);
    const uint32_t key = r.u32le();
    if (r.ok() && key == 0x9AC6CDD7u) return true; // placeable header
    r.seek(0);
    const uint16_t type = r.u16le();
    const uint16_t headerWords = r.u16le();
    const uint16_t version = r.u16le();
    return r.ok() && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0300 || version == 0x0100);
}

OwnedImage renderEMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                     const ReadLimits& limits) noexcept {
    try {
        return drawEMF(b, w, h, background, limits);
    } catch (...) {
        return {};
    }
}

OwnedImage renderWMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                     const ReadLimits& limits) noexcept {
    try {
        return drawWMF(b, w, h, background, limits);
    } catch (...) {
        return {};
    }
}

bool encodeEMF(const ConstImageView& rgb, uint32_t, ByteVector& out) noexcept {
    return writeEMF(rgb, out);
}

bool encodeWMF(const ConstImageView& rgb, uint32_t, ByteVector& out) noexcept {
    return writeWMF(rgb, out);
}

} // namespace detail

OwnedImage readMetafile(ByteSpan bytes, int32_t width, int32_t height, uint32_t background,
                        const ReadLimits& limits) noexcept {
    const Codec* codec = recognise(bytes);
    if (!codec || !codec->render) return {};
    return codec->render(bytes, width, height, background, limits);
}

bool writeEMF(const ConstImageView& rgb, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3)) return false;
    const uint64_t bitsBytes = uint64_t(dib24RowBytes(rgb.width)) * rgb.height;
    const uint64_t recordBytes = 80 + 40 + bitsBytes;
    const uint64_t total = 108 + recordBytes + 20;
    if (total > 0xFFFFFFFFull) return false;
    try {
        out.reserve(static_cast<std::size_t>(total));
        ByteWriter w{out};
        const uint32_t W = static_cast<uint32_t>(rgb.width), H = static_cast<uint32_t>(rgb.height);
        // Header: bounds in pixels, frame in 0.01 mm at 96 pixels per inch.
        w.u32le(kEmrHeader);
        w.u32le(108);
        w.u32le(0);
        w.u32le(0);
        w.u32le(W - 1);
        w.u32le(H - 1);
        w.u32le(0);
        w.u32le(0);
        w.u32le(static_cast<uint32_t>((uint64_t(W) * 2540 + 48) / 96 - 1));
        w.u32le(static_cast<uint32_t>((uint64_t(H) * 2540 + 48) / 96 - 1));
        w.u32le(0x464D4520u); // " EMF"
        w.u32le(0x00010000u);
        w.u32le(static_cast<uint32_t>(total));
        w.u32le(3); // records
        w.u16le(1); // handles
        w.u16le(0);
        w.u32le(0); // description
        w.u32le(0);
        w.u32le(0);    // palette entries
        w.u32le(9600); // reference device: 9600 pixels over 2540 mm, i.e. 96 per inch
        w.u32le(9600);
        w.u32le(2540);
        w.u32le(2540);
        w.u32le(0); // pixel format
        w.u32le(0);
        w.u32le(0); // no OpenGL
        w.u32le(2540000);
        w.u32le(2540000);
        // The picture.
        w.u32le(kEmrStretchDIBits);
        w.u32le(static_cast<uint32_t>(recordBytes));
        w.u32le(0);
        w.u32le(0);
        w.u32le(W - 1);
        w.u32le(H - 1);
        w.u32le(0); // destination x, y
        w.u32le(0);
        w.u32le(0); // source x, y
        w.u32le(0);
        w.u32le(W);
        w.u32le(H);
        w.u32le(80);
        w.u32le(40);
        w.u32le(120);
        w.u32le(static_cast<uint32_t>(bitsBytes));
        w.u32le(0); // RGB colours
        w.u32le(kSrcCopy);
        w.u32le(W);
        w.u32le(H);
        appendDIB24(w, rgb, 0);
        // End of file.
        w.u32le(kEmrEOF);
        w.u32le(20);
        w.u32le(0);
        w.u32le(16);
        w.u32le(20);
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

bool writeWMF(const ConstImageView& rgb, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3) || rgb.width > kMaxWMFSide || rgb.height > kMaxWMFSide) return false;
    const uint64_t bitsBytes = uint64_t(dib24RowBytes(rgb.width)) * rgb.height;
    const uint64_t dibRecord = 28 + 40 + bitsBytes;
    const uint64_t words = 9 + 5 + 5 + dibRecord / 2 + 3;
    try {
        out.reserve(static_cast<std::size_t>(22 + words * 2));
        ByteWriter w{out};
        const uint32_t W = static_cast<uint32_t>(rgb.width), H = static_cast<uint32_t>(rgb.height);
        // Placeable header: bounds in units of 1/96 inch, i.e. pixels.
        w.u32le(0x9AC6CDD7u);
        w.u16le(0);
        w.u16le(0);
        w.u16le(0);
        w.u16le(W);
        w.u16le(H);
        w.u16le(96);
        w.u32le(0);
        uint16_t checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= static_cast<uint16_t>(out[2 * i] | out[2 * i + 1] << 8);
        w.u16le(checksum);
        // Metafile header.
        w.u16le(1);
        w.u16le(9);
        w.u16le(0x0300);
        w.u32le(static_cast<uint32_t>(words));
        w.u16le(0);
        w.u32le(static_cast<uint32_t>(dibRecord / 2));
        w.u16le(0);
        // Window origin and extent: one unit per pixel.
        w.u32le(5);
        w.u16le(kMetaSetWindowOrg);
        w.u16le(0);
        w.u16le(0);
        w.u32le(5);
        w.u16le(kMetaSetWindowExt);
        w.u16le(H);
        w.u16le(W);
        // The picture.
        w.u32le(static_cast<uint32_t>(dibRecord / 2));
        w.u16le(kMetaStretchDIB);
        w.u32le(kSrcCopy);
        w.u16le(0); // RGB colours
        w.u16le(H);
        w.u16le(W);
        w.u16le(0);
        w.u16le(0);
        w.u16le(H);
        w.u16le(W);
        w.u16le(0);
        w.u16le(0);
        appendDIB24(w, rgb, 0);
        // End of file.
        w.u32le(3);
        w.u16le(kMetaEOF);
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

} // namespace cvx::platform
