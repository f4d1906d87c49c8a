/*
 * Exercises the script layer with two stub effects, which the fixture registers before each test
 * and removes after it. A test opens a ScriptSession, adds effects by number, sets their values by
 * position and runs the script on a small zeroed image. The recording stub leaves its traces in
 * two globals and in the image's first bytes, where the test reads them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/script/script.h"

using namespace cvx::platform::script;

namespace {

// Test effects: "record" copies its values into the first pixel's bytes and counts runs;
// "fail" always fails.
int g_runs = 0;
// Holds the values of the latest run only, since each run overwrites it whole.
EffectValues g_seen{};

bool recordEffect(uint8_t* bgra, int32_t, int32_t, const EffectValues& v) {
    ++g_runs;
    g_seen = v;
    bgra[0] = static_cast<uint8_t>(v[3]);
    bgra[1] = static_cast<uint8_t>(v[4]);
    return true;
}
bool failEffect(uint8_t*, int32_t, int32_t, const EffectValues&) {
    return false;
}

constexpr int32_t kRecord = 9001, kFail = 9002, kUnknown = 9999;

class Script : public ::testing::Test {
  protected:
    // The globals outlive a test, so counts from an earlier one would leak in without this reset.
    void SetUp() override {
        ASSERT_TRUE(registerEffect(kRecord, recordEffect));
        ASSERT_TRUE(registerEffect(kFail, failEffect));
        g_runs = 0;
        g_seen = {};
    }
    // A test's local ScriptSession is already destroyed here, so finish() has to accept that no
    // session is active. Likewise kRecord may already be unregistered by the test itself.
    void TearDown() override {
        finish();
        unregisterEffect(kRecord);
        unregisterEffect(kFail);
    }
    // 4 bytes per pixel, 4 pixels wide, 3 high: 48 bytes, matching the size 4, 3 passed to
    // executeScriptOnImage.
    std::vector<uint8_t> img = std::vector<uint8_t>(4 * 4 * 3, 0);
};

TEST_F(Script, ValuesReachTheirEffectAtTheirIndexes) {
    ScriptSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(addEffect(kRecord, 1));
    ASSERT_TRUE(addEffect(kRecord, 1));
    EXPECT_TRUE(setEffectValue(0, 3, 42));
    EXPECT_TRUE(setEffectValue(0, 4, 100));
    EXPECT_TRUE(setEffectValue(1, 3, 7));
    EXPECT_TRUE(setEffectValue(1, kValueSlots - 1, -5));
    ASSERT_TRUE(executeScriptOnImage(img.data(), 4, 3));
    EXPECT_EQ(g_runs, 2);
    // The second effect ran last: its values are the ones seen, and it overwrote byte 0.
    EXPECT_EQ(g_seen[3], 7);
    EXPECT_EQ(g_seen[4], 0);
    EXPECT_EQ(g_seen[kValueSlots - 1], -5);
    EXPECT_EQ(img[0], 7);
}

TEST_F(Script, IndexesOutOfRangeAreRefused) {
    ScriptSession s;
    ASSERT_TRUE(addEffect(kRecord, 1));
    // Only effect 0 exists, so 1 is just past the end. Slots 0 and 2 lie below slot 3, the lowest
    // one set successfully above, and kValueSlots is one past the last.
    for (auto [e, v] : {std::pair{1, 3}, {-1, 3}, {0, 2}, {0, 0}, {0, kValueSlots}})
        EXPECT_FALSE(setEffectValue(e, v, 1)) << e << "," << v;
}

TEST_F(Script, UnregisteredNumbersFail) {
    ScriptSession s;
    EXPECT_FALSE(addEffect(kUnknown, 1));
    EXPECT_FALSE(setEffectValue(0, 3, 1)); // nothing was added
    EXPECT_EQ(findEffect(kUnknown), nullptr);
    // Removal counts at once, even for a session that is already open.
    unregisterEffect(kRecord);
    EXPECT_FALSE(addEffect(kRecord, 1));
}

TEST_F(Script, NothingWorksOutsideASession) {
    EXPECT_FALSE(active());
    EXPECT_FALSE(addEffect(kRecord, 1));
    EXPECT_FALSE(executeScriptOnImage(img.data(), 4, 3));
    finish(); // harmless
}

// A caller that returns early from inside its session.
bool earlyReturn(bool bail) {
    ScriptSession s;
    if (!s) return false;
    if (!addEffect(kRecord, 1)) return false;
    if (bail) return false;
    return true;
}

TEST_F(Script, SessionFinishesOnEveryPath) {
    EXPECT_FALSE(earlyReturn(true));
    EXPECT_FALSE(active());
    EXPECT_TRUE(earlyReturn(false));
    EXPECT_FALSE(active());
    // A new session starts with an empty script.
    ScriptSession s;
    // Running an empty script succeeds. Had the effect added in earlyReturn survived, g_runs would
    // be 1.
    ASSERT_TRUE(executeScriptOnImage(img.data(), 4, 3));
    EXPECT_EQ(g_runs, 0);
}

TEST_F(Script, FailingEffectStopsTheScript) {
    ScriptSession s;
    ASSERT_TRUE(addEffect(kRecord, 1));
    ASSERT_TRUE(addEffect(kFail, 1));
    ASSERT_TRUE(addEffect(kRecord, 1));
    EXPECT_FALSE(executeScriptOnImage(img.data(), 4, 3));
    // The first effect ran, the second failed, and the third was never reached; otherwise the
    // count would be 2.
    EXPECT_EQ(g_runs, 1);
}

TEST_F(Script, DisabledEffectsAreSkippedAndBadImagesRefused) {
    ScriptSession s;
    // A second argument of 0 adds the effect disabled; a script with nothing enabled still
    // succeeds.
    ASSERT_TRUE(addEffect(kRecord, 0));
    EXPECT_TRUE(executeScriptOnImage(img.data(), 4, 3));
    EXPECT_EQ(g_runs, 0);
    EXPECT_FALSE(executeScriptOnImage(nullptr, 4, 3));
    EXPECT_FALSE(executeScriptOnImage(img.data(), 0, 3));
    EXPECT_FALSE(executeScriptOnImage(img.data(), 4, -1));
}

TEST_F(Script, RegistryReplacesAndRefusesNull) {
    EXPECT_FALSE(registerEffect(kUnknown, nullptr));
    EXPECT_EQ(findEffect(kRecord), &recordEffect);
    // Registering a number already in use succeeds and replaces the earlier function.
    ASSERT_TRUE(registerEffect(kRecord, failEffect));
    EXPECT_EQ(findEffect(kRecord), &failEffect);
}

} // namespace
