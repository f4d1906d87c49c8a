// Damaged files of every format: cuts, impossible fields and fixed-seed byte flips read as
// failures (or whole images), never crash, print, leak or hang, and leave the state alone.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "canary_sink.h"
#include "io_support.h"
#include "platform/imaging/codecs.h"

using namespace iotest;
namespace plat = cvx::platform;

namespace {

// Feeds damaged image bytes to the readers and checks that they refuse them cleanly or return a
// complete image. Valid files come from the engine's writers and are then cut or altered, while
// small builders make headers with impossible values. The fixture sends standard error to a file
// and sets up a known 3 x 2 transfer image and a known last error. Refused reads must leave both
// untouched, so a test that loads another image has to load the known one again before the next
// check.
struct Named {
    std::string name;
    Bytes bytes;
};

// Valid files of every format, 40 x 30, from the writers.
std::vector<Named> validFiles() {
    const int w = 40, h = 30;
    const Bytes rgba = fixtureRGBA(w, h);
    const Bytes rgb = dropAlpha(rgba);
    // The views only point at `rgb` and `rgba`, which must stay alive until the last writer has
    // run. The final argument is the row size in bytes, 120 and 160 here.
    const plat::ConstImageView v3(rgb.data(), w, h, 3, w * 3), v4(rgba.data(), w, h, 4, w * 4);
    std::vector<Named> files;
    auto add = [&](const char* name, const std::function<bool(plat::ByteVector&)>& write) {
        plat::ByteVector out;
        EXPECT_TRUE(write(out)) << name;
        files.push_back({name, Bytes(out.begin(), out.end())});
    };
    add("bmp", [&](auto& o) { return plat::writeBMP(v3, 2835, o); });
    add("png", [&](auto& o) { return plat::writePNG(v4, 2835, o); });
    add("jpg", [&](auto& o) { return plat::writeJPEG(v3, 75, 72, o); });
    add("pcx", [&](auto& o) { return plat::writePCX(v3, o); });
    add("psd", [&](auto& o) { return plat::writePSD(v3, o); });
    add("tga", [&](auto& o) { return plat::writeTGA(v4, o); });
    add("tif", [&](auto& o) { return plat::writeTIFF(v4, 72, o); });
    add("emf", [&](auto& o) { return plat::writeEMF(v3, o); });
    add("wmf", [&](auto& o) { return plat::writeWMF(v3, o); });
    add("gif", [&](auto& o) {
        Bytes idx(static_cast<std::size_t>(w) * h);
        plat::Palette pal;
        // Quantizing fills both the indexes and the palette that the writer needs, so it has to
        // come first; if it fails, the writer is not called.
        return plat::quantizeRGBTo8Bit(v3, idx.data(), 256, pal) &&
               plat::write8BitToGIF(idx.data(), w, h, pal, o);
    });
    return files;
}

bool isMetafile(const Bytes& b) {
    // A metafile is recognised by its codec having a render function. Bytes that no codec
    // recognises count as not a metafile.
    const plat::Codec* c = plat::recognise(b);
    return c && c->render;
}

// Everything a reader can be asked about some bytes; none of it may misbehave.
void probe(const Bytes& b) {
    const plat::ReadLimits limits{1u << 24};
    plat::recognise(b);
    plat::OwnedImage img = plat::readImageToRGBA(b, limits);
    // Refusal is always acceptable here. An image that does come back must be complete, with four
    // bytes per pixel and no row padding.
    if (!img.empty()) {
        EXPECT_GE(img.width(), 1);
        EXPECT_GE(img.height(), 1);
        EXPECT_EQ(img.bytes(), std::size_t(img.width()) * img.height() * 4);
    }
    // Each codec is asked about the bytes even if they belong to another format, since a damaged
    // signature can lead to the wrong one. The reported size is not checked, only that the call
    // returns.
    for (const plat::Codec& c : plat::codecs()) {
        plat::ImageDims d;
        if (c.dims) c.dims(b, d);
    }
    // Called for raster bytes as well. The outcome is either nothing or an image of exactly the
    // requested 64 x 64, whatever bounds the file claims.
    plat::OwnedImage meta = plat::readMetafile(b, 64, 64, 0x123456, limits);
    if (!meta.empty()) {
        EXPECT_EQ(meta.width(), 64);
        EXPECT_EQ(meta.height(), 64);
    }
}

// Captures everything written to standard error while the test runs.
class Malformed : public IoTest {
  protected:
    void SetUp() override {
        IoTest::SetUp();
        // Flushing first sends text that is already buffered to the real standard error instead of
        // into the capture.
        std::fflush(stderr);
        saved_ = dup(2);
        capture_ = tmp.path("stderr.txt");
        const int fd = open(capture_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Replacing the descriptor itself also catches output from C libraries, which redirecting
        // a C++ stream would miss.
        dup2(fd, 2);
        close(fd);
        // A known transfer image and last error that failed reads must not change.
        const Bytes px = fixtureRGBA(3, 2);
        // If one of these assertions fails, the test body is skipped but TearDown still runs, so
        // standard error is restored.
        ASSERT_EQ(CVX_WriteToFileRGBA32(px.data(), 3, 2, tmp.path("known.png").c_str(), ".png", 72),
                  1);
        ASSERT_EQ(CVX_ReadFromFile(tmp.path("known.png").c_str()), 1);
        known_ = px;
        // Set last, so that nothing the calls above do to the last error can replace it.
        CVX_SetLastError("sentinel");
    }
    void TearDown() override {
        // Pushes buffered text into the capture file before the real descriptor returns; otherwise
        // it would escape the check below.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        EXPECT_EQ(readBytes(capture_).size(), 0u) << "something was printed";
        IoTest::TearDown();
    }
    // Reads bytes from a file: must fail and leave the transfer image and last error alone.
    void expectRefused(const Bytes& b, const std::string& what) {
        const std::string path = tmp.path("bad.bin");
        writeBytes(path, b);
        EXPECT_EQ(CVX_ReadFromFile(path.c_str()), 0) << what;
        // Larger than the 40 x 30 size asked for, which needs 3600 and 4800 bytes.
        Bytes b24(64 * 64 * 3), b32(64 * 64 * 4);
        EXPECT_EQ(CVX_ReadFromFileRGB24(b24.data(), 40, 30, path.c_str()), 0) << what;
        EXPECT_EQ(CVX_ReadFromFileRGBA32(b32.data(), 40, 30, path.c_str()), 0) << what;
        EXPECT_EQ(CVX_GetNewRGBAWidth(), 3) << what;
        EXPECT_EQ(CVX_GetNewRGBAHeight(), 2) << what;
        // 3 x 2 pixels of 4 bytes.
        Bytes now(24);
        CVX_GetNewRGBA32(now.data());
        EXPECT_EQ(now, known_) << what;
        EXPECT_STREQ(CVX_GetLastError(), "sentinel") << what;
        probe(b);
    }
    std::string capture_;
    int saved_ = -1;
    Bytes known_;
};

TEST_F(Malformed, ValidFilesReadAndCutFilesFail) {
    for (const Named& f : validFiles()) {
        SCOPED_TRACE(f.name);
        // Confirms that the uncut file reads; without this, a writer producing rubbish would make
        // all the cuts below pass.
        ASSERT_TRUE(isMetafile(f.bytes) ? !plat::readMetafile(f.bytes, 0, 0, 0).empty()
                                        : !plat::readImageToRGBA(f.bytes).empty());
        const std::size_t n = f.bytes.size();
        // The short cuts end inside signatures and headers, the last two further into the file. In
        // a PNG, 8 bytes are just the signature and 17 end after the first byte of the width.
        for (std::size_t cut :
             {std::size_t(1), std::size_t(8), std::size_t(17), std::size_t(30), n / 2, n * 3 / 4})
            expectRefused(Bytes(f.bytes.begin(), f.bytes.begin() + cut),
                          f.name + " cut at " + std::to_string(cut));
    }
}

uint32_t crc(const Bytes& b, std::size_t from, std::size_t to) {
    return static_cast<uint32_t>(crc32(0, b.data() + from, static_cast<uInt>(to - from)));
}

// A PNG signature and IHDR (with a correct CRC) for the given fields, then the rest of `tail`.
Bytes pngWithHeader(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, const Bytes& tail) {
    Builder b;
    b.bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).u32be(13).str("IHDR", 4);
    b.u32be(w).u32be(h).u8(depth).u8(type).u8(0).u8(0).u8(0);
    // The checksum covers the chunk type and data but not the signature and length, so it starts
    // at byte 12 and spans 17 bytes. Being correct, it leaves the field values as the only reason
    // for refusal.
    b.u32be(crc(b.b, 12, b.b.size()));
    return b.bytes(tail).b;
}

// The pixel offset is always 54, directly after the header, so `rest` starts with pixel data and
// there is no room for a palette or masks.
Bytes bmp(int32_t w, int32_t h, int bits, uint32_t compression, const Bytes& rest) {
    Builder b;
    b.u8('B').u8('M').u32(0).u32(0).u32(54);
    b.u32(40).u32(uint32_t(w)).u32(uint32_t(h)).u16(1).u16(bits).u32(compression);
    b.u32(0).u32(0).u32(0).u32(0).u32(0);
    return b.bytes(rest).b;
}

Bytes rle8(const Bytes& data) {
    // A 2 x 2 image with a black and a white entry, which puts the pixel data at 54 + 8 = 62.
    // `data` is the run-length stream alone.
    Builder b;
    b.u8('B').u8('M').u32(0).u32(0).u32(54 + 8);
    b.u32(40).u32(2).u32(2).u16(1).u16(8).u32(1).u32(0).u32(0).u32(0).u32(2).u32(0);
    b.u32(0x000000).u32(0xFFFFFF);
    return b.bytes(data).b;
}

Bytes tga(unsigned type, unsigned w, unsigned h, unsigned depth, const Bytes& data) {
    Builder b;
    // The final 0x28 means top row first with 8 alpha bits. There is no image ID and no colour
    // map, so `data` follows the 18-byte header directly.
    b.u8(0).u8(0).u8(type).u16(0).u16(0).u8(0).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(0x28);
    return b.bytes(data).b;
}

Bytes psd(unsigned channels, uint32_t w, uint32_t h, unsigned depth, unsigned mode,
          const Bytes& data) {
    Builder b;
    // Height is stored before width, the reverse of the parameter order. With the three sections
    // below empty, `data` must begin with the two-byte compression word.
    b.str("8BPS", 4).u16be(1).u32be(0).u16be(0).u16be(channels).u32be(h).u32be(w).u16be(depth);
    b.u16be(mode).u32be(0).u32be(0).u32be(0);
    return b.bytes(data).b;
}

// Makes the 88-byte header record. `extraSize` is the number of bytes the caller will append; it
// counts towards the total size in the header, which also announces two records.
Bytes emfHeader(uint32_t extraSize) {
    Builder b;
    b.u32(1).u32(88).u32(0).u32(0).u32(3).u32(2).u32(0).u32(0).u32(0).u32(0);
    b.u32(0x464D4520).u32(0x10000).u32(88 + extraSize).u32(2).u16(1).u16(0);
    for (int i = 0; i < 7; ++i)
        b.u32(0);
    return b.b;
}

TEST_F(Malformed, ImpossibleFieldsFail) {
    // More than enough for the 2 x 2 cases, which need at most 16 bytes at 24 bits, so those are
    // refused for their fields and not for lack of data.
    const Bytes pixels(64, 0x55);
    Builder tiffLoop; // one IFD whose next-IFD offset points back at itself
    tiffLoop.str("II*\0", 4).u32(8).u16(1).u16(256).u16(4).u32(1).u32(5).u32(8);
    Builder jpegZero; // a frame header of width 0
    jpegZero.bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 10, 0, 0, 1, 1, 0x11, 0, 0xFF, 0xD9});
    Builder gifZero;
    gifZero.str("GIF89a", 6).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0x3B);
    Builder emfZero;
    // A reader that steps forward by the record size would stay on this record for ever.
    emfZero.bytes(emfHeader(8)).u32(70).u32(0);
    Builder emfPast;
    // The record claims 4000 bytes where only 8 are left.
    emfPast.bytes(emfHeader(8)).u32(70).u32(4000);
    Builder wmfZero; // standard header, then a record of size 0
    wmfZero.u16(1).u16(9).u16(0x0300).u32(20).u16(0).u32(5).u16(0).u32(0).u16(0x020C);
    Builder wmfWide; // placeable bounds 40000 wide
    wmfWide.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(40000).u16(10).u16(96).u32(0).u16(0);
    wmfWide.u16(1).u16(9).u16(0x0300).u32(12).u16(0).u32(3).u16(0).u32(3).u16(0);

    // Several sizes are chosen to overflow narrow arithmetic: 70000 x 70000 is 4900000000 pixels,
    // which wraps to 605032704 in 32 bits and could pass for a smaller image.
    const std::vector<Named> cases = {
        {"bmp 70000 x 70000", bmp(70000, 70000, 24, 0, pixels)},
        {"bmp 70000 x 7000 without pixels", bmp(70000, 7000, 24, 0, pixels)},
        {"bmp width 0", bmp(0, 5, 24, 0, pixels)},
        {"bmp 7 bits", bmp(2, 2, 7, 0, pixels)},
        {"bmp 24-bit bitfields", bmp(2, 2, 24, 3, pixels)},
        {"bmp top-down rle", bmp(2, -2, 8, 1, pixels)},
        {"rle8 run past the last row", rle8({2, 1, 0, 0, 2, 1, 0, 0, 3, 1, 0, 1})},
        {"rle8 absolute past the last row", rle8({2, 1, 0, 0, 2, 1, 0, 0, 0, 3, 1, 1, 1, 0})},
        {"bmp cut inside its last row", bmp(3, 2, 24, 0, Bytes(20, 0x55))},
        {"rle8 delta past the image", rle8({0, 2, 1, 5, 0, 1})},
        {"rle8 absolute past the file", rle8({0, 200, 1})},
        {"rle8 data ends early", rle8({2, 1})},
        {"png width 0", pngWithHeader(0, 5, 8, 2, pixels)},
        {"png 70000 x 70000", pngWithHeader(70000, 70000, 8, 2, pixels)},
        {"png depth 3", pngWithHeader(2, 2, 3, 2, pixels)},
        {"png bad crc",
         [] {
             Bytes b = pngWithHeader(2, 2, 8, 2, Bytes(20, 0));
             // Byte 29 is the first of the checksum: 8 of signature, 4 of length, 4 of type and 13
             // of data come before it.
             b[29] ^= 1;
             return b;
         }()},
        {"jpeg width 0", jpegZero.b},
        {"gif screen 0 x 0", gifZero.b},
        {"tga 65535 x 65535", tga(2, 65535, 65535, 32, pixels)},
        {"tga rle past the image", tga(10, 1, 1, 32, {0x84, 1, 2, 3, 4})},
        {"tga colour map without entries",
         [] {
             Bytes b = tga(1, 2, 2, 8, {0, 1, 0, 1});
             // Declares a colour map while its entry count stays 0, so the pixel indexes 0 and 1
             // refer to nothing.
             b[1] = 1;
             return b;
         }()},
        {"tga unused colour map of 0-bit entries",
         {0, 1, 10, 0, 0, 0x33, 0, 0, 0x44, 0xF7, 0x55, 0, 0x19, 0, 7, 0x40, 0x20, 0x2A, 0x13}},
        {"psd 30000 x 30000", psd(3, 30000, 30000, 8, 3, pixels)},
        {"psd depth 7", psd(3, 2, 2, 7, 3, pixels)},
        {"psd no channels", psd(0, 2, 2, 8, 3, pixels)},
        {"psd rle run past the row",
         psd(3, 2, 1, 8, 3, {0, 1, 0, 2, 0, 2, 0, 2, 0xFE, 7, 0xFF, 7, 0xFF, 7})},
        {"psd rle literal past the row",
         psd(3, 2, 1, 8, 3, {0, 1, 0, 2, 0, 2, 0, 4, 0xFF, 7, 0xFF, 7, 0x02, 1, 2, 3})},
        {"psd rle rows past the file",
         psd(3, 2, 2, 8, 3, {0, 1, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40})},
        {"pcx 65536 x 65536",
         [] {
             Builder b;
             // The bounds are inclusive, so 0 to 65535 is 65536 pixels, which becomes 0 when kept
             // in 16 bits.
             b.u8(0x0A).u8(5).u8(1).u8(8).u16(0).u16(0).u16(65535).u16(65535);
             // Fills up to byte 65, where the plane count and then the bytes per line are stored.
             while (b.b.size() < 65)
                 b.u8(0);
             b.u8(3).u16(65535).u16(1);
             // 200 bytes take the file past the 128-byte header, so it is not refused merely for a
             // cut header.
             while (b.b.size() < 200)
                 b.u8(0);
             return b.b;
         }()},
        {"tiff ifd loop", tiffLoop.b},
        {"emf record of size 0", emfZero.b},
        {"emf record past the end", emfPast.b},
        {"wmf record of size 0", wmfZero.b},
        {"wmf 40000 wide", wmfWide.b},
    };
    for (const Named& c : cases)
        expectRefused(c.bytes, c.name);
}

// A flipped file either fails or reads as one whole image: the reader asks for its memory at
// most once, writes only inside it (guard bytes around it stay intact) and fills all of it (two
// sinks filled differently beforehand get the same pixels). Read through the exports, the
// transfer image then holds exactly those pixels; a failed read leaves the transfer image and
// the last error as they were.
TEST_F(Malformed, ByteFlipsGiveFailuresOrWholeImages) {
    // A fixed seed makes each run alter the same bytes, so a failing round can be repeated.
    // Unsigned arithmetic wraps, and the shift drops the low bits, which repeat after very short
    // cycles in this kind of generator.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const plat::ReadLimits limits{1u << 24};
    int read = 0, refused = 0;
    for (const Named& f : validFiles()) {
        SCOPED_TRACE(f.name);
        const bool meta = isMetafile(f.bytes);
        for (int round = 0; round < 400; ++round) {
            Bytes b = f.bytes;
            const int flips = 1 + static_cast<int>(next() % 3);
            for (int i = 0; i < flips; ++i) {
                // About half of the changes fall within the first 128 bytes, where headers are;
                // spread evenly over a large file they would mostly hit pixel data. A new byte may
                // equal the old one, so a round can leave the file unchanged.
                const std::size_t span =
                    (next() & 1) ? std::min<std::size_t>(b.size(), 128) : b.size();
                b[next() % span] = static_cast<uint8_t>(next());
            }
            probe(b);
            // Metafiles are drawn at a requested size and not read into a sink, so probe has
            // already covered them.
            if (meta) continue;
            // A byte the reader never writes keeps its 0x00 in one sink and 0xFF in the other, so
            // it shows up as a difference between the two.
            CanarySink first(0x00), second(0xFF);
            const bool ok = plat::readImageToRGBA(b, first, limits);
            ASSERT_EQ(plat::readImageToRGBA(b, second, limits), ok) << round;
            ASSERT_TRUE(first.guardsIntact()) << round;
            ASSERT_TRUE(second.guardsIntact()) << round;
            ASSERT_LE(first.calls, 1) << round;
            (ok ? read : refused)++;
            if (ok) {
                ASSERT_EQ(first.calls, 1) << round;
                ASSERT_EQ(first.pixels(), second.pixels()) << round << ": bytes left unwritten";
            }
            // Only rounds 0, 8, 16 and so on, 50 of the 400, go on through a file and the exports.
            if (round % 8) continue;
            const std::string path = tmp.path("flipped.bin");
            writeBytes(path, b);
            const bool apiOk = CVX_ReadFromFile(path.c_str()) == 1;
            EXPECT_STREQ(CVX_GetLastError(), "sentinel") << round;
            // A file refused here may still be read by the export, and then the transfer image has
            // rightly changed. Only when both refuse must the known image still be there.
            if (!ok && !apiOk) { // (the exports read without the size limit used above)
                EXPECT_EQ(CVX_GetNewRGBAWidth(), 3) << round;
                Bytes now(24);
                CVX_GetNewRGBA32(now.data());
                EXPECT_EQ(now, known_) << round;
            }
            if (!ok) {
                if (apiOk) {
                    // The export replaced the transfer image, so the known one is loaded again for
                    // the rounds that follow.
                    ASSERT_EQ(CVX_ReadFromFile(tmp.path("known.png").c_str()), 1);
                }
                continue;
            }
            // The export has no size limit, so it must accept whatever the limited read accepted.
            ASSERT_TRUE(apiOk) << round;
            ASSERT_EQ(CVX_GetNewRGBAWidth(), first.width) << round;
            ASSERT_EQ(CVX_GetNewRGBAHeight(), first.height) << round;
            Bytes now(first.pixels().size());
            CVX_GetNewRGBA32(now.data());
            EXPECT_EQ(now, first.pixels()) << round;
            ASSERT_EQ(CVX_ReadFromFile(tmp.path("known.png").c_str()), 1); // back to the known one
            EXPECT_STREQ(CVX_GetLastError(), "sentinel") << round;
        }
    }
    // The flips must exercise both outcomes.
    EXPECT_GT(read, 100);
    // Without both minimums the test could pass while its changes were all harmless or all fatal.
    EXPECT_GT(refused, 100);
}

} // namespace
