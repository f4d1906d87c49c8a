// Image file codecs: recognising a format by content, reading any supported file into RGBA32
// or RGB24, rendering metafiles, writing every output format, and reading a file's stored
// resolution from its header. Everything works on bytes in memory (a file source holds the
// whole file), so the clipboard and the fuzzer use the same code as files.
//
// Every format is one row of the codec table (codecs(), defined in codec_table.cpp) and one
// file (codec_<format>.cpp) with the row's functions: recognition, the reading dispatcher,
// the writer choice by extension and the resolution reads all go through the table.
//
// Reading never throws and never prints: a damaged, truncated or oversized file gives an
// empty image. Pixels come out not premultiplied, 8 bits a channel (16-bit samples keep their
// high byte), with alpha 255 where the format has none; palettes, grey and transparency
// entries are expanded; no colour management is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/rgba_sink.h"
#include "platform/imaging/image.h"

namespace cvx::platform {

using ByteSpan = std::span<const uint8_t>;
using ByteVector = std::vector<uint8_t>;

// Largest image any reader produces: width * height * 4 must stay within 2^31 - 1 bytes.
inline constexpr uint64_t kMaxImageBytes = 0x7FFFFFFFull;

// Limits a reader applies before it allocates; maxPixels can only tighten the byte limit.
struct ReadLimits {
    uint64_t maxPixels = kMaxImageBytes / 4;
};

// True when a width x height RGBA32 image is allowed under `limits` (64-bit arithmetic).
inline bool imageSizeAllowed(int64_t width, int64_t height, const ReadLimits& limits) noexcept {
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return pixels <= limits.maxPixels && pixels * 4 <= kMaxImageBytes;
}

struct Codec;

// A whole file (or a caller's bytes) ready to be recognised and read.
class ImageSource {
  public:
    // Reads the whole file; false for a missing path, a directory or a read error.
    bool openFile(const char* path) noexcept;
    // Refers to the caller's bytes, which must outlive the source.
    void openMemory(ByteSpan bytes) noexcept;
    // The format recognised from the content (never from the name); nullptr when none.
    const Codec* codec() const noexcept;
    void close() noexcept;
    ByteSpan bytes() const noexcept { return view_; }
    bool isOpen() const noexcept { return open_; }

  private:
    std::unique_ptr<uint8_t[]> owned_;
    ByteSpan view_;
    bool open_ = false;
};

// Reads the first image of a raster file into RGBA32 (4 bytes a pixel, packed rows) or RGB24
// (alpha dropped without compositing). Metafiles are not read here (readMetafile).
OwnedImage readImageToRGBA(ByteSpan bytes, const ReadLimits& limits = {}) noexcept;

// readImageToRGBA into memory the caller provides through an RGBASink (base/rgba_sink.h; no
// copy of the result is made).
bool readImageToRGBA(ByteSpan bytes, RGBASink& sink, const ReadLimits& limits = {}) noexcept;
OwnedImage readImageToRGB(ByteSpan bytes, const ReadLimits& limits = {}) noexcept;
// Opens a raster file and reads it into RGBA32 in one call; empty on any failure.
OwnedImage readImageFileToRGBA(const char* path, const ReadLimits& limits = {}) noexcept;

// Renders an EMF or WMF at width x height (its own bounds when either is below 1) onto
// `background` (red bits 0-7, green 8-15, blue 16-23) as RGB24. DIB drawing records are drawn
// with the metafile's bounds mapped onto the target; other records are skipped.
OwnedImage readMetafile(ByteSpan bytes, int32_t width, int32_t height, uint32_t background,
                        const ReadLimits& limits = {}) noexcept;

// Pixel-format conversions between images of the same size.
bool rgbToRGBA(const ConstImageView& rgb, const ImageView& rgba) noexcept;
bool splitRGBAToRGBPlusA(const ConstImageView& rgba, const ImageView& rgb,
                         const ImageView* alpha) noexcept;
// The inverse of the split: colour from `rgb`, alpha from the plane, or `fill` without one.
bool combineRGBAndAToRGBA(const ConstImageView& rgb, const ConstImageView* alpha,
                          const ImageView& rgba, uint8_t fill) noexcept;

// Header-only reads of the stored resolution: value r and unit code u as each format stores
// them (BMP: pixels per metre, u 2; JPEG: JFIF density and unit; PNG: pHYs, u 1 when per
// metre; TIFF: XResolution, u 2 inch or 3 centimetre, with its fraction; PSD: horizontal
// resolution, u 2). u is 0 when the header holds no usable resolution. False when the header
// cannot be read.
struct ImageDims {
    int32_t width = 0;
    int32_t height = 0;
    double resolution = 0; // whole numbers except for TIFF's rational
    int32_t unit = 0;
};
bool getBMPDims(ByteSpan bytes, ImageDims& out) noexcept;
bool getJPGDims(ByteSpan bytes, ImageDims& out) noexcept;
bool getPNGDims(ByteSpan bytes, ImageDims& out) noexcept;
bool getTIFFDims(ByteSpan bytes, ImageDims& out) noexcept;
bool getPSDDims(ByteSpan bytes, ImageDims& out) noexcept;

// The fields of a BMP file's headers that place and shape its pixels, read as stored and not
// judged, so the reader and callers that use a file's rows where they lie read them alike.
// A core (12-byte) info header gives 16-bit sizes and no compression; any other size is read
// as the 40-byte layout (a negative height: rows stored top-down).
struct BmpFields {
    uint32_t pixelOffset = 0; // from the start of the file
    uint32_t headerSize = 0;  // of the info header, as stored
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bits = 0;
    uint32_t compression = 0; // 0 for plain rows
    uint32_t coloursUsed = 0;
};
// False when `bytes` does not start with "BM", its pixel offset lies past the end or before
// the smallest info header, or the fields do not lie between the file header and the pixels.
bool readBMPFields(ByteSpan bytes, BmpFields& out) noexcept;

// ---- The codec table ----

// Quality of the JPEG files the engine writes.
inline constexpr int kJpegQuality = 75;

using Sniff = bool (*)(ByteSpan bytes) noexcept;
using RasterReader = bool (*)(ByteSpan bytes, const ReadLimits& limits, RGBASink& sink) noexcept;
using MetafileRenderer = OwnedImage (*)(ByteSpan bytes, int32_t width, int32_t height,
                                        uint32_t background, const ReadLimits& limits) noexcept;
// Encodes an image as a whole file; `dotsPerInch` 0 stores no resolution.
using FileWriter = bool (*)(const ConstImageView& image, uint32_t dotsPerInch,
                            ByteVector& out) noexcept;
using DimsReader = bool (*)(ByteSpan bytes, ImageDims& out) noexcept;

// Pixel formats a writer takes.
enum WriteSources : uint8_t { kWritesNone = 0, kWritesRGB = 1, kWritesRGBA = 2 };

// One row per format, in recognition order (the first row whose sniff accepts the bytes
// names the format).
struct Codec {
    const char* name;            // the format's name, unique: "PNG"
    const char* extensions;      // written for these: dot-led, space-separated, case ignored
    Sniff sniff;                 // recognises the format from the first bytes
    RasterReader read;           // raster formats; null for metafiles
    MetafileRenderer render;     // metafiles; null for raster formats
    FileWriter write;            // null when the format is not written
    uint8_t writes;              // WriteSources the writer takes
    DimsReader dims;             // null when no resolution is read
    double dotsPerInchByUnit[4]; // factor from the stored resolution, by unit code; 0 none
};

std::span<const Codec> codecs() noexcept;
// The format of `bytes` by content, or nullptr.
const Codec* recognise(ByteSpan bytes) noexcept;
// The row named exactly `name`, or nullptr.
const Codec* findCodec(const char* name) noexcept;
// The writer row for extension `ext` (case ignored) taking `bytesPerPixel`-byte pixels (3:
// RGB24, 4: RGBA32), or nullptr.
const Codec* codecForExtension(const char* ext, int32_t bytesPerPixel) noexcept;
// True when `ext` is one of `codec`'s extensions (case ignored).
bool hasExtension(const Codec& codec, const char* ext) noexcept;

// Writers. Each encodes a whole image into `out` (replacing its contents) and returns false,
// with `out` emptied, on bad input or when memory runs out. Resolutions of 0 write none.
bool writeBMP(const ConstImageView& rgb, uint32_t dotsPerMetre, ByteVector& out) noexcept;
// RGBA32 as a 32-bit bottom-up bitmap with a version-5 header whose bit fields include an
// alpha mask, so readers that know alpha keep it.
bool writeBMP32(const ConstImageView& rgba, ByteVector& out) noexcept;
// RGB24 (colour type 2) or RGBA32 (colour type 6), 8 bits a channel.
bool writePNG(const ConstImageView& image, uint32_t dotsPerMetre, ByteVector& out) noexcept;
bool writeJPEG(const ConstImageView& rgb, int quality, uint32_t dotsPerInch,
               ByteVector& out) noexcept;
bool writePCX(const ConstImageView& rgb, ByteVector& out) noexcept;
bool writePSD(const ConstImageView& rgb, ByteVector& out) noexcept;
bool writeTGA(const ConstImageView& rgba, ByteVector& out) noexcept;
bool writeTIFF(const ConstImageView& rgba, uint32_t dotsPerInch, ByteVector& out) noexcept;
bool writeEMF(const ConstImageView& rgb, ByteVector& out) noexcept;
bool writeWMF(const ConstImageView& rgb, ByteVector& out) noexcept;

// A palette of up to 256 colours, packed red bits 0-7, green 8-15, blue 16-23.
struct Palette {
    uint32_t colours[256] = {};
    int32_t count = 0;
};
// Maps an RGB24 image onto at most `maxColours` (1..256) colours: images with that many
// distinct colours or fewer keep them exactly, others get a median-cut palette. `indexes`
// is width x height bytes (row stride width).
bool quantizeRGBTo8Bit(const ConstImageView& rgb, uint8_t* indexes, int32_t maxColours,
                       Palette& palette) noexcept;
// GIF89a with one global palette and one image, no transparency.
bool write8BitToGIF(const uint8_t* indexes, int32_t width, int32_t height, const Palette& palette,
                    ByteVector& out) noexcept;

} // namespace cvx::platform
