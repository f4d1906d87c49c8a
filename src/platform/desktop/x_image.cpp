// Screen capture and the conversion of X images to RGBA32.
#include "platform/desktop/x_image.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace cvx::platform {

namespace {

// One colour channel of a pixel value: where its bits are and how they become 8.
struct Channel {
    // The bits this channel occupies in the pixel. The operator reads them only as one unbroken
    // run, described by shift and bits.
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(uint32_t m) noexcept : mask(m) {
        // A channel without a mask keeps bits at 0, and the search for the lowest set bit below
        // would never end on zero.
        if (!m) return;
        // For the mask 0xF800 this stops at shift 11, and the next loop then counts 5 bits.
        while (!((m >> shift) & 1u))
            ++shift;
        while (bits < 32 && ((m >> (shift + bits)) & 1u))
            ++bits;
    }
    // The channel widened (bits repeated) or narrowed (top 8 bits kept) to 8 bits.
    uint8_t operator()(uint32_t pixel) const noexcept {
        if (!bits) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        // A 10-bit value of 1023 is shifted right by 2 and gives 255.
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t out = 0;
        // Copies of the value are laid down from the top bit, and the last is cut to fit. For the
        // 5-bit value 10110, the first copy goes in at shift 3 (10110000), the second is shifted
        // right by 2 (101), and the result is 10110101. Full intensity therefore becomes 255 at
        // any width.
        for (int filled = 0; filled < 8; filled += bits) {
            const int s = 8 - filled - bits;
            out |= s >= 0 ? v << s : v >> -s;
        }
        return static_cast<uint8_t>(out);
    }
};

// Builds the value one byte at a time, so the pixel needs no alignment. The bytes 12 34 (hex) give
// 0x1234 with msb set and 0x3412 without.
inline uint32_t readPixel(const uint8_t* p, int bytes, bool msb) noexcept {
    uint32_t v = 0;
    if (msb)
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[i];
    else
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | p[i];
    return v;
}

// The common case: 32-bit pixels, least significant byte first, 8-bit channels at red
// 16-23, green 8-15, blue 0-7.
void convertRow32(const uint8_t* s, uint8_t* d, int32_t width) noexcept {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, s + 4 * static_cast<std::size_t>(x), 4);
        // Red and blue change places, green stays and alpha is filled in: 0x00112233 becomes
        // 0xFF332211.
        const uint32_t out =
            ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | 0xFF000000u;
        std::memcpy(d + 4 * static_cast<std::size_t>(x), &out, 4);
    }
}

} // namespace

std::size_t xImageRowBytes(const XPixelFormat& f, int32_t width) noexcept {
    // A negative width has to be turned away here, before the cast to size_t makes it huge.
    if (width < 0 || (f.bitsPerPixel != 8 && f.bitsPerPixel != 16 && f.bitsPerPixel != 24 &&
                      f.bitsPerPixel != 32))
        return 0;
    if (f.scanlinePad != 8 && f.scanlinePad != 16 && f.scanlinePad != 32) return 0;
    const std::size_t bits = static_cast<std::size_t>(width) * f.bitsPerPixel;
    const std::size_t pad = static_cast<std::size_t>(f.scanlinePad);
    // Rounds up to a whole number of pad units. Five pixels of 24 bits are 120 bits, which with a
    // pad of 32 become 128 bits, or 16 bytes. A width of 0 also gives 0.
    return (bits + pad - 1) / pad * pad / 8;
}

bool convertXImage(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                   const XPixelFormat& f, uint8_t* dst) noexcept {
    // The caller must provide width * height * 4 bytes at dst, as its size is not passed in.
    if (!data || !dst || width < 1 || height < 1) return false;
    const std::size_t row = xImageRowBytes(f, width);
    // Dividing avoids an overflow that row * height could have. With 100 bytes and rows of 16, six
    // rows fit and a height of 7 is refused.
    if (!row || size / row < static_cast<std::size_t>(height)) return false;
    if (f.indexed && (!f.palette || f.paletteSize == 0)) return false;
    const int bytes = f.bitsPerPixel / 8;
    const bool fast =
        !f.indexed && bytes == 4 &&
        (!f.msbFirst && f.redMask == 0xFF0000u && f.greenMask == 0xFF00u && f.blueMask == 0xFFu);
    const Channel r(f.redMask), g(f.greenMask), b(f.blueMask);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = data + row * static_cast<std::size_t>(y);
        // Output rows are packed with no padding, while source rows advance by the padded row
        // size.
        uint8_t* d = dst + static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(y);
        if (fast) {
            convertRow32(s, d, width);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, d += 4) {
            const uint32_t p =
                readPixel(s + static_cast<std::size_t>(x) * bytes, bytes, f.msbFirst);
            if (f.indexed) {
                // An index past the end of the palette gives black instead of reading outside it.
                const uint32_t c = p < f.paletteSize ? f.palette[p] : 0;
                d[0] = static_cast<uint8_t>(c >> 16);
                d[1] = static_cast<uint8_t>(c >> 8);
                d[2] = static_cast<uint8_t>(c);
            } else {
                d[0] = r(p);
                d[1] = g(p);
                d[2] = b(p);
            }
            d[3] = 255;
        }
    }
    return true;
}

namespace {

// XCB replies are allocated with malloc and belong to the caller, so they must go to free, not
// delete.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Searches each depth's visuals for the root's own. The result points into the connection's setup
// data, so it must not be freed and is valid only while the connection is open.
const xcb_visualtype_t* rootVisual(const xcb_screen_t* screen) noexcept {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem;
         xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
             xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) return v.data;
    return nullptr;
}

} // namespace

bool captureRoot(const XConnection& x, RGBASink& target) noexcept {
    if (!x) return false;
    xcb_connection_t* c = x.get();
    const xcb_screen_t* screen = x.screen();
    const xcb_visualtype_t* visual = rootVisual(screen);
    if (!visual) return false;
    XPixelFormat f;
    bool found = false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The depth and the stored pixel size are separate things: depth 24, for example, is commonly
    // stored in 32 bits. The server's format list gives the size and row padding for the root's
    // depth.
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem;
         xcb_format_next(&it))
        if (it.data->depth == screen->root_depth) {
            f.bitsPerPixel = it.data->bits_per_pixel;
            f.scanlinePad = it.data->scanline_pad;
            found = true;
        }
    if (!found) return false;
    f.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    f.redMask = visual->red_mask;
    f.greenMask = visual->green_mask;
    f.blueMask = visual->blue_mask;

    // Declared outside the branch because f.palette points into it until the conversion at the
    // end.
    std::vector<uint32_t> palette;
    const uint8_t cls = visual->_class;
    if (cls != XCB_VISUAL_CLASS_TRUE_COLOR && cls != XCB_VISUAL_CLASS_DIRECT_COLOR) {
        // Colormapped visuals: read every entry of the default colormap.
        if (f.bitsPerPixel != 8) return false;
        // A visual reporting no entries is treated as having 256, the range of an 8-bit pixel.
        const uint32_t entries = visual->colormap_entries ? visual->colormap_entries : 256;
        // The vectors can throw, and this function is noexcept, so a failed allocation is turned
        // into false here.
        try {
            std::vector<uint32_t> pixels(entries);
            for (uint32_t i = 0; i < entries; ++i)
                pixels[i] = i;
            Reply<xcb_query_colors_reply_t> colours(xcb_query_colors_reply(
                c, xcb_query_colors(c, screen->default_colormap, entries, pixels.data()), nullptr));
            if (!colours) return false;
            const xcb_rgb_t* rgb = xcb_query_colors_colors(colours.get());
            const int n = xcb_query_colors_colors_length(colours.get());
            palette.resize(static_cast<std::size_t>(n));
            // The server's colours have 16 bits per channel. The top 8 of each are packed as
            // 0xRRGGBB, the layout convertXImage unpacks.
            for (int i = 0; i < n; ++i)
                palette[static_cast<std::size_t>(i)] =
                    static_cast<uint32_t>(rgb[i].red >> 8) << 16 |
                    static_cast<uint32_t>(rgb[i].green >> 8) << 8 |
                    static_cast<uint32_t>(rgb[i].blue >> 8);
        } catch (...) {
            return false;
        }
        f.indexed = true;
        f.palette = palette.data();
        f.paletteSize = static_cast<uint32_t>(palette.size());
    }

    const int32_t w = screen->width_in_pixels, h = screen->height_in_pixels;
    // The all-ones plane mask asks for every bit plane of the root.
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                            nullptr));
    if (!image) return false;
    // Memory is requested only once the image has arrived, so a refused capture never calls
    // allocate.
    uint8_t* dst = target.allocate(w, h);
    if (!dst) return false;
    return convertXImage(xcb_get_image_data(image.get()),
                         static_cast<std::size_t>(xcb_get_image_data_length(image.get())), w, h, f,
                         dst);
}

} // namespace cvx::platform
