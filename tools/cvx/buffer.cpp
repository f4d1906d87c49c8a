/*
 * Gives Lua scripts a fixed-size byte block with typed reads and writes. openBuffer registers the
 * metatable and the constructor, and bufferNew marks each block with that metatable, the magic and
 * its size. The methods reach the bytes only after toBuffer has confirmed those marks, and they
 * test offsets and values as doubles before converting them. A failed check raises a Lua error,
 * which does not return, so the code after a check relies on it having passed.
 */
#include "buffer.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

namespace cvxhost {
namespace {

// Per process: the address of a static, so a script cannot know it in advance.
uint64_t magic() {
    static const char anchor = 0;
    // The address stays the same while the process runs, so the value stored by bufferNew still
    // matches in toBuffer.
    return 0x6376782e62756600ull ^ reinterpret_cast<uintptr_t>(&anchor);
}

Buffer* checkBuffer(lua_State* L, int index, const char* method) {
    Buffer* b = toBuffer(L, index);
    if (!b)
        luaL_error(L, "buffer %s: argument 1 must be a cvx.buffer, got %s", method,
                   luaL_typename(L, index));
    return b;
}

struct Kind {
    const char* name;
    std::size_t size;
    double lo, hi;
};
// The limits serve bufferSet as the accepted range, and bufferGet tells i32 from u32 by the
// negative `lo`.
constexpr Kind kKinds[] = {{"u8", 1, 0, 255},
                           {"u16", 2, 0, 65535},
                           {"i32", 4, -2147483648.0, 2147483647.0},
                           {"u32", 4, 0, 4294967295.0}};

const Kind& kindOf(lua_State* L, int index, const char* method) {
    const char* name = luaL_checkstring(L, index);
    for (const Kind& k : kKinds)
        if (!std::strcmp(k.name, name)) return k;
    luaL_error(L, "buffer %s: unknown kind '%s' (u8, u16, i32, u32)", method, name);
    // Not reached, as luaL_error does not return; it gives the function a value on every path.
    return kKinds[0];
}

// An integer value in [lo, hi], checked as a number before it is converted (NaN, infinities
// and out-of-range values never reach a conversion).
double checkValue(lua_State* L, int index, double lo, double hi, const char* method,
                  const char* what) {
    // Tests the type itself, so a numeric string such as "5" is refused rather than converted.
    if (lua_type(L, index) != LUA_TNUMBER)
        luaL_error(L, "%s: %s must be an integer in [%f, %f], got %s", method, what, lo, hi,
                   luaL_typename(L, index));
    const double v = lua_tonumber(L, index);
    // Written as a negated "in range" test because every comparison with NaN is false, which makes
    // NaN fail.
    if (!(v >= lo && v <= hi && v == std::floor(v)))
        luaL_error(L, "%s: %s must be an integer in [%f, %f], got %s", method, what, lo, hi,
                   lua_tostring(L, index));
    return v;
}

// Checks that [off, off + len) lies inside the buffer and returns off. The offset is
// compared as a number before it is converted, so no value converts out of range.
std::size_t checkRange(lua_State* L, Buffer* b, int offIndex, std::size_t len, const char* what) {
    const double off = luaL_checknumber(L, offIndex);
    // The order matters: `off` is known to be at most the size before the subtraction, so that
    // cannot wrap. With 10 bytes, offset 8 and length 4, only 2 remain and the call is refused;
    // offset 10 with length 0 passes.
    if (!(off >= 0 && off <= static_cast<double>(b->size) && off == std::floor(off) &&
          len <= b->size - static_cast<std::size_t>(off)))
        luaL_error(L, "buffer %s: offset %f length %f outside a buffer of %f bytes", what, off,
                   static_cast<double>(len), static_cast<double>(b->size));
    return static_cast<std::size_t>(off);
}

// cvx.buffer(size [, fill]). The fill byte defaults to 0, and a size of 0 gives a valid empty
// buffer.
int bufferNew(lua_State* L) {
    const double n = checkValue(L, 1, 0, 1e10, "cvx.buffer", "size");
    const int fill = lua_isnoneornil(L, 2)
                         ? 0
                         : static_cast<int>(checkValue(L, 2, 0, 255, "cvx.buffer", "fill byte"));
    const std::size_t size = static_cast<std::size_t>(n);
    // Header and bytes are one userdata, so Lua's collector frees both together. toBuffer later
    // compares this total length with the stored size.
    auto* b = static_cast<Buffer*>(lua_newuserdata(L, sizeof(Buffer) + size));
    b->magic = magic();
    b->size = size;
    std::memset(b->bytes(), fill, size);
    luaL_getmetatable(L, kBufferType);
    lua_setmetatable(L, -2);
    return 1;
}

int bufferLen(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(checkBuffer(L, 1, "len")->size));
    return 1;
}

int bufferGet(lua_State* L) {
    Buffer* b = checkBuffer(L, 1, "get");
    const Kind& k = kindOf(L, 2, "get");
    // Offsets count bytes from 0, not elements, and need no alignment, which is why the wider
    // kinds go through memcpy. A u16 at offset 3 uses bytes 3 and 4.
    const unsigned char* p = b->bytes() + checkRange(L, b, 3, k.size, "get");
    lua_Number v = 0;
    if (k.size == 1) {
        v = p[0];
    } else if (k.size == 2) {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v = x;
    } else if (k.lo < 0) {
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
    Buffer* b = checkBuffer(L, 1, "set");
    const Kind& k = kindOf(L, 2, "set");
    unsigned char* p = b->bytes() + checkRange(L, b, 3, k.size, "set");
    // Checked before anything is written, so a refused value leaves the buffer unchanged.
    const double v = checkValue(L, 4, k.lo, k.hi, "buffer set", k.name);
    if (k.size == 1) {
        p[0] = static_cast<uint8_t>(v);
    } else if (k.size == 2) {
        const uint16_t x = static_cast<uint16_t>(v);
        std::memcpy(p, &x, 2);
    } else {
        // Both 32-bit kinds are in the range of int64_t; the low 32 bits are the value.
        const uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(v));
        // For i32, -1 is stored as four bytes of 255, which get reads back as -1.
        std::memcpy(p, &x, 4);
    }
    return 0;
}

int bufferFill(lua_State* L) {
    Buffer* b = checkBuffer(L, 1, "fill");
    const double v = checkValue(L, 2, 0, 255, "buffer fill", "byte");
    std::memset(b->bytes(), static_cast<int>(v), b->size);
    return 0;
}

int bufferString(lua_State* L) {
    Buffer* b = checkBuffer(L, 1, "string");
    const double len = luaL_optnumber(L, 3, static_cast<lua_Number>(b->size));
    // The negated test also catches NaN.
    if (!(len >= 0)) return luaL_error(L, "buffer string: negative length");
    // Any length beyond the buffer is refused by the range check; b->size + 1 stands for it.
    const std::size_t n =
        len < static_cast<double>(b->size) + 1 ? static_cast<std::size_t>(len) : b->size + 1;
    // In a buffer of 10 bytes a length of 50 has become 11, which no offset can satisfy.
    const std::size_t off = checkRange(L, b, 2, n, "string");
    // Lua copies the bytes with their length, so zeros inside are kept and later writes to the
    // buffer do not change the string.
    lua_pushlstring(L, reinterpret_cast<const char*>(b->bytes() + off), n);
    return 1;
}

} // namespace

Buffer* toBuffer(lua_State* L, int index) {
    // Light userdata has a type of its own, so a bare pointer is refused here.
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    const std::size_t len = lua_objlen(L, index);
    // The length test comes first, so a userdata too small for a header is never read as one.
    // lua_getmetatable pushes nothing when it returns 0, so the early return leaves the stack as
    // it was.
    if (len < sizeof(Buffer) || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, kBufferType);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    auto* b = static_cast<Buffer*>(lua_touserdata(L, index));
    // `same` is tested first, so the header of a foreign userdata is not read.
    if (!same || b->magic != magic() || b->size != len - sizeof(Buffer)) return nullptr;
    return b;
}

void openBuffer(lua_State* L) {
    static const luaL_Reg methods[] = {{"get", bufferGet},   {"set", bufferSet},
                                       {"fill", bufferFill}, {"string", bufferString},
                                       {"len", bufferLen},   {nullptr, nullptr}};
    // Leaves the metatable on top of the caller's table until the pop below; the -2 indexes up to
    // there mean the metatable.
    luaL_newmetatable(L, kBufferType);
    lua_pushcfunction(L, bufferLen);
    lua_setfield(L, -2, "__len");
    // getmetatable(b) gives this name instead of the table, so scripts cannot reach it.
    lua_pushstring(L, kBufferType);
    lua_setfield(L, -2, "__metatable");
    lua_newtable(L);
    // With a null library name the methods go into the table on top, which then becomes __index.
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    // Brings the caller's table back to the top, so the constructor is stored there as "buffer".
    lua_pop(L, 1);
    lua_pushcfunction(L, bufferNew);
    lua_setfield(L, -2, "buffer");
}

} // namespace cvxhost
