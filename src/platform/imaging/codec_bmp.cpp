// Windows bitmaps: device-independent bitmaps of 1 to 32 bits (palette, RGB, bit fields,
// RLE4 and RLE8, both row orders, core to V5 headers), the BMP file around them, and the
// 24-bit writer and the 32-bit one with alpha.
#include <bit>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

enum : uint32_t { kBiRGB = 0, kBiRLE8 = 1, kBiRLE4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    bool set(uint32_t m) noexcept {
        mask = m;
        if (!m) return true;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        return (m >> shift) == ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1)); // contiguous
    }
    uint8_t get(uint32_t px, uint8_t absent) const noexcept {
        return mask ? widenBits((px & mask) >> shift, bits) : absent;
    }
};

// Where the colour table of a DIB lies and how many entries its header declares (for
// 1- to 8-bit pixels: the colours-used count, or the full 2^bits when it is 0 or larger).
// In a 40-byte header with bit fields the masks come first. Packed DIBs hold their pixels
// right after this table.
struct DibTable {
    std::size_t at = 0;
    uint32_t entries = 0;
    std::size_t entryBytes = 4;
};
DibTable dibTable(uint32_t headerSize, uint32_t bits, uint32_t compression,
                  uint32_t clrUsed) noexcept {
    DibTable t;
    t.at = headerSize;
    if (headerSize == 12) {
        t.entryBytes = 3; // core headers: no masks, colours-used or 4-byte entries
        clrUsed = 0;
    } else if (headerSize == 40 && compression == kBiBitfields) {
        t.at += 12;
    } else if (headerSize == 40 && compression == kBiAlphaBitfields) {
        t.at += 16;
    }
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        t.entries = clrUsed && clrUsed < full ? clrUsed : full;
    }
    return t;
}

struct DibHeader {
    int64_t width = 0;
    int64_t height = 0; // positive: bottom-up
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = 0;
    Channel r, g, b, a;
    uint32_t palette[256] = {};
    uint32_t paletteCount = 0;
};

// The leading fields of an info header: core headers (12 bytes) hold 16-bit sizes and no
// compression or colours-used fields; every other size is read as the 40-byte layout, which
// the newer headers extend. False when the fields run past `info`.
bool readInfoFields(ByteSpan info, BmpFields& f) noexcept {
    ByteReader r(info);
    f.headerSize = r.u32le();
    if (f.headerSize == 12) {
        f.width = r.u16le();
        f.height = r.u16le();
        f.planes = r.u16le();
        f.bits = r.u16le();
        f.compression = kBiRGB;
        f.coloursUsed = 0;
    } else {
        f.width = r.i32le();
        f.height = r.i32le();
        f.planes = r.u16le();
        f.bits = r.u16le();
        f.compression = r.u32le();
        r.seek(32);
        f.coloursUsed = r.u32le();
    }
    return r.ok();
}

// Where a BMP file's pixels start, after its 14-byte file header; false when the file does
// not start with "BM" or the offset leaves no room for the smallest info header or lies past
// the end.
bool pixelOffset(ByteSpan b, uint32_t& offset) noexcept {
    ByteReader r(b);
    if (r.u16le() != 0x4D42) return false;
    r.skip(8);
    offset = r.u32le();
    return r.ok() && offset >= 14 + 12 && offset <= b.size();
}

// Parses the info header, masks and palette. Palette entries are packed red in bits 0-7.
bool parseHeader(ByteSpan info, DibHeader& h) noexcept {
    BmpFields f;
    if (!readInfoFields(info, f)) return false;
    const uint32_t headerSize = f.headerSize;
    const bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 124)) return false;
    h.width = f.width;
    h.bits = f.bits;
    h.compression = f.compression;
    if (f.height < 0) {
        if (f.height == INT32_MIN) return false;
        h.topDown = true;
        h.height = -static_cast<int64_t>(f.height);
    } else {
        h.height = f.height;
    }
    if (h.width < 1 || h.height < 1) return false;

    const uint32_t clrUsed = f.coloursUsed;
    const uint32_t c = h.compression;
    const uint32_t bits = h.bits;
    bool valid = false;
    switch (c) {
    case kBiRGB:
        valid = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        break;
    case kBiRLE8:
        valid = bits == 8;
        break;
    case kBiRLE4:
        valid = bits == 4;
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        valid = bits == 16 || bits == 32;
        break;
    default:
        valid = false;
    }
    if (!valid || (h.topDown && (c == kBiRLE8 || c == kBiRLE4))) return false;

    if (c == kBiBitfields || c == kBiAlphaBitfields) {
        // Masks live inside V2+ headers, or follow a 40-byte header.
        const std::size_t maskAt = 40;
        ByteReader m(info, maskAt);
        const uint32_t rm = m.u32le(), gm = m.u32le(), bm = m.u32le();
        uint32_t am = 0;
        if (headerSize >= 56 || c == kBiAlphaBitfields) am = m.u32le();
        if (!m.ok()) return false;
        if (!h.r.set(rm) || !h.g.set(gm) || !h.b.set(bm) || !h.a.set(am)) return false;
    } else if (bits == 16) {
        h.r.set(0x7C00);
        h.g.set(0x03E0);
        h.b.set(0x001F);
    } else if (bits >= 24) {
        h.r.set(0x00FF0000);
        h.g.set(0x0000FF00);
        h.b.set(0x000000FF);
    }

    if (bits <= 8) {
        const DibTable table = dibTable(headerSize, bits, c, clrUsed);
        uint32_t count = table.entries;
        // Writers that leave the colours-used field 0 with a short palette are common: keep
        // the entries that lie before the pixels (missing ones read as black).
        const std::size_t room = info.size() > table.at ? info.size() - table.at : 0;
        if (count > room / table.entryBytes) count = static_cast<uint32_t>(room / table.entryBytes);
        ByteReader p(info, table.at);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t bb = p.u8(), gg = p.u8(), rr = p.u8();
            if (!core) p.u8();
            h.palette[i] = rr | gg << 8 | static_cast<uint32_t>(bb) << 16;
        }
        if (!p.ok()) return false;
        h.paletteCount = count;
    }
    return true;
}

inline void putPalette(const DibHeader& h, uint32_t index, uint8_t* d) noexcept {
    putColour(d, index < h.paletteCount ? h.palette[index] : 0, 255); // beyond: black
}

// Decodes RLE4/RLE8 into palette indexes (rows bottom-up in `idx`). Pixels coded past the end
// of a row are dropped (some writers code every row to the padded width); runs after the last
// row, deltas past the image and data ending before the image is complete fail.
bool decodeRLE(ByteSpan bits, const DibHeader& h, uint8_t* idx) noexcept {
    const bool four = h.compression == kBiRLE4;
    const int64_t w = h.width, ht = h.height;
    int64_t x = 0, y = 0;
    ByteReader r(bits);
    auto put = [&](uint8_t v) {
        if (x < w) idx[y * w + x] = v;
        ++x;
    };
    while (true) {
        if (!r.has(2)) return y >= ht; // data ended: fine only once every row is done
        const uint8_t count = r.u8(), value = r.u8();
        if (count > 0) {
            if (y >= ht) return false;
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            const uint8_t dx = r.u8(), dy = r.u8();
            if (!r.ok()) return false;
            x += dx;
            y += dy;
            if (x > w || y > ht || (y == ht && x > 0)) return false;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t n = value;
            const std::size_t bytes = four ? (n + 1) / 2 : n;
            if (!r.has(bytes) || y >= ht) return false;
            const uint8_t* s = r.here();
            for (std::size_t i = 0; i < n; ++i)
                put(four ? ((i & 1) ? s[i / 2] & 15 : s[i / 2] >> 4) : s[i]);
            r.skip(bytes);
            if ((bytes & 1) && r.has(1)) r.skip(1); // padding, absent at the very end
        }
    }
}

} // namespace

bool decodeDIB(ByteSpan info, ByteSpan bits, const ReadLimits& limits, RGBASink& sink) noexcept {
    DibHeader h;
    if (!parseHeader(info, h)) return false;
    if (!imageSizeAllowed(h.width, h.height, limits)) return false;
    const int64_t w = h.width, ht = h.height;

    if (h.compression == kBiRLE8 || h.compression == kBiRLE4) {
        OwnedImage idx = OwnedImage::allocate(static_cast<int32_t>(w), static_cast<int32_t>(ht), 1);
        if (idx.empty() || !decodeRLE(bits, h, idx.data())) return false;
        uint8_t* const out = allocateRGBA(sink, w, ht, limits);
        if (!out) return false;
        for (int64_t y = 0; y < ht; ++y) {
            const uint8_t* s = idx.data() + (ht - 1 - y) * w;
            uint8_t* d = out + y * w * 4;
            for (int64_t x = 0; x < w; ++x)
                putPalette(h, s[x], d + 4 * x);
        }
        return true;
    }

    const uint64_t rowBytes = ((static_cast<uint64_t>(w) * h.bits + 31) / 32) * 4;
    const uint64_t lastRow = (static_cast<uint64_t>(w) * h.bits + 7) / 8;
    if (rowBytes * (ht - 1) + lastRow > bits.size()) return false;
    uint8_t* const out = allocateRGBA(sink, w, ht, limits);
    if (!out) return false;
    const bool alphaUsed = h.compression != kBiRGB && h.a.mask != 0;
    for (int64_t y = 0; y < ht; ++y) {
        const int64_t srcRow = h.topDown ? y : ht - 1 - y;
        const uint8_t* s = bits.data() + srcRow * rowBytes;
        uint8_t* d = out + y * w * 4;
        switch (h.bits) {
        case 1:
        case 4:
        case 8: {
            const int b = static_cast<int>(h.bits);
            const uint32_t mask = (1u << b) - 1;
            for (int64_t x = 0; x < w; ++x) {
                const uint64_t bit = static_cast<uint64_t>(x) * b;
                const uint32_t v = (s[bit / 8] >> (8 - b - (bit % 8))) & mask;
                putPalette(h, v, d + 4 * x);
            }
            break;
        }
        case 24:
            for (int64_t x = 0; x < w; ++x) {
                d[4 * x] = s[3 * x + 2];
                d[4 * x + 1] = s[3 * x + 1];
                d[4 * x + 2] = s[3 * x];
                d[4 * x + 3] = 255;
            }
            break;
        default: { // 16 or 32 bits through the channel masks
            const bool wide = h.bits == 32;
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t px = wide ? (s[4 * x] | s[4 * x + 1] << 8 | s[4 * x + 2] << 16 |
                                            static_cast<uint32_t>(s[4 * x + 3]) << 24)
                                         : static_cast<uint32_t>(s[2 * x] | s[2 * x + 1] << 8);
                d[4 * x] = h.r.get(px, 0);
                d[4 * x + 1] = h.g.get(px, 0);
                d[4 * x + 2] = h.b.get(px, 0);
                d[4 * x + 3] = alphaUsed ? h.a.get(px, 255) : 255;
            }
        }
        }
    }
    return true;
}

OwnedImage decodeDIB(ByteSpan info, ByteSpan bits, const ReadLimits& limits) noexcept {
    OwnedSink sink;
    if (!decodeDIB(info, bits, limits, sink)) return {};
    return std::move(sink.image);
}

ByteSpan dibPixels(ByteSpan packed) noexcept {
    BmpFields f;
    if (!readInfoFields(packed, f)) return {};
    const DibTable table = dibTable(f.headerSize, f.bits, f.compression, f.coloursUsed);
    const uint64_t at = uint64_t{table.at} + uint64_t{table.entries} * table.entryBytes;
    if (at > packed.size()) return {};
    return packed.subspan(static_cast<std::size_t>(at));
}

void appendDIB24(ByteWriter& w, const ConstImageView& rgb, uint32_t dotsPerMetre) {
    const uint32_t row = dib24RowBytes(rgb.width);
    w.u32le(40);
    w.u32le(static_cast<uint32_t>(rgb.width));
    w.u32le(static_cast<uint32_t>(rgb.height));
    w.u16le(1);
    w.u16le(24);
    w.u32le(kBiRGB);
    w.u32le(row * static_cast<uint32_t>(rgb.height));
    w.u32le(dotsPerMetre);
    w.u32le(dotsPerMetre);
    w.u32le(0);
    w.u32le(0);
    const std::size_t start = w.v.size();
    w.v.resize(start + static_cast<std::size_t>(row) * rgb.height);
    for (int32_t y = 0; y < rgb.height; ++y) {
        const uint8_t* s = rgb.row(rgb.height - 1 - y);
        uint8_t* d = w.v.data() + start + static_cast<std::size_t>(row) * y;
        for (int32_t x = 0; x < rgb.width; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
}

bool readBMP(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    uint32_t offBits = 0;
    if (!pixelOffset(b, offBits)) return false;
    return decodeDIB(b.subspan(14, offBits - 14), b.subspan(offBits), limits, sink);
}

} // namespace detail

using namespace detail;

bool writeBMP(const ConstImageView& rgb, uint32_t dotsPerMetre, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3)) return false;
    const uint64_t pixelBytes = uint64_t(dib24RowBytes(rgb.width)) * uint64_t(rgb.height);
    if (pixelBytes + 54 > 0xFFFFFFFFull) return false;
    try {
        out.reserve(static_cast<std::size_t>(pixelBytes + 54));
        ByteWriter w{out};
        w.u16le(0x4D42);
        w.u32le(static_cast<uint32_t>(pixelBytes + 54));
        w.u32le(0);
        w.u32le(54);
        appendDIB24(w, rgb, dotsPerMetre);
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

bool writeBMP32(const ConstImageView& rgba, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgba, 4)) return false;
    constexpr uint32_t kHeader = 14 + 124;
    const uint64_t pixelBytes = uint64_t(rgba.width) * uint64_t(rgba.height) * 4;
    if (pixelBytes + kHeader > 0xFFFFFFFFull) return false;
    try {
        out.reserve(static_cast<std::size_t>(pixelBytes + kHeader));
        ByteWriter w{out};
        w.u16le(0x4D42);
        w.u32le(static_cast<uint32_t>(pixelBytes + kHeader));
        w.u32le(0);
        w.u32le(kHeader);
        w.u32le(124);
        w.u32le(static_cast<uint32_t>(rgba.width));
        w.u32le(static_cast<uint32_t>(rgba.height)); // positive: bottom-up
        w.u16le(1);
        w.u16le(32);
        w.u32le(kBiBitfields);
        w.u32le(static_cast<uint32_t>(pixelBytes));
        w.u32le(2835); // 72 dots per inch
        w.u32le(2835);
        w.u32le(0);
        w.u32le(0);
        w.u32le(0x00FF0000); // red, green, blue and alpha masks
        w.u32le(0x0000FF00);
        w.u32le(0x000000FF);
        w.u32le(0xFF000000);
        w.u32le(0x73524742);            // colour space: sRGB
        for (int i = 0; i < 9 + 3; ++i) // end points and gamma, unused with sRGB
            w.u32le(0);
        w.u32le(4); // rendering intent: pictures
        w.u32le(0); // no profile
        w.u32le(0);
        w.u32le(0);
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(pixelBytes));
        const std::size_t row = static_cast<std::size_t>(rgba.width) * 4;
        for (int32_t y = 0; y < rgba.height; ++y) {
            const uint8_t* s = rgba.row(rgba.height - 1 - y);
            uint8_t* d = out.data() + start + row * static_cast<std::size_t>(y);
            for (int32_t x = 0; x < rgba.width; ++x) {
                d[4 * x] = s[4 * x + 2];
                d[4 * x + 1] = s[4 * x + 1];
                d[4 * x + 2] = s[4 * x];
                d[4 * x + 3] = s[4 * x + 3];
            }
        }
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

bool readBMPFields(ByteSpan b, BmpFields& out) noexcept {
    BmpFields f;
    if (!pixelOffset(b, f.pixelOffset) || !readInfoFields(b.subspan(14, f.pixelOffset - 14), f))
        return false;
    out = f;
    return true;
}

bool getBMPDims(ByteSpan b, ImageDims& out) noexcept {
    ByteReader r(b);
    if (r.u16le() != 0x4D42) return false;
    r.seek(14);
    const uint32_t headerSize = r.u32le();
    ImageDims d;
    if (headerSize == 12) {
        d.width = r.u16le();
        d.height = r.u16le();
    } else if (headerSize >= 40 && headerSize <= 124) {
        d.width = r.i32le();
        const int32_t h = r.i32le();
        d.height = h == INT32_MIN ? 0 : (h < 0 ? -h : h);
        r.seek(14 + 24);
        d.resolution = r.u32le();
        d.unit = d.resolution != 0 ? 2 : 0;
    } else {
        return false;
    }
    if (!r.ok()) return false;
    out = d;
    return true;
}

namespace detail {

bool looksLikeBMP(ByteSpan b) noexcept {
    return startsWith(b, "BM") && b.size() >= 26;
}

bool encodeBMP(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept {
    return writeBMP(rgb, dotsPerMetre(dotsPerInch), out);
}

} // namespace detail

} // namespace cvx::platform
