// TGA: colour-mapped, true-colour and grey images, raw or run-length (types 1-3 and 9-11),
// either origin and direction. The format has no signature, so it is recognised last by a
// plausible header. The writer makes 32-bit top-left images with 8 alpha bits and the 2.0
// footer.
#include <vector>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

// Recognises, decodes and writes TGA images. The sniff accepts a header only when its fields agree
// and the id and colour map fit in the data; readTGA runs it first and relies on it for the depths
// that PixelFormat handles. Reading loads the map, decodes the stored pixels in file order into
// words with red in the low byte, and then copies them to the sink's buffer with origin and
// direction resolved. Writing uses one fixed uncompressed layout, and the resolution passed to
// encodeTGA is ignored.
bool looksLikeTGA(ByteSpan b) noexcept {
    if (b.size() < 18) return false;
    const uint8_t idLength = b[0], mapType = b[1], type = b[2];
    ByteReader r(b, 3);
    const uint16_t mapFirst = r.u16le(), mapLength = r.u16le();
    const uint8_t mapBits = r.u8();
    r.skip(4);
    const uint16_t width = r.u16le(), height = r.u16le();
    const uint8_t depth = r.u8(), descriptor = r.u8();
    if (!r.ok() || width == 0 || height == 0 || (descriptor & 0xC0) != 0) return false;
    // Bit 3 marks run-length data, so type 10 has base 2 and meets the same depth rules as type 2.
    const uint8_t base = type & ~8;
    if (type != base && type != (base | 8)) return false;
    if (base == 1) {
        if (mapType != 1 || (depth != 8 && depth != 16) || mapLength == 0) return false;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
        if (mapFirst > mapLength) return false;
    } else if (base == 2) {
        // A true-colour file may carry a map that its pixels do not use; readTGA steps over it.
        if (mapType > 1 || (depth != 15 && depth != 16 && depth != 24 && depth != 32)) return false;
    } else if (base == 3) {
        if (mapType > 1 || (depth != 8 && depth != 16)) return false;
    } else {
        return false;
    }
    // Entry sizes round up to whole bytes: 256 entries of 15 bits take 512 bytes. Pixel data is
    // not counted here; readTGA checks that later.
    const uint64_t mapBytes = mapType ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
    return 18 + idLength + mapBytes <= b.size();
}

namespace {

// Decodes one stored pixel of `bytes` bytes into RGBA.
struct PixelFormat {
    int type = 2;  // 1 colour-mapped, 2 true colour, 3 grey
    int depth = 0; // bits
    bool alpha = false;
    // Borrowed, and must be set before decode is called for type 1, which dereferences it.
    const std::vector<uint32_t>* map = nullptr; // RGBA packed red bits 0-7
    uint32_t mapFirst = 0;

    uint32_t decodeColour(const uint8_t* p, int bits, bool withAlpha) const noexcept {
        switch (bits) {
        case 8:
            // The multiplication copies the grey into three bytes: 0x40 gives 0xFF404040.
            return p[0] * 0x010101u | 0xFF000000u;
        case 15:
        case 16: {
            // Stored low byte first, with red in bits 10-14, green in 5-9 and blue in 0-4.
            const uint32_t v = p[0] | p[1] << 8;
            const uint32_t r = widenBits((v >> 10) & 31, 5), g = widenBits((v >> 5) & 31, 5),
                           b = widenBits(v & 31, 5);
            // The single alpha bit gives 0 or 255, and counts only for 16-bit values when the
            // caller asks for alpha.
            const uint32_t a = (withAlpha && bits == 16) ? ((v >> 15) ? 255 : 0) : 255;
            return r | g << 8 | b << 16 | a << 24;
        }
        case 24:
            // The file stores blue, green, red, so the bytes 0x10 0x20 0x30 become 0xFF102030,
            // with red 0x30 lowest.
            return p[2] | p[1] << 8 | static_cast<uint32_t>(p[0]) << 16 | 0xFF000000u;
        default:
            // The cast matters: shifting an alpha of 128 or more by 24 as a plain int would not
            // fit its positive range.
            return p[2] | p[1] << 8 | static_cast<uint32_t>(p[0]) << 16 |
                   static_cast<uint32_t>(withAlpha ? p[3] : 255) << 24;
        }
    }

    uint32_t decode(const uint8_t* p) const noexcept {
        if (type == 1) {
            const uint32_t idx = depth == 8 ? p[0] : static_cast<uint32_t>(p[0] | p[1] << 8);
            // The map holds entries from mapFirst on: with mapFirst 16 and 240 entries, index 20
            // reads entry 4, while 10 and 256 give black. The first test must come first, since
            // the unsigned subtraction would wrap below mapFirst.
            if (idx < mapFirst || idx - mapFirst >= map->size()) return 0xFF000000u; // black
            return (*map)[idx - mapFirst];
        }
        if (type == 3) {
            const uint32_t grey = p[0] * 0x010101u;
            // A 16-bit grey pixel is a grey byte and then a second byte, which is used as alpha
            // only if the header declares alpha bits.
            const uint32_t a = (depth == 16 && alpha) ? p[1] : 255;
            return grey | a << 24;
        }
        return decodeColour(p, depth, alpha);
    }
};

} // namespace

bool readTGA(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    try {
        if (!looksLikeTGA(b)) return false;
        ByteReader r(b);
        const uint8_t idLength = r.u8(), mapType = r.u8(), imageType = r.u8();
        const uint16_t mapFirst = r.u16le(), mapLength = r.u16le();
        const uint8_t mapBits = r.u8();
        r.skip(4);
        const uint16_t w = r.u16le(), h = r.u16le();
        const uint8_t depth = r.u8(), descriptor = r.u8();
        if (!r.ok() || !imageSizeAllowed(w, h, limits)) return false;
        r.skip(idLength);
        PixelFormat fmt;
        // Drops the run-length bit, so type 9 becomes 1; imageType itself keeps the bit for the
        // tests below.
        fmt.type = imageType & 7;
        fmt.depth = depth;
        // The low four descriptor bits count the alpha bits. With none declared, the fourth byte
        // of a 32-bit pixel is ignored and the pixel is opaque.
        fmt.alpha = (descriptor & 15) != 0;
        std::vector<uint32_t> map;
        const bool mapBitsValid = mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32;
        if (mapType == 1 && (fmt.type != 1 || !mapBitsValid)) {
            r.skip(std::size_t(mapLength) * ((mapBits + 7) / 8)); // a map the pixels do not use
        } else if (mapType == 1) {
            const int entryBytes = (mapBits + 7) / 8;
            map.resize(mapLength);
            for (uint32_t i = 0; i < mapLength; ++i) {
                if (!r.has(entryBytes)) return false;
                // 16-bit entries carry an alpha bit only when the header declares alpha bits;
                // many writers leave bit 15 clear in opaque maps.
                const bool entryAlpha = mapBits == 32 || (mapBits == 16 && fmt.alpha);
                // Entries are converted once here, so each mapped pixel later needs only a lookup.
                map[i] = fmt.decodeColour(r.here(), mapBits, entryAlpha);
                r.skip(entryBytes);
            }
        }
        fmt.map = &map;
        fmt.mapFirst = mapFirst;
        const std::size_t px = (depth + 7) / 8;
        const std::size_t total = std::size_t(w) * h;
        // The data must be able to hold the image before anything is allocated: a packet
        // carries at most 128 pixels in 1 + px bytes.
        const uint64_t minimum =
            (imageType & 8) ? (uint64_t(total) + 127) / 128 * (1 + px) : uint64_t(total) * px;
        // For 1000 pixels of 24 bits the raw form needs 3000 bytes, but the run-length form could
        // fit in 8 packets of 4 bytes, so 32 is its floor.
        if (r.remaining() < minimum) return false;
        std::vector<uint32_t> pixels(total);
        if (imageType & 8) {
            for (std::size_t i = 0; i < total;) {
                const uint8_t head = r.u8();
                // The low seven bits hold the count less one, and the top bit selects a run: 0x85
                // repeats one pixel 6 times, 0x05 is followed by 6 separate pixels. Pixels are
                // filled as one sequence, so a packet may cross a row end but not the end of the
                // image.
                const std::size_t count = (head & 0x7F) + 1u;
                if (!r.ok() || i + count > total) return false;
                if (head & 0x80) {
                    if (!r.has(px)) return false;
                    const uint32_t v = fmt.decode(r.here());
                    r.skip(px);
                    for (std::size_t k = 0; k < count; ++k)
                        pixels[i++] = v;
                } else {
                    if (!r.has(px * count)) return false;
                    for (std::size_t k = 0; k < count; ++k, r.skip(px))
                        pixels[i++] = fmt.decode(r.here());
                }
            }
        } else {
            if (!r.has(px * total)) return false;
            for (std::size_t i = 0; i < total; ++i, r.skip(px))
                pixels[i] = fmt.decode(r.here());
        }
        // The sink is asked for memory only after all pixels have decoded, so damaged data fails
        // before reaching it.
        uint8_t* const out = allocateRGBA(sink, w, h, limits);
        if (!out) return false;
        const bool top = descriptor & 0x20, rightToLeft = descriptor & 0x10;
        for (uint32_t y = 0; y < h; ++y) {
            // Without the top flag the rows are stored from the bottom up: at height 3, output row
            // 0 comes from stored row 2.
            const uint32_t* s = pixels.data() + std::size_t(top ? y : h - 1 - y) * w;
            uint8_t* d = out + std::size_t(y) * w * 4;
            for (uint32_t x = 0; x < w; ++x, d += 4) {
                const uint32_t v = s[rightToLeft ? w - 1 - x : x];
                putColour(d, v, v >> 24);
            }
        }
        return true;
    } catch (...) {
        // Vector allocation can throw, and an exception leaving this noexcept function would end
        // the program.
        return false;
    }
}

} // namespace detail

using namespace detail;

bool writeTGA(const ConstImageView& rgba, ByteVector& out) noexcept {
    out.clear();
    // Width and height are 16-bit header fields, hence the limit of 65535.
    if (!validInput(rgba, 4) || rgba.width > 65535 || rgba.height > 65535) return false;
    try {
        ByteWriter w{out};
        // The sum is 18 header bytes, 4 per pixel and a 26-byte footer, so the vector need not
        // grow while writing.
        out.reserve(18 + std::size_t(rgba.width) * rgba.height * 4 + 26);
        w.u8(0);
        w.u8(0);
        w.u8(2);
        w.zeros(5);
        w.u16le(0);
        w.u16le(0);
        w.u16le(static_cast<uint32_t>(rgba.width));
        w.u16le(static_cast<uint32_t>(rgba.height));
        w.u8(32);
        w.u8(0x28); // 8 alpha bits, first row at the top
        for (int32_t y = 0; y < rgba.height; ++y) {
            const uint8_t* s = rgba.row(y);
            for (int32_t x = 0; x < rgba.width; ++x) {
                w.u8(s[4 * x + 2]);
                w.u8(s[4 * x + 1]);
                w.u8(s[4 * x]);
                w.u8(s[4 * x + 3]);
            }
        }
        w.u32le(0); // no extension area
        w.u32le(0); // no developer directory
        // The count of 18 takes in the string's terminating zero, which the footer requires; with
        // the two offsets it makes 26 bytes.
        w.bytes("TRUEVISION-XFILE.", 18);
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

namespace detail {

bool encodeTGA(const ConstImageView& rgba, uint32_t, ByteVector& out) noexcept {
    return writeTGA(rgba, out);
}

} // namespace detail

} // namespace cvx::platform
