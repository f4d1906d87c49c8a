// File sources, format recognition, the reading dispatcher and pixel-format conversions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {

using namespace detail;

namespace {

// Files larger than this cannot hold an image within the reading limits.
constexpr uint64_t kMaxFileBytes = 1ull << 32;

bool startsWith(ByteSpan b, const char* magic, std::size_t n) noexcept {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

bool looksLikeEMF(ByteSpan b) noexcept {
    ByteReader r(b);
    const uint32_t type = r.u32le();
    const uint32_t size = r.u32le();
    r.seek(40);
    const uint32_t sig = r.u32le();
    return r.ok() && type == 1 && size >= 88 && sig == 0x464D4520u;
}

} // namespace

namespace detail {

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

bool looksLikePCX(ByteSpan b) noexcept {
    if (b.size() < 128 || b[0] != 0x0A) return false;
    const uint8_t version = b[1], encoding = b[2], bpp = b[3], planes = b[65];
    if (version > 5 || version == 1 || encoding > 1) return false;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return false;
    if (planes < 1 || planes > 4) return false;
    ByteReader r(b, 4);
    const uint16_t xmin = r.u16le(), ymin = r.u16le(), xmax = r.u16le(), ymax = r.u16le();
    return xmax >= xmin && ymax >= ymin;
}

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
    const uint8_t base = type & ~8;
    if (type != base && type != (base | 8)) return false;
    if (base == 1) {
        if (mapType != 1 || (depth != 8 && depth != 16) || mapLength == 0) return false;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
        if (mapFirst > mapLength) return false;
    } else if (base == 2) {
        if (mapType > 1 || (depth != 15 && depth != 16 && depth != 24 && depth != 32)) return false;
    } else if (base == 3) {
        if (mapType > 1 || (depth != 8 && depth != 16)) return false;
    } else {
        return false;
    }
    const uint64_t mapBytes = mapType ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
    return 18 + idLength + mapBytes <= b.size();
}

} // namespace detail

FileFormat guessFileType(ByteSpan b) noexcept {
    if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0) return kFormatPNG;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kFormatJPEG;
    if (startsWith(b, "GIF87a", 6) || startsWith(b, "GIF89a", 6)) return kFormatGIF;
    if (startsWith(b, "BM", 2) && b.size() >= 26) return kFormatBMP;
    if (startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4) || startsWith(b, "II+\0", 4) ||
        startsWith(b, "MM\0+", 4)) // classic and BigTIFF
        return kFormatTIFF;
    if (startsWith(b, "8BPS", 4)) return kFormatPSD;
    if (looksLikeEMF(b)) return kFormatEMF;
    if (looksLikeWMF(b)) return kFormatWMF;
    if (looksLikePCX(b)) return kFormatPCX;
    if (looksLikeTGA(b)) return kFormatTGA;
    return kFormatUnknown;
}

bool ImageSource::openFile(const char* path) noexcept {
    close();
    if (!path || !*path) return false;
    // Non-blocking so that a FIFO or device cannot stall the open; only regular files are read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
    const std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    if (ok && size > 0) {
        owned_.reset(new (std::nothrow) uint8_t[size]); // every byte is read below
        ok = owned_ != nullptr;
    }
    std::size_t got = 0;
    while (ok && got < size) {
        const ssize_t n = ::read(fd, owned_.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) {
        close();
        return false;
    }
    view_ = ByteSpan(owned_.get(), size);
    open_ = true;
    return true;
}

void ImageSource::openMemory(ByteSpan bytes) noexcept {
    close();
    view_ = bytes;
    open_ = true;
}

FileFormat ImageSource::guessFileType() const noexcept {
    return open_ ? platform::guessFileType(view_) : kFormatUnknown;
}

void ImageSource::close() noexcept {
    owned_.reset();
    view_ = {};
    open_ = false;
}

bool readImageToRGBA(ByteSpan b, RGBASink& sink, const ReadLimits& limits) noexcept {
    try {
        switch (guessFileType(b)) {
        case kFormatBMP:
            return readBMP(b, limits, sink);
        case kFormatPNG:
            return readPNG(b, limits, sink);
        case kFormatJPEG:
            return readJPEG(b, limits, sink);
        case kFormatTIFF:
            return readTIFF(b, limits, sink);
        case kFormatGIF:
            return readGIF(b, limits, sink);
        case kFormatPCX:
            return readPCX(b, limits, sink);
        case kFormatTGA:
            return readTGA(b, limits, sink);
        case kFormatPSD:
            return readPSD(b, limits, sink);
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

OwnedImage readImageToRGBA(ByteSpan b, const ReadLimits& limits) noexcept {
    OwnedSink sink;
    if (!readImageToRGBA(b, sink, limits)) return {};
    return std::move(sink.image);
}

OwnedImage readImageToRGB(ByteSpan b, const ReadLimits& limits) noexcept {
    OwnedImage rgba = readImageToRGBA(b, limits);
    if (rgba.empty()) return {};
    OwnedImage rgb = OwnedImage::allocate(rgba.width(), rgba.height(), 3);
    if (rgb.empty() || !splitRGBAToRGBPlusA(rgba.view(), rgb.view(), nullptr)) return {};
    return rgb;
}

OwnedImage readImageFileToRGBA(const char* path, const ReadLimits& limits) noexcept {
    ImageSource src;
    if (!src.openFile(path)) return {};
    return readImageToRGBA(src.bytes(), limits);
}

bool rgbToRGBA(const ConstImageView& rgb, const ImageView& rgba) noexcept {
    if (!validInput(rgb, 3) || !validInput(rgba, 4) || rgb.width != rgba.width ||
        rgb.height != rgba.height)
        return false;
    for (int32_t y = 0; y < rgb.height; ++y) {
        const uint8_t* s = rgb.row(y);
        uint8_t* d = rgba.row(y);
        for (int32_t x = 0; x < rgb.width; ++x) {
            d[4 * x] = s[3 * x];
            d[4 * x + 1] = s[3 * x + 1];
            d[4 * x + 2] = s[3 * x + 2];
            d[4 * x + 3] = 255;
        }
    }
    return true;
}

bool splitRGBAToRGBPlusA(const ConstImageView& rgba, const ImageView& rgb,
                         const ImageView* alpha) noexcept {
    if (!validInput(rgba, 4) || !validInput(rgb, 3) || rgb.width != rgba.width ||
        rgb.height != rgba.height)
        return false;
    if (alpha &&
        (!validInput(*alpha, 1) || alpha->width != rgba.width || alpha->height != rgba.height))
        return false;
    for (int32_t y = 0; y < rgba.height; ++y) {
        const uint8_t* s = rgba.row(y);
        uint8_t* d = rgb.row(y);
        for (int32_t x = 0; x < rgba.width; ++x) {
            d[3 * x] = s[4 * x];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x + 2];
        }
        if (alpha) {
            uint8_t* a = alpha->row(y);
            for (int32_t x = 0; x < rgba.width; ++x)
                a[x] = s[4 * x + 3];
        }
    }
    return true;
}

} // namespace cvx::platform
