// Image files: reading, writing by extension and the stored resolution.
#include "io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/state.h"
#include "io/replace_file.h"
#include "io/resample_fit.h"
#include "io/transfer_image.h"
#include "platform/imaging/codecs.h"

namespace cvx::io {

using platform::ByteVector;
using platform::ConstImageView;
using platform::ImageSource;
using platform::OwnedImage;

namespace {

// A null codec counts as no metafile, so content that no codec claims goes on to the raster
// readers, which then decide whether it can be read.
bool isMetafile(const platform::Codec* c) noexcept {
    return c && c->render;
}

// The brush colour as a packed background: red bits 0-7, green 8-15, blue 16-23, each the
// high byte of its 16-bit channel.
uint32_t metafileBackground() noexcept {
    // The shifts keep the high byte of each channel: 0xFF00, 0x8000 and 0x0000 become 255, 128 and
    // 0, packed as 0x0080FF.
    const uint16_t* c = state().brush.color;
    return static_cast<uint32_t>(c[0] >> 8) | static_cast<uint32_t>(c[1] >> 8) << 8 |
           static_cast<uint32_t>(c[2] >> 8) << 16;
}

// The picture's size for metafile rendering (0 x 0 without a picture: own bounds).
void pictureSize(int32_t& w, int32_t& h) noexcept {
    const PictureState& p = state().picture;
    w = p.exists ? p.width : 0;
    h = p.exists ? p.height : 0;
}

// Both file readers render through here, so the same metafile comes out differently once the
// picture's size or the brush colour changes.
OwnedImage renderMetafile(const ImageSource& src) noexcept {
    int32_t w = 0, h = 0;
    pictureSize(w, h);
    return platform::readMetafile(src.bytes(), w, h, metafileBackground());
}

// The resolution a writer stores: dpi when it is 1..65535, else 0 (none).
uint32_t storedDpi(int32_t dpi) noexcept {
    return (dpi >= 1 && dpi <= 65535) ? static_cast<uint32_t>(dpi) : 0;
}

// Reads a raster file for a thumbnail or web picture and drops its alpha (colours stay as
// stored). Empty when the file cannot be opened or read.
OwnedImage readAsRGB(const char* path) noexcept {
    ImageSource src;
    if (!src.openFile(path)) return {};
    return platform::readImageToRGB(src.bytes());
}

// `rgb` at w x h (shrinkOrResize).
OwnedImage resampleRGB(const OwnedImage& rgb, int32_t w, int32_t h) {
    OwnedImage out = OwnedImage::allocate(w, h, 3);
    // Two kinds of failure leave here differently: missing memory throws, while a resampler that
    // refuses returns an empty image, which the callers test before encoding.
    if (out.empty()) throw std::bad_alloc();
    if (!shrinkOrResize(rgb.view(), out.view())) return {};
    return out;
}

// Copies a file into `dst` as packed RGB24 (bpp 3) or RGBA32 (bpp 4) when it reads as exactly
// w x h pixels (metafiles rendered as readFromFile renders them, with alpha 255).
int32_t readSizedFile(uint8_t* dst, int32_t w, int32_t h, const char* path, int32_t bpp) noexcept {
    if (!dst || w < 1 || h < 1) return 0;
    ImageSource src;
    if (!src.openFile(path)) return 0;
    const bool metafile = isMetafile(src.codec());
    const OwnedImage image = metafile   ? renderMetafile(src)
                             : bpp == 3 ? platform::readImageToRGB(src.bytes())
                                        : platform::readImageToRGBA(src.bytes());
    // Everything that can fail on the source is checked before the first write to dst, so a file
    // of another size leaves the caller's buffer alone.
    if (image.empty() || image.width() != w || image.height() != h) return 0;
    // Only a rendered metafile gets here with a different depth: it always has 3 bytes a pixel, so
    // a request for 4 has to be expanded. Raster files were already decoded at the requested
    // depth.
    if (image.bytesPerPixel() != bpp)
        return platform::rgbToRGBA(image.view(), {dst, w, h, 4, static_cast<std::ptrdiff_t>(w) * 4})
                   ? 1
                   : 0;
    std::memcpy(dst, image.data(), image.bytes());
    return 1;
}

} // namespace

// The longer side becomes 100 and the other follows the ratio, truncated: 400 x 300 gives 100 x
// 75. Smaller pictures are enlarged to the box, so 50 x 20 gives 100 x 40. Both sides must be at
// least 1 because they are divisors.
void thumbnailSize(int32_t w, int32_t h, int32_t& tw, int32_t& th) noexcept {
    constexpr double kBox = 100;
    if (w > h) {
        tw = 100;
        th = static_cast<int32_t>(kBox / w * h);
    } else {
        tw = static_cast<int32_t>(kBox / h * w);
        th = 100;
    }
    // Very long pictures truncate to nothing: 1000 x 5 gives a height of 0.5, hence 0, which could
    // not be allocated as an image.
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
}

// Comparing the two ratios finds the side that hits the box first, and only that side is tested.
// In an 800 x 800 box, 1600 x 900 is limited by width and gives 800 x 450; 400 x 1600 is limited
// by height and gives 200 x 800. On false, tw and th are not set.
bool webPicSize(int32_t w, int32_t h, int32_t maxW, int32_t maxH, int32_t& tw,
                int32_t& th) noexcept {
    if (w < 1 || h < 1 || maxW < 1 || maxH < 1) return false;
    const float imageRatio = static_cast<float>(w) / static_cast<float>(h);
    const float boxRatio = static_cast<float>(maxW) / static_cast<float>(maxH);
    tw = w;
    th = h;
    if (imageRatio < boxRatio) { // relatively taller than the box
        // A picture relatively taller than the box that fits by height also fits by width, so it
        // keeps its size without a second test.
        if (h > maxH) {
            tw = static_cast<int32_t>(static_cast<double>(maxH) / h * w);
            th = maxH;
        }
    } else if (w > maxW) {
        tw = maxW;
        th = static_cast<int32_t>(static_cast<double>(maxW) / w * h);
    }
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
    return true;
}

// The thumbnail is decoded, resampled and encoded entirely in memory; dst is touched only by the
// final replaceFile, so any earlier return leaves an existing thumbnail in place.
void makeThumbnail(const char* src, const char* dst) {
    if (!dst || !*dst) return;
    OwnedImage rgb = readAsRGB(src);
    if (rgb.empty()) return;
    int32_t tw = 0, th = 0;
    thumbnailSize(rgb.width(), rgb.height(), tw, th);
    OwnedImage thumb = resampleRGB(rgb, tw, th);
    ByteVector encoded;
    if (thumb.empty() || !platform::writeBMP(thumb.view(), 0, encoded)) return;
    replaceFile(dst, encoded);
}

void makeWebPic(const char* src, const char* dst, int32_t maxW, int32_t maxH) {
    if (!dst || !*dst || maxW < 1 || maxH < 1) return;
    OwnedImage rgb = readAsRGB(src);
    if (rgb.empty()) return;
    int32_t tw = 0, th = 0;
    if (!webPicSize(rgb.width(), rgb.height(), maxW, maxH, tw, th)) return;
    OwnedImage pic = resampleRGB(rgb, tw, th);
    ByteVector encoded;
    if (pic.empty() || !platform::writeJPEG(pic.view(), platform::kJpegQuality, 0, encoded)) return;
    replaceFile(dst, encoded);
}

uint8_t readFromFile(const char* path) noexcept {
    ImageSource src;
    if (!src.openFile(path)) return 0;
    if (isMetafile(src.codec())) {
        OwnedImage rgb = renderMetafile(src);
        // The rendered pixels stand on their own, so the source is released before the second,
        // larger buffer is allocated.
        src.close();
        // The empty test must come first: createNewRGBA frees the old transfer image at once, and
        // a failed rendering would otherwise lose it.
        if (rgb.empty() || !createNewRGBA(rgb.width(), rgb.height())) return 0;
        platform::rgbToRGBA(rgb.view(), {newRGBAPixels(), rgb.width(), rgb.height(), 4,
                                         static_cast<std::ptrdiff_t>(rgb.width()) * 4});
        return 1;
    }
    // Decoded straight into the new transfer image's memory, which replaces the old one only
    // once the whole file has been read.
    NewRGBAStage stage;
    const bool decoded = platform::readImageToRGBA(src.bytes(), stage);
    // The commit is called even when decoding failed, because it also has to report a stage that
    // could not get its memory.
    return commitNewRGBA(stage, decoded) ? 1 : 0;
}

int32_t readFromFileRGB24(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept {
    return readSizedFile(dst, w, h, path, 3);
}

int32_t readFromFileRGBA32(uint8_t* dst, int32_t w, int32_t h, const char* path) noexcept {
    return readSizedFile(dst, w, h, path, 4);
}

// A row that can be read and written from both layouts yields 1 + 2 + 4 = 7. For a row out of
// range, flags keeps the value the caller gave it.
const char* formatAt(int32_t row, int32_t& flags) noexcept {
    const std::span<const platform::Codec> rows = platform::codecs();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
    const platform::Codec& c = rows[static_cast<std::size_t>(row)];
    flags = (c.read || c.render ? 1 : 0) | (c.writes & platform::kWritesRGB ? 2 : 0) |
            (c.writes & platform::kWritesRGBA ? 4 : 0);
    return c.extensions;
}

int32_t writeToFile(const uint8_t* src, int32_t w, int32_t h, const char* path, const char* ext,
                    int32_t dpi, bool rgba) noexcept {
    const int32_t bpp = rgba ? 4 : 3;
    // The writer is chosen from ext and the pixel depth alone; the ending of path plays no part.
    const platform::Codec* codec = platform::codecForExtension(ext, bpp);
    if (!codec || !src || w < 1 || h < 1 || !path || !*path) return 0;
    const ConstImageView image(src, w, h, bpp, static_cast<std::ptrdiff_t>(w) * bpp);
    // The function is noexcept, so an exception from growing the encoded bytes would end the
    // program if it were not turned into 0 here.
    try {
        ByteVector encoded;
        if (!codec->write(image, storedDpi(dpi), encoded)) return 0;
        return replaceFile(path, encoded) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The ranges include both ends and do not overlap: 149 and 151 both give 150, while 120 lies in
// none and falls back to 72.
int32_t snapResolution(double dpi) noexcept {
    static const struct {
        double lo, hi;
        int32_t value;
    } kSnaps[] = {{71, 73, 72},    {95, 97, 96},    {149, 151, 150}, {199, 201, 200},
                  {299, 301, 300}, {449, 451, 450}, {599, 601, 600}};
    for (const auto& s : kSnaps)
        if (dpi >= s.lo && dpi <= s.hi) return s.value;
    return 72;
}

int32_t dpiFromFile(const char* path) noexcept {
    ImageSource src;
    if (!src.openFile(path)) return 72;
    const platform::Codec* codec = src.codec();
    if (!codec || !codec->dims) return 72;
    platform::ImageDims dims;
    // The unit comes from the file and indexes a table below, so it is limited to 0..3 first.
    if (!codec->dims(src.bytes(), dims) || dims.unit < 0 || dims.unit > 3) return 72;
    // The truncation below widens each snap range upwards: 97.9 per inch becomes 97 and still
    // snaps to 96, whereas 98 does not.
    const double factor = codec->dotsPerInchByUnit[dims.unit];
    if (factor == 0) return 72;
    // Converted to inches first, then truncated (37.79 per centimetre is 96 per inch).
    return snapResolution(std::trunc(dims.resolution * factor));
}

// The path must not be null, since its length is taken at once. Data goes to a temporary name
// first, and path changes only in the rename at the end.
bool replaceFile(const char* path, std::span<const uint8_t> data) noexcept {
    static unsigned counter = 0;
    const std::size_t n = std::strlen(path);
    // The 48 extra bytes cover the longest suffix: two dots, up to 20 characters of process id, 10
    // of counter, ".part" and the terminator make 38.
    char* tmp = static_cast<char*>(std::malloc(n + 48));
    if (!tmp) return false;
    int fd = -1;
    // Only a name already in use is worth another attempt, and the counter changes it each time.
    // Other errors, such as a missing directory, would repeat and end the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        std::snprintf(tmp, n + 48, "%s.%ld.%u.part", path, static_cast<long>(::getpid()),
                      counter++);
        // O_EXCL makes the open fail on an existing file, so another writer's temporary file is
        // never overwritten.
        fd = ::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        std::free(tmp);
        return false;
    }
    struct stat old {};
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    bool ok = true;
    // A write may take only part of the data: if 4096 of 10000 bytes went out, the next round
    // starts at 4096. An interrupted call is simply repeated.
    for (std::size_t done = 0; ok && done < data.size();) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(w);
    }
    // The close stands on the left of && so that it runs even after a failed write. Its own
    // failure counts too, as some file systems report write errors only then.
    ok = (::close(fd) == 0) && ok;
    // The temporary file lies in the same directory as path, which lets rename swap it in as one
    // step.
    ok = ok && ::rename(tmp, path) == 0;
    if (!ok) ::unlink(tmp);
    std::free(tmp);
    return ok;
}

} // namespace cvx::io
