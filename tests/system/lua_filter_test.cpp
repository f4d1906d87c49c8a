// The Lua filter and the last-error text it stores on failure.
#include <gtest/gtest.h>

#include <string>

#include "corvex/corvex.h"
#include "system/lua_filter.h"

namespace {

TEST(LuaFilter, RunsQuietly) {
    CVX_SetLastError("marker");
    CVX_LuaFilter(0);
    CVX_LuaFilter(-7); // the argument is not read
    EXPECT_STREQ(CVX_GetLastError(), "marker");
}

TEST(LuaFilter, FailuresBecomeTheLastError) {
    CVX_SetLastError("");
    EXPECT_FALSE(cvx::system::runLuaFilterChunk("a = = 1"));
    EXPECT_STREQ(CVX_GetLastError(),
                 "Lua Script Error: [string \"line\"]:1: unexpected symbol near '='");
    EXPECT_FALSE(cvx::system::runLuaFilterChunk("error({})"));
    EXPECT_STREQ(CVX_GetLastError(), "Lua Script Error: (error object is not a string)");
    // Cut to the last-error text's 511 characters.
    EXPECT_FALSE(cvx::system::runLuaFilterChunk("error(string.rep('x', 600), 0)"));
    const std::string text = CVX_GetLastError();
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text, "Lua Script Error: " + std::string(511 - 18, 'x'));
    EXPECT_TRUE(cvx::system::runLuaFilterChunk("a = 1+1"));
    EXPECT_EQ(std::string(CVX_GetLastError()), text);
}

} // namespace
