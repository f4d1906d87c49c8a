// Helpers shared by the codec implementations: a bounds-checked byte reader, a byte writer
// and the per-format entry points the dispatcher calls.
#pragma once

#include <cstring>

#include "platform/imaging/codecs.h"

namespace cvx::platform::detail {

// Reads little- or big-endian fields; any read past the end sets `ok` false and yields 0.
class ByteReader {
  public:
    explicit ByteReader(ByteSpan b, std::size_t pos = 0) noexcept : b_(b), pos_(pos) {
        if (pos_ > b_.size()) fail();
    }
    bool ok() const noexcept { return ok_; }
    std::size_t pos() const noexcept { return pos_; }
    std::size_t size() const noexcept { return b_.size(); }
    std::size_t remaining() const noexcept { return ok_ ? b_.size() - pos_ : 0; }
    const uint8_t* here() const noexcept { return b_.data() + pos_; }
    void fail() noexcept {
        ok_ = false;
        pos_ = b_.size();
    }
    bool has(std::size_t n) const noexcept { return ok_ && n <= b_.size() - pos_; }
    void seek(std::size_t pos) noexcept {
        if (pos > b_.size())
            fail();
        else
            pos_ = pos;
    }
    void skip(std::size_t n) noexcept {
        if (!has(n))
            fail();
        else
            pos_ += n;
    }
    uint8_t u8() noexcept {
        if (!has(1)) return fail(), 0;
        return b_[pos_++];
    }
    uint16_t u16le() noexcept {
        if (!has(2)) return fail(), 0;
        const uint16_t v = static_cast<uint16_t>(b_[pos_] | b_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t u32le() noexcept {
        if (!has(4)) return fail(), 0;
        const uint32_t v =
            static_cast<uint32_t>(b_[pos_]) | static_cast<uint32_t>(b_[pos_ + 1]) << 8 |
            static_cast<uint32_t>(b_[pos_ + 2]) << 16 | static_cast<uint32_t>(b_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    uint16_t u16be() noexcept {
        if (!has(2)) return fail(), 0;
        const uint16_t v = static_cast<uint16_t>(b_[pos_] << 8 | b_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    uint32_t u32be() noexcept {
        if (!has(4)) return fail(), 0;
        const uint32_t v = static_cast<uint32_t>(b_[pos_]) << 24 |
                           static_cast<uint32_t>(b_[pos_ + 1]) << 16 |
                           static_cast<uint32_t>(b_[pos_ + 2]) << 8 | b_[pos_ + 3];
        pos_ += 4;
        return v;
    }
    int32_t i32le() noexcept { return static_cast<int32_t>(u32le()); }
    int16_t i16le() noexcept { return static_cast<int16_t>(u16le()); }

  private:
    ByteSpan b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Appends little- and big-endian fields to a byte vector (the caller catches bad_alloc).
struct ByteWriter {
    ByteVector& v;
    void u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
    void u16le(uint32_t x) {
        u8(x);
        u8(x >> 8);
    }
    void u32le(uint32_t x) {
        u16le(x);
        u16le(x >> 16);
    }
    void u16be(uint32_t x) {
        u8(x >> 8);
        u8(x);
    }
    void u32be(uint32_t x) {
        u16be(x >> 16);
        u16be(x);
    }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        v.insert(v.end(), b, b + n);
    }
    void zeros(std::size_t n) { v.insert(v.end(), n, 0); }
    void put32le(std::size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    }
};

// True when `b` starts with the n bytes of `magic` (n defaults to its length).
inline bool startsWith(ByteSpan b, const char* magic, std::size_t n) noexcept {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}
inline bool startsWith(ByteSpan b, const char* magic) noexcept {
    return startsWith(b, magic, std::strlen(magic));
}

// The eight bytes every PNG file starts with.
inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Asks the sink for the RGBA32 result after checking the size against the limits; nullptr
// when the size is refused or the memory cannot be had.
inline uint8_t* allocateRGBA(RGBASink& sink, int64_t width, int64_t height,
                             const ReadLimits& limits) noexcept {
    if (!imageSizeAllowed(width, height, limits)) return nullptr;
    return sink.allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// A sink that gives the pixels to an OwnedImage.
struct OwnedSink final : RGBASink {
    OwnedImage image;
    uint8_t* allocate(int32_t width, int32_t height) noexcept override {
        image = OwnedImage::allocate(width, height, 4);
        return image.data();
    }
};

// Stores a colour packed red in bits 0-7, green 8-15, blue 16-23 (higher bits ignored) and
// an alpha as one RGBA32 pixel.
inline void putColour(uint8_t* d, uint32_t rgb, uint32_t alpha) noexcept {
    d[0] = static_cast<uint8_t>(rgb);
    d[1] = static_cast<uint8_t>(rgb >> 8);
    d[2] = static_cast<uint8_t>(rgb >> 16);
    d[3] = static_cast<uint8_t>(alpha);
}

// Widens an n-bit value (1..8 bits) to 8 bits by repeating its bits; wider values keep their
// top 8 bits.
inline uint8_t widenBits(uint32_t v, int bits) noexcept {
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t r = 0;
    int have = 0;
    while (have < 8) {
        r = r << bits | v;
        have += bits;
    }
    return static_cast<uint8_t>(r >> (have - 8));
}

// A view of a valid packed or strided image with the given pixel size.
inline bool validInput(const ConstImageView& v, int32_t bpp) noexcept {
    return validImage(v) && v.bytesPerPixel == bpp;
}

// Decodes a device-independent bitmap (info header, optional masks and palette, then pixels)
// as found in BMP files after their 14-byte file header and in metafile records. `info` holds
// the header onwards; `bits` the pixel data (for BMP files the same bytes from the pixel
// offset). Used by the BMP reader and the metafile renderer.
bool decodeDIB(ByteSpan info, ByteSpan bits, const ReadLimits& limits, RGBASink& sink) noexcept;
OwnedImage decodeDIB(ByteSpan info, ByteSpan bits, const ReadLimits& limits) noexcept;

// The pixel bytes of a packed DIB (header, masks and palette, then pixels); empty when the
// header cannot be read.
ByteSpan dibPixels(ByteSpan packed) noexcept;

// Writes BITMAPINFOHEADER (40 bytes, 24 bits, no compression) and bottom-up rows.
void appendDIB24(ByteWriter& w, const ConstImageView& rgb, uint32_t dotsPerMetre);
inline uint32_t dib24RowBytes(int32_t width) noexcept {
    return (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
}

// Dots per metre from dots per inch, as BMP and PNG store them.
inline uint32_t dotsPerMetre(uint32_t dotsPerInch) noexcept {
    return static_cast<uint32_t>(dotsPerInch * 39.3700787);
}

// Entry points of each format's file, named in its codec row (codec_table.cpp): the content
// sniff, the reader (or metafile renderer) and the writer with the table's signature.
bool looksLikeBMP(ByteSpan b) noexcept;
bool readBMP(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodeBMP(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeGIF(ByteSpan b) noexcept;
bool readGIF(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodeGIF(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeJPEG(ByteSpan b) noexcept;
bool readJPEG(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodeJPEG(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikePNG(ByteSpan b) noexcept;
bool readPNG(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodePNG(const ConstImageView& image, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikePCX(ByteSpan b) noexcept;
bool readPCX(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodePCX(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeTIFF(ByteSpan b) noexcept;
bool readTIFF(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodeTIFF(const ConstImageView& rgba, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeEMF(ByteSpan b) noexcept;
OwnedImage renderEMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                     const ReadLimits& limits) noexcept;
bool encodeEMF(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeWMF(ByteSpan b) noexcept;
OwnedImage renderWMF(ByteSpan b, int32_t w, int32_t h, uint32_t background,
                     const ReadLimits& limits) noexcept;
bool encodeWMF(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikeTGA(ByteSpan b) noexcept;
bool readTGA(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodeTGA(const ConstImageView& rgba, uint32_t dotsPerInch, ByteVector& out) noexcept;

bool looksLikePSD(ByteSpan b) noexcept;
bool readPSD(ByteSpan b, const ReadLimits& l, RGBASink& sink) noexcept;
bool encodePSD(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept;

} // namespace cvx::platform::detail
