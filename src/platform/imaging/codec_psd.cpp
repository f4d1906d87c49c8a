// Layered-document files: the merged composite of 8- or 16-bit RGB or grey documents, raw or
// PackBits-compressed, with the channel after the colour channels as alpha. The writer makes
// a version 1 RGB document of 3 channels without layers.
#include <algorithm>
#include <vector>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

enum : uint16_t { kModeGrey = 1, kModeRGB = 3 };

struct PsdHeader {
    uint16_t channels = 0;
    uint32_t height = 0, width = 0;
    uint16_t depth = 0, mode = 0;
    std::size_t resourcesAt = 0, resourcesLength = 0;
    std::size_t dataAt = 0; // compression field
};

bool readHeader(ByteSpan b, PsdHeader& h) noexcept {
    ByteReader r(b);
    if (r.u32be() != 0x38425053u || r.u16be() != 1) return false; // "8BPS", version 1
    r.skip(6);
    h.channels = r.u16be();
    h.height = r.u32be();
    h.width = r.u32be();
    h.depth = r.u16be();
    h.mode = r.u16be();
    r.skip(r.u32be()); // colour mode data
    h.resourcesLength = r.u32be();
    h.resourcesAt = r.pos();
    r.skip(h.resourcesLength);
    r.skip(r.u32be()); // layer and mask information
    h.dataAt = r.pos();
    return r.ok() && h.channels >= 1 && h.channels <= 56;
}

// PackBits: decodes exactly `want` bytes from `src`; false when the row is short or runs over.
bool unpackBits(ByteSpan src, uint8_t* out, std::size_t want) noexcept {
    std::size_t i = 0, o = 0;
    while (o < want) {
        if (i >= src.size()) return false;
        const int8_t n = static_cast<int8_t>(src[i++]);
        if (n >= 0) {
            const std::size_t count = std::size_t(n) + 1;
            if (i + count > src.size() || o + count > want) return false;
            std::memcpy(out + o, src.data() + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const std::size_t count = std::size_t(1 - n);
            if (i >= src.size() || o + count > want) return false;
            std::memset(out + o, src[i++], count);
            o += count;
        }
    }
    return true;
}

// Walks the image resources ("8BIM" blocks: id, padded Pascal name, size, data padded to an
// even length) and gives the data of the first one with `wanted` id; empty when absent.
ByteSpan findResource(ByteSpan b, const PsdHeader& h, uint16_t wanted) noexcept {
    if (h.resourcesAt > b.size() || h.resourcesLength > b.size() - h.resourcesAt) return {};
    ByteReader r(b.subspan(h.resourcesAt, h.resourcesLength));
    while (r.remaining() >= 12) {
        if (r.u32be() != 0x3842494Du) break; // "8BIM"
        const uint16_t id = r.u16be();
        const uint8_t nameLength = r.u8();
        r.skip(nameLength + ((nameLength & 1) ? 0 : 1)); // padded to an even total
        const uint32_t size = r.u32be();
        if (!r.ok() || !r.has(size)) break;
        if (id == wanted) return ByteSpan(r.here(), size);
        r.skip(size + (size & 1));
    }
    return {};
}

// The format's own editor stores the merged image of a document with transparency composited
// over white; it names itself in the version-info resource (1057: version, a has-merged-data
// byte, then the writer name as a length-prefixed big-endian UTF-16 string). Files from other
// writers hold straight colour.
constexpr uint16_t kVersionInfoResource = 1057;
constexpr char16_t kBlendingWriter[] = u"Adobe Photoshop";

bool mergedOverWhite(ByteSpan b, const PsdHeader& h) noexcept {
    ByteReader r(findResource(b, h, kVersionInfoResource));
    r.skip(5);
    const uint32_t length = r.u32be();
    constexpr std::size_t n = sizeof(kBlendingWriter) / sizeof(char16_t) - 1;
    if (!r.ok() || length < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (r.u16be() != kBlendingWriter[i]) return false;
    return r.ok();
}

// Undoes a blend over white: c = c' * a / 255 + 255 - a, so c' = (c + a - 255) * 255 / a,
// rounded and clamped.
void unblendFromWhite(uint8_t* p, std::size_t pixels) noexcept {
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const int a = p[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const int v = p[c] + a - 255;
            p[c] = static_cast<uint8_t>(v <= 0 ? 0 : std::min(255, (v * 255 + a / 2) / a));
        }
    }
}

} // namespace

bool readPSD(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    try {
        PsdHeader h;
        if (!readHeader(b, h)) return false;
        if ((h.depth != 8 && h.depth != 16) || (h.mode != kModeGrey && h.mode != kModeRGB))
            return false;
        const unsigned colour = h.mode == kModeRGB ? 3 : 1;
        if (h.channels < colour || !imageSizeAllowed(h.width, h.height, limits)) return false;
        const bool alpha = h.channels > colour;
        const unsigned used = colour + (alpha ? 1 : 0);
        const std::size_t sampleBytes = h.depth / 8;
        const std::size_t rowBytes = std::size_t(h.width) * sampleBytes;
        ByteReader r(b, h.dataAt);
        const uint16_t compression = r.u16be();
        if (!r.ok() || compression > 1) return false;

        // Raw planes must be present in full before anything is allocated; packed rows take
        // at least 2 bytes per 128 samples.
        const uint64_t planeSamples = uint64_t(rowBytes) * h.height * used;
        const uint64_t minimum = compression == 0 ? planeSamples : planeSamples / 64;
        if (r.remaining() < minimum) return false;
        uint8_t* const out = allocateRGBA(sink, h.width, h.height, limits);
        if (!out) return false;
        std::vector<uint8_t> row(rowBytes);
        std::vector<std::size_t> rowStart, rowLength;
        if (compression == 1) {
            const std::size_t rows = std::size_t(h.channels) * h.height;
            if (!r.has(rows * 2)) return false;
            rowStart.resize(rows);
            rowLength.resize(rows);
            std::size_t at = r.pos() + rows * 2;
            for (std::size_t i = 0; i < rows; ++i) {
                rowLength[i] = r.u16be();
                rowStart[i] = at;
                at += rowLength[i];
            }
            if (!r.ok()) return false;
        }
        const std::size_t planeBytes = rowBytes * h.height;
        for (unsigned ch = 0; ch < used; ++ch) {
            for (uint32_t y = 0; y < h.height; ++y) {
                const uint8_t* src = nullptr;
                if (compression == 0) {
                    const uint64_t at =
                        uint64_t(r.pos()) + uint64_t(ch) * planeBytes + uint64_t(y) * rowBytes;
                    if (at + rowBytes > b.size()) return false;
                    src = b.data() + at;
                } else {
                    const std::size_t i = std::size_t(ch) * h.height + y;
                    if (rowStart[i] > b.size() || rowLength[i] > b.size() - rowStart[i])
                        return false;
                    if (!unpackBits(b.subspan(rowStart[i], rowLength[i]), row.data(), rowBytes))
                        return false;
                    src = row.data();
                }
                uint8_t* d = out + std::size_t(y) * h.width * 4;
                for (uint32_t x = 0; x < h.width; ++x) {
                    const uint8_t v = src[x * sampleBytes]; // high byte first
                    if (ch < colour && colour == 1)
                        d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = v;
                    else if (ch < colour)
                        d[4 * x + ch] = v;
                    else
                        d[4 * x + 3] = v;
                }
            }
        }
        const std::size_t pixels = std::size_t(h.width) * h.height;
        if (!alpha)
            for (std::size_t i = 0; i < pixels; ++i)
                out[4 * i + 3] = 255;
        else if (mergedOverWhite(b, h))
            unblendFromWhite(out, pixels);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace detail

using namespace detail;

bool writePSD(const ConstImageView& rgb, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3) || rgb.width > 30000 || rgb.height > 30000) return false;
    try {
        ByteWriter w{out};
        out.reserve(40 + std::size_t(rgb.width) * rgb.height * 3);
        w.bytes("8BPS", 4);
        w.u16be(1);
        w.zeros(6);
        w.u16be(3);
        w.u32be(static_cast<uint32_t>(rgb.height));
        w.u32be(static_cast<uint32_t>(rgb.width));
        w.u16be(8);
        w.u16be(kModeRGB);
        w.u32be(0); // colour mode data
        w.u32be(0); // image resources
        w.u32be(0); // layers and masks
        w.u16be(0); // raw
        for (int ch = 0; ch < 3; ++ch)
            for (int32_t y = 0; y < rgb.height; ++y) {
                const uint8_t* s = rgb.row(y);
                for (int32_t x = 0; x < rgb.width; ++x)
                    w.u8(s[3 * x + ch]);
            }
        return true;
    } catch (...) {
        ByteVector().swap(out);
        return false;
    }
}

bool getPSDDims(ByteSpan b, ImageDims& out) noexcept {
    PsdHeader h;
    if (!readHeader(b, h)) return false;
    ImageDims d;
    d.width = static_cast<int32_t>(h.width);
    d.height = static_cast<int32_t>(h.height);
    const ByteSpan info = findResource(b, h, 0x03ED); // resolution info
    if (info.size() >= 4) {
        ByteReader res(info);
        d.resolution = res.u32be() >> 16; // 16.16 fixed point
        d.unit = 2;
    }
    out = d;
    return true;
}

namespace detail {

bool looksLikePSD(ByteSpan b) noexcept {
    return startsWith(b, "8BPS");
}

bool encodePSD(const ConstImageView& rgb, uint32_t, ByteVector& out) noexcept {
    return writePSD(rgb, out);
}

} // namespace detail

} // namespace cvx::platform
