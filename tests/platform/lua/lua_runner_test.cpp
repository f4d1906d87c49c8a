// Chunks run in a fresh, restricted Lua state; their error messages.
#include <gtest/gtest.h>

#include <string>

#include "platform/lua/lua_runner.h"

using cvx::platform::lua::runChunk;

namespace {

TEST(LuaRunner, ChunksAndTheirMessages) {
    const struct {
        std::string_view chunk;
        const char* error; // nullptr: runs
    } cases[] = {
        {"a = 1+1", nullptr},
        {"a = = 1", "[string \"line\"]:1: unexpected symbol near '='"},
        {"error('boom')", "[string \"line\"]:1: boom"},
        {"local t\nt.x = 1", "[string \"line\"]:2: attempt to index local 't' (a nil value)"},
        {"error({})", "(error object is not a string)"},
        {"error(nil)", "(error object is not a string)"},
        {"error(42)", "[string \"line\"]:1: 42"}, // numbers are messages too
        // The zero bytes after a chunk in its buffer would be a syntax error: the runner is
        // given the chunk's own length.
        {std::string_view("a = 1+1\0\0\0", 10), "[string \"line\"]:1: unexpected symbol"},
        // Only the base (with coroutine), table, string and math libraries are there.
        {"assert(io == nil and os == nil and require == nil and debug == nil and "
         "package == nil and load ~= nil)",
         nullptr},
        {"assert(string.rep('ab', 3) == 'ababab')\n"
         "local t = {} table.insert(t, 5) assert(t[1] == 5)\n"
         "assert(math.floor(2.5) == 2)\n"
         "assert(type(coroutine.create(function() end)) == 'thread')",
         nullptr},
    };
    for (const auto& c : cases) {
        char error[512] = "unchanged";
        const bool ok = runChunk(c.chunk, "line", error, sizeof error);
        EXPECT_EQ(ok, c.error == nullptr) << c.chunk;
        EXPECT_STREQ(error, c.error ? c.error : "unchanged") << c.chunk;
    }
}

TEST(LuaRunner, FreshStateEachRun) {
    char error[128];
    ASSERT_TRUE(runChunk("a = 1+1", "line", error, sizeof error));
    EXPECT_TRUE(runChunk("assert(a == nil)", "line", error, sizeof error));
}

TEST(LuaRunner, MemoryAndShortBuffers) {
    char error[64];
    // No state at all, and a state that runs out while opening its libraries or running.
    for (std::size_t limit : {std::size_t{0}, std::size_t{2000}}) {
        EXPECT_FALSE(runChunk("a = 1+1", "line", error, sizeof error, limit)) << limit;
        EXPECT_STREQ(error, "not enough memory") << limit;
    }
    EXPECT_FALSE(runChunk("local t = {} for i = 1, 1e6 do t[i] = i end", "line", error,
                          sizeof error, 256 * 1024));
    EXPECT_STREQ(error, "not enough memory");
    EXPECT_TRUE(runChunk("a = 1+1", "line", error, sizeof error, 256 * 1024));
    // The message is cut to the buffer, always terminated.
    char small[8];
    EXPECT_FALSE(runChunk("error('abcdefghijk', 0)", "line", small, sizeof small));
    EXPECT_STREQ(small, "abcdefg");
}

} // namespace
