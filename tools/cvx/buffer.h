// The cvx.buffer userdata: a byte block a script passes where the interface takes a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace cvxhost {

// Header of every buffer; the bytes follow it. A value is a buffer only when its metatable is
// the one registered under kBufferType, its userdata is exactly header plus size bytes long,
// and its magic matches: a metatable moved onto another userdata is not enough.
struct Buffer {
    uint64_t magic;
    std::size_t size;
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

inline constexpr const char* kBufferType = "cvx.buffer";

Buffer* toBuffer(lua_State* L, int index); // nullptr when the value is not a buffer
void openBuffer(lua_State* L);             // registers cvx.buffer in the table on top

} // namespace cvxhost
