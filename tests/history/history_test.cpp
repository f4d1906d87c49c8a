// Undo history: settings, the memory budget and eviction, exact accounting, failures, the
// undo region and entries of other layers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corvex/corvex.h"
#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine_fixture.h"
#include "history/history.h"

using namespace cvx;

namespace {

// First in the program: nothing has set the history yet.
TEST(HistoryAtLoad, EverythingIsZero) {
    EXPECT_EQ(CVX_GetTotalUndoMemory(), 0);
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 0);
    EXPECT_EQ(CVX_CanUndo(), 0);
    EXPECT_EQ(CVX_CanRedo(), 0);
    EXPECT_EQ(state().history.levelLimit, 0);
    EXPECT_EQ(state().history.budgetKB, 0);
    EXPECT_FALSE(state().history.automaticBudget);
    EXPECT_EQ(history::bytesInUse(), 0);
}

constexpr int64_t kMB = 1024 * 1024;

class History : public cvxtest::EngineTest {
  protected:
    void TearDown() override {
        cvxtest::EngineTest::TearDown();
        CVX_SetUndoLevels(0);
        CVX_SetUndoMB(-1);
    }

    // A picture with layers 1..layers of its size, layer 1 current.
    static void makePicture(int32_t w, int32_t h, int32_t layers = 1) {
        CVX_CreateImage(nullptr, w, h, 16, 0);
        for (int32_t i = 1; i <= layers; ++i)
            ASSERT_EQ(CVX_CreateLayer(i, w, h), 1);
        CVX_SetLayer(1);
    }

    static std::vector<uint16_t> layerPixels(int32_t n) {
        const auto& px = state().layers.slots[n].pixels;
        return {px.data(), px.data() + px.size()};
    }
    static std::vector<uint16_t> maskValues() {
        const auto& m = state().selection.mask;
        return {m.data(), m.data() + m.size()};
    }
    static std::vector<uint16_t> backPixels() {
        const auto& b = state().history.backPixels;
        return {b.data(), b.data() + b.size()};
    }
    // Distinct pseudo-random 16-bit channels whose low bytes are never 0.
    static void fillPattern(int32_t layer, uint32_t seed) {
        auto& px = state().layers.slots[layer].pixels;
        uint32_t x = seed * 2654435761u + 12345u;
        for (std::size_t i = 0; i < px.size(); ++i) {
            x = x * 1103515245u + 12345u;
            px[i] = static_cast<uint16_t>((x >> 8) | 1u);
        }
    }
    static void fillMask(uint16_t v) {
        auto& m = state().selection.mask;
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = v;
    }
    static uint16_t& channel(int32_t layer, int32_t x, int32_t y, int32_t c) {
        return state()
            .layers.slots[layer]
            .pixels[(static_cast<std::size_t>(y) * state().picture.width + x) * 4 + c];
    }
    static const UndoEntry& newest() { return state().history.slots[0]; }
};

TEST_F(History, LevelSettings) {
    const struct {
        int32_t in, stored;
    } cases[] = {{600, 500}, {10, 10}, {500, 500}, {0, 0}, {-3, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CVX_SetUndoLevels(c.in), c.stored) << c.in;
        EXPECT_EQ(state().history.levelLimit, c.stored) << c.in;
    }
}

TEST_F(History, BudgetSettings) {
    const struct {
        int32_t mb, kb, total;
    } cases[] = {{10, 10240, 10},
                 {3000000, 2147482624, 2097151},
                 {2097151, 2147482624, 2097151},
                 {INT32_MAX, 2147482624, 2097151},
                 {-5, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CVX_SetUndoMB(c.mb), c.kb) << c.mb;
        EXPECT_EQ(CVX_GetTotalUndoMemory(), c.total) << c.mb;
        EXPECT_FALSE(state().history.automaticBudget) << c.mb;
    }
    const int32_t automatic = CVX_SetUndoMB(0);
    EXPECT_GT(automatic, 0);
    EXPECT_TRUE(state().history.automaticBudget);
    EXPECT_EQ(CVX_GetTotalUndoMemory(), automatic / 1024);
}

TEST(HistoryBudget, AutomaticFigure) {
    constexpr uint64_t GiB = 1ull << 30;
    const struct {
        uint64_t physical, swap;
        int64_t inUse;
        int32_t kb;
    } cases[] = {
        {4 * GiB, 1 * GiB, 0, 3145728},             // three quarters of the larger figure
        {1 * GiB, 8 * GiB, 0, 6291456},             // swap when it is larger
        {4 * GiB, 0, 10 * 1048576 + 1023, 3155968}, // plus whole KB in use
        {1023, 0, 0, 0},                            // below one KB
        {5 * 1024, 0, 0, 3},                        // 3.75 KB truncates
        {4096 * GiB, 0, 0, INT32_MAX},              // capped
        {UINT64_MAX, UINT64_MAX, INT64_MAX, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::automaticBudgetKB(c.physical, c.swap, c.inUse), c.kb)
            << c.physical << " " << c.swap << " " << c.inUse;
}

TEST_F(History, NegativeBudgetStoresNothing) {
    makePicture(16, 16);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(-5);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "SaveUndo no rgba");
    EXPECT_EQ(CVX_CanUndo(), 0);
}

TEST_F(History, AutomaticBudgetLetsASaveThrough) {
    makePicture(64, 64);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(0);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "");
    EXPECT_EQ(CVX_CanUndo(), 1);
    EXPECT_GT(state().history.budgetKB, 0);
}

// 512 x 512: the back buffer and each whole-picture entry hold 2,621,440 bytes, so 10 MB
// keeps two entries (a third would reach exactly 10 MB, which is not below the budget).
TEST_F(History, BudgetFillAndEvictionOrder) {
    makePicture(512, 512);
    CVX_SetUndoLevels(500);
    CVX_SetUndoMB(10);
    EXPECT_EQ(history::bytesInUse(), 2621440);

    std::vector<std::vector<uint16_t>> pixels(6), masks(6);
    for (int k = 1; k <= 5; ++k) {
        fillPattern(1, static_cast<uint32_t>(k));
        CVX_ClearMask(1000 * k, 1000 * k, 1000 * k);
        pixels[k] = layerPixels(1);
        masks[k] = maskValues();
        CVX_SaveUndoBuffer();
        EXPECT_STREQ(CVX_GetLastError(), "");
    }
    EXPECT_EQ(history::entryCount(), 2);
    EXPECT_EQ(history::bytesInUse(), 3 * 2621440);
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 7);

    // Each undo puts back the state before the newest remaining change.
    for (int k : {4, 3}) {
        EXPECT_EQ(CVX_Undo(), 1);
        EXPECT_EQ(layerPixels(1), pixels[k]) << k;
        EXPECT_EQ(maskValues(), masks[k]) << k;
        EXPECT_EQ(backPixels(), pixels[k]) << k;
    }
    EXPECT_EQ(CVX_CanUndo(), 0);
    EXPECT_EQ(CVX_Undo(), 0);
    EXPECT_EQ(layerPixels(1), pixels[3]);
    EXPECT_EQ(state().history.redoDepth, 2);

    EXPECT_EQ(CVX_Redo(), 1);
    EXPECT_EQ(layerPixels(1), pixels[4]);
    EXPECT_EQ(CVX_Redo(), 1);
    EXPECT_EQ(layerPixels(1), pixels[5]);
    EXPECT_EQ(maskValues(), masks[5]);
    EXPECT_EQ(backPixels(), pixels[5]);
    EXPECT_EQ(CVX_CanRedo(), 0);
    EXPECT_EQ(CVX_Redo(), 0);

    // A budget below back buffer plus one entry empties the history; region and back
    // buffer stay, so a later save covers the change.
    CVX_SetUndoMB(4);
    fillPattern(1, 6);
    const std::vector<uint16_t> six = layerPixels(1);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "SaveUndo no rgba");
    EXPECT_EQ(history::entryCount(), 0);
    EXPECT_EQ(CVX_CanUndo(), 0);
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 2);
    EXPECT_EQ(backPixels(), pixels[5]);

    CVX_SetLastError("");
    CVX_SetUndoMB(10);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "");
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(layerPixels(1), pixels[5]);
    EXPECT_EQ(maskValues(), masks[5]);
    EXPECT_EQ(CVX_Redo(), 1);
    EXPECT_EQ(layerPixels(1), six);
}

// One save more than the level limit keeps exactly the limit's entries: the oldest (the
// state before the first save) is evicted. Save k stores the layer as it was before it, a
// picture whose every channel is k - 1.
TEST_F(History, SavesBeyondTheLevelLimitEvictTheOldest) {
    for (const int32_t limit : {3, 500}) {
        SCOPED_TRACE(limit);
        makePicture(2, 2);
        CVX_SetUndoLevels(limit);
        CVX_SetUndoMB(10);
        auto fill = [](uint16_t v) {
            auto& px = state().layers.slots[1].pixels;
            for (std::size_t i = 0; i < px.size(); ++i)
                px[i] = v;
        };
        fill(0);
        CVX_SaveUndoBackBuffer(1);
        for (int32_t k = 1; k <= limit + 1; ++k) {
            fill(static_cast<uint16_t>(k));
            CVX_SaveUndoBuffer();
            ASSERT_STREQ(CVX_GetLastError(), "") << k;
        }
        EXPECT_EQ(history::entryCount(), limit);
        EXPECT_EQ(history::bytesInUse(), (limit + 1) * 4 * 10);
        for (int32_t k = limit; k >= 1; --k) {
            ASSERT_EQ(CVX_Undo(), 1) << k;
            ASSERT_EQ(layerPixels(1), std::vector<uint16_t>(16, static_cast<uint16_t>(k))) << k;
        }
        EXPECT_EQ(CVX_CanUndo(), 0);
        EXPECT_EQ(CVX_Undo(), 0);
        EXPECT_EQ(layerPixels(1), std::vector<uint16_t>(16, 1));
        CVX_DeleteImage();
    }
}

// Many small entries: the byte counter always equals the bytes held, and after every save
// they stay below the budget.
TEST_F(History, AccountingStaysExact) {
    makePicture(300, 300);
    CVX_SetUndoLevels(500);
    CVX_SetUndoMB(1);
    const int64_t budget = 1 * kMB;
    uint32_t x = 7;
    auto next = [&x](uint32_t n) {
        x = x * 1103515245u + 12345u;
        return static_cast<int32_t>((x >> 16) % n);
    };
    int saves = 0;
    for (int i = 0; i < 4000; ++i) {
        switch (i % 4) {
        case 1:
            CVX_Undo();
            break;
        case 2:
            CVX_Redo();
            break;
        default: {
            const int32_t x0 = next(290), y0 = next(280);
            channel(1, x0, y0, 0) ^= 0x0101;
            history::extendUndoRegion(x0, y0, x0 + 6, y0 + 12);
            CVX_SaveUndoBuffer();
            ++saves;
            EXPECT_STREQ(CVX_GetLastError(), "");
            EXPECT_EQ(newest().x1 - newest().x0 + 1, 7);
            EXPECT_EQ(newest().y1 - newest().y0 + 1, 13);
            EXPECT_LT(history::bytesHeld(), budget);
            break;
        }
        }
        ASSERT_EQ(history::bytesInUse(), history::bytesHeld()) << i;
        ASSERT_EQ(state().history.entries, history::entryCount()) << i;
    }
    EXPECT_EQ(saves, 2000);
    // 1 MB minus the 900,000-byte back buffer holds 163 entries of 910 bytes.
    EXPECT_EQ(history::entryCount(), 163);
}

// A save after an undo takes the dropped redo entry's copies when the size fits: the byte
// figures are those of a fresh entry, and the entry holds only the new save's pixels (a
// transparent picture stays transparent after undo, with nothing of the earlier one).
TEST_F(History, ReusedCopiesCountAndHoldOnlyTheNewSave) {
    makePicture(64, 48);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    const std::vector<uint16_t> transparent = layerPixels(1);
    fillPattern(1, 1);
    CVX_SaveUndoBuffer(); // entry: the transparent layer; back buffer: pattern 1
    const int64_t withOne = history::bytesInUse();
    EXPECT_EQ(withOne, 2 * 64 * 48 * 10);
    ASSERT_EQ(CVX_Undo(), 1); // the entry now holds pattern 1 (for redo)
    EXPECT_EQ(layerPixels(1), transparent);
    const uint16_t* held = state().history.slots[0].pixels.data();
    fillPattern(1, 2);
    const std::vector<uint16_t> two = layerPixels(1);
    CVX_SaveUndoBuffer(); // drops the redo entry; the new one takes its copies
    EXPECT_EQ(state().history.slots[0].pixels.data(), held);
    EXPECT_EQ(history::entryCount(), 1);
    EXPECT_EQ(history::bytesInUse(), withOne);
    EXPECT_EQ(history::bytesHeld(), withOne);
    ASSERT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(layerPixels(1), transparent);
    EXPECT_EQ(CVX_Redo(), 1);
    EXPECT_EQ(layerPixels(1), two);
}

TEST_F(History, SavesThatStoreNothing) {
    struct Case {
        const char* name;
        int32_t levels, mb;
        long armedSuccesses; // -1: no injected failure
    };
    const Case cases[] = {
        {"level limit 0", 0, 10, -1},
        {"budget below back buffer and entry", 10, 1, -1}, // 2 x 655,360 bytes > 1 MB
        {"pixel copy fails", 10, 10, 0},
        {"mask copy fails", 10, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePicture(256, 256);
        CVX_SetUndoLevels(10);
        CVX_SetUndoMB(10);
        CVX_SaveUndoBuffer(); // an entry that the failing save has to give up
        ASSERT_EQ(history::entryCount(), 1);
        if (c.levels != 10) CVX_SetUndoLevels(c.levels);
        CVX_SetUndoMB(c.mb);
        fillPattern(1, 3);
        if (c.armedSuccesses >= 0) alloc::armFailure(c.armedSuccesses);
        CVX_SaveUndoBuffer();
        alloc::disarm();
        EXPECT_STREQ(CVX_GetLastError(), "SaveUndo no rgba");
        EXPECT_EQ(history::entryCount(), 0);
        EXPECT_EQ(CVX_CanUndo(), 0);
        EXPECT_EQ(history::bytesInUse(), 256 * 256 * 10);
        EXPECT_EQ(history::bytesHeld(), 256 * 256 * 10);
        CVX_DeleteImage();
        CVX_SetLastError("");
    }
}

TEST_F(History, RegionOfTheSave) {
    struct Case {
        const char* name;
        bool extend;
        int32_t x0, y0, x1, y1;     // given to the region
        int32_t ex0, ey0, ex1, ey1; // stored entry
    };
    const Case cases[] = {
        {"no dab: whole picture", false, 0, 0, 0, 0, 0, 0, 63, 47},
        {"dab box of a size-5 dab at (10, 10)", true, 8, 8, 13, 13, 8, 8, 13, 13},
        {"one column: whole picture", true, 20, 5, 20, 30, 0, 0, 63, 47},
        {"one row: whole picture", true, 5, 9, 30, 9, 0, 0, 63, 47},
        {"partly outside: clamped", true, -3, -2, 5, 4, 0, 0, 5, 4},
        {"past right and bottom: clamped", true, 60, 40, 70, 52, 60, 40, 63, 47},
    };
    makePicture(64, 48);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.extend) history::extendUndoRegion(c.x0, c.y0, c.x1, c.y1);
        CVX_SaveUndoBuffer();
        EXPECT_STREQ(CVX_GetLastError(), "");
        EXPECT_EQ(newest().x0, c.ex0);
        EXPECT_EQ(newest().y0, c.ey0);
        EXPECT_EQ(newest().x1, c.ex1);
        EXPECT_EQ(newest().y1, c.ey1);
        const int64_t w = c.ex1 - c.ex0 + 1, h = c.ey1 - c.ey0 + 1;
        EXPECT_EQ(newest().pixels.size(), static_cast<std::size_t>(w * h * 4));
        EXPECT_EQ(newest().mask.size(), static_cast<std::size_t>(w * h));
        // The save leaves the region empty.
        EXPECT_EQ(state().history.region.x0, 63);
        EXPECT_EQ(state().history.region.y0, 47);
        EXPECT_EQ(state().history.region.x1, 0);
        EXPECT_EQ(state().history.region.y1, 0);
    }
}

TEST_F(History, PixelOutsideTheRegionKeepsItsValueOnUndo) {
    makePicture(32, 32);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    const uint16_t before = channel(1, 5, 5, 0);
    channel(1, 5, 5, 0) = 1111;   // inside the region
    channel(1, 20, 20, 0) = 2222; // outside it
    history::extendUndoRegion(4, 4, 8, 8);
    CVX_SaveUndoBuffer();
    ASSERT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(channel(1, 5, 5, 0), before);
    EXPECT_EQ(channel(1, 20, 20, 0), 2222);
    ASSERT_EQ(CVX_Redo(), 1);
    EXPECT_EQ(channel(1, 5, 5, 0), 1111);
}

TEST_F(History, PictureOfSideZeroStoresNothingAndSetsNoText) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 20}, std::pair{20, 0}}) {
        CVX_CreateImage(nullptr, w, h, 8, 0);
        history::extendUndoRegion(-5, -5, 3, 3); // as a dab on a 0-wide picture would
        CVX_SaveUndoBuffer();
        EXPECT_STREQ(CVX_GetLastError(), "") << w << "x" << h;
        EXPECT_EQ(history::entryCount(), 0);
        EXPECT_EQ(CVX_Undo(), 0);
    }
}

TEST_F(History, UndoOfAnotherLayerMakesItCurrent) {
    makePicture(32, 32, 3);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    CVX_SetLayer(2);
    const std::vector<uint16_t> before = layerPixels(2);
    fillPattern(2, 9);
    CVX_SaveUndoBuffer();
    CVX_SetLayer(3);
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_GetLayerNum(), 2);
    EXPECT_EQ(state().picture.current, &state().layers.slots[2]);
    EXPECT_EQ(layerPixels(2), before);
    EXPECT_EQ(backPixels(), before);
}

TEST_F(History, EntryOfADeletedLayerIsRefused) {
    makePicture(32, 32, 3);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    CVX_SetLayer(2);
    fillPattern(2, 4);
    CVX_SaveUndoBuffer();
    CVX_SetLayer(3);
    CVX_DeleteLayer(2);
    const std::vector<uint16_t> three = layerPixels(3);
    EXPECT_EQ(CVX_Undo(), 0);
    EXPECT_EQ(CVX_GetLayerNum(), 3);
    EXPECT_EQ(layerPixels(3), three);
    EXPECT_EQ(state().history.redoDepth, 0);
    EXPECT_EQ(CVX_CanUndo(), 1);

    // The same for redo: recreated at another size, the layer is still refused.
    ASSERT_EQ(CVX_CreateLayer(2, 32, 32), 1);
    EXPECT_EQ(CVX_Undo(), 1);
    ASSERT_EQ(CVX_CreateLayer(2, 16, 16), 1);
    CVX_SetLayer(3);
    EXPECT_EQ(CVX_Redo(), 0);
    EXPECT_EQ(state().history.redoDepth, 1);
    EXPECT_EQ(CVX_GetLayerNum(), 3);
}

TEST_F(History, SaveAfterUndoDropsTheRedoEntries) {
    makePicture(32, 32);
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);
    for (uint32_t k = 1; k <= 3; ++k) {
        fillPattern(1, k);
        CVX_SaveUndoBuffer();
    }
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_CanRedo(), 1);
    fillPattern(1, 8);
    CVX_SaveUndoBuffer();
    EXPECT_EQ(CVX_CanRedo(), 0);
    EXPECT_EQ(history::entryCount(), 2);
    EXPECT_EQ(history::bytesInUse(), history::bytesHeld());
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_Undo(), 1);
    EXPECT_EQ(CVX_Undo(), 0);
}

TEST_F(History, NoUsableCurrentLayer) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(10);

    // No picture.
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "SaveUndoBuf Excpt");
    EXPECT_EQ(CVX_Undo(), 0);
    EXPECT_EQ(CVX_Redo(), 0);
    CVX_SaveUndoBackBuffer(1);

    // A picture without a current layer.
    CVX_SetLastError("");
    CVX_CreateImage(nullptr, 32, 32, 8, 0);
    CVX_CreateLayer(1, 32, 32);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "SaveUndoBuf Excpt");

    // Resized larger while the current layer keeps its old size: the save and the back
    // buffer refuse it and keep history and region.
    CVX_SetLastError("");
    CVX_SetLayer(1);
    CVX_SaveUndoBuffer();
    ASSERT_EQ(history::entryCount(), 1);
    CVX_NewSize(nullptr, 64, 64, 8, 0);
    EXPECT_EQ(history::entryCount(), 0);
    CVX_SaveUndoBackBuffer(1);
    history::extendUndoRegion(2, 2, 9, 9);
    CVX_SaveUndoBuffer();
    EXPECT_STREQ(CVX_GetLastError(), "SaveUndoBuf Excpt");
    EXPECT_EQ(history::entryCount(), 0);
    EXPECT_EQ(state().history.region.x0, 2);
    EXPECT_EQ(state().history.region.x1, 9);
    for (uint16_t v : backPixels())
        ASSERT_EQ(v, 0);

    // Slots outside 0..63 are refused.
    CVX_SaveUndoBackBuffer(-1);
    CVX_SaveUndoBackBuffer(64);
}

TEST_F(History, ClearCountsOnlyAnAllocatedBackBuffer) {
    CVX_SetUndoLevels(10);
    CVX_SetUndoMB(100);
    makePicture(2000, 2000);
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 38);
    CVX_DeleteImage();
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 0);
    CVX_SetUndoLevels(10);
    CVX_ClearUndo();
    EXPECT_EQ(CVX_GetCurrentUndoMemory(), 0);
    EXPECT_EQ(history::bytesInUse(), 0);
}

TEST_F(History, FailedCreateOrResizeCountsExactlyWhatIsHeld) {
    // Each allocation of a create and of a resize fails in turn. Allocation order: five grit
    // patterns, dab mask, blend buffer, selection mask, the back buffer's pixel copy and mask
    // copy (one unit: the pixel copy goes when the mask copy fails), the two random tables.
    constexpr long kBeforeBackMask = 9;
    for (const bool create : {true, false}) {
        for (long successes = 0;; ++successes) {
            SCOPED_TRACE(std::string(create ? "create" : "resize") + ", successes " +
                         std::to_string(successes));
            if (!create) CVX_CreateImage(nullptr, 40, 30, 12, 0);
            CVX_SetLastError("");
            alloc::armFailure(successes);
            if (create)
                CVX_CreateImage(nullptr, 40, 30, 12, 0);
            else
                CVX_NewSize(nullptr, 50, 40, 10, 0);
            alloc::disarm();
            EXPECT_EQ(history::bytesInUse(), history::bytesHeld());
            if (successes == kBeforeBackMask) {
                EXPECT_FALSE(state().selection.mask.empty());
                EXPECT_TRUE(state().history.backPixels.empty());
                EXPECT_TRUE(state().history.backMask.empty());
                EXPECT_EQ(history::bytesInUse(), 0);
            }
            if (CVX_GetLastError()[0] == '\0') break;
        }
        EXPECT_EQ(history::bytesInUse(), create ? 40 * 30 * 10 : 50 * 40 * 10);
    }
}

TEST_F(History, BackBufferFollowsTheCurrentLayer) {
    makePicture(16, 16, 2);
    fillPattern(2, 5);
    fillMask(0x1234);
    CVX_SaveUndoBackBuffer(2);
    EXPECT_EQ(backPixels(), layerPixels(2));
    for (std::size_t i = 0; i < state().history.backMask.size(); ++i)
        ASSERT_EQ(state().history.backMask[i], 0x1234);
    fillPattern(1, 6);
    CVX_SetLayer(1);
    EXPECT_EQ(backPixels(), layerPixels(1));
}

} // namespace
