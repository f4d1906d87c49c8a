// cvx: runs a Lua 5.1 script against the corvex library. Every export is cvx.Name, and
// cvx.buffer(n [, byte]) makes a bounds-checked byte buffer to pass where a pointer goes.
//
//   cvx SCRIPT [ARGS]   run SCRIPT; ARGS are in the global table `arg` (arg[0] = SCRIPT)
//   cvx --list          print the name of every bound function
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bindings.h"
#include "functions.h"

extern "C" {
#include <lualib.h>
}

namespace cvxhost {
namespace {

std::size_t kindSize(lua_State* L, const char* kind) {
    if (!std::strcmp(kind, "u8")) return 1;
    if (!std::strcmp(kind, "u16")) return 2;
    if (!std::strcmp(kind, "i32") || !std::strcmp(kind, "u32")) return 4;
    luaL_error(L, "unknown kind '%s' (u8, u16, i32, u32)", kind);
    return 0;
}

// Checks that [off, off + len) lies inside the buffer and returns off. The offset is
// compared as a number before it is converted, so no value converts out of range.
std::size_t checkRange(lua_State* L, Buffer* b, int offIndex, std::size_t len, const char* what) {
    const double off = luaL_checknumber(L, offIndex);
    if (!(off >= 0 && off <= static_cast<double>(b->size) && off == std::floor(off) &&
          len <= b->size - static_cast<std::size_t>(off)))
        luaL_error(L, "buffer %s: offset %f length %d outside a buffer of %d bytes", what, off,
                   static_cast<int>(len), static_cast<int>(b->size));
    return static_cast<std::size_t>(off);
}

int bufferNew(lua_State* L) {
    const double n = luaL_checknumber(L, 1);
    if (!(n >= 0 && n <= 1e10 && n == static_cast<double>(static_cast<std::size_t>(n))))
        return luaL_error(L, "cvx.buffer: size must be a non-negative integer");
    const int fill = static_cast<int>(luaL_optnumber(L, 2, 0));
    const std::size_t size = static_cast<std::size_t>(n);
    auto* b = static_cast<Buffer*>(lua_newuserdata(L, sizeof(Buffer) + size));
    b->size = size;
    std::memset(b->bytes(), fill & 0xFF, size);
    luaL_getmetatable(L, kBufferType);
    lua_setmetatable(L, -2);
    return 1;
}

int bufferLen(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(checkBuffer(L, 1)->size));
    return 1;
}

int bufferGet(lua_State* L) {
    Buffer* b = checkBuffer(L, 1);
    const char* kind = luaL_checkstring(L, 2);
    const std::size_t n = kindSize(L, kind);
    const unsigned char* p = b->bytes() + checkRange(L, b, 3, n, "get");
    lua_Number v = 0;
    if (n == 1)
        v = p[0];
    else if (n == 2) {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v = x;
    } else if (kind[0] == 'i') {
        int32_t x;
        std::memcpy(&x, p, 4);
        v = x;
    } else {
        uint32_t x;
        std::memcpy(&x, p, 4);
        v = x;
    }
    lua_pushnumber(L, v);
    return 1;
}

int bufferSet(lua_State* L) {
    Buffer* b = checkBuffer(L, 1);
    const char* kind = luaL_checkstring(L, 2);
    const std::size_t n = kindSize(L, kind);
    unsigned char* p = b->bytes() + checkRange(L, b, 3, n, "set");
    const double v = luaL_checknumber(L, 4);
    if (n == 1)
        p[0] = static_cast<uint8_t>(static_cast<int64_t>(v));
    else if (n == 2) {
        uint16_t x = static_cast<uint16_t>(static_cast<int64_t>(v));
        std::memcpy(p, &x, 2);
    } else {
        uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(v));
        std::memcpy(p, &x, 4);
    }
    return 0;
}

int bufferFill(lua_State* L) {
    Buffer* b = checkBuffer(L, 1);
    std::memset(b->bytes(), static_cast<int>(luaL_checknumber(L, 2)) & 0xFF, b->size);
    return 0;
}

int bufferString(lua_State* L) {
    Buffer* b = checkBuffer(L, 1);
    const double len = luaL_optnumber(L, 3, static_cast<lua_Number>(b->size));
    if (!(len >= 0)) return luaL_error(L, "buffer string: negative length");
    // Any length beyond the buffer is refused by the range check; b->size + 1 stands for it.
    const std::size_t n =
        len < static_cast<double>(b->size) + 1 ? static_cast<std::size_t>(len) : b->size + 1;
    const std::size_t off = checkRange(L, b, 2, n, "string");
    lua_pushlstring(L, reinterpret_cast<const char*>(b->bytes() + off), n);
    return 1;
}

int traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, msg ? msg : "(error object is not a string)");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

Buffer* toBuffer(lua_State* L, int index) {
    // Lua 5.1 has no luaL_testudata: compare metatables by hand.
    void* p = lua_touserdata(L, index);
    if (!p || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, kBufferType);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? static_cast<Buffer*>(p) : nullptr;
}

Buffer* checkBuffer(lua_State* L, int index) {
    Buffer* b = toBuffer(L, index);
    if (!b) luaL_typerror(L, index, kBufferType);
    return b;
}

void openBuffer(lua_State* L) {
    static const luaL_Reg methods[] = {{"get", bufferGet},   {"set", bufferSet},
                                       {"fill", bufferFill}, {"string", bufferString},
                                       {"len", bufferLen},   {nullptr, nullptr}};
    luaL_newmetatable(L, kBufferType);
    lua_pushcfunction(L, bufferLen);
    lua_setfield(L, -2, "__len");
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_pushcfunction(L, bufferNew);
    lua_setfield(L, -2, "buffer");
}

} // namespace cvxhost

int main(int argc, char** argv) {
    using namespace cvxhost;
    if (argc >= 2 && !std::strcmp(argv[1], "--list")) {
        for (const Entry& e : kFunctions)
            std::printf("%s\n", e.name);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: cvx SCRIPT [ARGS] | cvx --list\n");
        return 2;
    }
    lua_State* L = luaL_newstate();
    if (!L) return 1;
    luaL_openlibs(L);

    lua_newtable(L);
    for (const Entry& e : kFunctions) {
        lua_pushstring(L, e.name);
        lua_pushcclosure(L, e.fn, 1);
        lua_setfield(L, -2, e.name);
    }
    openBuffer(L);
    lua_setglobal(L, "cvx");

    lua_newtable(L);
    for (int i = 1; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");

    lua_pushcfunction(L, traceback);
    int status = luaL_loadfile(L, argv[1]);
    if (status == 0) {
        for (int i = 2; i < argc; ++i)
            lua_pushstring(L, argv[i]);
        status = lua_pcall(L, argc - 2, 0, 1);
    }
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fprintf(stderr, "cvx: %s\n", msg ? msg : "(error object is not a string)");
        lua_close(L);
        return 1;
    }
    lua_close(L);
    return 0;
}
