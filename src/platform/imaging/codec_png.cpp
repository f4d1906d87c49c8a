// PNG through libpng. libpng reports errors by longjmp, so every function that holds a
// setjmp point keeps no C++ object with a destructor: the state lives in a context struct
// owned by the caller, and memory is obtained through plain helper calls.
#include <png.h>

#include <csetjmp>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

// Decodes PNG bytes into a caller's sink, encodes an image view through libpng, and reads size and
// resolution by walking the chunks without libpng. The entry points create the libpng structs,
// pass a context to pngDecode or pngEncode and destroy the structs however that call ends. The
// byte callbacks get the same context back through the io pointer. An error raised while decoding
// or encoding jumps to the setjmp point in those two functions and so comes out as a plain false.
void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

struct PngReadContext {
    ByteSpan bytes;
    std::size_t pos = 0;
    const ReadLimits* limits = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    RGBASink* sink = nullptr;
    uint8_t* pixels = nullptr;
};

void pngReadBytes(png_structp png, png_bytep out, std::size_t n) {
    auto* c = static_cast<PngReadContext*>(png_get_io_ptr(png));
    // pos stays within the size, so the subtraction cannot wrap. With 100 bytes and pos 96, a
    // request for 8 fails because only 4 are left; png_error does not return, so the copy is not
    // reached.
    if (n > c->bytes.size() - c->pos) png_error(png, "truncated");
    std::memcpy(out, c->bytes.data() + c->pos, n);
    c->pos += n;
}

bool allocateInto(PngReadContext* c, png_uint_32 w, png_uint_32 h) noexcept {
    c->pixels = allocateRGBA(*c->sink, w, h, *c->limits);
    return c->pixels != nullptr;
}

bool pngDecode(PngReadContext* c) {
    // Returns a second time, with 1, when pngError jumps. Locals changed since then are
    // indeterminate, so this path uses none of them; the pixel pointer is kept in the context for
    // the same reason.
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_set_read_fn(c->png, c, pngReadBytes);
    png_set_user_limits(c->png, 0x7FFFFFFF, 0x7FFFFFFF);
    // By default libpng only warns about a bad checksum in an ancillary chunk; here it ends the
    // decode.
    png_set_crc_action(c->png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(c->png, c->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(c->png, c->info, &w, &h, &depth, &colourType, &interlace, nullptr, nullptr);
    if (!imageSizeAllowed(w, h, *c->limits)) return false;
    // A tRNS chunk counts as alpha because png_set_expand turns it into a real alpha channel,
    // which leaves no place for a filler byte.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(c->png, c->info, PNG_INFO_tRNS) != 0;
    // Together these steps bring each colour type to 4 bytes per pixel: an 8-bit grey 90 without
    // tRNS becomes 90 90 90, then 90 90 90 255.
    png_set_expand(c->png);
    png_set_strip_16(c->png); // keeps the high byte
    png_set_gray_to_rgb(c->png);
    if (!alpha) png_set_filler(c->png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    // Rows are laid out at w * 4 bytes, so a longer libpng row would overrun the buffer.
    if (png_get_rowbytes(c->png, c->info) != static_cast<std::size_t>(w) * 4) return false;
    if (!allocateInto(c, w, h)) return false;
    // An interlaced image takes several passes over the same rows, each adding pixels to what
    // earlier passes left there.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(c->png, c->pixels + static_cast<std::size_t>(y) * w * 4, nullptr);
    return true;
}

struct PngWriteContext {
    ByteVector* out = nullptr;
    ConstImageView image;
    uint32_t dpm = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool appendBytes(ByteVector& v, const uint8_t* p, std::size_t n) noexcept {
    try {
        // An exception must not travel through libpng's C frames, so it is turned into false here
        // and into a libpng error by pngWriteBytes.
        v.insert(v.end(), p, p + n);
        return true;
    } catch (...) {
        return false;
    }
}

void pngWriteBytes(png_structp png, png_bytep data, std::size_t n) {
    auto* c = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    if (!appendBytes(*c->out, data, n)) png_error(png, "out of memory");
}
// Bytes reach the vector at once; without this callback libpng would flush the io pointer as a
// stdio file.
void pngFlush(png_structp) {}

bool pngEncode(PngWriteContext* c) {
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_set_write_fn(c->png, c, pngWriteBytes, pngFlush);
    const bool rgba = c->image.bytesPerPixel == 4;
    png_set_IHDR(c->png, c->info, static_cast<png_uint_32>(c->image.width),
                 static_cast<png_uint_32>(c->image.height), 8,
                 rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (c->dpm) png_set_pHYs(c->png, c->info, c->dpm, c->dpm, PNG_RESOLUTION_METER);
    png_write_info(c->png, c->info);
    for (int32_t y = 0; y < c->image.height; ++y)
        png_write_row(c->png, c->image.row(y));
    png_write_end(c->png, c->info);
    return true;
}

} // namespace

bool readPNG(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    PngReadContext c;
    c.bytes = b;
    c.limits = &limits;
    c.sink = &sink;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!c.png) return false;
    c.info = png_create_info_struct(c.png);
    const bool ok = c.info && pngDecode(&c);
    png_destroy_read_struct(&c.png, c.info ? &c.info : nullptr, nullptr);
    return ok;
}

} // namespace detail

using namespace detail;

bool writePNG(const ConstImageView& image, uint32_t dotsPerMetre, ByteVector& out) noexcept {
    out.clear();
    if (!validImage(image) || (image.bytesPerPixel != 3 && image.bytesPerPixel != 4)) return false;
    PngWriteContext c;
    c.out = &out;
    c.image = image;
    c.dpm = dotsPerMetre;
    c.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!c.png) return false;
    c.info = png_create_info_struct(c.png);
    const bool ok = c.info && pngEncode(&c);
    png_destroy_write_struct(&c.png, c.info ? &c.info : nullptr);
    // The swap also frees the capacity of a half-written file, which clear() would keep.
    if (!ok) ByteVector().swap(out);
    return ok;
}

bool getPNGDims(ByteSpan b, ImageDims& out) noexcept {
    if (b.size() < 8 || std::memcmp(b.data(), kPngSignature, 8) != 0) return false;
    ByteReader r(b, 8);
    ImageDims d;
    bool first = true;
    while (r.ok()) {
        const uint32_t length = r.u32be();
        const uint32_t type = r.u32be();
        // The 4 extra bytes are the chunk's CRC, which is stepped over without being verified.
        if (!r.ok() || length > 0x7FFFFFFF || !r.has(std::size_t(length) + 4)) return false;
        ByteReader chunk(ByteSpan(r.here(), length));
        if (first) {
            if (type != 0x49484452u || length < 13) return false; // IHDR first
            d.width = static_cast<int32_t>(chunk.u32be());
            d.height = static_cast<int32_t>(chunk.u32be());
            first = false;
        } else if (type == 0x70485973u && length >= 9) { // pHYs
            const uint32_t x = chunk.u32be();
            chunk.u32be();
            const uint8_t unit = chunk.u8();
            // Unit 1 is the metre; otherwise pHYs gives only an aspect ratio and the resolution is
            // left unset.
            if (unit == 1) {
                d.resolution = x;
                d.unit = 1;
            }
        } else if (type == 0x49444154u || type == 0x49454E44u) { // IDAT or IEND
            break;
        }
        r.skip(std::size_t(length) + 4);
    }
    if (first) return false;
    out = d;
    return true;
}

namespace detail {

bool looksLikePNG(ByteSpan b) noexcept {
    return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0;
}

bool encodePNG(const ConstImageView& image, uint32_t dotsPerInch, ByteVector& out) noexcept {
    return writePNG(image, dotsPerMetre(dotsPerInch), out);
}

} // namespace detail

} // namespace cvx::platform
