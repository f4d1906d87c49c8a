// Screen capture: the conversion of X images of every pixel layout, and captures of a
// private Xvfb whose root a test client drew on.
#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "io/transfer_image.h"
#include "platform/desktop/x_image.h"
#include "transfer_contents.h"
#include "x_support.h"

namespace {

using cvx::platform::XPixelFormat;
using Bytes = std::vector<uint8_t>;
using cvxtest::transferRGBA32;

// Returns an empty vector when the conversion refuses the input, so a refusal can't be mistaken
// for pixels, and an unexpected one fails the comparison with the wanted bytes.
Bytes convert(const Bytes& data, int w, int h, const XPixelFormat& f) {
    // A byte the conversion leaves unwritten stays 0xEE, a value that none of the expected pixels
    // holds.
    Bytes out(static_cast<std::size_t>(w) * h * 4, 0xEE);
    if (!cvx::platform::convertXImage(data.data(), data.size(), w, h, f, out.data())) return {};
    return out;
}

TEST(XImage, PixelLayouts) {
    XPixelFormat f32; // 32 bits, LSB first, 8-bit channels
    XPixelFormat f16;
    f16.bitsPerPixel = 16;
    f16.redMask = 0xF800;
    f16.greenMask = 0x07E0;
    f16.blueMask = 0x001F;
    XPixelFormat f16msb = f16;
    f16msb.msbFirst = true;
    XPixelFormat f24 = f32;
    f24.bitsPerPixel = 24;
    // Example: the bytes ff 03 10 20 read LSB first are 0x201003FF; red is 0x201 = 513, and 513 >>
    // 2 = 0x80, green is 0 and blue 0x3FF gives 0xff.
    XPixelFormat f30 = f32; // 10 bits a channel: top 8 kept
    f30.redMask = 0x3FF00000;
    f30.greenMask = 0x000FFC00;
    f30.blueMask = 0x000003FF;
    XPixelFormat f15 = f16; // 5-5-5
    f15.redMask = 0x7C00;
    f15.greenMask = 0x03E0;
    f15.blueMask = 0x001F;
    const uint32_t palette[3] = {0x102030, 0xA0B0C0, 0xFFFFFF};
    XPixelFormat f8;
    f8.bitsPerPixel = 8;
    f8.indexed = true;
    f8.palette = palette;
    f8.paletteSize = 3;
    // Worked case 0x141f in 5-6-5: red 2, green 32, blue 31. Widened to 8 bits with the top bits
    // repeated below, they become 16, 128 + 2 = 130 and 255. The MSB-first case holds the same
    // value with its two bytes swapped.
    struct Case {
        const char* name;
        XPixelFormat format;
        Bytes data; // one pixel, padded to the row
        Bytes rgba;
    } cases[] = {
        {"32 bits", f32, {0x33, 0x22, 0x11, 0x00}, {0x11, 0x22, 0x33, 255}},
        {"16 bits 0x141f", f16, {0x1f, 0x14, 0, 0}, {16, 130, 255, 255}},
        {"16 bits MSB first", f16msb, {0x14, 0x1f, 0, 0}, {16, 130, 255, 255}},
        {"15 bits white", f15, {0xff, 0x7f, 0, 0}, {255, 255, 255, 255}},
        {"24 bits", f24, {0x33, 0x22, 0x11, 0}, {0x11, 0x22, 0x33, 255}},
        {"30 bits", f30, {0xff, 0x03, 0x10, 0x20}, {0x80, 0x00, 0xff, 255}},
        {"8-bit colormap", f8, {1, 0, 0, 0}, {0xA0, 0xB0, 0xC0, 255}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(convert(k.data, 1, 1, k.format), k.rgba) << k.name;

    // Rows are padded to 32 bits: a 3 x 2 16-bit image takes 8 bytes a row.
    const Bytes two = {0x1f, 0x00, 0x00, 0xf8, 0xe0, 0x07, 0xAA, 0xAA,
                       0xff, 0xff, 0x00, 0x00, 0x1f, 0x00, 0xAA, 0xAA};
    // Pixels are blue, red, green, then white, black, blue. A second row read from byte 6 instead
    // of 8 would start with the 0xAAAA padding and not give white.
    const Bytes want = {0,   0,   255, 255, 255, 0, 0, 255, 0, 255, 0,   255,
                        255, 255, 255, 255, 0,   0, 0, 255, 0, 0,   255, 255};
    EXPECT_EQ(convert(two, 3, 2, f16), want);
    // Data shorter than its rows, or an unusable layout, are refused.
    EXPECT_TRUE(convert(Bytes(15), 3, 2, f16).empty());
    // 64 bytes are more than enough for one pixel, so the refusal can come only from the 12-bit
    // size.
    XPixelFormat odd = f32;
    odd.bitsPerPixel = 12;
    EXPECT_TRUE(convert(Bytes(64), 1, 1, odd).empty());
}

// Draws filled rectangles of pixel values on the root of the display, then waits for the
// server to have done it.
struct Fill {
    // The raw value the server stores, not always RGB: 5-6-5 bits on a 16-bit screen, a colormap
    // index on an 8-bit one.
    uint32_t pixel;
    int16_t x, y;
    uint16_t w, h;
};
// Fills are drawn in list order, so a later one covers an earlier one. A failed ASSERT_TRUE leaves
// this function but not the calling test.
void draw(const std::vector<Fill>& fills) {
    const cvx::platform::XConnection x;
    ASSERT_TRUE(x);
    xcb_connection_t* c = x.get();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, x.root(), 0, nullptr);
    for (const Fill& f : fills) {
        // Requests of one connection run in order, so each fill uses the foreground set just
        // before it.
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &f.pixel);
        const xcb_rectangle_t r{f.x, f.y, f.w, f.h};
        xcb_poly_fill_rectangle(c, x.root(), gc, 1, &r);
    }
    // Fill requests have no reply. Waiting for the reply to a later request flushes the queue and
    // proves that the server has handled the fills before it; without this a capture could run too
    // early. The reply is malloc'ed, hence the free.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class Capture : public cvxtest::EngineTest {
  protected:
    void TearDown() override {
        // The captured image outlives the call that made it; dropping it here, before the engine's
        // own teardown, keeps it from the next test.
        cvx::io::deleteNewRGBA();
        EngineTest::TearDown();
    }
};

TEST_F(Capture, TrueColourScreenExactly) {
    const xtest::Display d(320, 200, 24);
    ASSERT_TRUE(d.ok());
    draw({{0x000000, 0, 0, 320, 200}, {0xFF0000, 10, 20, 30, 40}, {0x12AB7F, 300, 190, 20, 10}});
    ASSERT_EQ(CVX_ScreenCapture(), 1);
    ASSERT_EQ(CVX_GetNewRGBAWidth(), 320);
    ASSERT_EQ(CVX_GetNewRGBAHeight(), 200);
    const Bytes got = transferRGBA32();
    // The expected picture is computed pixel by pixel, independently of the drawing code.
    Bytes want(320 * 200 * 4);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &want[(static_cast<std::size_t>(y) * 320 + x) * 4];
            uint32_t v = 0;
            // The same rectangles as half-open ranges: x from 10 to 10 + 30, y from 20 to 20 + 40.
            if (x >= 10 && x < 40 && y >= 20 && y < 60) v = 0xFF0000;
            if (x >= 300 && y >= 190) v = 0x12AB7F;
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
            // The root has no transparency, so a captured pixel must be opaque.
            p[3] = 255;
        }
    EXPECT_TRUE(got == want);
}

TEST_F(Capture, SixteenBitScreenWidensByRepeatingBits) {
    const xtest::Display d(64, 32, 16);
    ASSERT_TRUE(d.ok());
    draw({{0x141f, 0, 0, 64, 32}});
    ASSERT_EQ(CVX_ScreenCapture(), 1);
    const Bytes got = transferRGBA32();
    ASSERT_EQ(got.size(), 64u * 32 * 4);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{16, 130, 255, 255}));
    // The last pixel shows that the conversion held to the end of the last row.
    EXPECT_EQ(Bytes(got.end() - 4, got.end()), (Bytes{16, 130, 255, 255}));
}

TEST_F(Capture, EightBitScreenGoesThroughTheColormap) {
    const xtest::Display d(64, 32, 8);
    ASSERT_TRUE(d.ok());
    // Kept outside the block, because the connection that allocates the colour closes before draw
    // opens its own.
    uint32_t pixel = 0;
    {
        // A colour allocated in the default colormap by its 16-bit channels.
        const cvx::platform::XConnection x;
        ASSERT_TRUE(x);
        xcb_alloc_color_reply_t* c = xcb_alloc_color_reply(
            x.get(), xcb_alloc_color(x.get(), x.screen()->default_colormap, 0x3000, 0x9000, 0xF000),
            nullptr);
        ASSERT_NE(c, nullptr);
        pixel = c->pixel;
        std::free(c);
        // The client's colour cells go when it leaves unless its resources are kept.
        xcb_set_close_down_mode(x.get(), XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        // The round trip makes sure the server has taken the close-down mode before the connection
        // ends.
        std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    }
    draw({{pixel, 0, 0, 64, 32}});
    ASSERT_EQ(CVX_ScreenCapture(), 1);
    const Bytes got = transferRGBA32();
    ASSERT_EQ(got.size(), 64u * 32 * 4);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0x30, 0x90, 0xF0, 255}));
}

TEST_F(Capture, IntoTheLayerCopiesTheTopLeftCorner) {
    const xtest::Display d(320, 200, 24);
    ASSERT_TRUE(d.ok());
    // The white pixel at (63, 47) is the last one of the 64 x 48 corner, so a copy shifted by one
    // pixel or scaled to fit would miss it.
    draw({{0x000000, 0, 0, 320, 200}, {0x204060, 0, 0, 64, 48}, {0xFFFFFF, 63, 47, 1, 1}});
    CVX_CreateImage(nullptr, 64, 48, 10, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 64, 48), 1);
    CVX_SetLayer(2);
    ASSERT_EQ(CVX_ScreenCaptureInto(), 1);
    // The capture went to the layer: no pixels stay behind in the transfer image, yet the width
    // still reports the whole screen.
    EXPECT_EQ(cvx::io::newRGBAPixels(), nullptr);
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 320);
    Bytes layer(64 * 48 * 4);
    CVX_GetRGBA32(layer.data(), 64 * 4);
    EXPECT_EQ(Bytes(layer.begin(), layer.begin() + 4), (Bytes{0x20, 0x40, 0x60, 255}));
    EXPECT_EQ(Bytes(layer.end() - 4, layer.end()), (Bytes{255, 255, 255, 255}));
}

} // namespace
