// PCX: palette (header or 256-colour trailer), grey, 1-bit, planar 16-colour and 24/32-bit
// images, run-length or raw; the writer makes version 5, 3 planes, run-length encoded.
#include <vector>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

// Tests header fields only, and readPCX relies on it: the 128-byte minimum lets that function
// index the header directly and subtract 128 from the size. Some accepted depth and plane pairs,
// such as 4 bits with 3 planes, are still refused there.
bool looksLikePCX(ByteSpan b) noexcept {
    if (b.size() < 128 || b[0] != 0x0A) return false;
    const uint8_t version = b[1], encoding = b[2], bpp = b[3], planes = b[65];
    if (version > 5 || version == 1 || encoding > 1) return false;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return false;
    if (planes < 1 || planes > 4) return false;
    ByteReader r(b, 4);
    const uint16_t xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
    // The corners are inclusive, so equal values mean a side of one pixel.
    return xmax >= xmin && ymax >= ymin;
}

// Decodes one scan line at a time, all its planes together, into a scratch buffer, then turns that
// line into RGBA pixels. The try block is needed because the vector may throw and the function is
// noexcept.
bool readPCX(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    try {
        if (!looksLikePCX(b)) return false;
        ByteReader r(b, 1);
        const uint8_t version = r.u8(), encoding = r.u8(), bpp = r.u8();
        const uint16_t xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
        r.seek(65);
        const uint8_t planes = r.u8();
        const uint16_t bytesPerLine = r.u16le();
        const uint16_t paletteInfo = r.u16le();
        if (!r.ok()) return false;
        // Widened to 64 bits because corners 0 and 65535 give 65536, which a 16-bit value cannot
        // hold.
        const int64_t w = int64_t(xmax) - xmin + 1, h = int64_t(ymax) - ymin + 1;
        if (!imageSizeAllowed(w, h, limits)) return false;
        // Each plane's line must hold w pixels, which keeps the indexing in the pixel loop inside
        // the buffer. Ten 1-bit pixels need 2 bytes per line, for example.
        if (bytesPerLine == 0 || int64_t(bytesPerLine) * 8 < w * bpp) return false;
        enum { kGrey, kPalette256, kHeaderPalette, kMono, kRGB, kRGBA } kind;
        if (bpp == 8 && planes == 1)
            kind = kPalette256;
        else if (bpp == 8 && planes == 3)
            kind = kRGB;
        else if (bpp == 8 && planes == 4)
            kind = kRGBA;
        else if (bpp == 1 && planes == 1)
            kind = kMono;
        else if ((bpp == 1 && planes <= 4) || (bpp == 2 && planes == 1) ||
                 (bpp == 4 && planes == 1))
            kind = kHeaderPalette;
        else
            return false;

        uint32_t palette[256] = {};
        if (kind == kPalette256) {
            // The palette is the last 768 bytes of the data, preceded by a 0x0C marker. The size
            // test keeps it from overlapping the header; with no palette found, the bytes are
            // taken as grey levels.
            if (version == 5 && b.size() >= 128 + 769 && b[b.size() - 769] == 0x0C) {
                const uint8_t* p = b.data() + b.size() - 768;
                for (int i = 0; i < 256; ++i)
                    palette[i] =
                        p[3 * i] | p[3 * i + 1] << 8 | static_cast<uint32_t>(p[3 * i + 2]) << 16;
            } else {
                kind = kGrey;
            }
        } else if (kind == kHeaderPalette) {
            for (int i = 0; i < 16; ++i) {
                const uint8_t* p = b.data() + 16 + 3 * i;
                palette[i] = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
            }
        }
        (void)paletteInfo;

        // A run of at most 63 bytes takes 2 bytes: the data must be able to hold the image.
        const uint64_t scanBytes = uint64_t(bytesPerLine) * planes * h;
        // Dividing by 32 rounds the best ratio of 31.5 in the file's favour: 6300 scan bytes need
        // at least 200 encoded ones, and the test asks for 196. It comes before the allocation, so
        // a short file cannot claim a large image.
        if (b.size() - 128 < (encoding ? scanBytes / 32 : scanBytes)) return false;
        uint8_t* const out = allocateRGBA(sink, w, h, limits);
        if (!out) return false;
        const std::size_t scan = std::size_t(bytesPerLine) * planes;
        std::vector<uint8_t> line(scan);
        ByteReader data(b, 128);
        // Run state lives outside both loops, so a run may continue into the next plane or the
        // next row.
        uint32_t runLeft = 0;
        uint8_t runValue = 0;
        for (int64_t y = 0; y < h; ++y) {
            for (std::size_t i = 0; i < scan; ++i) {
                if (encoding == 0) {
                    line[i] = data.u8();
                } else {
                    if (runLeft == 0) {
                        const uint8_t c = data.u8();
                        // Two set top bits mark a count in the low six: 0xC5 0x07 yields five
                        // bytes of 7. Any other byte stands for itself.
                        if ((c & 0xC0) == 0xC0) {
                            runLeft = c & 0x3F;
                            runValue = data.u8();
                        } else {
                            runLeft = 1;
                            runValue = c;
                        }
                    }
                    if (runLeft == 0) { // a run of length 0 carries no byte
                        // Cancels the loop's increment so the same position is tried again; at i =
                        // 0 the unsigned value wraps and the increment brings it back to 0.
                        --i;
                        continue;
                    }
                    line[i] = runValue;
                    --runLeft;
                }
                if (!data.ok()) return false;
            }
            uint8_t* d = out + static_cast<std::size_t>(y * w) * 4;
            for (int64_t x = 0; x < w; ++x, d += 4) {
                uint32_t c = 0;
                uint8_t a = 255;
                switch (kind) {
                case kGrey:
                    c = line[x] * 0x010101u;
                    break;
                case kPalette256:
                    c = palette[line[x]];
                    break;
                case kRGB:
                case kRGBA:
                    // The planes lie one after another, bytesPerLine apart, and the first ends up
                    // in the low byte of the colour.
                    c = line[x] | line[bytesPerLine + x] << 8 |
                        static_cast<uint32_t>(line[2 * bytesPerLine + x]) << 16;
                    if (kind == kRGBA) a = line[3 * std::size_t(bytesPerLine) + x];
                    break;
                case kMono:
                    // The leftmost pixel is the highest bit; a set bit is white, whatever the
                    // header palette holds.
                    c = (line[x / 8] >> (7 - x % 8) & 1) ? 0xFFFFFF : 0;
                    break;
                case kHeaderPalette: {
                    uint32_t idx = 0;
                    if (bpp == 1) {
                        // Each plane gives one bit of the index, plane 0 the lowest: bits 1, 0, 1
                        // from planes 0, 1, 2 make 5.
                        for (int p = 0; p < planes; ++p)
                            idx |=
                                ((line[p * std::size_t(bytesPerLine) + x / 8] >> (7 - x % 8)) & 1u)
                                << p;
                    } else {
                        // Pixels are packed from the high bits down. With 2 bits each, x = 5
                        // starts at bit 10, so byte 1 is shifted right by 4.
                        const uint64_t bit = uint64_t(x) * bpp;
                        idx = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    }
                    c = palette[idx & 15];
                    break;
                }
                }
                putColour(d, c, a);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace detail

using namespace detail;

bool writePCX(const ConstImageView& rgb, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3) || rgb.width > 65535 || rgb.height > 65536) return false;
    try {
        ByteWriter w{out};
        const uint32_t bytesPerLine = static_cast<uint32_t>(rgb.width + (rgb.width & 1));
        w.u8(0x0A);
        w.u8(5);
        w.u8(1);
        w.u8(8);
        w.u16le(0);
        w.u16le(0);
        w.u16le(static_cast<uint32_t>(rgb.width - 1));
        w.u16le(static_cast<uint32_t>(rgb.height - 1));
        w.u16le(72);
        w.u16le(72);
        w.zeros(48); // 16-colour palette, unused
        w.u8(0);
        w.u8(3);
        w.u16le(bytesPerLine);
        w.u16le(1); // colour
        w.zeros(58);
        // Width 5 gives 6 bytes per line; the extra byte is never written below, so it stays zero.
        std::vector<uint8_t> plane(bytesPerLine, 0);
        for (int32_t y = 0; y < rgb.height; ++y) {
            const uint8_t* s = rgb.row(y);
            for (int p = 0; p < 3; ++p) {
                for (int32_t x = 0; x < rgb.width; ++x)
                    plane[x] = s[3 * x + p];
                // Runs stop at the end of the plane and at 63, the largest count six bits can
                // hold.
                for (uint32_t i = 0; i < bytesPerLine;) {
                    uint32_t run = 1;
                    while (i + run < bytesPerLine && run < 63 && plane[i + run] == plane[i])
                        ++run;
                    // A lone byte of 0xC0 or more also needs a count, or a reader would take it
                    // for one: 0xC8 is stored as 0xC1 0xC8.
                    if (run > 1 || (plane[i] & 0xC0) == 0xC0) w.u8(0xC0 | run);
                    w.u8(plane[i]);
                    i += run;
                }
            }
        }
        return true;
    } catch (...) {
        // Swapping with an empty vector drops the partial output along with its storage, which
        // clear() would keep.
        ByteVector().swap(out);
        return false;
    }
}

namespace detail {

bool encodePCX(const ConstImageView& rgb, uint32_t, ByteVector& out) noexcept {
    return writePCX(rgb, out);
}

} // namespace detail

} // namespace cvx::platform
