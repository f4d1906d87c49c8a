// The CLIPBOARD out and in, pasting onto the layer and the display checks, against a
// private Xvfb with xclip as the other client and PIL as the independent decoder.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/desktop/clip_offer.h"

#include "engine/state.h"
#include "host_signals.h"
#include "io/transfer_image.h"
#include "io_support.h"
#include "x_support.h"

namespace {

using cvxtest::transferRGBA32;
using iotest::Bytes;
using xtest::Display;

// 16-bit channels whose high and low bytes differ; alpha covers 0 and 255.
uint16_t channel(int x, int y, int c) {
    // Here a runs from 0 to 5: 0 is clear, 1 is fully opaque, and 2 gives 102 << 8 | 0x7F =
    // 0x667F. With a = 5 the value is 0xFF7F, whose high byte is 255 although the channel is not
    // at its maximum.
    if (c == 3) {
        const int a = (x * 7 + y * 3) % 6;
        return static_cast<uint16_t>(a == 0 ? 0 : a == 1 ? 0xFFFF : ((a * 51) << 8 | 0x7F));
    }
    // At (1, 0) channel 0 is 37 << 8 | 1 = 0x2501, so a conversion that took the low byte would
    // give 1 instead of 37.
    return static_cast<uint16_t>(((x * 37 + y * 11 + c * 71) & 255) << 8 | ((x + y + c) & 255));
}

// A w x h picture with one painting layer (2) of the pattern above, current.
void picture(int w, int h, int pattern = 0) {
    CVX_CreateImage(nullptr, w, h, 10, 0);
    ASSERT_EQ(CVX_CreateLayer(2, w, h), 1);
    CVX_SetLayer(2);
    std::vector<uint16_t> px(static_cast<std::size_t>(w) * h * 4);
    // A nonzero `pattern` flips bits in the high byte of the colours and leaves alpha alone:
    // 0x2501 with 0x5A becomes 0x7F01. Two pictures thus differ in their 8-bit form too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                px[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
                    static_cast<uint16_t>(channel(x, y, c) ^ (c < 3 ? pattern << 8 : 0));
    // Four 16-bit channels make 8 bytes a pixel, hence the stride of w * 8.
    ASSERT_EQ(CVX_SetRGBA64Layer(px.data(), w * 8, 2), h);
}

// Gives packed 8-bit RGBA at the picture's size, so the result can be compared byte for byte with
// what PIL decodes.
Bytes layer32() {
    const cvx::PictureState& p = cvx::state().picture;
    Bytes b(static_cast<std::size_t>(p.width) * p.height * 4);
    CVX_GetRGBA32(b.data(), p.width * 4);
    return b;
}

// `stride` counts pixels, not bytes, and nothing is clipped, so the rectangle must lie inside the
// image. At (3, 2) in a picture 64 wide the first row starts at byte (2 * 64 + 3) * 4 = 524.
Bytes rect(const Bytes& image, int stride, int x, int y, int w, int h) {
    Bytes out;
    for (int r = 0; r < h; ++r)
        out.insert(out.end(), image.begin() + (static_cast<std::ptrdiff_t>(y + r) * stride + x) * 4,
                   image.begin() + (static_cast<std::ptrdiff_t>(y + r) * stride + x + w) * 4);
    return out;
}

// What the clipboard offers, as xclip reads it.
std::string targets(const Display& d) {
    // The TARGETS conversion asks the owner for its list of types. `timeout` ends a read whose
    // owner does not answer, so the test fails instead of hanging.
    return xtest::text(xtest::run(d.env() + "timeout 10 xclip -selection clipboard -t TARGETS -o"));
}

// The clipboard's `type` as read by xclip and decoded by PIL; w and h its size.
Bytes clip(const Display& d, const iotest::TempDir& dir, const std::string& type, int& w, int& h) {
    // One file name serves every read, because the shell's redirection empties the file first.
    const std::string file = dir.path("clip");
    int status = -1;
    xtest::run(d.env() + "timeout 20 xclip -selection clipboard -t " + type + " -o > '" + file +
                   "'",
               &status);
    // Zeroed before the status is looked at, so a failed read gives 0 x 0 and no pixels even when
    // the caller left w and h unset.
    w = h = 0;
    if (status != 0) return {};
    return iotest::pilDecode(file, w, h);
}

// The CLIPBOARD's owner window (XCB_NONE when there is none).
xcb_window_t owner(const cvx::platform::XConnection& x) {
    xcb_connection_t* c = x.get();
    // The 9 is the length of the name, and the 0 before it has the server create the atom if it
    // does not exist yet.
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    xcb_get_selection_owner_reply_t* o =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a ? a->atom : 0), nullptr);
    const xcb_window_t w = o ? o->owner : XCB_NONE;
    // Replies are heap blocks that belong to the caller. free() accepts null, so a failed request
    // needs no branch of its own.
    std::free(a);
    std::free(o);
    return w;
}

// Offers a file on the clipboard through xclip and waits until it owns the selection.
void offer(const Display& d, const std::string& type, const std::string& file) {
    const cvx::platform::XConnection x;
    // The earlier owner is noted before xclip starts. Waiting for a different window keeps a test
    // from pasting what was offered before.
    const xcb_window_t before = owner(x);
    // xclip goes on serving from the background, so its output is sent away; otherwise it would
    // keep the inherited output open.
    xtest::run(d.env() + "xclip -selection clipboard -t " + type + " -i '" + file +
               "' >/dev/null 2>&1");
    ASSERT_TRUE(xtest::within(3000, [&] {
        const xcb_window_t now = owner(x);
        return now != XCB_NONE && now != before;
    }));
}

class Clipboard : public cvxtest::EngineTest {
  protected:
    void TearDown() override {
        // Drops the transfer image as well, so that the next test does not start with this one's
        // pixels.
        cvx::io::deleteNewRGBA();
        EngineTest::TearDown();
    }
    iotest::TempDir dir;
};

TEST_F(Clipboard, CopyOutOffersBothImagesAndANewCopyReplacesTheHelper) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(64, 48);
    CVX_ToClipboard();
    const std::string t = targets(d);
    EXPECT_NE(t.find("image/png"), std::string::npos) << t;
    EXPECT_NE(t.find("image/bmp"), std::string::npos) << t;
    for (const char* type : {"image/png", "image/bmp"}) {
        int w, h;
        const Bytes got = clip(d, dir, type, w, h);
        EXPECT_EQ(w, 64) << type;
        EXPECT_EQ(h, 48) << type;
        EXPECT_EQ(got, layer32()) << type;
    }
    EXPECT_EQ(xtest::helpersOf(d.name()), 1);

    // The changed colours make sure that the read below cannot pass on the first copy.
    picture(64, 48, 0x5A);
    CVX_ToClipboard();
    // The old helper may need a moment to go after the new one takes over, hence a wait and not a
    // single count.
    EXPECT_TRUE(xtest::within(2000, [&] { return xtest::helpersOf(d.name()) == 1; }));
    int w, h;
    EXPECT_EQ(clip(d, dir, "image/png", w, h), layer32());
    EXPECT_TRUE(xtest::noChildren());
}

TEST_F(Clipboard, CopyOutMasksAlpha) {
    const Display d;
    ASSERT_TRUE(d.ok());
    for (const uint16_t v : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{32768}}) {
        picture(64, 48);
        const Bytes before = layer32();
        std::fill_n(cvx::state().selection.mask.data(), 64 * 48, v);
        CVX_EnableMask(1);
        CVX_ToClipboard();
        int w, h;
        const Bytes got = clip(d, dir, "image/png", w, h);
        ASSERT_EQ(got.size(), before.size()) << v;
        Bytes want = before;
        // Alpha is scaled by the mask's high byte: 32768 gives 128, so 204 becomes 204 * 128 >> 8
        // = 102. A mask of 0xFFFF is left out because its factor of 255 would turn 255 into 254,
        // while full selection must change nothing.
        for (std::size_t i = 3; i < want.size(); i += 4)
            if (v != 0xFFFF) want[i] = static_cast<uint8_t>((want[i] * (v >> 8)) >> 8);
        EXPECT_EQ(got, want) << "mask value " << v;
    }
}

// A rectangle is masked by the mask values under it.
TEST_F(Clipboard, RectangleCopyMasksByTheMaskUnderIt) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(64, 48);
    Bytes want = layer32();
    uint16_t* mask = cvx::state().selection.mask.data();
    // The mask differs from pixel to pixel, with every fifth fully selected. A copy that read it
    // from the picture's corner instead of the rectangle's would get other alphas.
    for (std::size_t i = 0; i < 64 * 48; ++i) {
        const uint16_t v = i % 5 == 0 ? 0xFFFF : static_cast<uint16_t>(i * 97);
        mask[i] = v;
        if (v != 0xFFFF) want[i * 4 + 3] = static_cast<uint8_t>((want[i * 4 + 3] * (v >> 8)) >> 8);
    }
    CVX_EnableMask(1);
    // The right and bottom edges are exclusive: 40 - 3 = 37 columns and 30 - 2 = 28 rows.
    CVX_ToClipboardRect(3, 2, 40, 30);
    int w, h;
    const Bytes got = clip(d, dir, "image/png", w, h);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 28);
    EXPECT_EQ(got, rect(want, 64, 3, 2, 37, 28));
}

TEST_F(Clipboard, RectanglesAreSortedAndClipped) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(64, 48);
    const Bytes whole = layer32();
    // The first four values go into the call, the last four are the rectangle expected after
    // sorting and clipping: (60, 40) to (70, 50) on a 64 x 48 picture leaves 4 x 8.
    struct Case {
        int x0, y0, x1, y1, x, y, w, h;
    } cases[] = {
        {2, 1, 10, 5, 2, 1, 8, 4},
        {10, 5, 2, 1, 2, 1, 8, 4},
        {-5, -5, 10, 10, 0, 0, 10, 10},
        {60, 40, 70, 50, 60, 40, 4, 8},
    };
    for (const Case& k : cases) {
        CVX_ToClipboardRect(k.x0, k.y0, k.x1, k.y1);
        int w, h;
        const Bytes got = clip(d, dir, "image/png", w, h);
        EXPECT_EQ(w, k.w);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(got, rect(whole, 64, k.x, k.y, k.w, k.h)) << k.x0 << "," << k.y0;
    }
    // Outside the picture or zero width: the clipboard keeps the last rectangle.
    for (const Case& k : {Case{70, 0, 80, 10, 0, 0, 0, 0}, Case{3, 0, 3, 10, 0, 0, 0, 0},
                          Case{-9, -9, -1, -1, 0, 0, 0, 0}}) {
        CVX_ToClipboardRect(k.x0, k.y0, k.x1, k.y1);
        int w, h;
        clip(d, dir, "image/png", w, h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 8);
    }
}

TEST_F(Clipboard, CallerBufferMaskedOnlyOverItsOwnSize) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(64, 48);
    CVX_InvertMask(); // nothing selected
    CVX_EnableMask(1);
    // The image takes 5 * 3 * 4 = 60 bytes; the 64 behind it reveal masking that ran over the
    // picture's size instead of the buffer's.
    std::vector<uint8_t> buffer(5 * 3 * 4 + 64, 0xCD);
    for (int i = 0; i < 15 * 4; ++i)
        buffer[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    CVX_RGBA32ToClipboard(buffer.data(), 5, 3);
    // Masking happens in the caller's own memory: every alpha is 0 afterwards, and the clipboard
    // holds the buffer as changed.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(buffer[static_cast<std::size_t>(i) * 4 + 3], 0) << i;
    for (std::size_t i = 60; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xCD) << "canary byte " << i;
    int w, h;
    const Bytes got = clip(d, dir, "image/png", w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(got, Bytes(buffer.begin(), buffer.begin() + 60));
}

TEST_F(Clipboard, NothingToCopyKeepsTheClipboard) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(8, 6);
    // Puts a 3 x 2 image on the clipboard, a size that none of the calls below asks for, so
    // finding it at the end shows that they replaced nothing.
    CVX_ToClipboardRect(0, 0, 3, 2);
    CVX_DeleteLayer(2); // current layer without pixels
    CVX_ToClipboard();
    CVX_ToClipboardRect(0, 0, 8, 6);
    CVX_RGBA32ToClipboard(nullptr, 4, 4);
    uint8_t px[4] = {1, 2, 3, 4};
    CVX_RGBA32ToClipboard(px, 0, 1);
    int w, h;
    clip(d, dir, "image/png", w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

TEST_F(Clipboard, PastesWhatOthersOffer) {
    const Display d;
    ASSERT_TRUE(d.ok());
    struct Case {
        const char* kind;
        const char* type;
        const char* name;
    } cases[] = {{"png_rgba_alphas", "image/png", "a.png"}, {"bmp_rgb", "image/bmp", "b.bmp"}};
    for (const Case& k : cases) {
        const std::string file = dir.path(k.name);
        iotest::pil(std::string("make ") + k.kind + " '" + file + "'");
        offer(d, k.type, file);
        ASSERT_EQ(CVX_FromClipboard(), 1) << k.kind;
        int w, h;
        // PIL decodes the same file, so the expected pixels do not depend on the engine's readers.
        const Bytes want = iotest::pilDecode(file, w, h);
        EXPECT_EQ(CVX_GetNewRGBAWidth(), w);
        EXPECT_EQ(CVX_GetNewRGBAHeight(), h);
        EXPECT_EQ(transferRGBA32(), want) << k.kind;
    }
}

TEST_F(Clipboard, TextOnlyOrASilentOwnerKeepsTheTransferImage) {
    const Display d;
    ASSERT_TRUE(d.ok());
    const std::string file = dir.path("a.png");
    iotest::pil("make png_rgba_alphas '" + file + "'");
    offer(d, "image/png", file);
    ASSERT_EQ(CVX_FromClipboard(), 1);
    const Bytes kept = transferRGBA32();

    xtest::run(d.env() + "printf hello | xclip -selection clipboard -i >/dev/null 2>&1");
    ASSERT_TRUE(
        xtest::within(3000, [&] { return targets(d).find("STRING") != std::string::npos; }));
    // A marker: a paste that finds no image must leave the error text alone as well as the
    // transfer image.
    CVX_SetLastError("kept");
    EXPECT_EQ(CVX_FromClipboard(), 0);
    EXPECT_EQ(transferRGBA32(), kept);
    EXPECT_STREQ(CVX_GetLastError(), "kept");

    // An owner that never answers.
    const cvx::platform::XConnection x;
    xcb_connection_t* c = x.get();
    // This window takes the selection, but nothing here handles its events, so a request for the
    // clipboard's contents gets no reply.
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    xcb_set_selection_owner(c, w, a->atom, XCB_CURRENT_TIME);
    std::free(a);
    // A round trip: the requests above may still wait in the output buffer, and the reply shows
    // that the server has handled them. Without it the paste could still meet the previous owner.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // With the wait cut to 300 ms, the bound of two seconds below shows that the paste gives up by
    // itself.
    cvx::io::setClipboardWaitMs(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CVX_FromClipboard(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(transferRGBA32(), kept);
}

TEST_F(Clipboard, LargeImagesGoInPiecesBothWays) {
    const Display d;
    ASSERT_TRUE(d.ok());
    const std::string file = dir.path("noise.png");
    // Noise hardly compresses, so the PNG stays large too; as RGBA the 2000 x 2000 pixels are
    // 16,000,000 bytes.
    iotest::pil("make png_noise '" + file + "'");
    offer(d, "image/png", file);
    ASSERT_EQ(CVX_FromClipboard(), 1);
    int w, h;
    const Bytes noise = iotest::pilDecode(file, w, h);
    ASSERT_EQ(w, 2000);
    EXPECT_TRUE(transferRGBA32() == noise);

    CVX_CreateImage(nullptr, 2000, 2000, 10, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 2000, 2000), 1);
    CVX_SetLayer(2);
    ASSERT_EQ(CVX_LoadRGBA32Layer(noise.data(), 2000 * 4, 2, 2000, 2000, 0), 2000);
    CVX_ToClipboard();
    for (const char* type : {"image/png", "image/bmp"}) {
        const Bytes got = clip(d, dir, type, w, h);
        EXPECT_EQ(w, 2000) << type;
        EXPECT_TRUE(got == noise) << type;
    }
    // And back in through the engine's own paste.
    cvx::io::deleteNewRGBA();
    // The transfer image was deleted just before, because the first paste had left the same pixels
    // there and the comparison below would match them.
    ASSERT_EQ(CVX_FromClipboard(), 1);
    EXPECT_TRUE(transferRGBA32() == noise);
}

TEST_F(Clipboard, CopyThenPasteGivesTheSamePixels) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(64, 48);
    CVX_ToClipboard();
    ASSERT_EQ(CVX_FromClipboard(), 1);
    // The comparison takes in the colours under alpha 0, so no step on the way may clear or
    // premultiply them.
    EXPECT_EQ(transferRGBA32(), layer32());
}

// A 40 x 20 opaque image of its own colours on the clipboard.
Bytes offerOwn(int w, int h, uint8_t alpha = 255) {
    Bytes img(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = (i % 4 == 3) ? alpha : static_cast<uint8_t>(i * 13 + 3);
    // The call may mask alpha in this buffer, so returning it afterwards gives the caller what was
    // really offered.
    CVX_RGBA32ToClipboard(img.data(), w, h);
    return img;
}

TEST_F(Clipboard, PasteIntoPlacesClipsAndDeletesTheTransferImage) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(200, 200);
    const Bytes before = layer32();
    const Bytes img = offerOwn(40, 20);
    // A last argument of 1 centres the image on the point: 100 - 40 / 2 = 80 and 100 - 20 / 2 =
    // 90.
    ASSERT_EQ(CVX_FromClipboardInto(100, 100, 1), 1);
    // The pixels are released after the paste, but the width can still be asked for.
    EXPECT_EQ(cvx::io::newRGBAPixels(), nullptr);
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 40);
    const Bytes after = layer32();
    EXPECT_EQ(rect(after, 200, 80, 90, 40, 20), img);
    // (79, 90) lies just left of the pasted block and (120, 110) just past its lower right corner;
    // both must keep their old value.
    EXPECT_EQ(rect(after, 200, 79, 90, 1, 1), rect(before, 200, 79, 90, 1, 1));
    EXPECT_EQ(rect(after, 200, 120, 110, 1, 1), rect(before, 200, 120, 110, 1, 1));

    picture(200, 200);
    // With 0 the point is the top left corner. At (-10, -5) ten columns and five rows fall
    // outside, which leaves 30 x 15 pixels starting at (10, 5) of the image.
    ASSERT_EQ(CVX_FromClipboardInto(-10, -5, 0), 1);
    EXPECT_EQ(rect(layer32(), 200, 0, 0, 30, 15), rect(img, 40, 10, 5, 30, 15));
}

TEST_F(Clipboard, PasteIntoMixesByAlphaAndHonoursTheMask) {
    const Display d;
    ASSERT_TRUE(d.ok());
    // Opaque layer of colour 100; images of colour 200 with alpha 0, 255, 128.
    struct Case {
        uint8_t alpha, colour;
    } cases[] = {{0, 100}, {255, 200}, {128, 150}};
    // Alpha 0 keeps the layer and 255 replaces it; 128 gives 100 + 100 * 128 / 255, about 150.2,
    // stored as 150.
    for (const Case& k : cases) {
        CVX_CreateImage(nullptr, 4, 4, 10, 0);
        ASSERT_EQ(CVX_CreateLayer(2, 4, 4), 1);
        CVX_SetLayer(2);
        const Bytes base(4 * 4 * 4, 0);
        Bytes layer = base;
        for (std::size_t i = 0; i < layer.size(); ++i)
            layer[i] = i % 4 == 3 ? 255 : 100;
        CVX_LoadRGBA32Layer(layer.data(), 16, 2, 4, 4, 0);
        Bytes img(2 * 2 * 4);
        for (std::size_t i = 0; i < img.size(); ++i)
            img[i] = i % 4 == 3 ? k.alpha : 200;
        CVX_RGBA32ToClipboard(img.data(), 2, 2);
        ASSERT_EQ(CVX_FromClipboardInto(1, 1, 0), 1);
        const Bytes got = layer32();
        // Pixel (1, 1) starts at byte 20 and receives the image's first pixel. The layer's alpha
        // stays opaque, and byte 0 lies outside the pasted 2 x 2 block.
        EXPECT_EQ(got[(1 * 4 + 1) * 4], k.colour) << int(k.alpha);
        EXPECT_EQ(got[(1 * 4 + 1) * 4 + 3], 255);
        EXPECT_EQ(got[0], 100);
    }
    // Nothing selected: the layer stays.
    picture(16, 16);
    const Bytes before = layer32();
    CVX_InvertMask();
    CVX_EnableMask(1);
    // The caller can see this work buffer, so a paste must not use it as scratch space; its bytes
    // are copied here and compared at the end.
    CVX_IPLAllocSrcBuffer32();
    const Bytes work(cvx::state().work.src32.data(), cvx::state().work.src32.data() + 16 * 16 * 4);
    offerOwn(8, 8);
    // Still 1: an image was read, even though the mask let none of it through.
    EXPECT_EQ(CVX_FromClipboardInto(0, 0, 0), 1);
    EXPECT_EQ(layer32(), before);
    EXPECT_TRUE(std::equal(work.begin(), work.end(), cvx::state().work.src32.data()));
}

TEST_F(Clipboard, PasteIntoWithoutAnImageOrALayer) {
    const Display d;
    ASSERT_TRUE(d.ok());
    picture(16, 16);
    const Bytes before = layer32();
    EXPECT_EQ(CVX_FromClipboardInto(0, 0, 0), 0); // nothing offered
    EXPECT_EQ(layer32(), before);
    offerOwn(4, 4);
    // Deleted after the offer, so the clipboard does hold an image and the missing layer is the
    // reason for the 0.
    CVX_DeleteLayer(2);
    // Kept for comparison, because a read of the 4 x 4 image could show in the width even after
    // its pixels were released.
    const int32_t width = CVX_GetNewRGBAWidth();
    EXPECT_EQ(CVX_FromClipboardInto(0, 0, 0), 0);
    EXPECT_EQ(cvx::io::newRGBAPixels(), nullptr); // nothing was read
    EXPECT_EQ(CVX_GetNewRGBAWidth(), width);
}

// The helper (and so the server it forks) starts with every signal unblocked and at its
// default, also when the host ignores SIGTERM and blocks SIGUSR1: the stand-in reports ready
// only then. Real-time signals the C library keeps for itself are not checked.
TEST(ClipboardHelper, StartsWithDefaultSignals) {
    // mkdtemp writes the final name over the X characters, so this has to be an array and not a
    // pointer to a literal.
    char folder[] = "/tmp/cvx-clipd-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string script = std::string(folder) + "/helper";
    // The temporary stream closes the file at the end of the statement; a script still open for
    // writing could not be executed. Its last command writes one byte to descriptor 4 to report
    // ready.
    std::ofstream(script) << "#!/bin/sh\n" << cvxtest::kDefaultSignalsCheck << "printf x >&4\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    cvx::platform::setClipboardHelperPath(script);
    // Must be in place before the helper starts, since ignored signals and the blocked mask pass
    // through fork and exec.
    const cvxtest::HostSignals host(SIGTERM);
    ASSERT_TRUE(host.ok());
    const uint8_t pixel[4] = {1, 2, 3, 255};
    // The script never connects to a display, so the name needs no server behind it.
    EXPECT_TRUE(cvx::platform::offerClipboardImage(":473", pixel, 1, 1));
    cvx::platform::setClipboardHelperPath("");
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST(NoDisplay, EveryCallFailsAtOnce) {
    // Covers both ways to have no display: the variable missing, and a name with no server behind
    // it. The cast gives both entries the same type, which the list needs.
    for (const char* display : {static_cast<const char*>(nullptr), ":473"}) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        // Sets the helper's path, so the failures below come from the display and not from a
        // missing program.
        cvx::platform::setClipboardHelperPath(CLIPD_PATH);
        CVX_CreateImage(nullptr, 8, 8, 10, 0);
        ASSERT_EQ(CVX_CreateLayer(2, 8, 8), 1);
        CVX_SetLayer(2);
        // With nothing selected, masking would turn each alpha of 0x77 into 0. The untouched
        // buffer at the end shows that the display is checked before the caller's memory is
        // changed.
        CVX_InvertMask();
        CVX_EnableMask(1);
        CVX_SetLastError("kept");
        const auto start = std::chrono::steady_clock::now();
        CVX_ToClipboard();
        CVX_ToClipboardRect(0, 0, 4, 4);
        std::vector<uint8_t> buffer(8 * 8 * 4, 0x77);
        CVX_RGBA32ToClipboard(buffer.data(), 8, 8);
        EXPECT_EQ(CVX_FromClipboard(), 0);
        EXPECT_EQ(CVX_FromClipboardInto(0, 0, 1), 0);
        EXPECT_EQ(CVX_ScreenCapture(), 0);
        EXPECT_EQ(CVX_ScreenCaptureInto(), 0);
        // One second covers all seven calls together, so none of them may sit out a clipboard
        // wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(buffer, std::vector<uint8_t>(8 * 8 * 4, 0x77)) << "buffer masked";
        EXPECT_STREQ(CVX_GetLastError(), "kept");
        EXPECT_EQ(cvx::io::newRGBAPixels(), nullptr);
        EXPECT_TRUE(xtest::noChildren());
        CVX_DeleteImage();
    }
    unsetenv("DISPLAY");
}

} // namespace
