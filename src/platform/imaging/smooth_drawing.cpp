// Anti-aliased ellipse coverage (cairo) and text (pango over cairo, fontconfig's DejaVu Sans).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/imaging/drawing.h"

namespace cvx::platform {
namespace {

// cairo works in 24.8 fixed point: geometry farther than this from the surface cannot be
// placed exactly, so such shapes take the exact pixel-centre rule instead of coverage.
constexpr double kCairoReach = 1 << 22;

// Owns an A8 surface, one coverage byte per pixel starting at zero, and its drawing context. `cr`
// stays null unless both were made, so ok() must be checked before drawing or reading rows.
struct Surface {
    cairo_surface_t* s = nullptr;
    cairo_t* cr = nullptr;
    Surface(int32_t w, int32_t h) noexcept {
        s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        // cairo reports failure through an error surface rather than a null pointer, so the status
        // has to be asked. `s` is still released by the destructor.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return;
        cr = cairo_create(s);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cr = nullptr;
        }
    }
    ~Surface() {
        if (cr) cairo_destroy(cr);
        if (s) cairo_surface_destroy(s);
    }
    bool ok() const noexcept { return cr != nullptr; }
    // Rows are `stride` bytes apart, which may be more than the width because cairo pads them. The
    // surface must be flushed before its bytes are read.
    const uint8_t* row(int32_t y) const noexcept {
        return cairo_image_surface_get_data(s) +
               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    }
};

// Lays colour c with alpha A (0..1) over the straight-alpha pixel p.
void over(uint8_t* p, const uint8_t c[3], double A) noexcept {
    // With A = 0.5, c = 200 and an opaque p = 100, ad is 1, a is 1 and the result is 0.5 * 200 +
    // 0.5 * 100 = 150. Over a fully transparent pixel ad is 0, so the old colour drops out.
    const double ad = p[3] / 255.0;
    const double a = A + ad * (1.0 - A);
    // Both alphas are zero here; the pixel stays as it is and the division by `a` is avoided.
    if (a <= 0.0) return;
    for (int k = 0; k < 3; ++k)
        p[k] = detail::roundByte((A * c[k] + ad * (1.0 - A) * p[k]) / a);
    p[3] = detail::roundByte(255.0 * a);
}

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // ASCII passes through. The rest become two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
        // 0x29 = 0xA9.
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

} // namespace

namespace detail {

// Renders the ellipse as a coverage mask over just its visible box, then blends the colour through
// that mask. The image must have four bytes per pixel; the low byte of `colour` goes to byte 0 and
// its top byte is the alpha. Returns false only when the mask cannot be made, with the image
// untouched.
bool drawEllipseCoverage(const ImageView& image, uint32_t colour, int32_t cx, int32_t cy,
                         int32_t rx, int32_t ry, double opacity) noexcept {
    // The box has a spare pixel on each side, and its end is exclusive. For cx = 10 and rx = 3 the
    // shape spans 7.0 to 14.0 and the box is 6 to 15 before clipping. The 64-bit sums keep extreme
    // coordinates from overflowing.
    const int64_t x0 = std::max<int64_t>(0, int64_t{cx} - rx - 1);
    const int64_t x1 = std::min<int64_t>(image.width, int64_t{cx} + rx + 2);
    const int64_t y0 = std::max<int64_t>(0, int64_t{cy} - ry - 1);
    const int64_t y1 = std::min<int64_t>(image.height, int64_t{cy} + ry + 2);
    // An ellipse wholly outside the image counts as drawn.
    if (x0 >= x1 || y0 >= y1) return true;
    const int32_t w = static_cast<int32_t>(x1 - x0), h = static_cast<int32_t>(y1 - y0);
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    const double alpha = (colour >> 24) / 255.0 * opacity;
    // The centre of pixel (cx, cy), measured from the box's corner: with cx = 10 and x0 = 6, ox is
    // 4.5.
    const double ox = cx + 0.5 - static_cast<double>(x0), oy = cy + 0.5 - static_cast<double>(y0);
    // The extra half makes the shape reach the outer edges of its end pixels. It also keeps the
    // scale below from being zero for a radius of 0, which cairo would refuse.
    const double ax = rx + 0.5, ay = ry + 0.5;
    if (std::fabs(ox) + ax > kCairoReach || std::fabs(oy) + ay > kCairoReach) {
        // Far beyond cairo's reach the edge is a straight line at pixel scale: the exact
        // rule decides each pixel wholly.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - ox) / ax, dy = (y + 0.5 - oy) / ay;
                if (dx * dx + dy * dy < 1.0)
                    over(image.row(static_cast<int32_t>(y0 + y)) + (x0 + x) * 4, c, alpha);
            }
        return true;
    }
    Surface surf(w, h);
    if (!surf.ok()) return false;
    // The unit circle is turned into an ellipse by the transform while the path is built. The path
    // is not part of the saved state, so it survives the restore and is filled afterwards. The
    // default source is opaque, so the mask receives plain coverage.
    cairo_save(surf.cr);
    cairo_translate(surf.cr, ox, oy);
    cairo_scale(surf.cr, ax, ay);
    cairo_arc(surf.cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
    cairo_restore(surf.cr);
    cairo_fill(surf.cr);
    // cairo may hold back drawing until a flush, so this must come before the rows are read.
    cairo_surface_flush(surf.s);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* k = surf.row(y);
        uint8_t* p = image.row(static_cast<int32_t>(y0 + y)) + x0 * 4;
        for (int32_t x = 0; x < w; ++x, p += 4)
            if (k[x]) over(p, c, alpha * (k[x] / 255.0));
    }
    return true;
}

} // namespace detail

// Draws the text into a coverage mask the size of the clip and blends it into the image only at
// the end, so a failure leaves the image unchanged. Empty text or an empty clip still succeeds if
// the font loads. The unnamed parameters have no effect.
bool drawSmoothTextOnRGB(const ImageView& image, const char* text, int32_t size, int32_t style,
                         int32_t, int32_t x, int32_t y, int32_t width, int32_t height, int32_t,
                         int32_t, uint32_t colour) noexcept {
    if (!validImage(image) || image.bytesPerPixel != 3 || !text) return false;
    // The clip: the rectangle inside the image.
    const int64_t cx0 = std::max<int64_t>(0, x), cy0 = std::max<int64_t>(0, y);
    // A negative width or height counts as 0, which leaves an empty clip.
    const int64_t cx1 = std::min<int64_t>(image.width, int64_t{x} + std::max(width, 0));
    const int64_t cy1 = std::min<int64_t>(image.height, int64_t{y} + std::max(height, 0));
    const int32_t px = std::clamp(size, 1, 1000);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (!map) return false;
    PangoContext* context = pango_font_map_create_context(map);
    if (!context) return false;
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in Pango units per pixel, not points, so the text height does not depend
    // on a resolution setting.
    pango_font_description_set_absolute_size(desc, static_cast<double>(px) * PANGO_SCALE);
    pango_font_description_set_weight(desc, (style & kTextBold) ? PANGO_WEIGHT_BOLD
                                                                : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (style & kTextItalic) ? PANGO_STYLE_ITALIC
                                                                 : PANGO_STYLE_NORMAL);
    // Loaded only to learn whether a font can be had; the layouts below find theirs through the
    // context.
    PangoFont* font = pango_font_map_load_font(map, context, desc);
    bool ok = font != nullptr;
    if (font) g_object_unref(font);
    if (ok && *text && cx0 < cx1 && cy0 < cy1) {
        const int32_t w = static_cast<int32_t>(cx1 - cx0), h = static_cast<int32_t>(cy1 - cy0);
        std::string utf8;
        try {
            // Text that is not valid UTF-8 is converted as a whole from Latin-1. The copy may run
            // out of memory, and catching that here lets the releases at the end still run.
            utf8 = g_utf8_validate(text, -1, nullptr) ? std::string(text) : latin1ToUtf8(text);
        } catch (...) {
            ok = false;
        }
        Surface surf(w, h);
        ok = ok && surf.ok();
        if (ok) {
            cairo_font_options_t* fo = cairo_font_options_create();
            // Grey antialiasing yields one coverage value per pixel, which is all an A8 mask can
            // hold.
            cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(context, fo);
            cairo_font_options_destroy(fo);
            PangoAttrList* attrs = pango_attr_list_new();
            // A new attribute covers the whole text, and the list takes ownership of it on
            // insertion.
            if (style & kTextUnderline)
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (style & kTextStrike)
                pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            // One single-paragraph layout per "\n"-separated line, so no other character
            // breaks a line.
            double top = static_cast<double>(y) - static_cast<double>(cy0);
            // Zero when x lies inside the image, negative when the clip cut the left side: x = -5
            // gives cx0 = 0 and left = -5, so the first five pixels fall outside the mask. `top`
            // works the same way.
            const double left = static_cast<double>(x) - static_cast<double>(cx0);
            std::size_t start = 0;
            // The `<=` lets a trailing newline give one last empty line: "a\n" has size 2 and
            // yields "a" at 0 and an empty line at 2, then start = 3 ends the loop. Lines below
            // the clip are not laid out.
            while (start <= utf8.size() && top < h) {
                std::size_t end = utf8.find('\n', start);
                if (end == std::string::npos) end = utf8.size();
                PangoLayout* layout = pango_layout_new(context);
                pango_layout_set_single_paragraph_mode(layout, TRUE);
                pango_layout_set_font_description(layout, desc);
                pango_layout_set_attributes(layout, attrs);
                pango_layout_set_text(layout, utf8.data() + start, static_cast<int>(end - start));
                int lw = 0, lh = 0;
                pango_layout_get_pixel_size(layout, &lw, &lh);
                // Keeps `top` advancing even if a line reports no height.
                if (lh <= 0) lh = px;
                // Lines above the clip are not drawn, but their height still counts towards the
                // position of those that follow.
                if (top + lh > 0 && top > -kCairoReach && left > -kCairoReach) {
                    cairo_move_to(surf.cr, left, top);
                    pango_cairo_update_layout(surf.cr, layout);
                    pango_cairo_show_layout(surf.cr, layout);
                }
                g_object_unref(layout);
                top += lh;
                start = end + 1;
            }
            pango_attr_list_unref(attrs);
            cairo_surface_flush(surf.s);
            const uint32_t C[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
            for (int32_t yy = 0; yy < h; ++yy) {
                const uint8_t* k = surf.row(yy);
                uint8_t* p = image.row(static_cast<int32_t>(cy0 + yy)) + cx0 * 3;
                for (int32_t xx = 0; xx < w; ++xx, p += 3) {
                    const uint32_t a = k[xx];
                    if (!a) continue;
                    // An integer blend rounded to nearest by the 127: a = 128, C = 200 and p = 100
                    // give (25600 + 12700 + 127) / 255 = 150. With a = 255 the result is exactly
                    // C.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uint8_t>((a * C[c] + (255 - a) * p[c] + 127) / 255);
                }
            }
        }
    }
    // Reached on success and failure alike once the description exists. The default font map
    // belongs to Pango and is not released.
    pango_font_description_free(desc);
    g_object_unref(context);
    return ok;
}

} // namespace cvx::platform
