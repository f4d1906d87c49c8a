// Script files (writer, reader, loading and rendering), the script-texture rows and
// "Charcoal", on scripts the tests write into their own temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "imageops/effects/dispatch.h"
#include "imageops/effects/operations.h"
#include "platform/imaging/imaging.h"
#include "platform/script/charcoal_effects.h"
#include "platform/script/script.h"
#include "platform/script/script_file.h"

using namespace cvxtest;
namespace fx = cvx::imageops::effects;
namespace im = cvx::platform::imaging;
namespace sc = cvx::platform::script;
namespace fs = std::filesystem;
using cvx::platform::ConstImageView;
using cvx::platform::ImageView;

namespace {

// SetUp registers an effect under each of these numbers and TearDown removes them again. A script
// file that names an unregistered number is rejected, so files using these can be read only while
// the fixture is set up.
constexpr int32_t kPattern = 900, kFlat128 = 901, kFails = 902, kRecordA = 903, kRecordB = 904;

// Pixel (x, y) of the pattern, in BGRA: blue x, green y, red 7 + (x + y) % 200, alpha 255.
bool patternEffect(uint8_t* p, int32_t w, int32_t h, const sc::EffectValues&) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The row offset is computed in size_t so the product does not go through int32_t
            // arithmetic.
            uint8_t* q = p + (static_cast<size_t>(y) * w + x) * 4;
            q[0] = static_cast<uint8_t>(x);
            q[1] = static_cast<uint8_t>(y);
            // The modulus keeps red between 7 and 206, so the cast loses nothing: x + y = 199
            // gives 206 and x + y = 200 starts again at 7.
            q[2] = static_cast<uint8_t>(7 + (x + y) % 200);
            q[3] = 255;
        }
    return true;
}
// Sets alpha to 128 along with the three colours, so the rendering is one uniform byte value.
bool flatEffect(uint8_t* p, int32_t w, int32_t h, const sc::EffectValues&) {
    std::memset(p, 128, static_cast<size_t>(w) * h * 4);
    return true;
}
// Leaves the pixels alone and reports failure, which stands for a script that loads properly but
// cannot be rendered.
bool failingEffect(uint8_t*, int32_t, int32_t, const sc::EffectValues&) {
    return false;
}
// What recordA and recordB last received, in slots 0 and 1. This is a global that SetUp does not
// reset, so a test must run its script before it reads a slot. The two effects write no pixels, so
// the rendering keeps the start colour.
sc::EffectValues recorded[2];
bool recordA(uint8_t*, int32_t, int32_t, const sc::EffectValues& v) {
    recorded[0] = v;
    return true;
}
bool recordB(uint8_t*, int32_t, int32_t, const sc::EffectValues& v) {
    recorded[1] = v;
    return true;
}

// Receives the arguments of the latest composite call. The wrapper that fills it is a lambda
// without captures, so it needs a global to write to. The modes start at -1 because 0 is an
// expected mask mode and would otherwise look like a recorded one.
struct Composite {
    int calls = 0;
    int32_t mode = -1, maskMode = -1;
    uint32_t opacity = 0;
    bool keepAlpha = false;
} composite;

// Gives each test its own script directory, the registered test effects and a cleared compositing
// record on top of the base fixture's picture. The helpers write scripts, run a row against a
// script path and read the layer back at 16 bits per channel.
class Textures : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
        // Tests within one process reuse the name, which works because TearDown deletes the
        // directory.
        dir = fs::path(testing::TempDir()) / ("cvx-textures-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        sc::registerEffect(kPattern, patternEffect);
        sc::registerEffect(kFlat128, flatEffect);
        sc::registerEffect(kFails, failingEffect);
        sc::registerEffect(kRecordA, recordA);
        sc::registerEffect(kRecordB, recordB);
        composite = Composite{};
        const char* env = std::getenv("CORVEX_SCRIPT_DIR");
        // Copied into a string because a later setenv may invalidate the pointer that getenv
        // returned.
        savedDir = env ? env : "";
    }
    void TearDown() override {
        for (int32_t n : {kPattern, kFlat128, kFails, kRecordA, kRecordB})
            sc::unregisterEffect(n);
        // The variable belongs to the whole process, so a test that points it at its own directory
        // would otherwise affect the tests after it.
        setenv("CORVEX_SCRIPT_DIR", savedDir.c_str(), 1);
        fs::remove_all(dir);
        EffectsTest::TearDown();
    }
    std::string write(const std::string& name, const sc::ScriptFile& s) {
        const std::string path = (dir / name).string();
        // EXPECT rather than ASSERT, since the fatal form works only in functions that return
        // void.
        EXPECT_TRUE(sc::writeScriptFile(path.c_str(), s));
        return path;
    }
    std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read as soon as the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static sc::ScriptFile script(int32_t w, int32_t h, std::vector<sc::ScriptFileEffect> effects) {
        sc::ScriptFile s;
        s.width = w;
        s.height = h;
        // Four different start bytes, in BGRA order, so a swapped channel shows up. Tests rely on
        // them: blue reads back as 1, red as 3 and alpha as 4.
        s.start[0] = 1;
        s.start[1] = 2;
        s.start[2] = 3;
        s.start[3] = 4;
        s.effects = std::move(effects);
        return s;
    }
    static int32_t run(const char* name, const Call& c, const std::string& path,
                       const fx::Operations& ops = fx::platformOperations()) {
        fx::EffectCall call;
        call.name = name;
        for (int k = 0; k < 6; ++k)
            call.values[k] = c.v[k];
        call.flag1 = c.flag1;
        call.red = c.red;
        // An empty path is passed on as a null pointer, meaning no script at all. Otherwise the
        // call borrows the string's buffer, which outlives it because path belongs to the caller.
        call.scriptPath = path.empty() ? nullptr : path.c_str();
        return fx::imageProcess(call, ops);
    }
    // Replaces the fixture's picture with a layer of another size and allocates the buffers for
    // it. A failed ASSERT here leaves only this helper; the calling test carries on.
    static void picture(int32_t w, int32_t h) {
        CVX_CreateImage(nullptr, w, h, 16, 0);
        ASSERT_EQ(CVX_CreateLayer(kLayer, w, h), 1);
        CVX_SetLayerOptions(kLayer, 1, 0, 100, "Normal");
        CVX_SetLayer(kLayer);
        ASSERT_EQ(CVX_IPLAllocSrcBuffer32(), h);
        ASSERT_EQ(CVX_IPLAllocDstBuffer32(), 1);
    }
    // Copies the raw 16-bit channels, four per pixel, so comparisons can see differences that the
    // 8-bit images would hide.
    static std::vector<uint16_t> layer64() {
        const cvx::LayerRecord* l = cvx::layerAt(kLayer);
        return std::vector<uint16_t>(l->pixels.data(), l->pixels.data() + l->width * l->height * 4);
    }
    fs::path dir;
    std::string savedDir;
};

Call values(std::array<int32_t, 6> v, int32_t flag1 = 0) {
    Call c;
    // Values that a caller leaves out of the braces are zero: values({500}) gives 500 followed by
    // five zeros.
    c.v = v;
    c.flag1 = flag1;
    return c;
}

TEST_F(Textures, WriterAndReaderRoundTrip) {
    const sc::ScriptFile s = script(256, 128, {{kPattern, {}}, {kRecordA, {5, -6, 7}}});
    const std::string path = write("round.isf", s);
    sc::ScriptFile back;
    ASSERT_TRUE(sc::readScriptFile(path.c_str(), back));
    EXPECT_EQ(back.width, 256);
    EXPECT_EQ(back.height, 128);
    EXPECT_EQ(std::memcmp(back.start, s.start, 4), 0);
    ASSERT_EQ(back.effects.size(), 2u);
    EXPECT_EQ(back.effects[1].number, kRecordA);
    EXPECT_EQ(back.effects[1].values, (std::vector<int32_t>{5, -6, 7}));
    uint8_t header[32];
    ASSERT_TRUE(sc::readScriptHeaderFromFile(path.c_str(), header));
    // Sizes are stored low byte first. 256 is the bytes 0 and 1, so reading only the first byte
    // would give 0.
    EXPECT_EQ(header[16] | header[17] << 8, 256);
    EXPECT_EQ(header[20] | header[21] << 8, 128);
    // 32 bytes of header, then for each effect 4 for its number, 4 for its value count and 4 per
    // value: 8 for the effect without values and 8 + 3 x 4 = 20 for the one with three.
    EXPECT_EQ(fs::file_size(path), 32u + 8 + 20);
}

TEST_F(Textures, LoadingReplacesTheSessionsEffects) {
    const std::string path = write("two.isf", script(2, 2, {{kRecordA, {1}}, {kRecordB, {2, 3}}}));
    sc::ScriptSession session;
    // Added before loading, so that a load which appended to the session instead of replacing its
    // contents would leave three effects and make index 2 valid below.
    ASSERT_TRUE(sc::addEffect(kRecordA, 1));
    ASSERT_TRUE(sc::loadScriptFromFile(path.c_str()));
    ASSERT_TRUE(sc::setEffectValue(1, 4, 99)); // the file's second effect
    EXPECT_FALSE(sc::setEffectValue(2, 3, 1)); // the added effect is gone
    uint8_t img[2 * 2 * 4];
    EXPECT_FALSE(sc::executeScript(img, 2, 3)); // not the script's size
    ASSERT_TRUE(sc::executeScript(img, 2, 2));
    // Values from a file start at slot 3. The second effect's {2, 3} therefore land in slots 3 and
    // 4, and the 99 set above has replaced the 3.
    EXPECT_EQ(recorded[0][3], 1);
    EXPECT_EQ(recorded[1][3], 2);
    EXPECT_EQ(recorded[1][4], 99);
    EXPECT_EQ(img[0], 1);
    EXPECT_EQ(img[3], 4);
}

TEST_F(Textures, EveryDefectRejectsTheWholeFile) {
    const std::vector<uint8_t> good = sc::encodeScript(script(4, 4, {{kPattern, {1, 2}}}));
    // The one effect takes 16 bytes: its number at offset 32, its value count at 36 and its values
    // at 40 and 44. The offsets patched below depend on this layout.
    ASSERT_EQ(good.size(), 32u + 16);
    // Returns a copy of the good file with one 32-bit field overwritten, low byte first. Each
    // patched file thus differs from a valid one in a single field.
    auto with = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
        return b;
    };
    // One byte missing, one byte too many, and 31 bytes, which is one short of a complete header.
    std::vector<uint8_t> shortFile(good.begin(), good.end() - 1),
        longFile = good, tiny(good.begin(), good.begin() + 31);
    longFile.push_back(0);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> defects = {
        {"short", shortFile},
        {"long", longFile},
        {"under a header", tiny},
        {"magic", with(0, 0x53585643 + 1)},
        {"version", with(4, 2)},
        {"count", with(8, 65)},
        {"count negative", with(8, -1)},
        {"count beyond the file", with(8, 2)},
        {"reserved 12", with(12, 1)},
        {"reserved 28", with(28, 1)},
        {"width 0", with(16, 0)},
        {"width 10001", with(16, 10001)},
        {"height 0", with(20, 0)},
        {"height 10001", with(20, 10001)},
        {"value count 30", with(36, 30)},
        {"value count negative", with(36, -1)},
        {"unknown effect", with(32, 12345)},
    };
    load(fixtureImage());
    const Rgba before = layerImage();
    for (const auto& [what, bytes] : defects) {
        SCOPED_TRACE(what);
        const std::string path = writeBytes("bad.isf", bytes);
        sc::ScriptFile s;
        EXPECT_FALSE(sc::readScriptFile(path.c_str(), s));
        uint8_t header[32];
        // The header reader refuses these files too, even where the header itself is intact and
        // the defect lies in an effect's number or value count.
        EXPECT_FALSE(sc::readScriptHeaderFromFile(path.c_str(), header));
        {
            // The inner scope ends this session before the rows below run.
            sc::ScriptSession session;
            ASSERT_TRUE(sc::addEffect(kRecordA, 1));
            EXPECT_FALSE(sc::loadScriptFromFile(path.c_str()));
            // Index 0 can still be set only if the effect added before the failed load is still
            // there.
            EXPECT_TRUE(sc::setEffectValue(0, 3, 1)); // the session as it was
        }
        for (const char* row : {"Backgrounds Other", "Texturize Emboss Other",
                                "Texturize Bump Other", "Displacement Bump Other"}) {
            // A row given an unusable script still returns 1, so the untouched layer is what shows
            // the rejection.
            ASSERT_EQ(run(row, values({500, 500, 500, 500}), path), 1);
            EXPECT_EQ(layerImage(), before) << row;
        }
    }
    // A good file, and no file at all.
    EXPECT_TRUE(sc::decodeScript(good.data(), good.size(), *std::make_unique<sc::ScriptFile>()));
    // The empty string reaches the call as a null path, while the next line names a file that does
    // not exist. Both return 1 and change nothing.
    ASSERT_EQ(run("Backgrounds Other", values({500}), ""), 1);
    ASSERT_EQ(run("Backgrounds Other", values({500}), (dir / "missing.isf").string()), 1);
    EXPECT_EQ(layerImage(), before);
    EXPECT_FALSE(sc::active());
}

TEST_F(Textures, EmptyScriptRendersItsStartColourAndChangesNothing) {
    const std::string path = write("empty.isf", script(3, 2, {}));
    sc::ScriptSession session;
    ASSERT_TRUE(sc::loadScriptFromFile(path.c_str()));
    Rgba img = fixtureImage();
    // Running on an image takes a picture of a size other than the script's 3 x 2, whereas
    // executeScript below wants exactly the script's size. With no effects the image comes back
    // unchanged instead of being filled with the start colour.
    ASSERT_TRUE(sc::executeScriptOnImage(img.data(), kW, kH));
    EXPECT_EQ(img, fixtureImage());
    uint8_t r[3 * 2 * 4];
    ASSERT_TRUE(sc::executeScript(r, 3, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r[i * 4 + 2], 3);
}

TEST_F(Textures, BackgroundsTileColumnsFirstFromTheTopLeft) {
    // 300 x 200 is not a multiple of the 128 x 64 tile, so cut tiles at the right and bottom edges
    // are checked as well: 300 = 2 x 128 + 44 and 200 = 3 x 64 + 8.
    picture(300, 200);
    const std::string path = write("pattern.isf", script(256, 128, {{kPattern, {}}}));
    // The expected tile: the rendering in RGBA, scaled to 128 x 64.
    std::vector<uint8_t> r(256 * 128 * 4), t(128 * 64 * 4);
    patternEffect(r.data(), 256, 128, {});
    for (size_t i = 0; i < r.size(); i += 4)
        std::swap(r[i], r[i + 2]);
    // Scaled with the library's own bicubic resize, so the comparison below can be exact.
    ASSERT_TRUE(im::resizeImageBicubic(ConstImageView(r.data(), 256, 128, 4, 256 * 4),
                                       ImageView(t.data(), 128, 64, 4, 128 * 4)));
    std::vector<uint8_t> layer(300 * 200 * 4, 0);
    // The first pass runs with the layer option off and the second with it on. The tiled colours
    // must match in both; only the resulting alpha differs.
    for (int pass = 0; pass < 2; ++pass) {
        const bool locked = pass == 1;
        std::vector<uint8_t> fill(300 * 200 * 4, 50);
        CVX_SetLayerOptions(kLayer, 1, 0, 100, "Normal");
        ASSERT_EQ(CVX_LoadRGBA32Layer(fill.data(), 300 * 4, kLayer, 300, 200, 0), 200);
        // Set only after the fill has been loaded, so the fill's alpha of 50 is in the layer
        // before the option takes effect.
        CVX_SetLayerOptions(kLayer, 1, locked, 100, "Normal");
        ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), 200);
        ASSERT_EQ(run("Backgrounds Other", values({500}), path), 1);
        // The value 500 stands for a scale of one half. Pixel (130, 70), for example, must show
        // tile pixel (2, 6).
        ASSERT_EQ(CVX_GetRGBA32Layer(layer.data(), 300 * 4, kLayer), 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(layer[(y * 300 + x) * 4 + c], t[((y % 64) * 128 + x % 128) * 4 + c])
                        << x << "," << y;
        const std::vector<uint16_t> l = layer64();
        // Without the option the tiles make the layer opaque. With it the fill's alpha stays, 50
        // << 8 = 12800 in 16 bits.
        for (size_t i = 3; i < l.size(); i += 4)
            ASSERT_EQ(l[i], locked ? 50 << 8 : 65535);
    }
    // A tile under one pixel lays nothing.
    std::vector<uint8_t> fill(300 * 200 * 4, 50);
    CVX_SetLayerOptions(kLayer, 1, 0, 100, "Normal");
    ASSERT_EQ(CVX_LoadRGBA32Layer(fill.data(), 300 * 4, kLayer, 300, 200, 0), 200);
    ASSERT_EQ(CVX_IPLUpdateSrcBuffer32(), 200);
    ASSERT_EQ(run("Backgrounds Material", values({3}), path), 1); // 256 x 0.003 < 1
    ASSERT_EQ(CVX_GetRGBA32Layer(layer.data(), 300 * 4, kLayer), 200);
    EXPECT_EQ(layer, fill);
}

TEST_F(Textures, FlatGreyDisplacementIsIdentity) {
    const std::string path = write("grey.isf", script(3, 3, {{kFlat128, {}}}));
    const Rgba before = layerImage();
    // Run at 1000, so that even a small offset from grey 128 would be magnified into a visible
    // shift.
    ASSERT_EQ(run("Displacement Bump Nature", values({1000}), path), 1);
    EXPECT_EQ(layerImage(), before);
    // Another grey moves the picture.
    const std::string dark = write("dark.isf", [] {
        sc::ScriptFile s = script(3, 3, {});
        // With no effects the rendering is just the start colour, whose alpha of 4 is raised to
        // opaque here. Its colour bytes of 1 to 3 are far from 128.
        s.start[3] = 255;
        return s;
    }());
    ASSERT_EQ(run("Displacement Bump Nature", values({20}), dark), 1);
    EXPECT_NE(layerImage(), before);
}

TEST_F(Textures, TexturizeBumpModesOpacityAndTheMask) {
    const std::string path = write("pattern.isf", script(5, 3, {{kPattern, {}}}));
    fx::Operations ops = fx::platformOperations();
    ops.composite = [](const uint16_t* s, uint16_t* d, const uint16_t* m, int32_t mode, int32_t mm,
                       uint32_t opacity, bool keep) {
        composite.calls++;
        composite.mode = mode;
        composite.maskMode = mm;
        composite.opacity = opacity;
        composite.keepAlpha = keep;
        // Forwards to the real compositing, so the row still produces its normal result while its
        // arguments are recorded.
        cvx::compositePicture(s, d, m, mode, mm, opacity, keep);
    };
    ASSERT_EQ(run("Texturize Bump Surface", values({500, 500, 500, 1000}, 0), path, ops), 1);
    // The flag chooses the mode, 17 when it is 0 and 18 when it is 1. The fourth value sets the
    // opacity: 1000 gives 254, not 255, and 500 gives 127.
    EXPECT_EQ(composite.mode, 17);
    EXPECT_EQ(composite.opacity, 254u);
    EXPECT_EQ(composite.maskMode, 0);
    EXPECT_TRUE(composite.keepAlpha);
    ASSERT_EQ(run("Texturize Bump Surface", values({500, 500, 500, 500}, 1), path, ops), 1);
    EXPECT_EQ(composite.mode, 18);
    EXPECT_EQ(composite.opacity, 127u);
    // With the left half protected, only the right half changes (by the compositing
    // rounding at most on the left).
    load(fixtureImage());
    protectLeftHalf();
    // Taken after the protection is set and compared in 16 bits, where the tolerance of 2 below is
    // far less than one 8-bit step.
    const std::vector<uint16_t> before = layer64();
    ASSERT_EQ(run("Texturize Bump Nature", values({500, 500, 500, 1000}), path), 1);
    const std::vector<uint16_t> after = layer64();
    bool rightChanged = false;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = (y * kW + x) * 4 + c;
                if (x < kW / 2)
                    ASSERT_NEAR(after[i], before[i], 2) << x << "," << y;
                else if (after[i] != before[i])
                    rightChanged = true;
            }
    EXPECT_TRUE(rightChanged);
}

TEST_F(Textures, TexturizeEmbossChangesOnlyTheColour) {
    const std::string path = write("pattern.isf", script(5, 3, {{kPattern, {}}}));
    const Rgba before = layerImage();
    ASSERT_EQ(run("Texturize Emboss Material", values({375, 250, 800}), path), 1);
    const Rgba after = layerImage();
    EXPECT_NE(after, before);
    for (size_t i = 3; i < after.size(); i += 4)
        EXPECT_EQ(after[i], before[i]);
}

// A step between two mid greys: 100 on the left, 160 on the right, opaque.
Rgba greyStep() {
    // Filling with 255 first makes alpha opaque; the loops then overwrite only the three colours.
    Rgba img(kW * kH * 4, 255);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                img[(y * kW + x) * 4 + c] = x < kW / 2 ? 100 : 160;
    return img;
}

TEST_F(Textures, CharcoalFromTheShippedScript) {
    ASSERT_TRUE(std::getenv("CORVEX_SCRIPT_DIR")) << "ctest names the build's script directory";
    load(greyStep());
    ASSERT_EQ(process("Charcoal", values({4, 1000, 0})), 1);
    const Rgba a = layerImage();
    // Flat areas dodge to near white; the darker side of the edge stays darker.
    EXPECT_GE(at(a, 0, 4, 0), 240);
    EXPECT_GE(at(a, kW - 1, 4, 0), 240);
    // Column kW / 2 - 1 is the last one of the darker half, right at the step.
    EXPECT_LT(at(a, kW / 2 - 1, 4, 0), at(a, 0, 4, 0));
    for (size_t i = 0; i < a.size(); i += 4) {
        EXPECT_EQ(a[i], a[i + 1]);
        EXPECT_EQ(a[i + 3], 255);
    }
    // Protected pixels stay to the bit.
    load(greyStep());
    protectLeftHalf();
    const std::vector<uint16_t> before = layer64();
    ASSERT_EQ(process("Charcoal", values({4, 1000, 0})), 1);
    // Compared exactly, unlike the bump texture test, which allows a difference of 2 on its
    // protected half.
    const std::vector<uint16_t> after = layer64();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW / 2; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(after[(y * kW + x) * 4 + c], before[(y * kW + x) * 4 + c])
                    << x << "," << y;
}

TEST_F(Textures, CharcoalWithoutItsScriptOrWithAFailingOne) {
    load(greyStep());
    const Rgba before = layerImage();
    // TearDown puts the earlier value back, so the change lasts only for this test.
    setenv("CORVEX_SCRIPT_DIR", dir.c_str(), 1); // no charcoal_filter.isf there
    ASSERT_EQ(process("Charcoal", values({4, 1000, 0})), 1);
    EXPECT_EQ(layerImage(), before);
    // A script that loads but fails to run leaves the layer grey.
    load(fixtureImage());
    // Two effects, because the row hands its values to the file's second one.
    write("charcoal_filter.isf", script(1, 1, {{kFails, {}}, {kFails, {}}}));
    ASSERT_EQ(process("Charcoal", values({4, 1000, 0})), 1);
    const Rgba grey = layerImage(), src = fixtureImage();
    for (size_t i = 0; i < grey.size(); i += 4) {
        // The weights add up to 256, so the shift by 8 keeps white at 255. Red 100, green 200 and
        // blue 50 give 39150 >> 8 = 152, rounded down.
        const int g = (77 * src[i] + 150 * src[i + 1] + 29 * src[i + 2]) >> 8;
        EXPECT_EQ(grey[i], g);
        EXPECT_EQ(grey[i + 2], g);
        EXPECT_EQ(grey[i + 3], src[i + 3]);
    }
    // The row's values reach the file's second effect.
    write("charcoal_filter.isf", script(1, 1, {{kRecordA, {}}, {kRecordB, {}}}));
    ASSERT_EQ(process("Charcoal", values({333, 475})), 1);
    EXPECT_EQ(recorded[1][3], 83); // int(33.3 x 2.5)
    // 475 stands for 47.5 and is cut to 47, not rounded up.
    EXPECT_EQ(recorded[1][4], 47);
    EXPECT_FALSE(sc::active());
}

TEST_F(Textures, BlurAndFadeSetsTheDodgeAlpha) {
    sc::EffectValues v{};
    for (auto [strength, alpha] :
         std::vector<std::pair<int, int>>{{0, 255}, {50, 128}, {100, 0}, {-5, 255}, {900, 0}}) {
        // Slot 4 holds the strength, the same slot that the second Charcoal value reaches.
        // Strengths outside 0 to 100 are clamped, so -5 acts as 0 and 900 as 100, and a higher
        // strength gives a lower alpha.
        v[4] = strength;
        std::vector<uint8_t> p(2 * 2 * 4, 10);
        ASSERT_TRUE(sc::blurAndFadeEffect(p.data(), 2, 2, v));
        EXPECT_EQ(p[3], alpha) << strength;
        // Blurring a uniform picture must leave its colour at 10, so only alpha may change here.
        EXPECT_EQ(p[0], 10);
    }
}

} // namespace
