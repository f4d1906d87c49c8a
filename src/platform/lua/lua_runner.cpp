#include "platform/lua/lua_runner.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace cvx::platform::lua {
namespace {

constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kNotAString = "(error object is not a string)";

// Lua's allocator contract over malloc, with a ceiling on the bytes held at once.
struct Budget {
    std::size_t used = 0;
    std::size_t limit = kNoMemoryLimit;
};

void* allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) {
    auto* b = static_cast<Budget*>(ud);
    if (newSize == 0) {
        std::free(ptr);
        b->used -= ptr ? oldSize : 0;
        return nullptr;
    }
    const std::size_t held = ptr ? oldSize : 0;
    if (newSize > held && newSize - held > b->limit - b->used) return nullptr;
    void* p = std::realloc(ptr, newSize);
    if (p) b->used = b->used - held + newSize;
    return p;
}

struct Job {
    std::string_view chunk;
    const char* name;
    int status = 0; // load or call status of the chunk
};

// Runs inside lua_cpcall, so a memory error while opening the libraries is caught too.
int openAndRun(lua_State* L) {
    Job* job = static_cast<Job*>(lua_touserdata(L, 1));
    static const luaL_Reg libs[] = {{"", luaopen_base},
                                    {LUA_TABLIBNAME, luaopen_table},
                                    {LUA_STRLIBNAME, luaopen_string},
                                    {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& lib : libs) {
        // 5.1's openers expect to be called as Lua functions, never directly.
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
    job->status = luaL_loadbuffer(L, job->chunk.data(), job->chunk.size(), job->name);
    if (job->status == 0) job->status = lua_pcall(L, 0, 0, 0);
    if (job->status != 0) return lua_error(L); // the message becomes cpcall's error
    return 0;
}

void copyText(const char* text, char* out, std::size_t size) noexcept {
    if (!out || size == 0) return;
    std::size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

bool runChunk(std::string_view chunk, const char* chunkName, char* error, std::size_t errorSize,
              std::size_t memoryLimit) noexcept {
    Budget budget;
    budget.limit = memoryLimit;
    lua_State* L = lua_newstate(allocate, &budget);
    if (!L) {
        copyText(kNoMemory, error, errorSize);
        return false;
    }
    Job job{chunk, chunkName ? chunkName : "?"};
    const int status = lua_cpcall(L, openAndRun, &job);
    if (status != 0) {
        const char* msg = status == LUA_ERRMEM ? kNoMemory : lua_tostring(L, -1);
        copyText(msg ? msg : kNotAString, error, errorSize);
        lua_pop(L, 1);
    }
    lua_close(L);
    return status == 0;
}

} // namespace cvx::platform::lua
