// Reader cases from files other programs write: TIFF orientations, planar and 16-bit layouts,
// associated alpha, CIELab, BigTIFF and centimetre resolutions; JPEG CMYK and stray bytes;
// GIF frames larger than their screen; PCX runs and line lengths; enhanced-metafile mapping
// modes. Files are made with the codec libraries directly or byte by byte.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstring>

#include "canary_sink.h"
#include "io_support.h"
#include "jpeg_support.h"
#include "platform/imaging/codecs.h"

using namespace iotest;
namespace plat = cvx::platform;

namespace {

// Adds nothing to the shared fixture; the separate name groups these cases into a suite of their
// own.
class Readers : public IoTest {};

// ---- TIFF ----

struct TiffLayout {
    // The defaults describe a one-pixel 8-bit RGB file, so a case sets only the fields in which it
    // differs.
    uint32_t w = 1, h = 1;
    uint16_t bits = 8, spp = 3, photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    // Zero is itself a valid extra-sample kind in TIFF, so "none" needs a negative value and the
    // field is a signed int.
    int extra = -1; // extra-sample kind of the last sample, -1 for none
    bool big = false;
    std::vector<uint16_t> colormap; // 3 x 256 entries for palette images
};

// Writes `samples` (one value a sample, pixel after pixel, in stored order) as strips of one
// row; planar files get one plane a sample.
void writeTiff(const std::string& path, const TiffLayout& s, const std::vector<uint32_t>& samples) {
    // libtiff's mode "w8" creates a BigTIFF with 64-bit offsets; "w" creates a classic file. The
    // function returns void because ASSERT macros need that, and a failure here does not end the
    // calling test.
    TIFF* t = TIFFOpen(path.c_str(), s.big ? "w8" : "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    // The orientation is only recorded as a tag. libtiff does not rearrange rows on writing, so
    // the samples land exactly in the order given.
    TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
    // With one row a strip, each row of each plane is a strip of its own. That lets the loop below
    // write all planes of row 0 before row 1, although the planes are stored apart.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    if (s.extra >= 0) {
        const uint16_t extra[1] = {static_cast<uint16_t>(s.extra)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!s.colormap.empty())
        TIFFSetField(t, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + 256,
                     s.colormap.data() + 512);
    const bool planar = s.planar == PLANARCONFIG_SEPARATE;
    const std::size_t bytes = s.bits / 8;
    for (uint32_t y = 0; y < s.h; ++y)
        for (uint16_t p = 0; p < (planar ? s.spp : 1); ++p) {
            Bytes row;
            for (uint32_t x = 0; x < s.w; ++x)
                for (uint16_t i = 0; i < (planar ? 1 : s.spp); ++i) {
                    // The input is interleaved by pixel for both layouts; planar files merely pick
                    // one sample a pixel. With w = 2 and spp = 4, plane 2 of pixel (1, 0) is
                    // samples[1 * 4 + 2], the seventh value.
                    const uint32_t v =
                        samples[(std::size_t(y) * s.w + x) * s.spp + (planar ? p : i)];
                    if (bytes == 2) {
                        // Scanlines are handed to libtiff in the machine's own byte order, so the
                        // value is copied as it lies in memory.
                        const uint16_t v16 = static_cast<uint16_t>(v);
                        row.insert(row.end(), reinterpret_cast<const uint8_t*>(&v16),
                                   reinterpret_cast<const uint8_t*>(&v16) + 2);
                    } else {
                        row.push_back(static_cast<uint8_t>(v));
                    }
                }
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, p), 1);
        }
    TIFFClose(t);
}

// Stored 3 x 2 raster a b c / d e f; each orientation's displayed picture, row by row.
TEST_F(Readers, TiffGivesTheDisplayedPictureForAllEightOrientations) {
    // Only red varies, so one number identifies each pixel and any misplacement shows.
    const uint8_t kStored[6][3] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0},
                                   {40, 0, 0}, {50, 0, 0}, {60, 0, 0}};
    // The letters are indices into kStored and let the table below read like the pictures.
    // Orientation 6, for example, shows d a / e b / f c, the stored raster turned a quarter
    // clockwise; 5 to 8 exchange width and height.
    enum { a, b, c, d, e, f };
    const struct {
        uint16_t orientation;
        int w, h;
        std::vector<int> shown;
    } kCases[] = {
        {1, 3, 2, {a, b, c, d, e, f}}, {2, 3, 2, {c, b, a, f, e, d}}, {3, 3, 2, {f, e, d, c, b, a}},
        {4, 3, 2, {d, e, f, a, b, c}}, {5, 2, 3, {a, d, b, e, c, f}}, {6, 2, 3, {d, a, e, b, f, c}},
        {7, 2, 3, {f, c, e, b, d, a}}, {8, 2, 3, {c, f, b, e, a, d}},
    };
    std::vector<uint32_t> rgb, index;
    std::vector<uint16_t> colormap(768, 0);
    for (int i = 0; i < 6; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            rgb.push_back(kStored[i][ch]);
        index.push_back(static_cast<uint32_t>(i));
        // Colour map entries have 16 bits, so the 8-bit level goes into the high byte: 10 becomes
        // 2560. Green and blue stay zero, which gives the palette file the same colours as the RGB
        // file.
        colormap[i] = static_cast<uint16_t>(kStored[i][0] << 8); // red entries
    }
    for (const auto& k : kCases)
        for (const bool palette : {false, true}) { // the direct path and libtiff's interface
            SCOPED_TRACE(std::to_string(k.orientation) + (palette ? " palette" : " rgb"));
            TiffLayout s;
            s.w = 3;
            s.h = 2;
            s.orientation = k.orientation;
            if (palette) {
                s.spp = 1;
                s.photometric = PHOTOMETRIC_PALETTE;
                s.colormap = colormap;
            }
            const std::string path = tmp.path("o.tif");
            writeTiff(path, s, palette ? index : rgb);
            int w = 0, h = 0;
            const Bytes px = readTransfer(path, w, h);
            ASSERT_EQ(w, k.w);
            ASSERT_EQ(h, k.h);
            Bytes expected;
            for (int i : k.shown)
                expected.insert(expected.end(), {kStored[i][0], 0, 0, 255});
            EXPECT_EQ(px, expected);
        }
}

TEST_F(Readers, TiffSampleLayouts) {
    TiffLayout rgba16;
    rgba16.w = 2;
    rgba16.bits = 16;
    rgba16.spp = 4;
    rgba16.extra = EXTRASAMPLE_UNASSALPHA;
    // 16-bit samples keep their high byte wherever they are read: 0x12FF rounds to 19, 0xFE80
    // to 253.
    const std::vector<uint32_t> wide = {0x12FF, 0x80FF, 0xFE80, 0xFFFF,
                                        0x0180, 0x7F7F, 0x00FF, 0x80FF};
    // The high bytes of the eight samples, pixel by pixel: 0x12FF gives 0x12 = 18, not the rounded
    // 19. Contiguous and planar files share this result because writeTiff takes the same
    // interleaved input for both.
    const Bytes wideExpected = {0x12, 0x80, 0xFE, 0xFF, 0x01, 0x7F, 0x00, 0x80};
    TiffLayout assoc;
    assoc.spp = 4;
    assoc.extra = EXTRASAMPLE_ASSOCALPHA;
    TiffLayout lab;
    lab.w = 2;
    lab.photometric = PHOTOMETRIC_CIELAB;
    struct Case {
        const char* name;
        TiffLayout layout;
        std::vector<uint32_t> samples;
        Bytes expected;
    };
    std::vector<Case> cases;
    for (const uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
        const bool sep = planar == PLANARCONFIG_SEPARATE;
        TiffLayout s = rgba16;
        s.planar = planar;
        cases.push_back({sep ? "16-bit planar" : "16-bit contiguous", s, wide, wideExpected});
        // The case above holds its own copy of the layout, so s can be changed and used again.
        // Mirroring swaps the two pixels but leaves the order of samples within each.
        s.orientation = ORIENTATION_TOPRIGHT;
        const Bytes mirrored = {0x01, 0x7F, 0x00, 0x80, 0x12, 0x80, 0xFE, 0xFF};
        cases.push_back({sep ? "16-bit planar mirrored" : "16-bit mirrored", s, wide, mirrored});
        // Associated alpha is divided out with rounding: 1 * 255 / 2 = 127.5 reads 128.
        s = assoc;
        s.planar = planar;
        cases.push_back({sep ? "associated alpha planar" : "associated alpha",
                         s,
                         {1, 1, 1, 2},
                         {128, 128, 128, 2}});
    }
    // CIELab: L 100 (stored 255) with a = b = 0 is white, L 0 black.
    cases.push_back({"cielab", lab, {255, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 0, 0, 0, 255}});
    // Same samples and layout as the contiguous 16-bit case, so only the container differs.
    TiffLayout big = rgba16;
    big.big = true;
    cases.push_back({"bigtiff", big, wide, wideExpected});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.path("l.tif");
        writeTiff(path, c.layout, c.samples);
        int w = 0, h = 0;
        EXPECT_EQ(readTransfer(path, w, h), c.expected);
    }
    // Every case overwrites l.tif, so the file left here is the last one, the BigTIFF. That case
    // has to stay at the end of the list for this to test recognition of the BigTIFF signature.
    const plat::Codec* codec = plat::recognise(readBytes(tmp.path("l.tif")));
    ASSERT_NE(codec, nullptr);
    EXPECT_STREQ(codec->name, "TIFF");
}

TEST_F(Readers, TiffResolutionInCentimetresIsConvertedBeforeTruncating) {
    const struct {
        // 37.795 a centimetre is 37.795 * 2.54 = 95.9993 an inch and must read 96. Dropping the
        // fraction before converting would give 37 * 2.54 = 93.98 instead.
        float perCm;
        int dpi;
    } kCases[] = {{37.795f, 96}, {118.11f, 300}, {59.06f, 150}, {28.35f, 72}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.perCm);
        const std::string path = tmp.path("r.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, k.perCm);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, k.perCm);
        // Without this tag TIFF resolutions count as per inch, and 37.795 would mean about 38 dpi.
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        uint8_t v = 7;
        ASSERT_EQ(TIFFWriteScanline(t, &v, 0, 0), 1);
        TIFFClose(t);
        EXPECT_EQ(CVX_GetDPIFromFile(path.c_str()), k.dpi);
    }
}

// ---- JPEG ----

// A 16 x 8 CMYK JPEG at quality 100 (flat 8 x 8 blocks decode exactly), stored inverted under
// an Adobe marker as CMYK writers do: left block C 128 M 0 Y 0 K 64, right C 0 M 200 Y 50 K 0.
Bytes cmykJPEG() {
    // Inverted storage turns C 128 into 127 and K 64 into 191, while an ink of 0 becomes 255.
    const uint8_t left[4] = {255 - 128, 255, 255, 255 - 64}, right[4] = {255, 55, 205, 255};
    return encodeJPEG(
        16, 8, 4, JCS_CMYK, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 100, TRUE); },
        [&](int, uint8_t* row) {
            // The colour changes at x = 8, exactly on a block boundary. A change inside a block
            // would bring in frequencies that need not decode exactly.
            for (int x = 0; x < 16; ++x)
                std::memcpy(row + 4 * x, x < 8 ? left : right, 4);
        });
}

TEST_F(Readers, CmykJpegWithCyanAndBlack) {
    const std::string path = tmp.path("cmyk.jpg");
    writeBytes(path, cmykJPEG());
    int w = 0, h = 0;
    const Bytes px = readTransfer(path, w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    // R = (255 - K) * (255 - C) / 255: 191 * 127 / 255 = 95.1; G = B = 191.
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), (Bytes{95, 191, 191, 255}));
    // Offset 60 is pixel 15, the last of the first row. Its K is 0, so each channel is just 255
    // minus its ink: 255, 55, 205.
    EXPECT_EQ(Bytes(px.begin() + 60, px.begin() + 64), (Bytes{255, 55, 205, 255}));
}

// The search starts behind the two-byte start marker and takes the first match. Within the scan
// data an 0xFF is followed by 0x00 or a restart code, so looking for 0xD9 does not stop there. A
// missing marker fails the test but still returns a usable offset for insertAt.
std::size_t findMarker(const Bytes& b, uint8_t marker) {
    for (std::size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker) return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 2;
}

// The bytes count up from 0x11, so n may be at most 238 before one of them becomes 0xFF and could
// start a marker. Taking b by value leaves the caller's file unchanged for the next variant.
Bytes insertAt(Bytes b, std::size_t at, std::size_t n) {
    Bytes junk;
    for (std::size_t i = 0; i < n; ++i)
        junk.push_back(static_cast<uint8_t>(0x11 + i)); // never 0xFF
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), junk.begin(), junk.end());
    return b;
}

TEST_F(Readers, JpegStrayBytesBeforeAMarkerOutsideTheScanData) {
    const int w = 24, h = 16;
    const Bytes rgb = dropAlpha(fixtureRGBA(w, h));
    plat::ByteVector out;
    ASSERT_TRUE(plat::writeJPEG(plat::ConstImageView(rgb.data(), w, h, 3, w * 3), 90, 0, out));
    const Bytes good(out.begin(), out.end());
    // JPEG is lossy, so the damaged variants are compared with what the intact file decodes to and
    // not with the source pixels.
    const plat::OwnedImage reference = plat::readImageToRGBA(good);
    ASSERT_FALSE(reference.empty());
    const Bytes expected(reference.data(), reference.data() + reference.bytes());
    // An application segment after the first one, with a stray byte before it.
    const std::size_t afterApp0 = 4 + (std::size_t(good[4]) << 8 | good[5]);
    Bytes withApp1 = insertAt(good, afterApp0, 1);
    const Bytes app1 = {0xFF, 0xE1, 0x00, 0x04, 0x00, 0x00};
    // Inserting one further on leaves the stray byte in front of the new segment. The segment's
    // length of 4 covers the length field and two bytes of content.
    withApp1.insert(withApp1.begin() + static_cast<std::ptrdiff_t>(afterApp0 + 1), app1.begin(),
                    app1.end());
    const struct {
        const char* name;
        Bytes file;
        // Stray bytes between header segments are skipped and the picture must be unchanged. After
        // the scan data, or when its end is missing, the whole file is refused and no partial
        // picture is returned.
        bool reads;
    } kCases[] = {
        {"1 byte before an application marker", withApp1, true},
        {"16 bytes before the quantisation table", insertAt(good, findMarker(good, 0xDB), 16),
         true},
        {"5 bytes before the scan header", insertAt(good, findMarker(good, 0xDA), 5), true},
        {"stray bytes at the end of the scan data", insertAt(good, findMarker(good, 0xD9), 16),
         false},
        {"cut inside the scan data", Bytes(good.begin(), good.end() - 40), false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::string path = tmp.path("s.jpg");
        writeBytes(path, k.file);
        int rw = 0, rh = 0;
        const Bytes px = readTransfer(path, rw, rh);
        if (k.reads)
            EXPECT_EQ(px, expected);
        else
            EXPECT_TRUE(px.empty());
    }
}

// ---- GIF ----

// A 4 x 3 screen with one frame of fw x fh at (left, top); frame pixel (x, y) has index
// (x + y) % 3 + 1 of the palette {black, red, green, blue}.
Bytes gifWithFrame(const std::string& path, int left, int top, int fw, int fh) {
    int err = 0;
    // The false argument lets giflib overwrite an existing file, which is needed because the cases
    // reuse one name.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    if (!gif) return {};
    GifColorType colours[4] = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    // giflib accepts only colour counts that are powers of two. It copies the map into the file
    // object, so the original still has to be freed at the end.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 4, 3, 2, 0, map);
    // giflib does not compare the frame with the screen, which makes these oversized frames
    // possible. The null map selects the screen's palette.
    EGifPutImageDesc(gif, left, top, fw, fh, false, nullptr);
    std::vector<GifPixelType> line(fw);
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x)
            line[x] = static_cast<GifPixelType>((x + y) % 3 + 1);
        EGifPutLine(gif, line.data(), fw);
    }
    // Closing writes the trailer and flushes the data, so it must come before the file is read
    // back.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return readBytes(path);
}

TEST_F(Readers, GifFrameLargerThanItsScreenDrawsOnlyTheInside) {
    const struct {
        const char* name;
        // Each frame passes the 4 x 3 screen somewhere: "taller" ends at row 6, "wider" at column
        // 7, and "both" exceeds it in the two directions at once.
        int left, top, fw, fh;
    } kCases[] = {{"taller", 1, 1, 2, 5}, {"wider", 1, 0, 6, 2}, {"both", 0, 0, 9, 7}};
    const uint8_t kColours[4][3] = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const Bytes file = gifWithFrame(tmp.path("f.gif"), k.left, k.top, k.fw, k.fh);
        // The decoder writes straight into this sink, so its guards can be checked along with the
        // pixels.
        CanarySink sink;
        ASSERT_TRUE(plat::readImageToRGBA(file, sink));
        ASSERT_EQ(sink.width, 4);
        ASSERT_EQ(sink.height, 3);
        EXPECT_TRUE(sink.guardsIntact());
        Bytes expected;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Screen position turns into frame position; what the frame does not cover is
                // expected fully transparent. In "wider", screen pixel (3, 1) is frame pixel (2,
                // 1), index (2 + 1) % 3 + 1 = 1, red.
                const int fx = x - k.left, fy = y - k.top;
                if (fx < 0 || fy < 0 || fx >= k.fw || fy >= k.fh) {
                    expected.insert(expected.end(), {0, 0, 0, 0});
                    continue;
                }
                const uint8_t* c = kColours[(fx + fy) % 3 + 1];
                expected.insert(expected.end(), {c[0], c[1], c[2], 255});
            }
        EXPECT_EQ(sink.pixels(), expected);
    }
}

// ---- PCX ----

TEST_F(Readers, PcxRunsOfMoreThan63BytesRoundTrip) {
    // A PCX run count has six bits, so 100 equal bytes need at least two runs, such as 63 + 37.
    // The value 255 also has both top bits set, like a run marker, so even a single such byte
    // cannot be stored bare.
    const Bytes white(100 * 2 * 3, 255);
    const std::string path = tmp.path("w.pcx");
    ASSERT_EQ(CVX_WriteToFileRGB24(white.data(), 100, 2, path.c_str(), ".pcx", 72), 1);
    int w = 0, h = 0;
    EXPECT_EQ(readTransfer(path, w, h), addAlpha(white));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 2);
}

// A PCX header of one line of `width` pixels at `bpp` bits, one plane, then `data` (raw).
Bytes pcx(int width, int bpp, int bytesPerLine, const Bytes& data) {
    Builder b;
    // The third byte 0 means no run-length coding, so data follows as it is. The window's corners
    // are inclusive, hence width - 1 on the right and 0 at the bottom for a single line.
    b.u8(0x0A).u8(5).u8(0).u8(bpp).u16(0).u16(0).u16(width - 1).u16(0);
    while (b.b.size() < 65)
        b.u8(0);
    // The plane count belongs at offset 65 and the line length right after it, so the padding
    // above must stop exactly there. Picture data begins at offset 128.
    b.u8(1).u16(bytesPerLine).u16(1);
    while (b.b.size() < 128)
        b.u8(0);
    return b.bytes(data).b;
}

TEST_F(Readers, PcxLinesShorterThanTheWidthAreRefused) {
    // Nine 1-bit pixels need (9 + 7) / 8 = 2 bytes. The refused files carry the same data as the
    // accepted ones, so it is the line length in the header that decides, not missing bytes.
    const struct {
        const char* name;
        Bytes file;
        bool reads;
    } kCases[] = {
        {"grey, 4 bytes for 4 pixels", pcx(4, 8, 4, {10, 20, 30, 40}), true},
        {"grey, 3 bytes for 4 pixels", pcx(4, 8, 3, {10, 20, 30, 40}), false},
        {"1-bit, 2 bytes for 9 pixels", pcx(9, 1, 2, {0xFF, 0x80}), true},
        {"1-bit, 1 byte for 9 pixels", pcx(9, 1, 1, {0xFF, 0x80}), false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::string path = tmp.path("l.pcx");
        writeBytes(path, k.file);
        int w = 0, h = 0;
        const Bytes px = readTransfer(path, w, h);
        EXPECT_EQ(!px.empty(), k.reads);
        // Byte 3 of the header is the bit depth, which tells the grey case from the 1-bit case.
        // For the latter only the width is compared.
        if (k.reads && k.file[3] == 8) {
            EXPECT_EQ(px,
                      (Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}));
        }
        if (k.reads && k.file[3] == 1) {
            EXPECT_EQ(w, 9);
        }
    }
}

// ---- Enhanced metafiles ----

// A 4 x 3 EMF with a reference device of the given pixels and millimetres, then `records`.
Bytes emf(uint32_t devicePx, uint32_t deviceMm, const Bytes& records) {
    Builder b;
    // The bounds 0, 0, 3, 2 are inclusive and so describe 4 x 3 pixels.
    b.u32(1).u32(88).u32(0).u32(0).u32(3).u32(2).u32(0).u32(0).u32(0).u32(0);
    // The file size adds the 88-byte header, the records and the 20-byte end record appended last.
    // One stretch-DIB record of 136 bytes gives 88 + 136 + 20 = 244.
    b.u32(0x464D4520).u32(0x10000).u32(uint32_t(88 + records.size() + 20)).u32(3).u16(1).u16(0);
    b.u32(0).u32(0).u32(0).u32(devicePx).u32(devicePx).u32(deviceMm).u32(deviceMm);
    return b.bytes(records).u32(14).u32(20).u32(0).u32(16).u32(20).b;
}
Bytes rec(uint32_t type, std::initializer_list<int32_t> args) {
    Builder b;
    // A record's size includes its own type and size fields: one argument makes 12 bytes, none
    // makes 8. Negative arguments keep their bit pattern through the unsigned cast.
    b.u32(type).u32(uint32_t(8 + 4 * args.size()));
    for (int32_t a : args)
        b.u32(uint32_t(a));
    return b.b;
}
// A stretch-DIB record drawing the 2 x 2 bitmap at (x, y) over cx x cy logical units.
Bytes stretchDIB(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    Builder b;
    // The record is 80 fixed bytes, then 40 of bitmap header and 16 of pixels. The offsets 80 and
    // 120 written below must agree with that layout.
    b.u32(81).u32(80 + 56).u32(0).u32(0).u32(3).u32(2);
    b.u32(uint32_t(x)).u32(uint32_t(y)).u32(0).u32(0).u32(2).u32(2).u32(80).u32(40).u32(120);
    b.u32(16).u32(0).u32(0x00CC0020).u32(uint32_t(cx)).u32(uint32_t(cy));
    // top row (10, 20, 30) (40, 50, 60), bottom row (70, 80, 90) (100, 110, 120)
    b.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(16).u32(0).u32(0).u32(0).u32(0);
    // Rows run bottom-up with blue first, so the lower row leads and (70, 80, 90) is stored as 90,
    // 80, 70. Two pixels take 6 bytes, padded to 8 for the four-byte row alignment.
    b.bytes({90, 80, 70, 120, 110, 100, 0, 0, 30, 20, 10, 60, 50, 40, 0, 0});
    return b.b;
}
// Records are played in file order, so a mapping mode has to be listed before the bitmap it should
// affect.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Readers, EmfBitmapsArePlacedThroughTheMappingMode) {
    enum { kSetWindowExt = 9, kSetWindowOrg = 10, kSetViewportExt = 11, kSetViewportOrg = 12 };
    enum { kSetMapMode = 17 };
    // Every case puts the bitmap on device pixels (1, 1) to (3, 3). Metric modes on a device of
    // 1 pixel a millimetre; English modes and twips on 100 or 144 pixels over 254 mm.
    const struct {
        // In the fixed modes y points up, hence the negative y and height. Units come from the
        // device: 100 pixels over 100 mm make 10 tenths of a millimetre one pixel. 254 mm are 10
        // inches, so 100 pixels give 10 an inch and 0.1 inch a pixel, and 144 pixels give 14.4 an
        // inch, or 1440 / 14.4 = 100 twips a pixel.
        const char* name;
        // Isotropic: 8 / 400 = 0.02 across but 3 / 300 = 0.01 down, so the width is reduced to
        // 0.01 and 100 units become one pixel. Anisotropic: the scale is 40 / 20 = 2, so x = 6
        // lands on (6 - 5) * 2 - 1 = 1 and a size of 1 becomes 2. Restoring brings back the plain
        // pixel units that held before the mode was changed.
        Bytes file;
    } kCases[] = {
        {"text", emf(100, 100, stretchDIB(1, 1, 2, 2))},
        {"0.1 mm, window extent ignored",
         emf(100, 100,
             cat({rec(kSetMapMode, {2}), rec(kSetWindowExt, {5, 5}),
                  stretchDIB(10, -10, 20, -20)}))},
        {"0.01 mm", emf(100, 100, cat({rec(kSetMapMode, {3}), stretchDIB(100, -100, 200, -200)}))},
        {"0.01 inch", emf(100, 254, cat({rec(kSetMapMode, {4}), stretchDIB(10, -10, 20, -20)}))},
        {"0.001 inch",
         emf(100, 254, cat({rec(kSetMapMode, {5}), stretchDIB(100, -100, 200, -200)}))},
        {"twips", emf(144, 254, cat({rec(kSetMapMode, {6}), stretchDIB(100, -100, 200, -200)}))},
        {"isotropic: the larger viewport scale is reduced",
         emf(100, 100,
             cat({rec(kSetMapMode, {7}), rec(kSetWindowExt, {400, 300}),
                  rec(kSetViewportExt, {8, -3}), stretchDIB(100, -100, 200, -200)}))},
        {"anisotropic with origins",
         emf(100, 100,
             cat({rec(kSetMapMode, {8}), rec(kSetWindowExt, {20, 30}),
                  rec(kSetViewportExt, {40, 60}), rec(kSetWindowOrg, {5, 5}),
                  rec(kSetViewportOrg, {-1, -1}), stretchDIB(6, 6, 1, 1)}))},
        {"saved and restored",
         emf(100, 100,
             cat({rec(33, {}), rec(kSetMapMode, {3}), rec(34, {-1}), stretchDIB(1, 1, 2, 2)}))},
    };
    // The colour set here fills what the bitmap does not cover. Three different channel values
    // also reveal a swapped channel order.
    CVX_SetColor(1, 2, 3);
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        writeBytes(tmp.path("m.emf"), k.file);
        int w = 0, h = 0;
        const Bytes px = readTransfer(tmp.path("m.emf"), w, h);
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 3);
        Bytes expected;
        const uint8_t v[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // The picture expected is the same for each case. Inside, pixel (2, 1) takes entry
                // (1 - 1) * 2 + (2 - 1) = 1, which is (40, 50, 60); outside, ch + 1 repeats the
                // background 1, 2, 3.
                const bool in = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                for (int ch = 0; ch < 3; ++ch)
                    expected.push_back(in ? v[(y - 1) * 2 + (x - 1)][ch] : uint8_t(ch + 1));
                expected.push_back(255);
            }
        EXPECT_EQ(px, expected);
    }
}

} // namespace
