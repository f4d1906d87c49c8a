// Writers, readers, resolution, extensions, thumbnails and web pictures through the exports,
// checked against an independent reader.
#include <cstring>

#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "io_support.h"
#include "platform/imaging/codecs.h"

using namespace iotest;

namespace {

// One writer case. ext serves both as the writer's format argument and as the file suffix, rgba
// picks the export and the source layout, and the last two fields are what the independent reader
// must report.
struct WriterCase {
    const char* ext;
    bool rgba;
    const char* pilFormat;
    const char* pilMode;
};

// GIF is expected in palette mode "P" yet still compares exactly, because the 7 x 5 fixture has at
// most 35 colours and so fits a palette. PNG appears twice since both exports accept it.
const WriterCase kLossless[] = {
    {".bmp", false, "BMP", "RGB"}, {".png", false, "PNG", "RGB"},  {".gif", false, "GIF", "P"},
    {".pcx", false, "PCX", "RGB"}, {".psd", false, "PSD", "RGB"},  {".png", true, "PNG", "RGBA"},
    {".tga", true, "TGA", "RGBA"}, {".tif", true, "TIFF", "RGBA"},
};

class Files : public IoTest {};

// Picks the export by rgba, so px must hold w * h * 4 bytes when it is true and w * h * 3 when it
// is false. The export's own result is passed on, 1 meaning that the file was written.
int32_t write(const Bytes& px, int w, int h, const std::string& path, const char* ext, bool rgba,
              int dpi = 72) {
    return rgba ? CVX_WriteToFileRGBA32(px.data(), w, h, path.c_str(), ext, dpi)
                : CVX_WriteToFileRGB24(px.data(), w, h, path.c_str(), ext, dpi);
}

TEST_F(Files, LosslessWritersRoundTripExactlyAndReadElsewhere) {
    const Bytes rgba = fixtureRGBA();
    const Bytes rgb = dropAlpha(rgba);
    for (const WriterCase& c : kLossless) {
        SCOPED_TRACE(std::string(c.ext) + (c.rgba ? " rgba" : " rgb"));
        // The 24 or 32 in the name keeps the two PNG cases apart, as out24.png and out32.png.
        const std::string path = tmp.path(std::string("out") + (c.rgba ? "32" : "24") + c.ext);
        ASSERT_EQ(write(c.rgba ? rgba : rgb, 7, 5, path, c.ext, c.rgba), 1);
        // Readers hand back four channels even for a 24-bit file, so the expected pixels of an RGB
        // case get their alpha from addAlpha.
        const Bytes expected = c.rgba ? rgba : addAlpha(rgb);
        int w = 0, h = 0;
        EXPECT_EQ(readTransfer(path, w, h), expected);
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 5);
        const PilInfo info = pilInfo(path);
        EXPECT_EQ(info.format, c.pilFormat);
        EXPECT_EQ(info.mode, c.pilMode);
        EXPECT_EQ(info.w, 7);
        EXPECT_EQ(info.h, 5);
        int pw = 0, ph = 0;
        EXPECT_EQ(pilDecode(path, pw, ph), expected);
        // Decodes once more through the platform reader, whose result is an owned image, so this
        // check does not depend on the transfer image that readTransfer goes through.
        const cvx::platform::OwnedImage direct = cvx::platform::readImageFileToRGBA(path.c_str());
        ASSERT_FALSE(direct.empty());
        EXPECT_EQ(Bytes(direct.data(), direct.data() + direct.bytes()), expected);
    }
}

// 32 x 32 of four flat 16 x 16 patches (one per 4:2:0 block).
Bytes patches() {
    static const uint8_t kColours[4][3] = {
        {200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {240, 240, 16}};
    Bytes b(32 * 32 * 3);
    // The patch index is row * 2 + column. Pixel x = 20, y = 5 gives 0 * 2 + 1 = 1, the green
    // patch, and lands at byte (5 * 32 + 20) * 3 = 540.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(&b[(y * 32 + x) * 3], kColours[(y / 16) * 2 + x / 16], 3);
    return b;
}

// Largest channel difference inside the patches, away from the edges where neighbouring
// patches' chroma is interpolated in.
int patchInteriorDifference(const Bytes& rgba, const Bytes& rgb) {
    // A failed or wrongly sized read must not be indexed. 1 << 20 is far above the largest
    // possible channel difference of 255, so the caller's limit check fails instead.
    if (rgba.size() != 32 * 32 * 4) return 1 << 20;
    int m = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Keeps offsets 2 to 13 in both directions, which leaves a 12 x 12 interior of each 16
            // x 16 patch.
            if (x % 16 < 2 || x % 16 > 13 || y % 16 < 2 || y % 16 > 13) continue;
            for (int c = 0; c < 3; ++c)
                m = std::max(m, std::abs(rgba[(y * 32 + x) * 4 + c] - rgb[(y * 32 + x) * 3 + c]));
        }
    return m;
}

// JPEG is lossy, so both readers are held to a difference of at most 6 per channel instead of
// equality. The flat patches and the skipped borders are what make such a tight limit workable.
TEST_F(Files, JpegOfFlatPatchesIsClose) {
    const Bytes rgb = patches();
    const std::string path = tmp.path("p.jpg");
    ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 32, 32, path.c_str(), ".jpg", 300), 1);
    int w = 0, h = 0;
    EXPECT_LE(patchInteriorDifference(readTransfer(path, w, h), rgb), 6);
    const PilInfo info = pilInfo(path);
    EXPECT_EQ(info.format, "JPEG");
    EXPECT_EQ(info.mode, "RGB");
    EXPECT_EQ(info.dpi, "300");
    int pw = 0, ph = 0;
    EXPECT_LE(patchInteriorDifference(pilDecode(path, pw, ph), rgb), 6);
}

TEST_F(Files, ResolutionIsStoredAndReadBack) {
    const Bytes rgba = fixtureRGBA();
    const Bytes rgb = dropAlpha(rgba);
    // The two tables below run parallel to this one and the loop count of 9 is written out, so a
    // new value needs an entry in each table and a new count.
    const int kDpi[] = {72, 96, 150, 200, 240, 299, 300, 302, 600};
    // Expected reading per dpi: through dots per metre (PNG, BMP) and as written (JPEG, TIFF).
    const int kPerMetre[] = {72, 96, 150, 200, 72, 72, 300, 300, 600};
    const int kPerInch[] = {72, 96, 150, 200, 72, 300, 300, 72, 600};
    const struct {
        const char* ext;
        bool rgba;
        const int* expected;
    } kCases[] = {{".png", false, kPerMetre},
                  {".bmp", false, kPerMetre},
                  {".jpg", false, kPerInch},
                  {".tif", true, kPerInch}};
    for (const auto& c : kCases)
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(kDpi[i]));
            const std::string path = tmp.path(std::string("r") + c.ext);
            ASSERT_EQ(write(c.rgba ? rgba : rgb, 7, 5, path, c.ext, c.rgba, kDpi[i]), 1);
            EXPECT_EQ(CVX_GetDPIFromFile(path.c_str()), c.expected[i]);
            // A whole number of dots per metre cannot express 300 per inch exactly: 11811 * 0.0254
            // = 299.9994. The tolerance of 0.01 covers that.
            if (kDpi[i] == 300) {
                EXPECT_NEAR(std::stod(pilInfo(path).dpi), 300, 0.01);
            }
        }
    // For these formats the 300 passed in does not come back: the write succeeds and the reading
    // is the default of 72. The TGA written below behaves the same way.
    for (const char* ext : {".gif", ".pcx", ".psd"}) {
        const std::string path = tmp.path(std::string("r") + ext);
        ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, path.c_str(), ext, 300), 1);
        EXPECT_EQ(CVX_GetDPIFromFile(path.c_str()), 72) << ext;
    }
    const std::string tga = tmp.path("r.tga");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, tga.c_str(), ".tga", 300), 1);
    EXPECT_EQ(CVX_GetDPIFromFile(tga.c_str()), 72);
    // A missing file, a null path and a directory give the same 72 as a file without a resolution,
    // so callers cannot tell these cases apart by the result.
    EXPECT_EQ(CVX_GetDPIFromFile(tmp.path("missing.png").c_str()), 72);
    EXPECT_EQ(CVX_GetDPIFromFile(nullptr), 72);
    EXPECT_EQ(CVX_GetDPIFromFile(tmp.dir().c_str()), 72);
}

TEST_F(Files, ResolutionOutsideTheRangeIsNotStored) {
    const Bytes rgba = fixtureRGBA();
    const Bytes rgb = dropAlpha(rgba);
    // An unusable dpi does not make the write fail. The picture is still written and only the
    // resolution is left out; 70000 would not fit the 16-bit density fields of a JPEG header
    // either.
    for (int dpi : {0, -5, 70000})
        for (const char* ext : {".png", ".bmp", ".jpg"}) {
            const std::string path = tmp.path(std::string("n") + ext);
            ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, path.c_str(), ext, dpi), 1);
            cvx::platform::ImageDims dims;
            const Bytes b = readBytes(path);
            if (std::string(ext) == ".bmp") {
                EXPECT_TRUE(cvx::platform::getBMPDims(b, dims));
            } else {
                EXPECT_EQ(pilInfo(path).dpi, "-") << ext << " " << dpi;
                EXPECT_TRUE(ext[1] == 'p' ? cvx::platform::getPNGDims(b, dims)
                                          : cvx::platform::getJPGDims(b, dims));
            }
            // Unit 0 is how the header parsers report that no resolution is stored. Checking it as
            // well as the export matters, because the export's 72 could also come from a stored
            // value that was snapped.
            EXPECT_EQ(dims.unit, 0) << ext << " " << dpi;
            EXPECT_EQ(CVX_GetDPIFromFile(path.c_str()), 72);
        }
    const std::string tif = tmp.path("n.tif");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, tif.c_str(), ".tif", 0), 1);
    cvx::platform::ImageDims dims;
    EXPECT_TRUE(cvx::platform::getTIFFDims(readBytes(tif), dims));
    EXPECT_EQ(dims.unit, 0);
}

TEST_F(Files, ExtremeStoredResolutionsSnapTo72) {
    // A BMP whose pixels per metre are 0xFFFFFFFF, and a PNG with 11811 pixels per metre.
    const Bytes rgb = dropAlpha(fixtureRGBA());
    const std::string bmp = tmp.path("big.bmp");
    ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, bmp.c_str(), ".bmp", 72), 1);
    Bytes b = readBytes(bmp);
    // Bytes 38 to 41 are the horizontal pixels per metre of a BMP: 14 bytes of file header plus 24
    // bytes into the info header. The vertical field that follows keeps its written value.
    for (int i = 38; i < 42; ++i)
        b[i] = 0xFF;
    writeBytes(bmp, b);
    EXPECT_EQ(CVX_GetDPIFromFile(bmp.c_str()), 72);
    const std::string png = tmp.path("11811.png");
    ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, png.c_str(), ".png", 300), 1);
    const Bytes p = readBytes(png);
    // The chunk name followed by the big-endian horizontal density: 0x2E23 = 46 * 256 + 35 =
    // 11811, which is 300 / 0.0254 rounded. This one is close enough to a standard value to read
    // back as 300.
    const uint8_t phys[] = {'p', 'H', 'Y', 's', 0, 0, 0x2E, 0x23}; // 11811 per metre
    EXPECT_NE(std::search(p.begin(), p.end(), phys, phys + 8), p.end());
    EXPECT_EQ(CVX_GetDPIFromFile(png.c_str()), 300);
    // Headers that cannot be read at all give 72.
    for (const Bytes& b :
         {Bytes{0xFF, 0xD8, 0xFF}, Bytes{'B', 'M', 0, 0}, Bytes{'8', 'B', 'P', 'S'},
          Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}) {
        writeBytes(tmp.path("short"), b);
        EXPECT_EQ(CVX_GetDPIFromFile(tmp.path("short").c_str()), 72);
    }
}

// The paths carry no extension, which shows that the format comes from the separate extension
// argument and not from the file name.
TEST_F(Files, ExtensionsAreMatchedWithoutCase) {
    const Bytes rgba = fixtureRGBA();
    const Bytes rgb = dropAlpha(rgba);
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, tmp.path("a").c_str(), ".JPG", 72), 1);
    EXPECT_EQ(pilInfo(tmp.path("a")).format, "JPEG");
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, tmp.path("b").c_str(), ".Png", 72), 1);
    EXPECT_EQ(pilInfo(tmp.path("b")).format, "PNG");
    EXPECT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, tmp.path("c").c_str(), ".TIF", 72), 1);
    EXPECT_EQ(pilInfo(tmp.path("c")).format, "TIFF");
}

TEST_F(Files, RefusedWritesLeaveTheDestinationAsItWas) {
    const Bytes rgba = fixtureRGBA();
    const Bytes rgb = dropAlpha(rgba);
    const std::string dest = tmp.path("keep.img");
    const Bytes original = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    writeBytes(dest, original);
    // The 24-bit export takes neither .tga nor .tif, and the longer spellings, a missing dot, an
    // empty string and null are refused too. The cast on nullptr is needed so that the list
    // elements deduce to one type.
    for (const char* ext : {".jpeg", ".tiff", "png", "", (const char*)nullptr, ".tga", ".tif"})
        EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, dest.c_str(), ext, 72), 0)
            << (ext ? ext : "NULL");
    // The counterpart for the 32-bit export: these formats are accepted from RGB24 data only, so a
    // caller with alpha has to drop it first.
    for (const char* ext : {".bmp", ".gif", ".jpg", ".pcx", ".psd", ".emf", ".wmf"})
        EXPECT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, dest.c_str(), ext, 72), 0) << ext;
    EXPECT_EQ(CVX_WriteToFileRGB24(nullptr, 7, 5, dest.c_str(), ".png", 72), 0);
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 0, 5, dest.c_str(), ".png", 72), 0);
    EXPECT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, -1, dest.c_str(), ".png", 72), 0);
    // A writer that fails (JPEG cannot hold 65501 columns) leaves no partial file.
    Bytes wide(65501 * 3, 9);
    EXPECT_EQ(CVX_WriteToFileRGB24(wide.data(), 65501, 1, dest.c_str(), ".jpg", 72), 0);
    EXPECT_EQ(readBytes(dest), original);
    // Listing the whole directory, rather than only checking dest, would also reveal a temporary
    // file left beside it by the failed writer.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"keep.img"});
    // ".bmp2" begins with a valid extension, so a prefix comparison would wrongly accept it. The
    // path is new here, which checks that a refused write does not create its destination.
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, tmp.path("absent.png").c_str(), ".bmp2", 72),
              0);
    EXPECT_FALSE(exists(tmp.path("absent.png")));
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, nullptr, ".png", 72), 0);
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, "", ".png", 72), 0);
    EXPECT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, tmp.dir().c_str(), ".png", 72), 0);
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"keep.img"});
    // Refused writes are reported by the return value alone; the last-error text stays empty.
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Files, GifKeepsUpTo256ColoursExactlyAndQuantizesMore) {
    // 16 x 16 = 256 distinct colours stay exact; 32 x 32 distinct ones come back close.
    for (int side : {16, 32}) {
        Bytes rgb(static_cast<std::size_t>(side) * side * 3);
        for (int i = 0; i < side * side; ++i) {
            // 7 is odd, so i * 7 modulo 256 takes 256 different values for i from 0 to 255. Beyond
            // that red repeats every 256 steps, but blue has then moved by 64, so the 32 x 32
            // picture really holds 1024 distinct colours.
            rgb[3 * i] = static_cast<uint8_t>(i * 7);
            rgb[3 * i + 1] = static_cast<uint8_t>((i * 3) >> 2);
            rgb[3 * i + 2] = static_cast<uint8_t>(255 - i / 4);
        }
        const std::string path = tmp.path("q.gif");
        ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), side, side, path.c_str(), ".gif", 72), 1);
        int w = 0, h = 0;
        const Bytes back = readTransfer(path, w, h);
        if (side == 16)
            EXPECT_EQ(back, addAlpha(rgb));
        else
            EXPECT_LE(maxDifference(back, addAlpha(rgb)), 40);
        const Bytes head = readBytes(path);
        EXPECT_EQ(std::string(head.begin(), head.begin() + 6), "GIF89a");
    }
}

// Reads through the caller-buffer variants and the transfer image getters.
TEST_F(Files, CallerBufferVariantsNeedTheExactSize) {
    const Bytes rgba = fixtureRGBA();
    const std::string path = tmp.path("v.png");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, path.c_str(), ".png", 72), 1);
    // A 3 x 2 image is placed in the transfer image first. Its different size and content make it
    // visible at the end whether a caller-buffer read replaced it.
    Bytes prior = fixtureRGBA(3, 2);
    ASSERT_EQ(CVX_WriteToFileRGBA32(prior.data(), 3, 2, tmp.path("p.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVX_ReadFromFile(tmp.path("p.png").c_str()), 1);

    // 7 * 5 * 4 = 140 and 7 * 5 * 3 = 105 bytes are needed; the 8 bytes beyond keep their filler
    // unless a read overruns.
    Bytes b32(7 * 5 * 4 + 8, 0xA5), b24(7 * 5 * 3 + 8, 0xA5);
    EXPECT_EQ(CVX_ReadFromFileRGBA32(b32.data(), 7, 5, path.c_str()), 1);
    EXPECT_EQ(Bytes(b32.begin(), b32.begin() + 140), rgba);
    EXPECT_EQ(b32[140], 0xA5);
    EXPECT_EQ(CVX_ReadFromFileRGB24(b24.data(), 7, 5, path.c_str()), 1);
    EXPECT_EQ(Bytes(b24.begin(), b24.begin() + 105), dropAlpha(rgba));
    EXPECT_EQ(b24[105], 0xA5);
    // One pixel too many or too few on each side, then a zero and a negative size. The 252-byte
    // buffer is larger than the biggest request here (7 x 6 x 4 = 168), so a wrong write would
    // show up as changed filler and not as an overrun.
    for (auto [w, h] : {std::pair{8, 5}, {6, 5}, {7, 4}, {7, 6}, {0, 5}, {7, -1}}) {
        Bytes c(9 * 7 * 4, 0x5A);
        EXPECT_EQ(CVX_ReadFromFileRGBA32(c.data(), w, h, path.c_str()), 0);
        EXPECT_EQ(CVX_ReadFromFileRGB24(c.data(), w, h, path.c_str()), 0);
        EXPECT_EQ(c, Bytes(9 * 7 * 4, 0x5A));
    }
    EXPECT_EQ(CVX_ReadFromFileRGBA32(nullptr, 7, 5, path.c_str()), 0);
    EXPECT_EQ(CVX_ReadFromFileRGB24(b24.data(), 7, 5, nullptr), 0);
    // The transfer image is untouched by both variants.
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 3);
    Bytes t(3 * 2 * 4);
    CVX_GetNewRGBA32(t.data());
    EXPECT_EQ(t, prior);
}

TEST_F(Files, TransferImageGettersAndDelete) {
    EXPECT_EQ(CVX_GetNewRGBAWidth(), CVX_GetNewRGBAWidth()); // whatever was recorded before
    const Bytes rgba = fixtureRGBA();
    const std::string path = tmp.path("t.tga");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, path.c_str(), ".tga", 72), 1);
    ASSERT_EQ(CVX_ReadFromFile(path.c_str()), 1);
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 7);
    EXPECT_EQ(CVX_GetNewRGBAHeight(), 5);
    // The getters take no size, so the caller must allocate width * height * 4 or * 3 bytes from
    // the recorded dimensions. The 4 spare bytes detect a write beyond that.
    Bytes b32(140 + 4, 0xEE), b24(105 + 4, 0xEE);
    CVX_GetNewRGBA32(b32.data());
    CVX_GetNewRGBA24(b24.data());
    EXPECT_EQ(Bytes(b32.begin(), b32.begin() + 140), rgba);
    EXPECT_EQ(Bytes(b24.begin(), b24.begin() + 105), dropAlpha(rgba));
    EXPECT_EQ(b32[140], 0xEE);
    EXPECT_EQ(b24[105], 0xEE);
    CVX_GetNewRGBA32(nullptr);
    CVX_GetNewRGBA24(nullptr);

    // A failed read keeps the image; so do missing paths and directories.
    writeBytes(tmp.path("junk.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    for (const std::string& p :
         {tmp.path("junk.png"), tmp.path("missing"), tmp.dir(), std::string()})
        EXPECT_EQ(CVX_ReadFromFile(p.c_str()), 0);
    EXPECT_EQ(CVX_ReadFromFile(nullptr), 0);
    // A FIFO without a writer must not block the read.
    ASSERT_EQ(mkfifo(tmp.path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(CVX_ReadFromFile(tmp.path("fifo").c_str()), 0);
    EXPECT_EQ(CVX_GetDPIFromFile(tmp.path("fifo").c_str()), 72);
    Bytes again(140);
    CVX_GetNewRGBA32(again.data());
    EXPECT_EQ(again, rgba);

    // Deleting frees the pixels but leaves the recorded 7 x 5. A nonzero width therefore does not
    // prove that there is an image; the pixel getters below then leave the caller's buffer alone.
    CVX_DeleteNewRGBA();
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 7);
    EXPECT_EQ(CVX_GetNewRGBAHeight(), 5);
    Bytes none(140, 0x11);
    CVX_GetNewRGBA32(none.data());
    CVX_GetNewRGBA24(none.data());
    CVX_GetResizedNewRGBA24(none.data(), 3, 3);
    EXPECT_EQ(none, Bytes(140, 0x11));
    EXPECT_EQ(CVX_SetInNewRGBA(), 0);
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Files, ResizedCopyOfAConstantImageIsThatConstant) {
    Bytes rgba(20 * 10 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 12;
        rgba[i + 1] = 200;
        rgba[i + 2] = 99;
        // Alpha is 0 throughout on purpose: a resize that weighted colours by alpha would lose
        // them, whereas the expected output still has 12, 200, 99.
        rgba[i + 3] = 0;
    }
    const std::string path = tmp.path("c.png");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 20, 10, path.c_str(), ".png", 72), 1);
    ASSERT_EQ(CVX_ReadFromFile(path.c_str()), 1);
    // Covers shrinking, the same size, stretching one axis while shrinking the other, a single
    // pixel, and enlarging by uneven factors.
    for (auto [w, h] : {std::pair{5, 3}, {20, 10}, {40, 7}, {1, 1}, {33, 21}}) {
        Bytes out(static_cast<std::size_t>(w) * h * 3 + 6, 0xC3);
        CVX_GetResizedNewRGBA24(out.data(), w, h);
        for (int i = 0; i < w * h; ++i) {
            ASSERT_EQ(out[3 * i], 12);
            ASSERT_EQ(out[3 * i + 1], 200);
            ASSERT_EQ(out[3 * i + 2], 99);
        }
        for (std::size_t i = static_cast<std::size_t>(w) * h * 3; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xC3);
    }
    Bytes untouched(30, 0x77);
    CVX_GetResizedNewRGBA24(untouched.data(), 0, 3);
    CVX_GetResizedNewRGBA24(untouched.data(), 3, -2);
    // 70000 * 70000 is 4.9 billion pixels, more than 32 bits can count. The call must be refused
    // before anything reaches the 30-byte buffer.
    CVX_GetResizedNewRGBA24(untouched.data(), 70000, 70000);
    CVX_GetResizedNewRGBA24(nullptr, 3, 3);
    EXPECT_EQ(untouched, Bytes(30, 0x77));
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 20); // the transfer image stays
}

TEST_F(Files, CreatingTheTransferImageCanFail) {
    const Bytes rgba = fixtureRGBA();
    const std::string path = tmp.path("a.png");
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), 7, 5, path.c_str(), ".png", 72), 1);
    cvx::alloc::armFailure(0);
    // This is an EXPECT and not an ASSERT so that disarm below runs even if the check fails;
    // returning early would leave the allocation failure armed for later tests.
    EXPECT_EQ(CVX_ReadFromFile(path.c_str()), 0);
    cvx::alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "CreateNewRGBA Excpt");
    // Unlike a file that cannot be decoded, which keeps the earlier image, a failed allocation
    // ends in the same state as a delete: dimensions without pixels.
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 7); // the size is recorded without pixels
    Bytes none(140, 0x11);
    CVX_GetNewRGBA32(none.data());
    EXPECT_EQ(none, Bytes(140, 0x11));
}

// Source size w x h and the size tw x th expected after fitting it into the box.
struct SizeCase {
    int w, h, tw, th;
};

// One flat colour, so scaling must give back that colour whatever filter is used. The ASSERT needs
// a void function and returns only from this helper, so the calling test carries on after a
// failure here.
void makeSource(const std::string& path, int w, int h) {
    Bytes rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 10;
        rgba[i + 1] = 200;
        rgba[i + 2] = 30;
        rgba[i + 3] = (i / 4) % 2 ? 0 : 255; // transparent pixels keep their colour
    }
    ASSERT_EQ(CVX_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), ".png", 72), 1);
}

TEST_F(Files, ThumbnailsFitA100Box) {
    // The longer side becomes 100, and small pictures are enlarged: 50 x 80 gives 50 * 100 / 80 =
    // 62.5, expected as 62. 1000 x 5 would give 0.5, so the shorter side is held at 1 or more.
    const SizeCase kCases[] = {{400, 100, 100, 25},  {50, 80, 62, 100}, {300, 70, 100, 23},
                               {100, 100, 100, 100}, {1000, 5, 100, 1}, {5, 1000, 1, 100}};
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string src = tmp.path("src.png"), dst = tmp.path("thumb.bmp");
        makeSource(src, c.w, c.h);
        // The export returns 0 here and also for the missing source below, so success can only be
        // judged from the file it writes.
        EXPECT_EQ(CVX_MakeThumbnail(src.c_str(), dst.c_str()), 0);
        const PilInfo info = pilInfo(dst);
        EXPECT_EQ(info.format, "BMP");
        EXPECT_EQ(info.mode, "RGB");
        EXPECT_EQ(info.w, c.tw);
        EXPECT_EQ(info.h, c.th);
        int w = 0, h = 0;
        const Bytes px = readTransfer(dst, w, h);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            ASSERT_EQ(px[i], 10);
            ASSERT_EQ(px[i + 1], 200);
            ASSERT_EQ(px[i + 2], 30);
        }
    }
    EXPECT_EQ(CVX_MakeThumbnail(tmp.path("none.png").c_str(), tmp.path("t2.bmp").c_str()), 0);
    EXPECT_EQ(CVX_MakeThumbnail(nullptr, tmp.path("t2.bmp").c_str()), 0);
    EXPECT_FALSE(exists(tmp.path("t2.bmp")));
}

TEST_F(Files, WebPicturesFitTheirBoxAndAreNeverEnlarged) {
    // The tighter limit decides the scale. 700 x 300 is bound by width: 300 * 640 / 700 = 274.3,
    // giving 274. 300 x 700 is bound by height: 300 * 480 / 700 = 205.7, giving 205. 2000 x 3
    // gives 0.96 and is held at 1, and 300 x 200 already fits and stays as it is.
    const SizeCase kCases[] = {{300, 200, 300, 200}, {700, 300, 640, 274},   {300, 700, 205, 480},
                               {800, 600, 640, 480}, {1000, 1000, 480, 480}, {2000, 3, 640, 1}};
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string src = tmp.path("src.png"), dst = tmp.path("web.jpg");
        makeSource(src, c.w, c.h);
        EXPECT_EQ(CVX_MakeWebPic(src.c_str(), dst.c_str(), 640, 480), 0);
        const PilInfo info = pilInfo(dst);
        EXPECT_EQ(info.format, "JPEG");
        EXPECT_EQ(info.w, c.tw);
        EXPECT_EQ(info.h, c.th);
        int w = 0, h = 0;
        const Bytes px = readTransfer(dst, w, h);
        ASSERT_FALSE(px.empty());
        // Green of a middle pixel. Half the byte count falls on a pixel boundary only when the
        // number of pixels is even, which holds for the sizes listed; an odd count would make this
        // index hit alpha.
        EXPECT_NEAR(px[px.size() / 2 + 1], 200, 8);
    }
    const std::string src = tmp.path("src.png");
    makeSource(src, 30, 20);
    // A box with a zero or negative side writes nothing, but the result is again 0, hence the
    // check for the file afterwards.
    for (auto [bw, bh] : {std::pair{0, 480}, {640, 0}, {-3, 10}})
        EXPECT_EQ(CVX_MakeWebPic(src.c_str(), tmp.path("no.jpg").c_str(), bw, bh), 0);
    EXPECT_FALSE(exists(tmp.path("no.jpg")));
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(Files, MetafilesRoundTripAtThePictureSize) {
    const Bytes rgb = dropAlpha(fixtureRGBA());
    // Metafiles are rendered at the size of the current picture, so a 7 x 5 picture has to exist
    // for the exact comparisons below.
    CVX_CreateImage(nullptr, 7, 5, 10, 0);
    for (const char* ext : {".emf", ".wmf"}) {
        SCOPED_TRACE(ext);
        const std::string path = tmp.path(std::string("m") + ext);
        ASSERT_EQ(CVX_WriteToFileRGB24(rgb.data(), 7, 5, path.c_str(), ext, 72), 1);
        const Bytes b = readBytes(path);
        if (std::string(ext) == ".emf") {
            // An enhanced metafile opens with a header record of type 1 and carries its signature
            // at byte 40. The other branch expects the placeable Windows metafile key 0x9AC6CDD7
            // in little-endian order.
            EXPECT_EQ(b[0], 1);
            EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 44), " EMF");
        } else {
            EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0xD7, 0xCD, 0xC6, 0x9A}));
        }
        EXPECT_EQ(pilInfo(path).format, "WMF");
        int w = 0, h = 0;
        EXPECT_EQ(readTransfer(path, w, h), addAlpha(rgb));
        Bytes b24(105), b32(140);
        EXPECT_EQ(CVX_ReadFromFileRGB24(b24.data(), 7, 5, path.c_str()), 1);
        EXPECT_EQ(b24, rgb);
        EXPECT_EQ(CVX_ReadFromFileRGBA32(b32.data(), 7, 5, path.c_str()), 1);
        EXPECT_EQ(b32, addAlpha(rgb));
    }
    // Enhanced-metafile data named .wmf still reads: files are recognised by content.
    writeBytes(tmp.path("emf-inside.wmf"), readBytes(tmp.path("m.emf")));
    int ew = 0, eh = 0;
    EXPECT_EQ(readTransfer(tmp.path("emf-inside.wmf"), ew, eh), addAlpha(rgb));
    // At twice the size every source pixel becomes a 2 x 2 block.
    CVX_CreateImage(nullptr, 14, 10, 10, 0);
    int w = 0, h = 0;
    const Bytes big = readTransfer(tmp.path("m.emf"), w, h);
    ASSERT_EQ(w, 14);
    ASSERT_EQ(h, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(big[(y * 14 + x) * 4 + c], rgb[((y / 2) * 7 + x / 2) * 3 + c]);
    // Without a picture a metafile renders at its own bounds.
    CVX_DeleteImage();
    EXPECT_EQ(readTransfer(tmp.path("m.wmf"), w, h), addAlpha(rgb));
    // A Windows metafile cannot be wider than 32767.
    Bytes wide(32768 * 3, 1);
    EXPECT_EQ(CVX_WriteToFileRGB24(wide.data(), 32768, 1, tmp.path("w.wmf").c_str(), ".wmf", 72),
              0);
    EXPECT_EQ(CVX_WriteToFileRGB24(wide.data(), 32768, 1, tmp.path("w.emf").c_str(), ".emf", 72),
              1);
}

} // namespace

namespace {

// Writes a w x h RGBA32 file of the fixture and reads it into the transfer image.
Bytes loadTransfer(const TempDir& tmp, int w, int h) {
    // Returns the pixels so that callers can compare them with what reaches the layer. The checks
    // are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    const Bytes px = fixtureRGBA(w, h);
    const std::string path = tmp.path("in.png");
    EXPECT_EQ(CVX_WriteToFileRGBA32(px.data(), w, h, path.c_str(), ".png", 72), 1);
    EXPECT_EQ(CVX_ReadFromFile(path.c_str()), 1);
    return px;
}

// The row stride is passed as w * 4, so w and h must match the size the layer was created with for
// the copy to fit the buffer.
Bytes layerPixels(int layer, int w, int h) {
    Bytes b(static_cast<std::size_t>(w) * h * 4);
    CVX_GetRGBA32Layer(b.data(), w * 4, layer);
    return b;
}

TEST_F(Files, SetInNewRGBALoadsIntoTheCurrentLayerClipped) {
    EXPECT_EQ(CVX_SetInNewRGBA(), 0); // no picture
    CVX_CreateImage(nullptr, 6, 4, 10, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 6, 4), 1);
    CVX_SetLayer(2);
    // The layer's starting content is read rather than assumed; pixels outside the loaded area
    // must keep these values.
    const Bytes blank = layerPixels(2, 6, 4);

    const Bytes small = loadTransfer(tmp, 3, 2);
    // The result counts the rows loaded: 2 for the 3 x 2 image here, and 4 for the 9 x 7 image
    // below, whose last three rows fall outside the layer.
    EXPECT_EQ(CVX_SetInNewRGBA(), 2);
    Bytes expected = blank;
    for (int y = 0; y < 2; ++y)
        std::memcpy(&expected[y * 24], &small[y * 12], 12);
    EXPECT_EQ(layerPixels(2, 6, 4), expected);

    const Bytes large = loadTransfer(tmp, 9, 7);
    EXPECT_EQ(CVX_SetInNewRGBA(), 4);
    // Source rows are 9 * 4 = 36 bytes apart but only the 24 bytes of six layer pixels are copied,
    // so the clip keeps the top left corner.
    for (int y = 0; y < 4; ++y)
        std::memcpy(&expected[y * 24], &large[y * 36], 24);
    EXPECT_EQ(layerPixels(2, 6, 4), expected);
    EXPECT_EQ(CVX_GetNewRGBAWidth(), 9); // the transfer image stays
}

TEST_F(Files, SetInNewRGBAGoesThroughTheSelectionMask) {
    CVX_CreateImage(nullptr, 4, 3, 10, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 4, 3), 1);
    CVX_SetLayer(2);
    const Bytes before = layerPixels(2, 4, 3);
    const Bytes px = loadTransfer(tmp, 4, 3);
    CVX_EnableMask(1);
    // A reference to the engine's own mask, so the values written below act on the next load. The
    // mask must be enabled first, as the following check relies on it having elements.
    auto& mask = cvx::state().selection.mask;
    ASSERT_FALSE(mask.empty());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = 0;
    CVX_SetInNewRGBA();
    EXPECT_EQ(layerPixels(2, 4, 3), before); // fully protected

    // About half of 65535. The layer still holds its starting content because the fully masked
    // load changed nothing, so this blend starts from the same values as the fresh layer 3.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = 32768;
    CVX_SetInNewRGBA();
    const Bytes half = layerPixels(2, 4, 3);
    // The same as a weighted load of the same pixels into a fresh layer.
    ASSERT_EQ(CVX_CreateLayer(3, 4, 3), 1);
    EXPECT_EQ(CVX_LoadRGBA32Layer(px.data(), 16, 3, 4, 3, 1), 3);
    EXPECT_EQ(half, layerPixels(3, 4, 3));
    EXPECT_NE(half, before);
    EXPECT_NE(half, px);
    // Colour channels (the layer started white) lie halfway.
    for (std::size_t i = 0; i < px.size(); ++i)
        if (i % 4 != 3) {
            // The 8-bit source value is blended into white, 65535 in 16 bits, at weight 32768, and
            // the shift brings the 16-bit result back to a byte. Alpha is left out of this
            // comparison.
            EXPECT_EQ(half[i], cvx::weightedStore(px[i], 65535, 32768) >> 8) << i;
        }
}

TEST_F(Files, EmptyMetafileRendersAsTheBrushColour) {
    // Header and end-of-file records only.
    Builder emf;
    // Record type 1, an 88-byte header, then inclusive bounds 0, 0, 3, 2, which is why the size is
    // 4 x 3.
    emf.u32(1).u32(88).u32(0).u32(0).u32(3).u32(2); // bounds 4 x 3
    for (int i = 0; i < 4; ++i)
        emf.u32(0); // frame
    // The signature " EMF", the version, the total size of 88 + 20 = 108 bytes, two records and
    // one handle. The seven zeros after it complete the 88 bytes.
    emf.u32(0x464D4520).u32(0x10000).u32(88 + 20).u32(2).u16(1).u16(0);
    for (int i = 0; i < 7; ++i)
        emf.u32(0);
    emf.u32(14).u32(20).u32(0).u32(16).u32(20);
    const std::string path = tmp.path("empty.emf");
    writeBytes(path, emf.b);
    // No record draws anything, so this colour must fill the whole result, with alpha 255.
    CVX_SetColor(12, 34, 56);
    int w = 0, h = 0;
    const Bytes px = readTransfer(path, w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i], 12);
        EXPECT_EQ(px[i + 1], 34);
        EXPECT_EQ(px[i + 2], 56);
        EXPECT_EQ(px[i + 3], 255);
    }
    // Empty bounds: the frame (25.4 x 12.7 mm) at the reference device's 96 per inch.
    Builder framed;
    // With inclusive bounds a right edge of -1 and a left edge of 0 give a width of 0, which
    // forces the size to come from the frame.
    framed.u32(1).u32(88).u32(0).u32(0).u32(uint32_t(-1)).u32(uint32_t(-1));
    framed.u32(0).u32(0).u32(2540).u32(1270);
    framed.u32(0x464D4520).u32(0x10000).u32(88 + 20).u32(2).u16(1).u16(0);
    // 9600 pixels over 2540 mm is 96 per inch. The frame is in hundredths of a millimetre, so 2540
    // is one inch and 1270 half an inch, giving 96 x 48.
    framed.u32(0).u32(0).u32(0).u32(9600).u32(9600).u32(2540).u32(2540);
    framed.u32(14).u32(20).u32(0).u32(16).u32(20);
    writeBytes(path, framed.b);
    readTransfer(path, w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 48);
}

} // namespace

namespace {

// A 2 x 2 24-bit DIB: top row (10, 20, 30) (40, 50, 60), bottom row (70, 80, 90) (100, 110, 120).
Bytes dib2x2() {
    Builder b;
    b.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(16).u32(0).u32(0).u32(0).u32(0);
    // A positive height means that rows are stored bottom first, and the channels are in blue,
    // green, red order. Each 6-byte row is padded to 8, so the pixels take 16 bytes and the whole
    // DIB 40 + 16 = 56.
    b.bytes({90, 80, 70, 120, 110, 100, 0, 0, 30, 20, 10, 60, 50, 40, 0, 0});
    return b.b;
}

// Wraps one complete record, its type and size included, between a header with 4 x 3 bounds and an
// end record. The total size and the count of three records must agree with that content.
Bytes emfWith(const Bytes& record) {
    Builder b;
    b.u32(1).u32(88).u32(0).u32(0).u32(3).u32(2).u32(0).u32(0).u32(0).u32(0);
    b.u32(0x464D4520).u32(0x10000).u32(uint32_t(88 + record.size() + 20)).u32(3).u16(1).u16(0);
    for (int i = 0; i < 7; ++i)
        b.u32(0);
    return b.bytes(record).u32(14).u32(20).u32(0).u32(16).u32(20).b;
}

// A Windows metafile with a 4 x 3 window and one record (whole words).
Bytes wmfWith(const Bytes& record) {
    // Windows metafile sizes count 16-bit words, so the total is 9 for the header, 5 for the
    // window record, the given record and 3 for the end. An odd byte count in record would be cut
    // short here.
    const uint32_t words = uint32_t(record.size() / 2);
    Builder b;
    b.u16(1).u16(9).u16(0x0300).u32(9 + 5 + words + 3).u16(0).u32(words).u16(0);
    // Sets the window extent. Parameters are stored last to first, so the height 3 comes before
    // the width 4.
    b.u32(5).u16(0x020C).u16(3).u16(4);
    return b.bytes(record).u32(3).u16(0).b;
}

// The five records use different layouts but draw the same bitmap at (1, 1), so one expected
// picture serves them all.
TEST_F(Files, EveryBitmapRecordKindIsDrawn) {
    const Bytes dib = dib2x2();
    Builder setBits; // set-DIB-bits-to-device at (1, 1)
    setBits.u32(80).u32(76 + 56).u32(0).u32(0).u32(3).u32(2);
    // Destination, source origin and source size, then offsets from the start of the record: the
    // bitmap header at 76 for 40 bytes and its pixels at 76 + 40 = 116 for 16 bytes.
    setBits.u32(1).u32(1).u32(0).u32(0).u32(2).u32(2).u32(76).u32(40).u32(116).u32(16);
    setBits.u32(0).u32(0).u32(2).bytes(dib);
    Builder bitBlt; // bit-blit of a 2 x 2 bitmap to (1, 1)
    bitBlt.u32(76).u32(100 + 56).u32(0).u32(0).u32(3).u32(2);
    // 0x00CC0020 is the plain source copy operation. The fixed part of this record is 100 bytes
    // long, so the bitmap header starts at 100 and the pixels at 140.
    bitBlt.u32(1).u32(1).u32(2).u32(2).u32(0x00CC0020).u32(0).u32(0);
    for (int i = 0; i < 6; ++i)
        bitBlt.u32(0); // source transform
    bitBlt.u32(0).u32(0).u32(100).u32(40).u32(140).u32(16).bytes(dib);
    Builder wmfBlt; // DIB bit-blit to (1, 1)
    // 39 words are 11 for the size, function and parameters plus 28 for the 56-byte DIB. The
    // parameters are reversed here too: source y and x, height and width, then destination y and
    // x.
    wmfBlt.u32(39).u16(0x0940).u32(0x00CC0020).u16(0).u16(0).u16(2).u16(2).u16(1).u16(1).bytes(dib);
    Builder wmfStretchBlt; // DIB stretch-blit of the 2 x 2 source onto 2 x 2 at (1, 1)
    // Two more parameters than the plain blit, since source and destination sizes are given
    // separately, so the record has 13 + 28 = 41 words.
    wmfStretchBlt.u32(41).u16(0x0B41).u32(0x00CC0020).u16(2).u16(2).u16(0).u16(0);
    wmfStretchBlt.u16(2).u16(2).u16(1).u16(1).bytes(dib);
    Builder wmfSetBits; // set-DIB-to-device at (1, 1): colour usage, scan count, start scan
    wmfSetBits.u32(40).u16(0x0D33).u16(0).u16(2).u16(0).u16(0).u16(0).u16(2).u16(2).u16(1).u16(1);
    wmfSetBits.bytes(dib);

    // The uncovered pixels must show this colour, which the expected picture builds as ch + 1.
    CVX_SetColor(1, 2, 3);
    const struct {
        const char* name;
        Bytes file;
    } kCases[] = {{"set.emf", emfWith(setBits.b)},
                  {"blt.emf", emfWith(bitBlt.b)},
                  {"blt.wmf", wmfWith(wmfBlt.b)},
                  {"stretch.wmf", wmfWith(wmfStretchBlt.b)},
                  {"set.wmf", wmfWith(wmfSetBits.b)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        writeBytes(tmp.path(c.name), c.file);
        int w = 0, h = 0;
        const Bytes px = readTransfer(tmp.path(c.name), w, h);
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 3);
        Bytes expected;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool in = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                // Index into the bitmap's pixels, top row first: x = 2, y = 1 gives 0 * 2 + 1 = 1,
                // the colour (40, 50, 60). A decoder that missed the bottom-up order would swap
                // the two rows.
                const int k = in ? (y - 1) * 2 + (x - 1) : -1;
                const uint8_t v[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
                for (int ch = 0; ch < 3; ++ch)
                    expected.push_back(in ? v[k][ch] : uint8_t(ch + 1));
                expected.push_back(255);
            }
        EXPECT_EQ(px, expected);
    }
}

} // namespace
