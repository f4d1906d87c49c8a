// Test fixture that leaves the engine without a picture and the allocation seam disarmed
// before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "corvex/corvex.h"
#include "engine/alloc.h"

namespace cvxtest {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        cvx::alloc::disarm();
        CVX_DeleteImage();
        CVX_SetLastError("");
    }
};

} // namespace cvxtest
