// JPEG through libjpeg-turbo. Fatal errors and the warnings that mean damaged data
// (premature end, corrupt entropy data, stray bytes inside scan data) longjmp out of the codec
// into functions that hold no C++ object with a destructor; other warnings are ignored and
// nothing is printed. Pictures keep their stored orientation (no EXIF rotation).
#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

// Highest scan number the progress callback accepts; scan 501 ends the read.
constexpr int kMaxScans = 500;

// mgr must stay the first member: libjpeg hands back a pointer to it, and jpegErrorExit casts that
// to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of jpegDecode or
// jpegEncode, which must still be running.
[[noreturn]] void jpegErrorExit(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// Stray bytes before a marker are harmless between segments (some writers leave a few before
// a table or application marker); before a restart marker or the end of the image they are
// scan data the decoder could not use, that is damage.
bool strayBytesInScanData(j_common_ptr c) {
    // For this warning libjpeg puts the number of skipped bytes in i[0] and the marker that
    // follows them in i[1]. 0xD0 to 0xD7 are the restart markers and 0xD9 is the end of the image.
    const int marker = c->err->msg_parm.i[1];
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0xD9;
}

// Warnings that say the data is damaged fail the read; the rest are ignored.
void jpegEmit(j_common_ptr c, int level) {
    if (level >= 0) return; // trace messages
    switch (c->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        if (strayBytesInScanData(c)) jpegErrorExit(c);
        break;
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_TOO_MUCH_DATA:
        // Does not fall into default, because jpegErrorExit does not return.
        jpegErrorExit(c);
    default:
        break;
    }
}
// Replaces libjpeg's default, which writes the message to stderr.
void jpegOutput(j_common_ptr) {}

// A progressive file can hold many scans, each costing another pass over the coefficients, so a
// small file could otherwise demand a great deal of work.
void jpegProgress(j_common_ptr c) {
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans)
        jpegErrorExit(c);
}

// jpeg_std_error fills the whole manager with defaults, so it has to run before the overrides.
void setUpErrors(JpegError& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = jpegErrorExit;
    e.mgr.emit_message = jpegEmit;
    e.mgr.output_message = jpegOutput;
}

// State of one read, owned by readJPEG's frame rather than jpegDecode's. After a longjmp, changed
// locals of the function that called setjmp are not reliable, while data reached through this
// pointer is.
struct JpegReadContext {
    ByteSpan bytes;
    const ReadLimits* limits = nullptr;
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    RGBASink* sink = nullptr;
    uint8_t* pixels = nullptr;
};

// A separate noexcept function, so that no exception can pass through jpegDecode.
bool allocateInto(JpegReadContext* c, JDIMENSION w, JDIMENSION h) noexcept {
    c->pixels = allocateRGBA(*c->sink, w, h, *c->limits);
    return c->pixels != nullptr;
}

// CMYK (stored inverted when an APP14 marker says so) to RGB, alpha 255, in place.
void cmykToRGBA(uint8_t* p, std::size_t pixels, bool inverted) noexcept {
    // Computes a * b / 255 rounded, without a division. For 55 * 100, t is 5628, and (21 + 5628)
    // >> 8 gives 22.
    auto mul255 = [](int a, int b) {
        const int t = a * b + 128;
        return ((t >> 8) + t) >> 8;
    };
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const int nk = 255 - k;
        // Equals (255 - c) * (255 - k) / 255. With c 55 and k 155, nk is 100 and the result is 100
        // - 22 = 78. It cannot go below zero, as the product term is at most nk.
        p[0] = static_cast<uint8_t>(nk - mul255(c, nk));
        p[1] = static_cast<uint8_t>(nk - mul255(m, nk));
        p[2] = static_cast<uint8_t>(nk - mul255(y, nk));
        p[3] = 255;
    }
}

// Holds only plain values, because a longjmp back into it runs no destructors. It returns without
// cleaning up on failure; readJPEG destroys the decompressor on both paths.
bool jpegDecode(JpegReadContext* c) {
    // Must come before the first libjpeg call, since any of them may jump here.
    if (setjmp(c->err.jump)) return false;
    jpeg_create_decompress(&c->cinfo);
    c->cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
    c->progress.progress_monitor = jpegProgress;
    c->cinfo.progress = &c->progress;
    // The source reads straight from the caller's bytes without copying, so they must stay valid
    // until decoding ends.
    jpeg_mem_src(&c->cinfo, c->bytes.data(), static_cast<unsigned long>(c->bytes.size()));
    if (jpeg_read_header(&c->cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // Checked before jpeg_start_decompress, which allocates working buffers according to the
    // dimensions.
    if (!imageSizeAllowed(c->cinfo.image_width, c->cinfo.image_height, *c->limits)) return false;
    const bool cmyk =
        c->cinfo.jpeg_color_space == JCS_CMYK || c->cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg can turn YCCK into CMYK but not CMYK into RGB, so that last step is left to
    // cmykToRGBA. Both output formats take four bytes per pixel, which allows decoding directly
    // into the final buffer. JCS_EXT_RGBA sets alpha to 255.
    c->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&c->cinfo);
    const JDIMENSION w = c->cinfo.output_width, h = c->cinfo.output_height;
    if (c->cinfo.output_components != 4 || !allocateInto(c, w, h)) return false;
    while (c->cinfo.output_scanline < h) {
        JSAMPROW row = c->pixels + static_cast<std::size_t>(c->cinfo.output_scanline) * w * 4;
        if (jpeg_read_scanlines(&c->cinfo, &row, 1) != 1) return false;
    }
    // Reads on to the end marker, so damage after the last row can still fail the read although
    // the pixels are complete.
    jpeg_finish_decompress(&c->cinfo);
    if (cmyk) cmykToRGBA(c->pixels, static_cast<std::size_t>(w) * h, c->cinfo.saw_Adobe_marker);
    return true;
}

constexpr std::size_t kChunk = 1 << 16;

struct JpegWriteContext {
    ByteVector* out = nullptr;
    ConstImageView image;
    int quality = 75;
    uint32_t dpi = 0;
    jpeg_compress_struct cinfo;
    JpegError err;
    jpeg_destination_mgr dest;
};

// The resize may move the buffer, so callers must set next_output_byte again afterwards.
bool growOutput(JpegWriteContext* c) noexcept {
    try {
        c->out->resize(c->out->size() + kChunk);
        return true;
    } catch (...) {
        return false;
    }
}

JpegWriteContext* contextOf(j_compress_ptr cinfo) {
    return static_cast<JpegWriteContext*>(cinfo->client_data);
}

void destInit(j_compress_ptr cinfo) {
    JpegWriteContext* c = contextOf(cinfo);
    if (!growOutput(c)) jpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
    // writeJPEG has cleared the vector, so the whole of it is the new chunk.
    c->dest.next_output_byte = c->out->data();
    c->dest.free_in_buffer = c->out->size();
}
boolean destEmpty(j_compress_ptr cinfo) {
    JpegWriteContext* c = contextOf(cinfo);
    // libjpeg calls this when the buffer is full and expects free_in_buffer to be ignored, so the
    // full old size counts as used.
    const std::size_t used = c->out->size();
    if (!growOutput(c)) jpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
    c->dest.next_output_byte = c->out->data() + used;
    c->dest.free_in_buffer = c->out->size() - used;
    return TRUE;
}
void destTerm(j_compress_ptr cinfo) {
    JpegWriteContext* c = contextOf(cinfo);
    // Cuts off the unused tail of the last chunk: 65536 bytes with 60000 free leaves 5536.
    c->out->resize(c->out->size() - c->dest.free_in_buffer);
}

bool jpegEncode(JpegWriteContext* c) {
    if (setjmp(c->err.jump)) return false;
    jpeg_create_compress(&c->cinfo);
    c->cinfo.client_data = c;
    c->dest.init_destination = destInit;
    c->dest.empty_output_buffer = destEmpty;
    c->dest.term_destination = destTerm;
    c->cinfo.dest = &c->dest;
    c->cinfo.image_width = static_cast<JDIMENSION>(c->image.width);
    c->cinfo.image_height = static_cast<JDIMENSION>(c->image.height);
    c->cinfo.input_components = 3;
    c->cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and resets quality and density, so both are set
    // after it.
    jpeg_set_defaults(&c->cinfo);
    jpeg_set_quality(&c->cinfo, c->quality, TRUE);
    // The density field has 16 bits; a value outside the range, such as 0, leaves the library's
    // default without a unit. Unit 1 means dots per inch.
    if (c->dpi >= 1 && c->dpi <= 65535) {
        c->cinfo.density_unit = 1;
        c->cinfo.X_density = static_cast<UINT16>(c->dpi);
        c->cinfo.Y_density = static_cast<UINT16>(c->dpi);
    }
    jpeg_start_compress(&c->cinfo, TRUE);
    while (c->cinfo.next_scanline < c->cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(c->image.row(static_cast<int32_t>(c->cinfo.next_scanline)));
        jpeg_write_scanlines(&c->cinfo, &row, 1);
    }
    jpeg_finish_compress(&c->cinfo);
    return true;
}

} // namespace

bool readJPEG(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    // jpeg_mem_src takes an unsigned long, which has only 32 bits on some platforms.
    if (b.empty() || b.size() > 0xFFFFFFFFull) return false;
    // The braces zero cinfo, so jpeg_destroy_decompress finds a null memory manager and does
    // nothing if creation failed early.
    JpegReadContext c{};
    c.bytes = b;
    c.limits = &limits;
    c.sink = &sink;
    setUpErrors(c.err);
    c.cinfo.err = &c.err.mgr;
    const bool ok = jpegDecode(&c);
    jpeg_destroy_decompress(&c.cinfo);
    return ok;
}

} // namespace detail

using namespace detail;

bool writeJPEG(const ConstImageView& rgb, int quality, uint32_t dotsPerInch,
               ByteVector& out) noexcept {
    out.clear();
    // 65500 is libjpeg's own limit for either side.
    if (!validInput(rgb, 3) || rgb.width > 65500 || rgb.height > 65500) return false;
    JpegWriteContext c{};
    c.out = &out;
    c.image = rgb;
    c.quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    c.dpi = dotsPerInch;
    setUpErrors(c.err);
    c.cinfo.err = &c.err.mgr;
    const bool ok = jpegEncode(&c);
    jpeg_destroy_compress(&c.cinfo);
    if (!ok) ByteVector().swap(out);
    return ok;
}

// Walks the marker segments up to the first frame header without decoding anything. out is
// assigned only on success, and resolution and unit are filled in only if a JFIF segment came
// earlier.
bool getJPGDims(ByteSpan b, ImageDims& out) noexcept {
    ByteReader r(b);
    if (r.u8() != 0xFF || r.u8() != 0xD8) return false;
    ImageDims d;
    bool jfifSeen = false;
    while (r.ok()) {
        uint8_t marker = r.u8();
        if (marker != 0xFF) return false;
        while (marker == 0xFF && r.ok())
            marker = r.u8(); // fill bytes
        if (!r.ok()) return false;
        // These markers stand alone, with no length field after them.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        if (marker == 0xD9 || marker == 0xDA) return false; // no frame header before the data
        const uint16_t length = r.u16be();
        if (!r.ok() || length < 2 || !r.has(length - 2u)) return false;
        // The length includes its own two bytes. Fields are read through a separate reader, so r
        // stays at the start of the payload and the skip below is right however much was read.
        ByteReader seg(ByteSpan(r.here(), length - 2u));
        if (marker == 0xE0 && !jfifSeen && length >= 16) {
            uint8_t id[5];
            for (auto& ch : id)
                ch = seg.u8();
            // Five bytes are compared, so the terminating zero of the identifier is checked too.
            if (std::memcmp(id, "JFIF", 5) == 0) {
                jfifSeen = true;
                seg.u16be(); // version
                const uint8_t units = seg.u8();
                const uint16_t xd = seg.u16be();
                // The vertical density is passed over; only the horizontal one is reported.
                seg.u16be();
                d.unit = units;
                d.resolution = xd;
            }
        } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            seg.u8(); // precision
            // The frame header stores height before width. The markers 0xC4, 0xC8 and 0xCC lie in
            // the same range but are not frame headers, hence their exclusion above.
            d.height = seg.u16be();
            d.width = seg.u16be();
            if (!seg.ok()) return false;
            out = d;
            return true;
        }
        r.skip(length - 2u);
    }
    return false;
}

namespace detail {

bool looksLikeJPEG(ByteSpan b) noexcept {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool encodeJPEG(const ConstImageView& rgb, uint32_t dotsPerInch, ByteVector& out) noexcept {
    return writeJPEG(rgb, kJpegQuality, dotsPerInch, out);
}

} // namespace detail

} // namespace cvx::platform
