// Video recording: AVI files read back with libavformat/libavcodec and chunk by chunk.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "avi_support.h"
#include "corvex/corvex.h"
#include "platform/imaging/codecs.h"

namespace {

using namespace avitest;
using iotest::Bytes;
using iotest::TempDir;

// Records short AVI files through the CVX_ calls and reads them back in two independent ways:
// decodeAvi decodes the pictures, while readChunks looks at the headers, index and stored frame
// bytes. The codec name and the current recording are state inside the library, not in the
// fixture, so both are reset before and after each test. The usual order is codec, CVX_CreateAVI,
// one frame() per picture, CVX_CloseAVI, then reading. A frame call gives 1 for a picture taken
// and 0 for one refused, and refusals must leave the last-error text alone.
class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        CVX_CloseAVI();
        ASSERT_EQ(CVX_SetAVICodec("rawvideo"), 1);
        // Set last, so the check in TearDown covers the test body and the closing calls but not
        // the setup above.
        CVX_SetLastError("marker");
    }
    void TearDown() override {
        // Runs before `tmp` is destroyed, so a recording left open by a failed ASSERT is closed
        // while its directory object still exists.
        CVX_CloseAVI();
        CVX_SetAVICodec("rawvideo");
        EXPECT_STREQ(CVX_GetLastError(), "marker"); // no call here stores a text
    }
    // Writes `bmp` as a frame file and hands it to the recording.
    int32_t frame(const Bytes& bmp, const std::string& name = "frame.bmp") {
        // Frames sent under the default name overwrite one another's file, so the tests depend on
        // CVX_WriteAVI having taken the pixels by the time it returns.
        const std::string p = tmp.path(name);
        iotest::writeBytes(p, bmp);
        return CVX_WriteAVI(p.c_str());
    }
    TempDir tmp;
};

struct CodecCase {
    const char* codec;
    // True when decoded pixels must equal the sent ones byte for byte; false allows a mean
    // absolute error of up to 3.0.
    bool exact;
};

TEST_F(VideoTest, EveryCodecAndPeriodDecodes) {
    const CodecCase codecs[] = {
        {"rawvideo", true}, {"png", true}, {"ffv1", true}, {"mjpeg", false}, {"mpeg4", false}};
    // Milliseconds per frame. 33 does not divide 1000, so a rate rounded to whole frames per
    // second (30 instead of 30.30...) would fail the checks below.
    const int periods[] = {100, 70, 33};
    const int w = 32, h = 24, n = 3;
    for (const CodecCase& c : codecs)
        for (int period : periods) {
            SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(period));
            ASSERT_EQ(CVX_SetAVICodec(c.codec), 1);
            const std::string out =
                tmp.path(std::string(c.codec) + std::to_string(period) + ".avi");
            ASSERT_NE(CVX_CreateAVI(out.c_str(), period), nullptr);
            std::vector<Bytes> sent;
            for (int t = 0; t < n; ++t) {
                sent.push_back(smoothFrame(w, h, t));
                EXPECT_EQ(frame(bmpFromRGB(sent.back(), w, h)), 1);
            }
            EXPECT_EQ(CVX_CloseAVI(), 0);

            const Decoded d = decodeAvi(out);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, w);
            EXPECT_EQ(d.height, h);
            EXPECT_EQ(d.packets, n);
            EXPECT_TRUE(d.allKey);
            // Compares the values of the fractions, not their terms: for 70 ms both 70/1000 and
            // 7/100 pass.
            EXPECT_EQ(av_cmp_q(d.timeBase, AVRational{period, 1000}), 0)
                << d.timeBase.num << "/" << d.timeBase.den;
            ASSERT_EQ(d.frames.size(), std::size_t(n));
            for (int t = 0; t < n; ++t) {
                if (c.exact)
                    EXPECT_EQ(d.frames[t], sent[t]) << "frame " << t;
                else
                    EXPECT_LE(meanAbsError(d.frames[t], sent[t]), 3.0) << "frame " << t;
            }
            const AviChunks k = readChunks(out);
            EXPECT_EQ(k.usPerFrame, uint32_t(period) * 1000);
            // States scale / rate = period / 1000 without division, in 64 bits. For 70 ms a stored
            // 7/100 gives 7 * 1000 = 100 * 70.
            EXPECT_EQ(uint64_t(k.scale) * 1000, uint64_t(k.rate) * period);
            // Comparing whole vectors checks the number of entries too: exactly three, none with a
            // further flag bit.
            EXPECT_EQ(k.indexFlags, std::vector<uint32_t>(n, 0x10));
        }
}

TEST_F(VideoTest, DefaultStoresTheBitmapRows) {
    EXPECT_STREQ(CVX_GetAVICodec(), "rawvideo");
    const int w = 7, h = 5; // 21-byte rows, padded to 24
    const std::string out = tmp.path("raw.avi");
    ASSERT_NE(CVX_CreateAVI(out.c_str(), 100), nullptr);
    std::vector<Bytes> bmps;
    for (int t = 0; t < 2; ++t) {
        bmps.push_back(bmpFromRGB(smoothFrame(w, h, t), w, h));
        ASSERT_EQ(frame(bmps.back()), 1);
    }
    CVX_CloseAVI();
    const AviChunks k = readChunks(out);
    ASSERT_TRUE(k.ok);
    EXPECT_EQ(k.streamType, "vids");
    EXPECT_EQ(k.compression, 0u);
    EXPECT_EQ(k.bitCount, 24);
    EXPECT_EQ(k.bmpWidth, w);
    EXPECT_EQ(k.bmpHeight, h); // positive: bottom-up rows
    EXPECT_EQ(k.indexFlags, std::vector<uint32_t>(2, 0x10));
    ASSERT_EQ(k.frames.size(), 2u);
    // The pixels start after 54 header bytes (14 of file header, 40 of info header). Each chunk
    // must hold the 5 * 24 = 120 bytes that follow, row padding included.
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(k.frames[t], Bytes(bmps[t].begin() + 54, bmps[t].end())) << "frame " << t;
}

TEST_F(VideoTest, CodecNames) {
    for (const char* good : {"rawvideo", "mjpeg", "png", "ffv1", "mpeg4"}) {
        EXPECT_EQ(CVX_SetAVICodec(good), 1) << good;
        EXPECT_STREQ(CVX_GetAVICodec(), good);
    }
    // A name other than the default, so a refused name that fell back to "rawvideo" would be
    // noticed.
    ASSERT_EQ(CVX_SetAVICodec("png"), 1);
    for (const char* bad :
         {"flac", "gif", "h264-nonexistent", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(CVX_SetAVICodec(bad), 0) << (bad ? bad : "NULL");
        EXPECT_STREQ(CVX_GetAVICodec(), "png");
    }
}

TEST_F(VideoTest, CodecIsChosenOncePerRecording) {
    const int w = 16, h = 8;
    const Bytes bmp = bmpFromRGB(smoothFrame(w, h, 0), w, h);
    ASSERT_EQ(CVX_SetAVICodec("png"), 1);
    const std::string first = tmp.path("first.avi"), second = tmp.path("second.avi");
    ASSERT_NE(CVX_CreateAVI(first.c_str(), 40), nullptr);
    ASSERT_EQ(frame(bmp), 1);
    ASSERT_EQ(CVX_SetAVICodec("ffv1"), 1); // read by the next recording only
    ASSERT_EQ(frame(bmp), 1);
    CVX_CloseAVI();
    ASSERT_NE(CVX_CreateAVI(second.c_str(), 40), nullptr);
    ASSERT_EQ(frame(bmp), 1);
    CVX_CloseAVI();
    // The change to "ffv1" succeeded in the middle of the first recording, yet both of its frames
    // must be there as PNG; only the second file is FFV1.
    const Decoded a = decodeAvi(first), b = decodeAvi(second);
    EXPECT_EQ(a.codec, AV_CODEC_ID_PNG);
    EXPECT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(b.codec, AV_CODEC_ID_FFV1);
    EXPECT_EQ(b.frames.size(), 1u);
}

// `bmp` with its pixel offset changed.
Bytes pixelsAt(Bytes bmp, uint32_t offset) {
    // Bytes 10 to 13, lowest first: offset 270 (0x10E) is stored as 0E 01 00 00. The bitmap is
    // passed by value, so the caller's copy stays intact.
    for (int i = 0; i < 4; ++i)
        bmp[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
    return bmp;
}

// `bmp` with the 32-bit header field at byte `at` set to `value`.
Bytes withField(Bytes bmp, std::size_t at, uint32_t value) {
    // The caller must keep at + 4 within the header, as nothing is checked here. The tests use 18
    // for the width and 22 for the height; a width of -12 becomes F4 FF FF FF.
    for (int i = 0; i < 4; ++i)
        bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bmp;
}

TEST_F(VideoTest, RefusedFramesAreSkipped) {
    const int w = 12, h = 6;
    const Bytes good = bmpFromRGB(smoothFrame(w, h, 1), w, h);
    const std::string out = tmp.path("skip.avi");
    EXPECT_EQ(frame(good), 0); // no recording yet
    ASSERT_NE(CVX_CreateAVI(out.c_str(), 50), nullptr);
    ASSERT_EQ(frame(good), 1);

    std::vector<uint8_t> png;
    {
        // Same 12 x 6 size as the recording, so the size cannot be the reason for the refusal.
        const Bytes rgb = smoothFrame(w, h, 0);
        cvx::platform::ConstImageView v(rgb.data(), w, h, 3, w * 3);
        ASSERT_TRUE(cvx::platform::writePNG(v, 0, png));
    }
    struct Refusal {
        const char* what;
        Bytes bytes;
        bool write;
    };
    // The good file has 54 + 6 * 36 = 270 bytes. Truncation leaves 162, three rows of six. Offset
    // 270 leaves no pixel bytes, and 271 would make "size minus offset" negative. Width 13 needs
    // 40-byte rows, 240 bytes where 216 exist. The 11-pixel frame also pads to 36-byte rows, so
    // its file is as long as the good one and only the header tells them apart.
    const Refusal refusals[] = {
        {"missing file", {}, false},
        {"truncated BMP", Bytes(good.begin(), good.begin() + 54 + 3 * 36), true},
        {"one byte short", Bytes(good.begin(), good.end() - 1), true},
        {"pixels past the end", pixelsAt(good, static_cast<uint32_t>(good.size())), true},
        {"header only", Bytes(good.begin(), good.begin() + 30), true},
        {"pixel offset one past the end", pixelsAt(good, static_cast<uint32_t>(good.size() + 1)),
         true},
        {"width one more than the rows hold", withField(good, 18, w + 1), true},
        {"negative width", withField(good, 18, static_cast<uint32_t>(-w)), true},
        {"zero height", withField(good, 22, 0), true},
        {"height of -2^31", withField(good, 22, 0x80000000u), true},
        {"PNG as a frame", Bytes(png.begin(), png.end()), true},
        {"smaller frame", bmpFromRGB(smoothFrame(w - 1, h, 0), w - 1, h), true},
        {"larger frame", bmpFromRGB(smoothFrame(w, h + 1, 0), w, h + 1), true},
    };
    int written = 1;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::string p = tmp.path("refused.bmp");
        // Keeps the cases independent of their order: without it a missing-file case placed later
        // would find the previous case's file.
        std::remove(p.c_str());
        if (r.write) iotest::writeBytes(p, r.bytes);
        EXPECT_EQ(CVX_WriteAVI(p.c_str()), 0);
        EXPECT_EQ(frame(good), 1); // the recording goes on at the next position
        ++written;
    }
    EXPECT_EQ(CVX_WriteAVI(nullptr), 0);
    EXPECT_EQ(CVX_WriteAVI(""), 0);
    CVX_CloseAVI();
    EXPECT_EQ(frame(good), 0); // closed
    EXPECT_EQ(CVX_CloseAVI(), 0);
    const Decoded d = decodeAvi(out);
    // One frame before the loop and one after each of the 13 refusals make 14. A refused frame
    // leaves neither an empty packet nor an index entry.
    EXPECT_EQ(d.packets, written);
    EXPECT_EQ(readChunks(out).indexFlags.size(), std::size_t(written));
}

TEST_F(VideoTest, EncoderRefusingTheFirstSizeFailsTheRecording) {
    ASSERT_EQ(CVX_SetAVICodec("h263"), 1); // only a few picture sizes are allowed
    const std::string out = tmp.path("failed.avi");
    // Creation is given no picture size, so it succeeds; the encoder can object to 8 x 6 only when
    // the first frame arrives.
    ASSERT_NE(CVX_CreateAVI(out.c_str(), 100), nullptr);
    const Bytes bmp = bmpFromRGB(smoothFrame(8, 6, 0), 8, 6);
    EXPECT_EQ(frame(bmp), 0);
    // The failure lasts: a second frame is refused as well, and closing still returns 0 and leaves
    // the file in place.
    EXPECT_EQ(frame(bmp), 0);
    EXPECT_EQ(CVX_CloseAVI(), 0);
    EXPECT_TRUE(iotest::exists(out));
}

TEST_F(VideoTest, NewRecordingCompletesTheCurrentOne) {
    const int w = 10, h = 4;
    const Bytes bmp = bmpFromRGB(smoothFrame(w, h, 2), w, h);
    const std::string a = tmp.path("a.avi"), b = tmp.path("b.avi");
    void* first = CVX_CreateAVI(a.c_str(), 100);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(frame(bmp), 1);
    ASSERT_EQ(frame(bmp), 1);
    // Bad periods and an unopenable file leave the current recording as it is.
    for (int period : {0, -5}) {
        const std::string p = tmp.path("period" + std::to_string(period) + ".avi");
        EXPECT_EQ(CVX_CreateAVI(p.c_str(), period), nullptr);
        // The period must be rejected before the file is opened, or an empty file would remain.
        EXPECT_FALSE(iotest::exists(p));
    }
    EXPECT_EQ(CVX_CreateAVI(tmp.path("no/such/dir.avi").c_str(), 100), nullptr);
    EXPECT_EQ(CVX_CreateAVI(nullptr, 100), nullptr);
    EXPECT_EQ(CVX_CreateAVI("", 100), nullptr);
    ASSERT_EQ(frame(bmp), 1);

    // No CVX_CloseAVI comes first: creating `b` must itself finish `a`, which then holds three
    // frames, the third written after the failed creations.
    ASSERT_NE(CVX_CreateAVI(b.c_str(), 100), nullptr);
    ASSERT_EQ(frame(bmp), 1);
    CVX_CloseAVI();
    const Decoded da = decodeAvi(a), db = decodeAvi(b);
    EXPECT_EQ(da.frames.size(), 3u);
    EXPECT_EQ(readChunks(a).indexFlags.size(), 3u);
    EXPECT_EQ(db.frames.size(), 1u);

    // Again into the current recording's own file: the old one is completed first, so the
    // new file is not overwritten by its final headers.
    ASSERT_NE(CVX_CreateAVI(b.c_str(), 100), nullptr);
    ASSERT_EQ(frame(bmp), 1);
    ASSERT_EQ(frame(bmp), 1);
    ASSERT_NE(CVX_CreateAVI(b.c_str(), 50), nullptr);
    ASSERT_EQ(frame(bmp), 1);
    CVX_CloseAVI();
    const Decoded again = decodeAvi(b);
    // One frame at 50 ms (1/20 s), not the two at 100 ms that the same path held before.
    EXPECT_EQ(again.frames.size(), 1u);
    EXPECT_EQ(av_cmp_q(again.timeBase, AVRational{1, 20}), 0);
    EXPECT_EQ(readChunks(b).indexFlags, std::vector<uint32_t>{0x10});
    const Bytes file = iotest::readBytes(b);
    ASSERT_GE(file.size(), 8u);
    // The size field at byte 4 leaves out the first 8 bytes of the file, hence the + 8. A leftover
    // tail of a longer old file would make the file larger than this sum.
    EXPECT_EQ(le32(file, 4) + 8, file.size()); // nothing of the old recording left behind
}

TEST_F(VideoTest, EveryBitmapFormOfTheSameSizeGivesTheSamePixels) {
    const int w = 9, h = 7; // 27-byte rows, one padding byte
    Bytes rgb(static_cast<std::size_t>(w) * h * 3);
    // Red and blue follow i % 4 and green follows (i / 4) % 4, giving 4 * 4 combinations. Pixel 5,
    // for example, is (80, 80, 205).
    for (int i = 0; i < w * h; ++i) { // 16 colours, so a palette holds them
        rgb[3 * i] = static_cast<uint8_t>((i % 4) * 80);
        rgb[3 * i + 1] = static_cast<uint8_t>(((i / 4) % 4) * 70 + 10);
        rgb[3 * i + 2] = static_cast<uint8_t>(255 - (i % 4) * 50);
    }
    // Plain 24-bit rows are used where they lie in the file; the others are decoded.
    const Bytes forms[] = {bmpFromRGB(rgb, w, h, 24), bmpFromRGB(rgb, w, h, 24, true),
                           bmpFromRGB(rgb, w, h, 24, false, 0xAB), bmp8FromRGB(rgb, w, h),
                           bmpFromRGB(rgb, w, h, 32)};
    for (const char* codec : {"rawvideo", "ffv1", "mjpeg"}) {
        SCOPED_TRACE(codec);
        ASSERT_EQ(CVX_SetAVICodec(codec), 1);
        const std::string out = tmp.path(std::string("depth-") + codec + ".avi");
        ASSERT_NE(CVX_CreateAVI(out.c_str(), 100), nullptr);
        // All forms go into one recording, so each must also pass as having the size of the first.
        for (const Bytes& f : forms)
            EXPECT_EQ(frame(f), 1);
        CVX_CloseAVI();
        const Decoded d = decodeAvi(out);
        ASSERT_EQ(d.frames.size(), std::size(forms));
        // MJPEG is lossy and cannot be held to `rgb`; there the frames must equal the first
        // decoded one, since equal input pixels should encode alike.
        for (const Bytes& f : d.frames)
            EXPECT_EQ(f, std::strcmp(codec, "mjpeg") ? rgb : d.frames[0]);
        if (!std::strcmp(codec, "rawvideo")) {
            // The first form is the reference for all five: 7 rows of 28 bytes, 196 in total,
            // whatever depth or padding the source file had.
            for (const Bytes& f : readChunks(out).frames) // padding stored as zero
                EXPECT_EQ(f, Bytes(forms[0].begin() + 54, forms[0].end()));
        }
    }
}

} // namespace
