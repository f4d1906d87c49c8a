/*
 * Checks that effects start-up can be repeated, and that library exit returns 1 with or without an
 * init before it, over two rounds.
 */
#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "platform/effects/effects.h"

TEST(EffectsComponent, InitializeIsRepeatable) {
    EXPECT_TRUE(cvx::platform::effects::initialize());
    EXPECT_TRUE(cvx::platform::effects::initialize());
}

TEST(LibraryStartUp, InitAndExitReturnOneAndRepeat) {
    EXPECT_EQ(CVX_IPLExit(), 1); // before any start-up
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CVX_IPLInit(12345), 1);
        EXPECT_EQ(CVX_IPLInit(0), 1);
        EXPECT_EQ(CVX_IPLExit(), 1);
    }
}
