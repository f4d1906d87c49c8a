// PDF export: documents rendered back at 96 dpi with pdftocairo and inspected with qpdf.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "io_support.h"
#include "platform/imaging/codecs.h"

namespace {

using iotest::Bytes;
using iotest::TempDir;
namespace pf = cvx::platform;

// The command goes through the shell with its error output joined to the captured text, so callers
// quote paths themselves. A non-zero exit status is recorded as a non-fatal failure together with
// that text, and the caller carries on with whatever came back.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose waits for the command and returns its status. It has to follow the read loop: closing
    // the pipe while the command still writes would make the command itself fail.
    EXPECT_EQ(pclose(p), 0) << cmd << "\n" << out;
    return out;
}

// qpdf's JSON view of the whole file with all white space removed.
std::string pdfJson(const std::string& path) {
    std::string s = run("qpdf --json '" + path + "'");
    // The cast matters because isspace is undefined for negative char values. White space inside
    // JSON strings goes as well, so the search texts in the tests are written without a single
    // blank.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace(uint8_t(c)); }),
            s.end());
    return s;
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Every page rendered at 96 dpi as RGBA32 (the cairo renderer draws an image placed on whole
// pixels pixel for pixel; pdftoppm's own renderer blurs it by half a pixel).
std::vector<pf::OwnedImage> renderPages(const TempDir& tmp, const std::string& pdf,
                                        const char* tool = "pdftocairo") {
    // The tools append the page number to this prefix and pad it to the width of the page count.
    // The names page-1.png, page-2.png and so on therefore hold for documents of up to nine pages.
    const std::string prefix = tmp.path("page");
    run(std::string(tool) + " -r 96 -png '" + pdf + "' '" + prefix + "'");
    std::vector<pf::OwnedImage> pages;
    for (int i = 1;; ++i) {
        const std::string p = prefix + "-" + std::to_string(i) + ".png";
        // The first missing number ends the loop, so the size of the result is the page count that
        // the tests compare.
        if (!iotest::exists(p)) break;
        pages.push_back(pf::readImageFileToRGBA(p.c_str()));
        // Deleting each page after loading keeps a later render in the same directory from picking
        // up leftovers, which would otherwise inflate its page count.
        std::remove(p.c_str());
    }
    return pages;
}

// Red climbs by up to 49 levels across and green likewise down the picture, so shifts and flips
// show, while the seed moves red and blue to tell pictures apart. With w = 30 and seed 2, red runs
// from 100 to 100 + 29 * 50 / 30 = 148. Seeds 0 to 4 stay within a byte; at 5 blue would wrap.
Bytes pattern(int w, int h, int seed) {
    Bytes b(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[(y * w + x) * 3];
            p[0] = static_cast<uint8_t>(seed * 50 + x * 50 / w);
            p[1] = static_cast<uint8_t>(30 + y * 50 / h);
            p[2] = static_cast<uint8_t>(255 - seed * 60);
        }
    return b;
}

// The last three characters of the name choose the encoder, and anything but png or jpg is written
// as BMP. The name needs at least three characters, or substr throws.
std::string saveImage(const TempDir& tmp, const std::string& name, const Bytes& rgb, int w, int h) {
    std::vector<uint8_t> out;
    const pf::ConstImageView v(rgb.data(), w, h, 3, w * 3);
    const std::string ext = name.substr(name.size() - 3);
    const bool ok = ext == "png"   ? pf::writePNG(v, 0, out)
                    : ext == "jpg" ? pf::writeJPEG(v, 95, 0, out)
                                   : pf::writeBMP(v, 0, out);
    EXPECT_TRUE(ok);
    const std::string p = tmp.path(name);
    iotest::writeBytes(p, Bytes(out.begin(), out.end()));
    return p;
}

// The page holds the picture 20 pixels from each edge on the grey border, pixel for pixel;
// with a `margin`, only the border that far from the picture and its size are checked.
void expectPage(const pf::OwnedImage& page, const Bytes& rgb, int w, int h, int margin = 0) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next page.
    ASSERT_FALSE(page.empty());
    // The 40 is the 20-pixel border on both sides: a 30 x 22 picture needs a 70 x 62 page.
    ASSERT_EQ(page.width(), w + 40);
    ASSERT_EQ(page.height(), h + 40);
    auto px = [&](int x, int y) {
        return page.data() + (static_cast<std::size_t>(y) * page.width() + x) * 4;
    };
    int badBorder = 0, badPicture = 0;
    for (int y = 0; y < h + 40; ++y)
        for (int x = 0; x < w + 40; ++x) {
            // With a margin of 2 and w = 30, columns 0 to 17 and 52 to 69 count as border. What
            // lies between them is checked only in the rows that are border themselves, so blurred
            // edges are tolerated.
            const int m = margin;
            const bool border = x < 20 - m || y < 20 - m || x >= w + 20 + m || y >= h + 20 + m;
            const bool inner = m == 0;
            const uint8_t* p = px(x, y);
            if (border) {
                // Mismatches are counted and reported once at the end instead of failing pixel by
                // pixel. A wrong border pixel adds one whatever its channels; a wrong picture
                // pixel adds one for each differing channel.
                badBorder += p[0] != 196 || p[1] != 196 || p[2] != 196;
            } else if (inner) {
                const uint8_t* s = &rgb[((y - 20) * w + (x - 20)) * 3];
                for (int c = 0; c < 3; ++c)
                    badPicture += p[c] != s[c];
            }
        }
    EXPECT_EQ(badBorder, 0);
    EXPECT_EQ(badPicture, 0);
}

// The list of added images outlives a single test, so it is emptied before and after each one. The
// marker shows that the PDF calls leave the last error text alone, even in tests where they return
// 0.
class PdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EXPECT_EQ(CVX_I2PDF_Reset(), 1);
        CVX_SetLastError("marker");
    }
    void TearDown() override {
        // Resetting before the comparison puts this call under the marker check too.
        CVX_I2PDF_Reset();
        EXPECT_STREQ(CVX_GetLastError(), "marker");
    }
    TempDir tmp;
};

TEST_F(PdfTest, PagesInOrderAtNinetySixDpi) {
    struct Src {
        const char* name;
        int w, h;
    };
    // The three sizes differ, so pages in the wrong order already fail on their dimensions.
    const Src srcs[] = {{"a.png", 30, 22}, {"b.jpg", 40, 16}, {"c.bmp", 25, 31}};
    std::vector<Bytes> pixels;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        pixels.push_back(pattern(srcs[i].w, srcs[i].h, i));
        paths.push_back(saveImage(tmp, srcs[i].name, pixels.back(), srcs[i].w, srcs[i].h));
        ASSERT_EQ(CVX_I2PDF_AddImage(paths.back().c_str()), 1);
    }
    // The JPEG page is compared with what the JPEG decodes to.
    const pf::OwnedImage jpeg = pf::readImageFileToRGBA(paths[1].c_str());
    ASSERT_FALSE(jpeg.empty());
    // The decode has to happen before the conversion, because a successful MakePDF deletes its
    // sources. 40 * 16 * 4 is the RGBA size of b.jpg.
    pixels[1] = iotest::dropAlpha(Bytes(jpeg.data(), jpeg.data() + 40 * 16 * 4));

    const std::string out = tmp.path("doc.pdf");
    ASSERT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 1);
    for (const std::string& p : paths)
        EXPECT_FALSE(iotest::exists(p)) << p;

    const std::vector<pf::OwnedImage> pages = renderPages(tmp, out);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(srcs[i].name);
        expectPage(pages[i], pixels[i], srcs[i].w, srcs[i].h);
    }
    // pdftoppm's own renderer blurs images by about half a pixel (steps of 2 levels a pixel
    // already differ by 3): the page size and the border are checked there.
    const std::vector<pf::OwnedImage> splash = renderPages(tmp, out, "pdftoppm");
    ASSERT_EQ(splash.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string("pdftoppm ") + srcs[i].name);
        expectPage(splash[i], pixels[i], srcs[i].w, srcs[i].h, 2);
    }
    const std::string json = pdfJson(out);
    EXPECT_EQ(count(json, "\"pageposfrom1\":"), 3);
    // The 30 x 22 picture with its border is 70 x 62 units, and 70 * 0.75 = 52.5, 62 * 0.75 =
    // 46.5.
    EXPECT_EQ(count(json, "\"/MediaBox\":[0,0,52.5,46.5]"), 1); // 0.75 pt a unit
    EXPECT_EQ(count(json, "\"/MediaBox\":[0,0,60,42]"), 1);
    EXPECT_EQ(count(json, "\"/MediaBox\":[0,0,48.75,53.25]"), 1);
    EXPECT_EQ(count(json, "/Trans"), 0);
    EXPECT_EQ(count(json, "/FullScreen"), 0);
    // The count includes the JPEG page: its picture is held as deflated pixels like the others,
    // not as the original JPEG stream.
    EXPECT_EQ(count(json, "\"/Filter\":[\"/FlateDecode\"]"), 6); // three images, three contents
}

TEST_F(PdfTest, SlideShowThenPlain) {
    const Bytes rgb = pattern(12, 10, 1);
    // The second round uses the plain call after a slide show. It would find transitions if the
    // slide-show setting stuck, and four pages if the first conversion had left its list filled.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(
                CVX_I2PDF_AddImage(saveImage(tmp, std::to_string(i) + ".png", rgb, 12, 10).c_str()),
                1);
        const std::string out = tmp.path("show" + std::to_string(round) + ".pdf");
        ASSERT_EQ(round == 0 ? CVX_I2PDF_MakePDFSlideshow(out.c_str())
                             : CVX_I2PDF_MakePDF(out.c_str()),
                  1);
        const std::string json = pdfJson(out);
        const int n = round == 0 ? 2 : 0;
        EXPECT_EQ(count(json, "\"pageposfrom1\":"), 2);
        EXPECT_EQ(count(json, "\"/Dur\":4"), n);
        EXPECT_EQ(
            count(json, "\"/Trans\":{\"/D\":1,\"/M\":\"/I\",\"/S\":\"/Box\",\"/Type\":\"/Trans\"}"),
            n)
            << json;
        // Duration and transition belong to a page and appear twice, but the page mode belongs to
        // the document, hence n / 2 = 1.
        EXPECT_EQ(count(json, "\"/PageMode\":\"/FullScreen\""), n / 2);
        EXPECT_EQ(renderPages(tmp, out).size(), 2u);
    }
}

TEST_F(PdfTest, FailuresKeepSourcesAndOutput) {
    const Bytes rgb = pattern(8, 6, 2);
    const std::string out = tmp.path("kept.pdf");
    // Known bytes stand at the output path beforehand, so a failed conversion that truncates or
    // replaces them is noticed.
    iotest::writeBytes(out, Bytes{'o', 'l', 'd'});
    struct Case {
        const char* what;
        bool spoilSecond; // the second file no longer decodes at conversion
        bool missingDir;
    };
    for (const Case c :
         {Case{"unwritable output", false, true}, Case{"undecodable image", true, false}}) {
        SCOPED_TRACE(c.what);
        // Both sources are written afresh for each case, so a file spoiled by one case cannot
        // affect another.
        const std::string a = saveImage(tmp, "a.png", rgb, 8, 6),
                          b = saveImage(tmp, "b.bmp", rgb, 8, 6);
        ASSERT_EQ(CVX_I2PDF_AddImage(a.c_str()), 1);
        ASSERT_EQ(CVX_I2PDF_AddImage(b.c_str()), 1);
        // The cut happens between adding and converting, and to the second file, so the failure
        // comes after an image that is still good.
        if (c.spoilSecond) {
            Bytes bmp = iotest::readBytes(b);
            bmp.resize(40); // the header only: recognised when added, unreadable now
            iotest::writeBytes(b, bmp);
        }
        const std::string target = c.missingDir ? tmp.path("no/such/dir.pdf") : out;
        EXPECT_EQ(CVX_I2PDF_MakePDF(target.c_str()), 0);
        EXPECT_TRUE(iotest::exists(a));
        EXPECT_TRUE(iotest::exists(b));
        EXPECT_EQ(iotest::readBytes(out), (Bytes{'o', 'l', 'd'}));
        // The list was emptied by the failed conversion.
        EXPECT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 0);
    }
    const std::vector<std::string> left = tmp.entries();
    EXPECT_EQ(left.size(), 3u); // a.png, b.bmp, kept.pdf: no temporary file left behind
}

TEST_F(PdfTest, EmptyListsAndRefusedImages) {
    const std::string out = tmp.path("empty.pdf");
    EXPECT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 0);
    EXPECT_EQ(CVX_I2PDF_MakePDFSlideshow(out.c_str()), 0);
    EXPECT_FALSE(iotest::exists(out));

    const std::string text = tmp.path("notes.txt");
    iotest::writeBytes(text, Bytes{'h', 'e', 'l', 'l', 'o'});
    // A refused image must not enter the list either, which the MakePDF call below proves by still
    // finding nothing to convert.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "/no/such/file.png"})
        EXPECT_EQ(CVX_I2PDF_AddImage(bad), 0);
    EXPECT_EQ(CVX_I2PDF_AddImage(text.c_str()), 0);
    EXPECT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 0);

    const std::string img = saveImage(tmp, "x.png", pattern(5, 5, 0), 5, 5);
    ASSERT_EQ(CVX_I2PDF_AddImage(img.c_str()), 1);
    // Reset forgets the list without deleting the files; only a successful conversion removes
    // sources.
    EXPECT_EQ(CVX_I2PDF_Reset(), 1);
    EXPECT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 0);
    EXPECT_FALSE(iotest::exists(out));
    EXPECT_TRUE(iotest::exists(img));

    ASSERT_EQ(CVX_I2PDF_AddImage(img.c_str()), 1);
    EXPECT_EQ(CVX_I2PDF_MakePDF(nullptr), 0); // bad output: refused, list still emptied
    EXPECT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 0);
    EXPECT_TRUE(iotest::exists(img));
}

TEST_F(PdfTest, SourceThatIsTheOutputStays) {
    const std::string img = saveImage(tmp, "self.png", pattern(6, 4, 1), 6, 4);
    const std::string other = saveImage(tmp, "other.bmp", pattern(6, 4, 2), 6, 4);
    ASSERT_EQ(CVX_I2PDF_AddImage(img.c_str()), 1);
    ASSERT_EQ(CVX_I2PDF_AddImage(other.c_str()), 1);
    // The output path is also the first source. Both pages must still come out, so that source has
    // to be read before it is overwritten, and the clean-up must spare it while deleting
    // other.bmp.
    ASSERT_EQ(CVX_I2PDF_MakePDF(img.c_str()), 1);
    ASSERT_TRUE(iotest::exists(img));
    const Bytes doc = iotest::readBytes(img);
    EXPECT_EQ(std::string(doc.begin(), doc.begin() + 5), "%PDF-");
    EXPECT_FALSE(iotest::exists(other));
    EXPECT_EQ(renderPages(tmp, img).size(), 2u);
}

TEST_F(PdfTest, MetafilesArePagesAtTheirOwnBounds) {
    const int w = 12, h = 9;
    const Bytes rgb = pattern(w, h, 3);
    for (const char* ext : {"emf", "wmf"}) {
        SCOPED_TRACE(ext);
        std::vector<uint8_t> meta;
        const pf::ConstImageView v(rgb.data(), w, h, 3, w * 3);
        ASSERT_TRUE(std::string(ext) == "emf" ? pf::writeEMF(v, meta) : pf::writeWMF(v, meta));
        const std::string src = tmp.path(std::string("m.") + ext), out = tmp.path("m.pdf");
        iotest::writeBytes(src, Bytes(meta.begin(), meta.end()));
        ASSERT_EQ(CVX_I2PDF_AddImage(src.c_str()), 1);
        ASSERT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 1);
        const std::vector<pf::OwnedImage> pages = renderPages(tmp, out);
        ASSERT_EQ(pages.size(), 1u);
        // The same size check as for bitmaps applies, so a metafile page has to measure exactly 12
        // x 9 plus the border.
        expectPage(pages[0], rgb, w, h);
    }
}

TEST_F(PdfTest, AlphaIsCompositedOverWhite) {
    const int w = 10, h = 8;
    Bytes rgba(static_cast<std::size_t>(w) * h * 4);
    Bytes expected(static_cast<std::size_t>(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
        const uint8_t a = static_cast<uint8_t>((i % 3) * 127); // 0, 127, 254
        const uint8_t c[3] = {200, 20, 90};
        for (int k = 0; k < 3; ++k) {
            rgba[4 * i + k] = c[k];
            // Adding 127 before dividing by 255 rounds to nearest. For colour 200 at alpha 127:
            // (25400 + 32640 + 127) / 255 gives 228. Alpha 0 gives pure white, 255.
            expected[3 * i + k] = static_cast<uint8_t>((c[k] * a + 255 * (255 - a) + 127) / 255);
        }
        rgba[4 * i + 3] = a;
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(pf::writePNG(pf::ConstImageView(rgba.data(), w, h, 4, w * 4), 0, png));
    const std::string p = tmp.path("alpha.png"), out = tmp.path("alpha.pdf");
    iotest::writeBytes(p, Bytes(png.begin(), png.end()));
    ASSERT_EQ(CVX_I2PDF_AddImage(p.c_str()), 1);
    ASSERT_EQ(CVX_I2PDF_MakePDF(out.c_str()), 1);
    // Stored exactly: the page's image stream holds the composited pixels.
    const std::string raw = tmp.path("img");
    // Object 4 is the image only as long as the writer keeps its numbering of objects. Because
    // run() adds its redirection after this one, qpdf's warnings would also land in the file and
    // fail the comparison.
    run("qpdf --show-object=4 --filtered-stream-data '" + out + "' > '" + raw + "'");
    EXPECT_EQ(iotest::readBytes(raw), expected);
    const std::vector<pf::OwnedImage> pages = renderPages(tmp, out);
    ASSERT_EQ(pages.size(), 1u);
    expectPage(pages[0], expected, w, h);
}

} // namespace
