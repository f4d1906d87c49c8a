// Every name-keyed catalogue: each row has a non-empty name of its own, and the lookups that
// callers use find each row by that name (or number).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brush/mix.h"
#include "engine/blend_modes.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/imaging.h"
#include "platform/script/script.h"
#include "platform/script/script_effects.h"

namespace {

namespace plat = cvx::platform;
namespace img = cvx::platform::imaging;

// Names must be non-empty and distinct.
template <class Rows> void expectSoundNames(const Rows& rows, const char* table) {
    // Takes any range whose rows have a name member; table only labels the failure messages.
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // A fatal check, because building a std::string from a null name below would be undefined.
        // It leaves this helper only, and the calling test goes on.
        ASSERT_NE(row.name, nullptr) << table;
        EXPECT_STRNE(row.name, "") << table;
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(row.name).second) << table << ": " << row.name << " twice";
    }
}

using Catalogues = cvxtest::EngineTest;

TEST_F(Catalogues, BlendModesAreFoundByTheirNames) {
    expectSoundNames(cvx::blend::kModes, "blend modes");
    CVX_CreateImage(nullptr, 8, 8, 16, 0);
    ASSERT_EQ(CVX_CreateLayer(2, 8, 8), 1);
    // Each mode makes the round trip from number to name and back, then goes by name through two
    // exported calls, whose effect is read from the engine state. The mode's number has to equal
    // its row index in kModes.
    for (int32_t mode = 0; mode < cvx::blend::kModeCount; ++mode) {
        const char* name = cvx::blend::kModes[mode].name;
        EXPECT_EQ(cvx::blendModeNumber(name), mode) << name;
        EXPECT_STREQ(cvx::blendModeName(mode), name);
        CVX_SetLayerOptions(2, 1, 0, 100, name);
        EXPECT_EQ(cvx::state().layers.slots[2].blendMode, mode) << name;
        EXPECT_EQ(CVX_CreatePaintLayer(50, name), mode) << name;
        EXPECT_EQ(cvx::state().layers.paint.blendMode, mode) << name;
    }
    // One past the last row and -1 are the nearest numbers outside the table; both have to give
    // null.
    EXPECT_EQ(cvx::blendModeName(cvx::blend::kModeCount), nullptr);
    EXPECT_EQ(cvx::blendModeName(-1), nullptr);
}

TEST_F(Catalogues, MixModesAreFoundByTheirNumbers) {
    const auto rows = cvx::brush::mixModes();
    expectSoundNames(rows, "mix modes");
    ASSERT_FALSE(rows.empty());
    // The number leads to the row's name and to its function, so a lookup that lands on a
    // neighbouring row fails here.
    for (const auto& row : rows) {
        EXPECT_TRUE(cvx::brush::isMixMode(row.mode)) << row.name;
        EXPECT_STREQ(cvx::brush::mixModeName(row.mode), row.name);
        EXPECT_EQ(cvx::brush::mixFunction(row.mode), row.fn) << row.name;
    }
    // Fixed numbers tie the table to known values, which the loop cannot do as it takes its
    // numbers from the table itself: 42 has to be Soft Light and 31 has to have no name.
    EXPECT_STREQ(cvx::brush::mixModeName(42), "Soft Light");
    EXPECT_EQ(cvx::brush::mixModeName(31), nullptr);
}

TEST_F(Catalogues, ResizeMethodsAreFoundByTheirNames) {
    expectSoundNames(img::kResizeMethods, "resize methods");
    // Starts above the 4 x 4 layer and grows by one per method, so a call that does nothing cannot
    // pass. The height is one more than the width, which exposes swapped sides: the first method
    // gives 5 x 6, the second 6 x 7.
    int32_t side = 5;
    CVX_CreateImage(nullptr, 4, 4, 16, 0);
    for (const img::ResizeMethod& m : img::kResizeMethods) {
        // Compares addresses, so the lookup has to return the table's own row; the loop variable
        // must stay a reference for this to hold.
        EXPECT_EQ(img::findResizeMethod(m.name), &m) << m.name;
        // Each call starts from a picture-sized background and leaves it side x side.
        CVX_NewSize(nullptr, 4, 4, 16, 0);
        ASSERT_EQ(CVX_CreateLayer(1, 4, 4), 1);
        CVX_IPLResize(side, side + 1, m.name);
        const cvx::LayerRecord& l = cvx::state().layers.slots[1];
        EXPECT_EQ(l.width, side) << m.name;
        EXPECT_EQ(l.height, side + 1) << m.name;
        ++side;
    }
}

// The extensions written from `bytesPerPixel`-byte pixels, by the table.
std::set<std::string> writtenExtensions(int32_t bytesPerPixel) {
    std::set<std::string> out;
    // Any value other than 4 counts as RGB.
    const uint8_t source = bytesPerPixel == 4 ? plat::kWritesRGBA : plat::kWritesRGB;
    for (const plat::Codec& c : plat::codecs()) {
        if (!(c.writes & source)) continue;
        // The extensions are one string separated by white space, which the stream splits into
        // words; the set merges an extension that several rows share.
        std::istringstream words(c.extensions);
        for (std::string e; words >> e;)
            out.insert(e);
    }
    return out;
}

TEST_F(Catalogues, CodecsAreFoundByNameContentAndExtension) {
    expectSoundNames(plat::codecs(), "codecs");
    const int w = 5, h = 3;
    std::vector<uint8_t> rgb(w * h * 3), rgba(w * h * 4);
    // The cast keeps the low byte, so the pattern wraps: byte 7 is 259 - 256 = 3.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 37);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 53);
    // Rows are packed without padding: 15 bytes each for RGB and 20 for RGBA.
    const plat::ConstImageView v3(rgb.data(), w, h, 3, w * 3), v4(rgba.data(), w, h, 4, w * 4);
    for (const plat::Codec& c : plat::codecs()) {
        EXPECT_EQ(plat::findCodec(c.name), &c) << c.name;
        // A row sniffs, reads or renders (one of the two), and writes only with its sources.
        EXPECT_NE(c.sniff, nullptr) << c.name;
        // Comparing the two null tests for inequality demands that exactly one of read and render
        // is set.
        EXPECT_NE(c.read == nullptr, c.render == nullptr) << c.name;
        // A writer is missing exactly when the row names no pixel source; either one without the
        // other fails.
        EXPECT_EQ(c.write == nullptr, c.writes == plat::kWritesNone) << c.name;
        ASSERT_TRUE(c.write) << c.name << ": every format is written today";
        for (const int32_t bpp : {3, 4}) {
            // A row is tried only with the pixel sizes it declares.
            if (!(c.writes & (bpp == 4 ? plat::kWritesRGBA : plat::kWritesRGB))) continue;
            // What the writer makes is recognised as this format, by content alone.
            plat::ByteVector bytes;
            ASSERT_TRUE(c.write(bpp == 4 ? v4 : v3, 72, bytes)) << c.name;
            EXPECT_EQ(plat::recognise(bytes), &c) << c.name;
            // Every extension of the row picks this writer, in any case.
            std::istringstream words(c.extensions);
            for (std::string e; words >> e;) {
                EXPECT_EQ(plat::codecForExtension(e.c_str(), bpp), &c) << e;
                // Changes the loop's own copy in place, so the second lookup sees the same
                // extension in capitals; the dot is unaffected.
                std::transform(e.begin(), e.end(), e.begin(), ::toupper);
                EXPECT_EQ(plat::codecForExtension(e.c_str(), bpp), &c) << e;
            }
        }
    }
    // Lookups that have to miss: each gives null, including those for the empty and the null
    // extension.
    EXPECT_EQ(plat::findCodec("png"), nullptr);
    EXPECT_EQ(plat::codecForExtension(".tga", 3), nullptr);
    EXPECT_EQ(plat::codecForExtension(".jpeg", 3), nullptr);
    EXPECT_EQ(plat::codecForExtension("", 3), nullptr);
    EXPECT_EQ(plat::codecForExtension(nullptr, 4), nullptr);
}

// The public header lists the extensions each file writer takes; it must name exactly the
// table's.
std::set<std::string> headerExtensions(const std::string& function) {
    std::ifstream in(CVX_PUBLIC_HEADER);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The opening bracket ends the search text, so a function whose name merely starts the same
    // way does not match.
    const std::size_t at = text.find("CVX_API int32_t CVX_CALL " + function + "(");
    // An empty set makes the caller's comparison fail as long as the table lists at least one
    // extension.
    if (at == std::string::npos) return {};
    // Searching backwards from the declaration finds the nearest comment before it. A close that
    // lies before the open means that this comment has not ended yet.
    const std::size_t open = text.rfind("/*", at), close = text.rfind("*/", at);
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    const std::string comment = text.substr(open, close - open);
    std::set<std::string> out;
    // Takes only quoted lower-case extensions; group 1 leaves out the quotes, so ".png" in quotes
    // yields .png. The iterator refers to both the pattern and the comment text, so both have to
    // be named variables that outlive the loop.
    const std::regex quoted("\"(\\.[a-z0-9]+)\"");
    for (std::sregex_iterator it(comment.begin(), comment.end(), quoted), end; it != end; ++it)
        out.insert((*it)[1]);
    return out;
}

TEST_F(Catalogues, HeaderListsTheWrittenExtensions) {
    // Set equality works both ways: an extension missing from the header fails, and so does one
    // that the table does not write.
    EXPECT_EQ(headerExtensions("CVX_WriteToFileRGB24"), writtenExtensions(3));
    EXPECT_EQ(headerExtensions("CVX_WriteToFileRGBA32"), writtenExtensions(4));
}

TEST_F(Catalogues, ScriptEffectsAreFoundByTheirNames) {
    const auto rows = plat::script::builtinEffects();
    expectSoundNames(rows, "script effects");
    ASSERT_FALSE(rows.empty());
    // Follows the two steps from a name to its number and from the number to the effect's body.
    for (const auto& row : rows) {
        EXPECT_EQ(plat::script::builtinEffectNumber(row.name), row.number) << row.name;
        EXPECT_EQ(plat::script::findEffect(row.number), row.body) << row.name;
    }
    // Unknown and null names give -1, so -1 cannot serve as an effect's number.
    EXPECT_EQ(plat::script::builtinEffectNumber("rotate"), -1);
    EXPECT_EQ(plat::script::builtinEffectNumber(nullptr), -1);
}

} // namespace
