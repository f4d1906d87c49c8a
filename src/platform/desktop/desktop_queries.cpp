/*
 * Turns X server replies and colour text into plain numbers. `resourceColour` joins the two
 * halves: it fetches a string from the resource database, tries it as a numeric colour, and
 * otherwise asks the server to resolve it as a name. Replies and strings from XCB are heap memory
 * that the function receiving them must free.
 */
#include "platform/desktop/desktop_queries.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <xcb/xcb.h>
#include <xcb/xcb_xrm.h>

#include "platform/desktop/x_connection.h"

namespace cvx::platform {
namespace {

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `n` hex digits at `s` as a number; -1 if one is not a digit.
long hexValue(const char* s, std::size_t n) noexcept {
    // Callers pass at most four digits, so the value stays within 0xFFFF and -1 can't be mistaken
    // for a result.
    long v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// "#" followed by 3, 6, 9 or 12 digits: each channel's digits are its high bits.
bool parseSharp(const char* s, uint16_t (&c)[3]) noexcept {
    const std::size_t len = std::strlen(s);
    if (len == 0 || len % 3 || len > 12) return false;
    const std::size_t n = len / 3;
    for (int i = 0; i < 3; ++i) {
        const long v = hexValue(s + i * n, n);
        if (v < 0) return false;
        // With one digit per channel the shift is 12: "#F80" gives F000, 8000 and 0000, so a full
        // digit doesn't reach FFFF here.
        c[i] = static_cast<uint16_t>(v << (16 - 4 * n));
    }
    return true;
}

// "r/g/b" with 1 to 4 digits each, scaled so the largest value is 0xFFFF.
bool parseRgb(const char* s, uint16_t (&c)[3]) noexcept {
    for (int i = 0; i < 3; ++i) {
        std::size_t n = 0;
        while (s[n] && s[n] != '/')
            ++n;
        // The first two channels must end at a slash and the last at the end of the text, so
        // trailing characters or a fourth channel fail.
        if (n < 1 || n > 4 || (i < 2 ? s[n] != '/' : s[n] != '\0')) return false;
        const long v = hexValue(s, n);
        if (v < 0) return false;
        const long top = (1L << (4 * n)) - 1;
        // One digit 8 gives 8 * 65535 / 15 = 0x8888, and two digits 80 give 0x8080.
        c[i] = static_cast<uint16_t>(v * 0xFFFF / top);
        s += n + (i < 2 ? 1 : 0);
    }
    return true;
}

// Keeps the high byte of each channel: FFFF, 8000, 0000 packs to 0x0080FF.
uint32_t pack(uint16_t r, uint16_t g, uint16_t b) noexcept {
    return static_cast<uint32_t>(r >> 8) | static_cast<uint32_t>(g >> 8) << 8 |
           static_cast<uint32_t>(b >> 8) << 16;
}

} // namespace

bool parseNumericColour(const char* text, uint16_t& red, uint16_t& green, uint16_t& blue) noexcept {
    if (!text) return false;
    // Parsed into a local array, so the caller's channels stay unchanged when the text is rejected
    // partway.
    uint16_t c[3] = {};
    bool ok = false;
    if (text[0] == '#')
        ok = parseSharp(text + 1, c);
    else if (!strncasecmp(text, "rgb:", 4))
        ok = parseRgb(text + 4, c);
    if (!ok) return false;
    red = c[0];
    green = c[1];
    blue = c[2];
    return true;
}

bool screenSize(int32_t& width, int32_t& height) noexcept {
    width = height = 0;
    XConnection x;
    if (!x) return false;
    width = x.screen()->width_in_pixels;
    height = x.screen()->height_in_pixels;
    return true;
}

bool windowOrigin(uint32_t window, int32_t& x, int32_t& y) noexcept {
    if (window == XCB_NONE) return false;
    XConnection c;
    if (!c) return false;
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c.get(), xcb_translate_coordinates(c.get(), window, c.root(), 0, 0), nullptr);
    // The reply is null when the server reports an error, as for an unknown window; the null last
    // argument above discards the error's details.
    if (!r) return false;
    x = r->dst_x;
    y = r->dst_y;
    std::free(r);
    return true;
}

bool resourceColour(const char* name, const char* className, uint32_t& rgb) noexcept {
    XConnection c;
    if (!c) return false;
    xcb_xrm_database_t* db = xcb_xrm_database_from_default(c.get());
    if (!db) return false;
    char* value = nullptr;
    const bool found = xcb_xrm_resource_get_string(db, name, className, &value) >= 0 && value;
    // The string is a separate allocation, so it outlives the database and is freed on its own at
    // the end.
    xcb_xrm_database_free(db);
    if (!found) return false;
    // Blanks around the value are not part of the colour.
    char* start = value;
    while (*start == ' ' || *start == '\t')
        ++start;
    std::size_t len = std::strlen(start);
    // Trims in place and keeps `len` equal to the string's length, which the name lookup sends. A
    // value of blanks alone ends with `len` 0 and is never looked up.
    while (len && (start[len - 1] == ' ' || start[len - 1] == '\t'))
        start[--len] = '\0';
    uint16_t r, g, b;
    bool ok = parseNumericColour(start, r, g, b);
    // Text starting with '#' can only be a malformed number, so it isn't tried as a name. The
    // length limit matches the 16-bit length in the request.
    if (!ok && len > 0 && len <= 0xFFFF && start[0] != '#') {
        xcb_lookup_color_reply_t* reply =
            xcb_lookup_color_reply(c.get(),
                                   xcb_lookup_color(c.get(), c.screen()->default_colormap,
                                                    static_cast<uint16_t>(len), start),
                                   nullptr);
        if (reply) {
            // The exact fields hold the named colour itself; the reply's visual fields would hold
            // the nearest one the screen can show.
            r = reply->exact_red;
            g = reply->exact_green;
            b = reply->exact_blue;
            std::free(reply);
            ok = true;
        }
    }
    // Frees `value`, not `start`, which may have moved past leading blanks, and only after the
    // lookup has used the text.
    std::free(value);
    if (ok) rgb = pack(r, g, b);
    return ok;
}

} // namespace cvx::platform
