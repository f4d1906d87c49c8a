// Files made elsewhere: by the independent library, by libpng, libtiff and giflib directly,
// and byte by byte for the layouts the writers never produce.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "io_support.h"
#include "jpeg_support.h"

using namespace iotest;

namespace {

// Reads image files that the engine's own writers did not make and checks the pixels against
// values obtained some other way. A file comes from the Python script, from a codec library called
// here, or from bytes laid down with Builder. Each one goes into the fixture's temporary directory
// and back through readTransfer, which gives RGBA bytes, top row first. The expected pixels come
// from the independent decoder, from the samples that were encoded, or from constants worked out
// by hand. The byte-built layouts are gathered as HandMade records, so one loop can check them
// together.
class Foreign : public IoTest {};

// The JPEG cases allow a difference of 2 because decoders may round the inverse transform and
// colour conversion differently; the lossless cases must match exactly. Width and height are
// asserted first, since maxDifference sees only byte counts and could not tell 2 x 8 from 4 x 4.
TEST_F(Foreign, FilesFromTheIndependentLibraryDecodeTheSame) {
    const struct {
        const char* kind;
        const char* name;
        int tolerance;
    } kCases[] = {
        {"png_palette_trns", "a.png", 0}, {"png_grey_alpha", "b.png", 0},
        {"png_16bit", "c.png", 0},        {"png_1bit", "m.png", 0},
        {"jpeg_grey", "n.jpg", 2},        {"jpeg_progressive", "d.jpg", 2},
        {"jpeg_cmyk", "e.jpg", 2},        {"tiff_lzw", "f.tif", 0},
        {"tiff_16bit", "g.tif", 0},       {"gif_transparent", "h.gif", 0},
        {"bmp_palette", "i.bmp", 0},      {"tga_rle_bottom", "j.tga", 0},
        {"tga_rle_top", "k.tga", 0},      {"pcx_palette", "l.pcx", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        const std::string path = tmp.path(c.name);
        pil(std::string("make ") + c.kind + " '" + path + "'");
        int pw = 0, ph = 0, w = 0, h = 0;
        const Bytes theirs = pilDecode(path, pw, ph);
        const Bytes ours = readTransfer(path, w, h);
        ASSERT_EQ(w, pw);
        ASSERT_EQ(h, ph);
        EXPECT_LE(maxDifference(ours, theirs), c.tolerance);
        // Checked against fixed values as well, because an inversion of the inks made by both
        // decoders would pass the comparison. Byte (16 * 32 - 1) * 4 = 2044 is the red of pixel
        // 511, which in rows of 32 is column 31 of row 15.
        if (std::string(c.kind) == "jpeg_cmyk") { // white left half, black right half
            EXPECT_GE(ours[0], 253);
            EXPECT_LE(ours[(16 * 32 - 1) * 4], 2);
        }
    }
}

// ---- Made with the codec libraries directly ----

void writeInterlacedPNG(const std::string& path, const Bytes& rgba, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this helper. The calling test goes on and then fails on its
    // own comparison.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng reports a failure by jumping back to this point, so
    // the jump target must be set before the first call that can fail.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Adam7 goes over the image in seven passes, so the library needs pointers to all rows at once
    // instead of one row at a time. The cast is there because its interface takes non-const rows.
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y)
        rows[y] = const_cast<png_bytep>(&rgba[y * w * 4]);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Neither side is a multiple of 8, so the 8 x 8 interlace pattern is cut off at the right (13 = 8
// + 5) and at the bottom (11 = 8 + 3), and the later passes have rows of uneven length.
TEST_F(Foreign, InterlacedPNG) {
    const Bytes px = fixtureRGBA(13, 11);
    const std::string path = tmp.path("i.png");
    writeInterlacedPNG(path, px, 13, 11);
    int w = 0, h = 0;
    EXPECT_EQ(readTransfer(path, w, h), px);
}

// The 20 x 18 image needs 2 x 2 tiles of 16. The right-hand tiles carry only 4 image columns and
// the lower ones only 2 rows, so a reader must drop the rest of those tiles.
TEST_F(Foreign, TiledTIFF) {
    const int w = 20, h = 18, tile = 16;
    const Bytes px = fixtureRGBA(w, h);
    const std::string path = tmp.path("t.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    // Declares the fourth sample as alpha that is not multiplied into the colours. The fixture has
    // non-black colours under alpha 0, and the exact comparison needs them back unchanged.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, tile);
    Bytes buf(tile * tile * 4);
    for (int ty = 0; ty < h; ty += tile)
        for (int tx = 0; tx < w; tx += tile) {
            // A tile is written at full size even at the image edge. Clearing the buffer keeps
            // pixels of the previous tile out of the padding.
            std::fill(buf.begin(), buf.end(), 0);
            // Copies the part of the tile that lies inside the image. Image pixel (17, 16) belongs
            // to the tile at (16, 16) and goes to byte (0 * 16 + 1) * 4 = 4 of the buffer.
            for (int y = ty; y < std::min(h, ty + tile); ++y)
                for (int x = tx; x < std::min(w, tx + tile); ++x)
                    std::memcpy(&buf[((y - ty) * tile + (x - tx)) * 4], &px[(y * w + x) * 4], 4);
            ASSERT_GT(TIFFWriteTile(t, buf.data(), tx, ty, 0, 0), 0);
        }
    TIFFClose(t);
    int rw = 0, rh = 0;
    EXPECT_EQ(readTransfer(path, rw, rh), px);
}

// A palette RGB TIFF through the general interface: colour map entries are 16-bit.
TEST_F(Foreign, PaletteTIFFThroughTheGeneralPath) {
    const std::string path = tmp.path("p.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    // An 8-bit palette image needs 256 entries in each of the three channel arrays, though only
    // the first four are used.
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    r[1] = 0xFF00;
    g[2] = 0x8000;
    b[3] = 0x1000;
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    uint8_t row[4] = {0, 1, 2, 3};
    TIFFWriteScanline(t, row, 0, 0);
    TIFFClose(t);
    int w = 0, h = 0;
    const Bytes px = readTransfer(path, w, h);
    // Each 16-bit entry comes back as its high byte: 0xFF00 gives 255, 0x8000 gives 128 and 0x1000
    // gives 16. The file has no alpha, so every pixel is opaque.
    EXPECT_EQ(px, (Bytes{0, 0, 0, 255, 255, 0, 0, 255, 0, 128, 0, 255, 0, 0, 16, 255}));
}

// The 4 x 3 frame sits at (1, 1) on a 6 x 5 screen. Pixels outside it must read as transparent
// black, not as the background entry 0, which is (10, 20, 30).
TEST_F(Foreign, GifWithAnInterlacedFrameSmallerThanItsScreen) {
    const std::string path = tmp.path("s.gif");
    int err = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects the GIF89 signature, which the graphics control extension belongs to. It has to be
    // set before the screen descriptor, because the signature is written along with it.
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 6, 5, 2, 0, map), GIF_OK);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows, so it must be written before the
    // image descriptor for index 3 to be transparent in this frame.
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 1, 1, 4, 3, true, nullptr), GIF_OK);
    // Rows 0, 1, 2 of the frame; interlaced order is 0, 2, 1.
    GifPixelType rows[3][4] = {{0, 1, 2, 3}, {1, 1, 2, 2}, {3, 0, 0, 1}};
    // The library writes lines in the order given, so the caller does the interlacing. The passes
    // start at rows 0, 4, 2 and 1; a frame of 3 rows has nothing in the second pass, which leaves
    // 0, 2, 1.
    for (int r : {0, 2, 1})
        ASSERT_EQ(EGifPutLine(gif, rows[r], 4), GIF_OK);
    ASSERT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    GifFreeMapObject(map);

    int w = 0, h = 0;
    const Bytes px = readTransfer(path, w, h);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint8_t* p = &px[(y * 6 + x) * 4];
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            if (!inside) {
                EXPECT_EQ(Bytes(p, p + 4), (Bytes{0, 0, 0, 0})) << x << "," << y;
                continue;
            }
            // Screen coordinates become frame coordinates by taking off the frame's offset of 1:
            // screen pixel (4, 1) is rows[0][3], index 3. The colour checks below cover that
            // transparent index too, so it must keep (0, 0, 200) under alpha 0.
            const int idx = rows[y - 1][x - 1];
            EXPECT_EQ(p[0], colours[idx].Red);
            EXPECT_EQ(p[1], colours[idx].Green);
            EXPECT_EQ(p[2], colours[idx].Blue);
            EXPECT_EQ(p[3], idx == 3 ? 0 : 255);
        }
}

// ---- Made byte by byte ----

// A BMP file around an info header, masks/palette bytes and pixel bytes.
Bytes bmpFile(const Bytes& info, const Bytes& bits) {
    // `info` must already hold everything that precedes the pixels, because the pixel offset is
    // computed from its size. With a 40-byte header and three palette entries the offset is 14 +
    // 40 + 12 = 66. Row padding is left to the caller.
    Builder f;
    f.u8('B').u8('M').u32(uint32_t(14 + info.size() + bits.size())).u32(0);
    f.u32(uint32_t(14 + info.size()));
    return f.bytes(info).bytes(bits).b;
}
// Writes 40 bytes whatever `size` says; a caller that declares a longer header must append the
// rest. A negative `h` is stored in two's complement and marks rows stored top first. The count of
// used colours, at byte 32, is left at 0.
Bytes infoHeader(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t size = 40) {
    Builder b;
    b.u32(size).u32(uint32_t(w)).u32(uint32_t(h)).u16(1).u16(bits).u32(compression);
    b.u32(0).u32(2835).u32(2835).u32(0).u32(0);
    return b.b;
}
// The highest of the three bytes goes out first and is the blue one, so 0xFF0000 is blue here. The
// same digits with 0xFF in front mean the same colour to px, which is why c1 pairs with e1.
void palette(Builder& b, std::initializer_list<uint32_t> rgb) {
    for (uint32_t c : rgb)
        b.u8((c >> 16) & 255).u8((c >> 8) & 255).u8(c & 255).u8(0); // B G R 0
}
// Bytes are taken from the low end, so 0x80332211 becomes 0x11, 0x22, 0x33, 0x80: red, green,
// blue, alpha.
Bytes px(std::initializer_list<uint32_t> rgba) { // 0xAABBGGRR each
    Bytes b;
    for (uint32_t c : rgba)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(c >> (8 * i)));
    return b;
}

// The name also serves as the file name in the temporary directory, so it must be unique among the
// cases and hold no slash. `expected` is w * h RGBA pixels, top row first.
struct HandMade {
    const char* name;
    Bytes file;
    int w, h;
    Bytes expected;
};

// Except in the top-down case, the stored data starts with the bottom row, so its first row
// matches the last row of the expected pixels.
std::vector<HandMade> handMadeBMPs() {
    std::vector<HandMade> v;
    // Palette entries as 0xBBGGRR for the builders, expected values as 0xAABBGGRR.
    const uint32_t c0 = 0x0A0B0C, c1 = 0xFF0000, c2 = 0x00FF00, c3 = 0x0000FF;
    const uint32_t e0 = 0xFF0A0B0C, e1 = 0xFFFF0000, e2 = 0xFF00FF00, e3 = 0xFF0000FF;
    {
        Builder info;
        info.bytes(infoHeader(4, 3, 8, 1));
        palette(info, {c0, c1, c2});
        // Bottom row: run of 4 x 1; middle: absolute 0 1 2 + pad, run 1 x 2; top: run 2 x 0,
        // then a delta to the end of the row (skipped pixels are index 0), end of bitmap.
        const Bytes bits = {4, 1, 0, 0, 0, 3, 0, 1, 2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 2, 0, 0, 1};
        v.push_back({"rle8", bmpFile(info.b, bits), 4, 3,
                     px({e0, e0, e0, e0, e0, e1, e2, e2, e1, e1, e1, e1})});
    }
    {
        Builder info;
        info.bytes(infoHeader(4, 2, 4, 2));
        palette(info, {c0, c1, c2, c3});
        // A run in 4-bit RLE alternates the two halves of its byte: 4, 0x12 gives 1 2 1 2 for the
        // bottom row. The absolute block of four takes two bytes, 0x30 0x12, giving 3 0 1 2, and
        // needs no pad because two is already even.
        const Bytes bits = {4, 0x12, 0, 0, 0, 4, 0x30, 0x12, 0, 1};
        v.push_back({"rle4", bmpFile(info.b, bits), 4, 2, px({e3, e0, e1, e2, e1, e2, e1, e2})});
    }
    {
        Builder info;
        info.bytes(infoHeader(2, 2, 16, 3));
        info.u32(0xF800).u32(0x07E0).u32(0x001F);
        // Bottom row: pure red, pure green; top row: blue 1, white.
        const Bytes bits = {0x00, 0xF8, 0xE0, 0x07, 0x01, 0x00, 0xFF, 0xFF};
        v.push_back({"565", bmpFile(info.b, bits), 2, 2,
                     px({0xFF080000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00})});
    }
    {
        Builder info;
        info.bytes(infoHeader(2, 1, 32, 3, 124));
        info.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF).u32(0xFF000000);
        // The four masks directly follow the first 40 bytes, alpha last. Zeros fill the rest up to
        // the declared 124 bytes, so that the pixel offset agrees with the header size.
        while (info.b.size() < 124)
            info.u8(0);
        const Bytes bits = {0x30, 0x20, 0x10, 0x00, 0x33, 0x22, 0x11, 0x80}; // B G R A
        v.push_back({"v5alpha", bmpFile(info.b, bits), 2, 1, px({0x00302010, 0x80332211})});
    }
    {
        // Rows coded to the padded width (4 pixels for 3): the pixels past the row are dropped.
        Builder info;
        info.bytes(infoHeader(3, 2, 8, 1));
        palette(info, {c0, c1, c2});
        // The second row is an absolute block of four, 0 1 2 1, and its last index falls outside
        // the 3-pixel row. It must not spill into a neighbouring row.
        const Bytes bits = {4, 1, 0, 0, 0, 4, 0, 1, 2, 1, 0, 0, 0, 1};
        v.push_back({"rle8 rows past the row end", bmpFile(info.b, bits), 3, 2,
                     px({e0, e1, e2, e1, e1, e1})});
    }
    {
        // The last stored row (the top one) without its padding still reads.
        const Bytes info = infoHeader(3, 2, 24, 0);
        // A row of 3 pixels is 9 bytes padded to 12. The bottom row has its three zeros, the top
        // row stops after 9, so there are 21 bytes where full padding would give 24.
        const Bytes bits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19};
        v.push_back({"bmp last row unpadded", bmpFile(info, bits), 3, 2,
                     px({0xFF0B0C0D, 0xFF0E0F10, 0xFF111213, 0xFF010203, 0xFF040506, 0xFF070809})});
    }
    {
        const Bytes info = infoHeader(1, -2, 24, 0);
        const Bytes bits = {0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0}; // top row first
        v.push_back({"topdown", bmpFile(info, bits), 1, 2, px({0xFF030201, 0xFF060504})});
    }
    return v;
}

// PackBits of one row.
Bytes packBits(const Bytes& row) {
    // Turns repeats into runs and sends any other byte as a literal of one, so a row without
    // repeats doubles in size. The run header is 257 - run: 2 gives 255 and 128 gives 129. Runs
    // stop at 128 because 129 would give the header 128, which PackBits treats as no operation.
    Bytes out;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
        } else {
            out.push_back(0);
            out.push_back(row[i]);
            ++i;
        }
    }
    return out;
}

HandMade psd16BitRLE() {
    const int w = 3, h = 2;
    // 16-bit samples (big-endian) for R, G, B, A planes.
    const uint16_t planes[4][6] = {{0x1234, 0x1234, 0xFF00, 0x0001, 0x8080, 0x8080},
                                   {0x0000, 0x4400, 0x4400, 0x4400, 0x9999, 0xFFFF},
                                   {0x7000, 0x7000, 0x7000, 0x0100, 0x0200, 0x0300},
                                   {0xFFFF, 0x8000, 0x0000, 0xFFFF, 0xFFFF, 0x1200}};
    // Rows are packed one by one, all rows of a plane before the next plane. Each sample
    // contributes its high byte first, so packing works on bytes and not on 16-bit samples.
    std::vector<Bytes> rows;
    for (auto& plane : planes)
        for (int y = 0; y < h; ++y) {
            Bytes row;
            for (int x = 0; x < w; ++x) {
                row.push_back(static_cast<uint8_t>(plane[y * w + x] >> 8));
                row.push_back(static_cast<uint8_t>(plane[y * w + x]));
            }
            rows.push_back(packBits(row));
        }
    Builder f;
    f.str("8BPS", 4).u16be(1).u32be(0).u16be(0).u16be(4).u32be(h).u32be(w).u16be(16).u16be(3);
    // Three empty sections (colour mode data, image resources, layers) come before the compression
    // word, where 1 means PackBits.
    f.u32be(0).u32be(0).u32be(0).u16be(1);
    // The packed sizes of all 4 * 2 = 8 rows come as one table before any row data, so the rows
    // have to be packed before this point.
    for (const Bytes& r : rows)
        f.u16be(static_cast<unsigned>(r.size()));
    for (const Bytes& r : rows)
        f.bytes(r);
    Bytes expected;
    // Expected pixels interleave the planes and keep the high byte of each sample: pixel 0 is
    // 0x12, 0x00, 0x70, 0xFF.
    for (int i = 0; i < w * h; ++i)
        for (auto& plane : planes)
            expected.push_back(static_cast<uint8_t>(plane[i] >> 8));
    return {"psd16rle", f.b, w, h, expected};
}

// A 3 x 1 colour-mapped TGA with 16-bit map entries: red with bit 15 clear, green with it set.
// Bit 15 is alpha only when the descriptor declares an alpha bit.
HandMade tgaMap16(unsigned alphaBits) {
    Builder f;
    f.u8(0).u8(1).u8(1).u16(0).u16(2).u8(16).u16(0).u16(0).u16(3).u16(1).u8(8);
    // Bit 0x20 puts the first row at the top; the low bits of the descriptor carry the number of
    // alpha bits.
    f.u8(0x20 | alphaBits);
    f.u16(0x7C00).u16(0x83E0);
    f.u8(0).u8(1).u8(0);
    // With the alpha bit declared, red 0x7C00 has bit 15 clear and becomes transparent but keeps
    // its colour. Without it both entries are opaque.
    return {alphaBits ? "tga map16 with alpha bit" : "tga map16 without alpha bits", f.b, 3, 1,
            alphaBits ? px({0x000000FF, 0xFF00FF00, 0x000000FF})
                      : px({0xFF0000FF, 0xFF00FF00, 0xFF0000FF})};
}

// A 3 x 1 RGBA document (raw planes) whose image resources hold a version-info block (1057)
// naming `writer`, or none. The format's own editor stores the merged colours blended over
// white: (184, 213, 238) at alpha 71 is (0, 104, 194) in straight colour.
HandMade psdMerged(const char* name, const char16_t* writer) {
    Builder res;
    if (writer) {
        std::size_t n = 0;
        while (writer[n])
            ++n;
        Builder data;
        // The name is stored as a count of UTF-16 units followed by the units, without a
        // terminator.
        data.u32be(1).u8(1).u32be(uint32_t(n));
        for (std::size_t i = 0; i < n; ++i)
            data.u16be(writer[i]);
        data.u32be(0).u32be(1); // reader name (empty), file version
        res.str("8BIM", 4).u16be(1057).u16be(0).u32be(uint32_t(data.b.size())).bytes(data.b);
        // Resource data is padded to an even length, while the length field keeps the unpadded
        // size. The block takes 17 + 2n bytes, which is odd for every name: 15 units give 47 bytes
        // and one pad byte.
        if (data.b.size() & 1) res.u8(0);
    }
    Builder f;
    f.str("8BPS", 4).u16be(1).u32be(0).u16be(0).u16be(4).u32be(1).u32be(3).u16be(8).u16be(3);
    f.u32be(0).u32be(uint32_t(res.b.size())).bytes(res.b).u32be(0).u16be(0);
    // Each column is one pixel: partly transparent, opaque, and white at alpha 0.
    const uint8_t planes[4][3] = {{184, 10, 255}, {213, 20, 255}, {238, 30, 255}, {71, 255, 0}};
    for (const auto& plane : planes)
        for (uint8_t v : plane)
            f.u8(v);
    // Undoing white at alpha 71 takes 255 - 71 = 184 off each channel and scales by 255 / 71: 184
    // gives 0, 213 gives 29 * 255 / 71 = 104 and 238 gives 194. Opaque pixels are the same either
    // way, and the white pixel at alpha 0 stays white.
    const bool blended = writer && std::u16string(writer) == u"Adobe Photoshop";
    return {name, f.b, 3, 1,
            blended ? px({0x47C26800, 0xFF1E140A, 0x00FFFFFF})
                    : px({0x47EED5B8, 0xFF1E140A, 0x00FFFFFF})};
}

// The files are saved without an extension, so the format has to be found from the bytes. One name
// contains an apostrophe, which is fine for writeBytes but would break the shell quoting in pil.
TEST_F(Foreign, HandMadeLayouts) {
    std::vector<HandMade> cases = handMadeBMPs();
    cases.push_back(psd16BitRLE());
    cases.push_back(tgaMap16(0));
    cases.push_back(tgaMap16(1));
    cases.push_back(psdMerged("psd merged from the format's editor", u"Adobe Photoshop"));
    cases.push_back(psdMerged("psd merged from another writer", u"Other Writer"));
    cases.push_back(psdMerged("psd merged without version info", nullptr));
    for (const HandMade& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.path(c.name);
        writeBytes(path, c.file);
        int w = 0, h = 0;
        EXPECT_EQ(readTransfer(path, w, h), c.expected);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(Foreign, PaletteIndexesBeyondThePaletteReadAsBlack) {
    Builder info;
    info.bytes(infoHeader(3, 1, 8, 0));
    info.b[32] = 2; // two palette entries used
    palette(info, {0x112233, 0x445566});
    // Indexes 1, 7, 0 and one byte of row padding. Index 7 lies past the two entries and must give
    // opaque black, not the bytes that follow the palette.
    const Bytes bits = {1, 7, 0, 0};
    writeBytes(tmp.path("p.bmp"), bmpFile(info.b, bits));
    int w = 0, h = 0;
    EXPECT_EQ(readTransfer(tmp.path("p.bmp"), w, h), px({0xFF445566, 0xFF000000, 0xFF112233}));
}

} // namespace

namespace {

// A grey progressive JPEG whose every AC coefficient is sent in its own scans, refined one bit
// at a time from bit `top` down: 1 + 63 * (top + 1) scans.
Bytes manyScanJPEG(int top) {
    // The first scan carries the DC coefficient at full precision. Each AC coefficient then gets
    // one scan with its low `top` bits left out and `top` more that add one bit each, so top = 6
    // makes 7 scans per coefficient.
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, top});
        for (int bit = top; bit > 0; --bit)
            scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
    }
    return encodeJPEG(
        16, 16, 1, JCS_GRAYSCALE,
        [&](jpeg_compress_struct& c) {
            // The encoder keeps only a pointer to the script, so `scans` must live until encoding
            // ends, as it does here. The script is set after the defaults, which would otherwise
            // clear it.
            c.scan_info = scans.data();
            c.num_scans = static_cast<int>(scans.size());
        },
        [](int y, uint8_t* row) {
            for (int x = 0; x < 16; ++x)
                row[x] = static_cast<uint8_t>(x * 16 ^ y * 9);
        });
}

// Pins the limit between 442 scans, which must read, and 505, which must be refused. The
// independent decoder opens the larger file too, showing that the scan count is the reason for the
// refusal and not a broken stream.
TEST_F(Foreign, JpegsOfMoreThan500ScansFail) {
    writeBytes(tmp.path("442.jpg"), manyScanJPEG(6)); // 1 + 63 * 7 scans
    writeBytes(tmp.path("505.jpg"), manyScanJPEG(7)); // 1 + 63 * 8 scans
    int w = 0, h = 0;
    EXPECT_EQ(readTransfer(tmp.path("442.jpg"), w, h).size(), 16u * 16 * 4);
    EXPECT_EQ(CVX_ReadFromFile(tmp.path("505.jpg").c_str()), 0);
    int pw = 0, ph = 0; // a valid file all the same
    EXPECT_EQ(pilDecode(tmp.path("505.jpg"), pw, ph).size(), 16u * 16 * 4);
}

} // namespace
