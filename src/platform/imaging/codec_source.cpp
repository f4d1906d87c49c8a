// File sources, the reading dispatcher and pixel-format conversions.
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

// An RGBA image, an RGB image and, where given, an alpha plane, all of one size.
template <class Plane>
bool rgbAlphaFit(const ConstImageView& rgba, const ConstImageView& rgb,
                 const Plane* alpha) noexcept {
    // All planes are checked before the callers write a pixel, so a mismatch leaves the targets
    // untouched. A null alpha is accepted and means that there is no such plane.
    if (!validInput(rgba, 4) || !validInput(rgb, 3) || rgb.width != rgba.width ||
        rgb.height != rgba.height)
        return false;
    return !alpha ||
           (validInput(*alpha, 1) && alpha->width == rgba.width && alpha->height == rgba.height);
}

} // namespace

bool ImageSource::openFile(const char* path) noexcept {
    // Closing first means that a failed open leaves the source empty instead of still showing the
    // previous image.
    close();
    if (!path || !*path) return false;
    // Non-blocking so that a FIFO or device cannot stall the open; only regular files are read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
    const std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0;
    // An empty file opens successfully with an empty view and no allocation.
    if (ok && size > 0) {
        owned_.reset(new (std::nothrow) uint8_t[size]); // every byte is read below
        ok = owned_ != nullptr;
    }
    std::size_t got = 0;
    // A read may deliver fewer bytes than asked, so the loop continues from got. End of file
    // before size bytes, as when the file shrinks meanwhile, counts as failure; bytes appended
    // after fstat are not read.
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
    // Only the view is stored, so the caller's bytes must outlive their use through this source.
    view_ = bytes;
    open_ = true;
}

const Codec* ImageSource::codec() const noexcept {
    return open_ ? recognise(view_) : nullptr;
}

void ImageSource::close() noexcept {
    owned_.reset();
    view_ = {};
    open_ = false;
}

bool readImageToRGBA(ByteSpan b, RGBASink& sink, const ReadLimits& limits) noexcept {
    const Codec* codec = recognise(b);
    // Formats whose table row has no read function, such as EMF and WMF, are recognised but still
    // give false here.
    return codec && codec->read && codec->read(b, limits, sink);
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
    // Alpha is dropped, not blended: a half-transparent pure red comes out as full red.
    if (rgb.empty() || !splitRGBAToRGBPlusA(rgba.view(), rgb.view(), nullptr)) return {};
    return rgb;
}

OwnedImage readImageFileToRGBA(const char* path, const ReadLimits& limits) noexcept {
    ImageSource src;
    if (!src.openFile(path)) return {};
    // The source owns the file's bytes until this function returns, so decoding has to finish
    // within this statement.
    return readImageToRGBA(src.bytes(), limits);
}

bool rgbToRGBA(const ConstImageView& rgb, const ImageView& rgba) noexcept {
    // With no alpha plane, the fill value of 255 makes each pixel opaque.
    return combineRGBAndAToRGBA(rgb, nullptr, rgba, 255);
}

bool splitRGBAToRGBPlusA(const ConstImageView& rgba, const ImageView& rgb,
                         const ImageView* alpha) noexcept {
    if (!rgbAlphaFit(rgba, rgb, alpha)) return false;
    for (int32_t y = 0; y < rgba.height; ++y) {
        const uint8_t* s = rgba.row(y);
        uint8_t* d = rgb.row(y);
        for (int32_t x = 0; x < rgba.width; ++x) {
            d[3 * x] = s[4 * x];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x + 2];
        }
        // Alpha gets its own loop over the row, so a null plane costs one test per row.
        if (alpha) {
            uint8_t* a = alpha->row(y);
            for (int32_t x = 0; x < rgba.width; ++x)
                a[x] = s[4 * x + 3];
        }
    }
    return true;
}

bool combineRGBAndAToRGBA(const ConstImageView& rgb, const ConstImageView* alpha,
                          const ImageView& rgba, uint8_t fill) noexcept {
    if (!rgbAlphaFit(rgba, rgb, alpha)) return false;
    for (int32_t y = 0; y < rgba.height; ++y) {
        const uint8_t* s = rgb.row(y);
        const uint8_t* a = alpha ? alpha->row(y) : nullptr;
        uint8_t* d = rgba.row(y);
        for (int32_t x = 0; x < rgba.width; ++x) {
            d[4 * x] = s[3 * x];
            d[4 * x + 1] = s[3 * x + 1];
            d[4 * x + 2] = s[3 * x + 2];
            // The fill applies only without an alpha plane: rgb 10 20 30 with fill 128 gives 10 20
            // 30 128, while a plane holding 7 gives 10 20 30 7.
            d[4 * x + 3] = a ? a[x] : fill;
        }
    }
    return true;
}

} // namespace cvx::platform
