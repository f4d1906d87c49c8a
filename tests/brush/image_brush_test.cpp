// The image brush: solid fills and recolouring, blend-buffer copies both ways, sizing,
// PNG load and save, and what survives pictures.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brush/image_brush.h"
#include "brush_fixture.h"
#include "platform/imaging/codecs.h"

namespace cvx::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each image brush test a scratch directory and short views into the shared state, so a test
// can call the CVX_ functions and then compare words and files exactly. Fill, colour, load and
// copy-to write `imageBrush`; copy-from resamples that into `sizedBrush` and blends it into
// `blendBuffer`. Both buffers hold four 16-bit words a pixel, but brush rows are packed while
// blend rows are `limit()` pixels apart. The tests set a size first, and create a picture when
// they need a blend buffer.
class ImageBrushTest : public BrushTest {
  protected:
    void SetUp() override {
        BrushTest::SetUp();
        // The process id and test name keep test processes running side by side out of each
        // other's files.
        dir_ = fs::path(::testing::TempDir()) /
               ("cvx-image-brush-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Several tests expect an empty error text after a call that should store none, so text
        // left by an earlier test must be cleared here.
        CVX_SetLastError("");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        BrushTest::TearDown();
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Directory iteration has no fixed order, so comparing the result with a literal list is only
    // reliable for at most one entry, as the tests here do.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }
    // A file that cannot be opened reads as no bytes rather than failing, so callers need their
    // own check that the content is there.
    static Bytes readAll(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    static void writeAll(const std::string& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Writes an RGBA32 PNG fixture at 2834 pixels a metre.
    static void writePng(const std::string& p, const Bytes& rgba, int32_t w, int32_t h) {
        Bytes out;
        // A fatal assertion returns from this helper only; the calling test carries on, without
        // the file having been written.
        ASSERT_TRUE(
            platform::writePNG(platform::ConstImageView(rgba.data(), w, h, 4, w * 4), 2834, out));
        writeAll(p, out);
    }

    static BrushResources& res() { return state().brushResources; }
    // Takes a pixel index, not a word index: in a brush 3 wide, pixel 3 is the first of row 1.
    static Px brushPx(std::size_t i) {
        const uint16_t* p = &res().imageBrush[i * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Rows are `limit()` pixels apart whatever the brush size is, so with a limit of 8, pixel (1,
    // 0) starts at word 32.
    static Px blendPx(int32_t r, int32_t c) {
        const uint16_t* p = &res().blendBuffer[(static_cast<std::size_t>(r) * limit() + c) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Repeats one pixel over the whole buffer, including the part beyond the brush side, so a
    // write outside the side shows up.
    static void fillBlend(Px v) {
        for (std::size_t i = 0; i < res().blendBuffer.size(); ++i)
            res().blendBuffer[i] = v[i % 4];
    }
    // Returns a copy, so a snapshot taken before a call stays valid when the call replaces the
    // brush buffer.
    static std::vector<uint16_t> brushWords() {
        return {res().imageBrush.data(), res().imageBrush.data() + res().imageBrush.size()};
    }

    fs::path dir_;
};

TEST_F(ImageBrushTest, SolidFillWidensBy257AndCopiesExactly) {
    picture(16, 16, 8);
    CVX_SetSize(8);
    ASSERT_EQ(CVX_FillImageBrush(255, 0, 0), 1);
    ASSERT_EQ(res().imageBrushWidth, 8);
    ASSERT_EQ(res().imageBrushHeight, 8);
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(brushPx(i), (Px{65535, 0, 0, 65535}));
    // 511 keeps only its low byte, 255, and 128 * 257 gives the 32896 expected below.
    ASSERT_EQ(CVX_FillImageBrush(255 + 256, 0, 128), 1); // low bytes
    // Values the brush does not contain, so a pixel the copy misses cannot pass by chance.
    fillBlend({1, 2, 3, 4});
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 8);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c)
            ASSERT_EQ(blendPx(r, c), (Px{65535, 0, 32896, 65535}));
}

TEST_F(ImageBrushTest, KeepPercentWeighsBlendBufferAgainstBrush) {
    picture(16, 16, 8);
    CVX_SetSize(4);
    ASSERT_EQ(CVX_FillImageBrush(0, 0, 0), 1);
    // The expected words follow (blend * d + brush * (255 - d)) >> 8. For 50 percent the colour is
    // 65280 * 127 >> 8 = 32385, and alpha is (65280 * 127 + 65535 * 128) >> 8 = 65152. The weights
    // add up to 255 over a divisor of 256, so at d = 0 the formula would turn alpha 65535 into
    // 65279; the 65535 expected there needs a plain copy.
    const struct {
        int32_t percent;
        Px expect;
    } cases[] = {
        {100, {64770, 64770, 64770, 65025}}, // d = 254
        {50, {32385, 32385, 32385, 65152}},  // d = 127
        {1, {510, 510, 510, 65277}},         // d = 2
        {0, {0, 0, 0, 65535}},               // d = 0 copies
        {150, {64770, 64770, 64770, 65025}}, // held at 100
        {-5, {0, 0, 0, 65535}},              // held at 0
    };
    for (const auto& c : cases) {
        // Refilled for each case, because the copy blends into the buffer and would otherwise
        // start from the previous result.
        fillBlend({65280, 65280, 65280, 65280});
        ASSERT_EQ(CVX_CopyFromImageBrush(c.percent), 4);
        EXPECT_EQ(blendPx(3, 3), c.expect) << c.percent;
        EXPECT_EQ(blendPx(0, 4), (Px{65280, 65280, 65280, 65280})); // beyond the side
    }
}

TEST_F(ImageBrushTest, ColourKeepsEachAlphaAndReturnsRows) {
    CVX_SetSize(3);                             // no picture needed
    EXPECT_EQ(CVX_ColorImageBrush(1, 2, 3), 3); // made first: opaque white, then coloured
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(brushPx(i), (Px{257, 514, 771, 65535})) << i;
    // Four different alphas, so that one taken from the wrong pixel or forced to opaque is
    // noticed.
    const Bytes rgba = {9, 9, 9, 0, 9, 9, 9, 128, 9, 9, 9, 255, 9, 9, 9, 7};
    writePng(path("a.png"), rgba, 2, 2);
    CVX_LoadImageBrush(path("a.png").c_str());
    ASSERT_EQ(res().imageBrushWidth, 2);
    // The result is 2, from the loaded 2 x 2 image, although the brush size is still 3.
    EXPECT_EQ(CVX_ColorImageBrush(255, 0, 1), 2);
    // Colour and alpha are widened differently: the new colour is multiplied by 257, while alpha
    // keeps the loaded byte shifted by 8, so 128 stays 32768 and 255 stays 65280.
    const Px expect[] = {
        {65535, 0, 257, 0}, {65535, 0, 257, 32768}, {65535, 0, 257, 65280}, {65535, 0, 257, 1792}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(brushPx(i), expect[i]);
}

TEST_F(ImageBrushTest, CopyToTakesTheUsedPartOfTheBlendBuffer) {
    picture(16, 16, 8);
    CVX_SetSize(3);
    // Each word holds its own index, so a copied value tells where it came from. The 8 * 8 * 4 =
    // 256 words fit in 16 bits without repeating.
    for (std::size_t i = 0; i < res().blendBuffer.size(); ++i)
        res().blendBuffer[i] = static_cast<uint16_t>(i);
    CVX_CopyToImageBrush();
    ASSERT_EQ(res().imageBrushWidth, 3);
    ASSERT_EQ(res().imageBrushHeight, 3);
    EXPECT_EQ(brushPx(0), (Px{0, 1, 2, 3}));
    EXPECT_EQ(brushPx(3), (Px{32, 33, 34, 35})); // row 1 starts at blend pixel 8
    // The last brush pixel is row 2, column 2, which is blend word (2 * 8 + 2) * 4 = 72.
    EXPECT_EQ(brushPx(8), (Px{72, 73, 74, 75}));
    const std::vector<uint16_t> words = brushWords();
    ASSERT_EQ(words.size(), 36u);
    // A brush row is 3 * 4 = 12 words and a blend row 8 * 4 = 32, so word 13 must hold 1 * 32 + 1
    // = 33.
    for (std::size_t i = 0; i < words.size(); ++i) // every value from its blend row
        EXPECT_EQ(words[i], (i / 12) * 32 + i % 12) << i;
}

TEST_F(ImageBrushTest, SavedPngHasItsHeaderAndResolution) {
    writePng(path("a.png"), Bytes(3 * 2 * 4, 77), 3, 2);
    CVX_LoadImageBrush(path("a.png").c_str());
    ASSERT_EQ(res().imageBrushWidth, 3);
    // The source goes away so that the directory listing at the end can name the saved file alone.
    fs::remove(path("a.png"));
    CVX_SaveImageBrush(path("b.png").c_str());
    EXPECT_STREQ(CVX_GetLastError(), "");
    const Bytes png = readAll(path("b.png"));
    // The signature and IHDR chunk take 8 + 25 bytes and a pHYs chunk 21; this also keeps the
    // fixed offsets read below inside the file.
    ASSERT_GT(png.size(), 33u + 21u);
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), signature);
    // PNG stores its integers with the high byte first.
    const auto be32 = [&](std::size_t at) {
        return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
               (uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(16), 3u);
    EXPECT_EQ(be32(20), 2u);
    // Bit depth 8 and colour type 6 (RGBA), then default compression, default filtering and no
    // interlacing.
    EXPECT_EQ(Bytes(png.begin() + 24, png.begin() + 29), (Bytes{8, 6, 0, 0, 0}));
    const std::string text(png.begin(), png.end());
    // Found by name because other chunks may come before it. The chunk length sits in the 4 bytes
    // before the name; after it come the x and y densities and a unit byte, where 1 means the
    // metre.
    const std::size_t phys = text.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(be32(phys - 4), 9u);
    EXPECT_EQ(be32(phys + 4), 2834u);
    EXPECT_EQ(be32(phys + 8), 2834u);
    EXPECT_EQ(png[phys + 12], 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"b.png"}); // no temporary left
}

TEST_F(ImageBrushTest, LoadAndSaveRoundTripByteForByte) {
    // Colour under alpha 0 included.
    Bytes rgba;
    // 37 is odd, so the 48 bytes are all different and a swapped channel, pixel or row cannot go
    // unnoticed.
    for (int i = 0; i < 4 * 3 * 4; ++i)
        rgba.push_back(static_cast<uint8_t>(i * 37 + 5));
    rgba[3] = 0;
    rgba[7] = 0;
    writePng(path("in.png"), rgba, 4, 3);
    CVX_LoadImageBrush(path("in.png").c_str()); // no picture: the limit is 999
    ASSERT_EQ(res().imageBrushWidth, 4);
    ASSERT_EQ(res().imageBrushHeight, 3);
    // A loaded byte sits in the high half of its word with a zero low half, which lets the save
    // give back exactly the same byte.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        ASSERT_EQ(res().imageBrush[i], rgba[i] << 8) << i;
    CVX_SaveImageBrush(path("out.png").c_str());
    // Equal files need the same encoder settings and the same 2834 density as the fixture writer,
    // not just equal pixels.
    EXPECT_EQ(readAll(path("out.png")), readAll(path("in.png")));
    const platform::OwnedImage back = platform::readImageFileToRGBA(path("out.png").c_str());
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(Bytes(back.data(), back.data() + back.bytes()), rgba);
}

TEST_F(ImageBrushTest, FilesThatCannotBeBrushesKeepThePreviousOne) {
    picture(16, 16, 8);
    CVX_SetSize(2);
    ASSERT_EQ(CVX_FillImageBrush(7, 7, 7), 1);
    const std::vector<uint16_t> before = brushWords();
    writePng(path("wide.png"), Bytes(9 * 1 * 4, 200), 9, 1); // one wider than the limit
    writePng(path("tall.png"), Bytes(1 * 9 * 4, 200), 1, 9);
    writePng(path("fits.png"), Bytes(8 * 8 * 4, 200), 8, 8);
    // Half of a valid file: it begins as a PNG and then ends early, unlike the garbage file, which
    // never looks like one.
    Bytes truncated = readAll(path("fits.png"));
    truncated.resize(truncated.size() / 2);
    writeAll(path("truncated.png"), truncated);
    writeAll(path("garbage.png"), Bytes(64, 0x5A));
    writeAll(path("empty.png"), {});
    CVX_SetLastError("untouched");
    // The empty name resolves to the test directory itself, so that case loads a directory rather
    // than an empty path.
    for (const char* name :
         {"wide.png", "tall.png", "missing.png", "truncated.png", "garbage.png", "empty.png", ""}) {
        CVX_LoadImageBrush(path(name).c_str());
        EXPECT_EQ(brushWords(), before) << name;
        EXPECT_EQ(res().imageBrushWidth, 2) << name;
    }
    CVX_LoadImageBrush(nullptr);
    EXPECT_EQ(brushWords(), before);
    // A refused file stores no error text, unlike a failed allocation during a load, which stores
    // its own.
    EXPECT_STREQ(CVX_GetLastError(), "untouched");
    CVX_LoadImageBrush(path("fits.png").c_str()); // exactly the limit loads
    EXPECT_EQ(res().imageBrushWidth, 8);
}

TEST_F(ImageBrushTest, SizingResamplesByWidthAndCopiesAnExactSize) {
    picture(16, 16, 8);
    // A 5 x 8 file whose row y is grey y * 16.
    Bytes rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 5; ++x)
            rgba.insert(rgba.end(),
                        {static_cast<uint8_t>(y * 16), static_cast<uint8_t>(x), 0, 255});
    writePng(path("5x8.png"), rgba, 5, 8);
    CVX_LoadImageBrush(path("5x8.png").c_str());
    ASSERT_EQ(res().imageBrushWidth, 5);
    ASSERT_EQ(res().imageBrushHeight, 8);
    CVX_SetSize(5);
    ASSERT_EQ(CVX_CopyFromImageBrush(0), 5);
    EXPECT_EQ(res().sizedSide, 5);
    EXPECT_EQ(res().sizedBrush.size(), 5u * 5 * 4);
    // Width equal to the size: nearest neighbour, row i from source row (2i + 1) * 8 / 10.
    const int rows[] = {0, 2, 4, 5, 7};
    // The five rows work out as 8 / 10 = 0, 24 / 10 = 2, 40 / 10 = 4, 56 / 10 = 5 and 72 / 10 = 7.
    // Column 3 keeps its green of 3 because the width does not change.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(blendPx(i, 3), (Px{static_cast<uint16_t>(rows[i] * 16 << 8), 3 << 8, 0, 65280}))
            << i;
    // Narrower than the width: area average (a 2 x 2 checker of 0 and 255 gives half).
    Bytes checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t v = ((x + y) & 1) ? 255 : 0;
            checker.insert(checker.end(), {v, v, v, 255});
        }
    writePng(path("checker.png"), checker, 4, 4);
    CVX_LoadImageBrush(path("checker.png").c_str());
    CVX_SetSize(2);
    ASSERT_EQ(CVX_CopyFromImageBrush(0), 2);
    // Half of 65280 is 32640. Averaging in bytes would lose the fraction of 127.5, so this also
    // pins the 16-bit precision.
    EXPECT_EQ(blendPx(1, 1), (Px{32640, 32640, 32640, 65280}));
    // The same size: copied as it is.
    CVX_SetSize(4);
    ASSERT_EQ(CVX_CopyFromImageBrush(0), 4);
    EXPECT_EQ(blendPx(0, 1), (Px{65280, 65280, 65280, 65280}));
    EXPECT_EQ(blendPx(0, 0), (Px{0, 0, 0, 65280}));
    // Enlarged: 4 x 4 to 8 x 8, each pixel twice.
    CVX_SetSize(8);
    ASSERT_EQ(CVX_CopyFromImageBrush(0), 8);
    // Columns 2 and 3 both come from source column 1, which is white in row 0; column 1 still
    // comes from the black source column 0.
    EXPECT_EQ(blendPx(0, 2), (Px{65280, 65280, 65280, 65280}));
    EXPECT_EQ(blendPx(0, 1), (Px{0, 0, 0, 65280}));
}

TEST_F(ImageBrushTest, SurvivesPicturesAndWorksWithoutOne) {
    CVX_SetSize(4);
    ASSERT_EQ(CVX_FillImageBrush(10, 20, 30), 1); // no picture
    CVX_SaveImageBrush(path("before.png").c_str());
    EXPECT_TRUE(fs::exists(path("before.png")));
    picture(16, 16, 8);
    CVX_DeleteImage();
    picture(16, 16, 8);
    ASSERT_EQ(res().imageBrushWidth, 4);
    // Pixel 15 is the last of the 4 x 4 brush, and 10 * 257 = 2570: the colour filled before
    // either picture existed.
    EXPECT_EQ(brushPx(15), (Px{2570, 5140, 7710, 65535}));
    CVX_SetSize(4);
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 4);
    EXPECT_EQ(blendPx(3, 3), (Px{2570, 5140, 7710, 65535}));
}

TEST_F(ImageBrushTest, NoBrushMeansNothingToSizeCopyOrSave) {
    picture(16, 16, 8);
    CVX_SetSize(4);
    fillBlend({1, 2, 3, 4});
    CVX_SizeImageBrush();
    EXPECT_TRUE(res().sizedBrush.empty());
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
    EXPECT_EQ(blendPx(0, 0), (Px{1, 2, 3, 4}));
    // Having no brush is not a save error: no file appears and the error text stays empty, whereas
    // a bad destination stores one.
    CVX_SaveImageBrush(path("none.png").c_str());
    EXPECT_TRUE(entries().empty());
    EXPECT_STREQ(CVX_GetLastError(), "");
}

TEST_F(ImageBrushTest, SizesTheBufferCannotHoldChangeNothing) {
    picture(16, 16, 8);
    CVX_SetSize(2);
    ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
    const std::vector<uint16_t> before = brushWords();
    fillBlend({1, 2, 3, 4});
    for (int32_t size : {0, -1}) {
        // Written straight into the state instead of through `CVX_SetSize`, so the calls meet
        // exactly this value.
        brush().size = size;
        EXPECT_EQ(CVX_FillImageBrush(9, 9, 9), 0);
        EXPECT_EQ(CVX_ColorImageBrush(9, 9, 9), 2); // recolours the existing brush
        CVX_CopyToImageBrush();
        EXPECT_EQ(res().imageBrushWidth, 2);
        EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
        EXPECT_EQ(blendPx(0, 0), (Px{1, 2, 3, 4}));
        // Puts back the colour the recolouring above replaced, so the comparison with the snapshot
        // can cover every word.
        CVX_ColorImageBrush(5, 5, 5);
        EXPECT_EQ(brushWords(), before);
    }
    brush().size = 9; // above the dab limit
    CVX_CopyToImageBrush();
    EXPECT_EQ(brushWords(), before);
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
    EXPECT_EQ(blendPx(0, 0), (Px{1, 2, 3, 4}));
    brush().size = 2;
    // 36 words, where a limit of 8 needs 8 * 8 * 4 = 256. A size of 2 would fit in either, so the
    // refusal must come from the buffer's size.
    res().blendBuffer.allocate(3 * 3 * 4); // not the dab limit squared
    CVX_CopyToImageBrush();
    EXPECT_EQ(brushWords(), before);
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
    // Read directly because `blendPx` steps by the dab limit, which no longer matches this buffer.
    EXPECT_EQ(std::vector<uint16_t>(res().blendBuffer.data(), res().blendBuffer.data() + 36),
              std::vector<uint16_t>(36, 0));
    // Without a brush, colouring at size 0 makes none.
    CVX_DeleteImage();
    // Deleting the picture keeps the brush, so the resources are replaced to get a state without
    // one.
    res() = BrushResources();
    brush().size = 0;
    EXPECT_EQ(CVX_ColorImageBrush(1, 1, 1), 0);
    EXPECT_TRUE(res().imageBrush.empty());
    // Without a picture there is no blend buffer to copy from.
    brush().size = 2;
    ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
    CVX_CopyToImageBrush();
    EXPECT_EQ(brushWords(), before);
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
}

// Stands in for a resampler and reports failure without touching the destination.
bool failingResample(const platform::ConstImageView&, const platform::ImageView&) noexcept {
    return false;
}

TEST_F(ImageBrushTest, AFailedResampleLeavesNoSizedBrush) {
    picture(16, 16, 8);
    CVX_SetSize(4);
    ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
    CVX_SetSize(2);
    // Makes a valid sized brush first, so the failure at size 3 has an older result to discard
    // rather than leave behind under the wrong side.
    CVX_SizeImageBrush();
    ASSERT_EQ(res().sizedSide, 2);
    CVX_SetSize(3);
    // Both resamplers fail, so the outcome does not depend on which one the sizes select. Size 3
    // differs from the 4 x 4 brush, so it cannot be a plain copy.
    brush::sizeImageBrushWith(failingResample, failingResample);
    EXPECT_TRUE(res().sizedBrush.empty());
    EXPECT_EQ(res().sizedSide, 0);
    // Copy-from then sizes again with the real resamplers.
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 3);
}

TEST_F(ImageBrushTest, AFailedSaveStoresItsTextAndLeavesTheDestination) {
    CVX_SetSize(2);
    ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
    CVX_SaveImageBrush(path("no-such-dir/x.png").c_str());
    EXPECT_STREQ(CVX_GetLastError(), "SaveImageBrush Excpt");
    EXPECT_TRUE(entries().empty());
    // A destination that is a directory stays one; no temporary is left beside it.
    fs::create_directory(path("taken.png"));
    // Cleared so that the text checked next comes from this save and not from the one before.
    CVX_SetLastError("");
    CVX_SaveImageBrush(path("taken.png").c_str());
    EXPECT_STREQ(CVX_GetLastError(), "SaveImageBrush Excpt");
    EXPECT_TRUE(fs::is_directory(path("taken.png")));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.png"});
    for (const char* p : {"", static_cast<const char*>(nullptr)}) {
        CVX_SetLastError("");
        CVX_SaveImageBrush(p);
        EXPECT_STREQ(CVX_GetLastError(), "SaveImageBrush Excpt");
    }
}

TEST_F(ImageBrushTest, AllocationFailuresStoreTheirTexts) {
    picture(16, 16, 8);
    CVX_SetSize(4);
    writePng(path("ok.png"), Bytes(2 * 2 * 4, 90), 2, 2);
    // The lambdas capture nothing, which lets them convert to plain function pointers; the file
    // path is therefore passed as an argument.
    const struct {
        const char* text;
        void (*call)(const std::string&);
    } cases[] = {
        {"FillImageBrush Excpt",
         [](const std::string&) { EXPECT_EQ(CVX_FillImageBrush(1, 2, 3), 0); }},
        {"ColorImageBrush Excpt",
         [](const std::string&) {
             // An existing brush would be recoloured in place, so it is dropped to make the call
             // allocate a new one.
             state().brushResources.imageBrush.reset();
             EXPECT_EQ(CVX_ColorImageBrush(1, 2, 3), 0);
         }},
        {"CopyToImageBrush Excpt", [](const std::string&) { CVX_CopyToImageBrush(); }},
        {"LoadImageBrush Excpt", [](const std::string& p) { CVX_LoadImageBrush(p.c_str()); }},
    };
    for (const auto& c : cases) {
        // Each case begins with a complete brush, so finding it empty afterwards shows that the
        // failed call dropped the old one.
        ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
        CVX_SetLastError("");
        // Armed only after the setup, so the failure falls within the call under test.
        alloc::armFailure(0);
        c.call(path("ok.png"));
        alloc::disarm();
        EXPECT_STREQ(CVX_GetLastError(), c.text);
        // A failed allocation leaves no brush, in contrast to a file that is refused, which keeps
        // the previous one.
        EXPECT_TRUE(res().imageBrush.empty()) << c.text; // nothing half-made
        EXPECT_EQ(res().imageBrushWidth, 0);
    }
    // Saving and sizing leave the brush as it was.
    ASSERT_EQ(CVX_FillImageBrush(5, 5, 5), 1);
    CVX_SetLastError("");
    alloc::armFailure(0);
    CVX_SaveImageBrush(path("x.png").c_str());
    alloc::disarm();
    EXPECT_STREQ(CVX_GetLastError(), "SaveImageBrush Excpt");
    EXPECT_TRUE(entries() == std::vector<std::string>{"ok.png"});
    // The brush is 4 x 4, so a size of 3 makes the copy prepare a new sized brush and run into the
    // failure.
    CVX_SetSize(3);
    alloc::armFailure(0);
    EXPECT_EQ(CVX_CopyFromImageBrush(0), 0);
    alloc::disarm();
    // The text names the sizing step although the caller used copy-from, since the failure happens
    // inside the sizing that the copy starts.
    EXPECT_STREQ(CVX_GetLastError(), "SizeImageBrush Excpt");
    EXPECT_TRUE(res().sizedBrush.empty());
    EXPECT_EQ(res().imageBrushWidth, 4);
}

} // namespace
} // namespace cvx::test
