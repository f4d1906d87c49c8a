// Conversions between Lua values and the C types of the corvex interface, derived from
// each function's type, and the cvx.buffer userdata that stands in for host buffers.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace cvxhost {

inline constexpr const char* kBufferType = "cvx.buffer";

struct Buffer {
    std::size_t size;
    // bytes follow the header
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

Buffer* checkBuffer(lua_State* L, int index);
Buffer* toBuffer(lua_State* L, int index); // nullptr when not a buffer
void openBuffer(lua_State* L);             // registers cvx.buffer in the table on top

// Argument i of function `fn` as a T, or a Lua error naming both.
template <class T> T getArg(lua_State* L, int i, const char* fn) {
    if constexpr (std::is_same_v<T, const char*>) {
        if (lua_isnil(L, i) || lua_isnone(L, i)) return nullptr;
        if (lua_type(L, i) != LUA_TSTRING)
            luaL_error(L, "%s: argument %d must be a string or nil", fn, i);
        return lua_tostring(L, i);
    } else if constexpr (std::is_pointer_v<T>) {
        if (lua_isnil(L, i) || lua_isnone(L, i)) return nullptr;
        Buffer* b = toBuffer(L, i);
        if (!b) luaL_error(L, "%s: argument %d must be a cvx.buffer or nil", fn, i);
        return reinterpret_cast<T>(b->bytes());
    } else if constexpr (std::is_floating_point_v<T>) {
        if (lua_type(L, i) != LUA_TNUMBER) luaL_error(L, "%s: argument %d must be a number", fn, i);
        return static_cast<T>(lua_tonumber(L, i));
    } else {
        static_assert(std::is_integral_v<T>);
        const double lo = static_cast<double>(std::numeric_limits<T>::min());
        const double hi = static_cast<double>(std::numeric_limits<T>::max());
        const double v = lua_type(L, i) == LUA_TNUMBER ? lua_tonumber(L, i) : NAN;
        if (!(v == std::floor(v) && v >= lo && v <= hi))
            luaL_error(L, "%s: argument %d must be an integer in [%f, %f]", fn, i, lo, hi);
        return static_cast<T>(v);
    }
}

template <class T> void pushResult(lua_State* L, T v) {
    if constexpr (std::is_same_v<T, const char*>) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    } else if constexpr (std::is_pointer_v<T>) {
        if (v)
            lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(v)));
        else
            lua_pushnil(L);
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(v)); // integers and floats alike
    }
}

template <class Fn> struct Caller;

template <class R, class... A> struct Caller<R (*)(A...) noexcept> {
    static constexpr std::size_t arity = sizeof...(A);
    template <auto F, std::size_t... I>
    static int run(lua_State* L, [[maybe_unused]] const char* name, std::index_sequence<I...>) {
        // Braced initialisation evaluates the arguments left to right.
        std::tuple<A...> args{getArg<A>(L, static_cast<int>(I) + 1, name)...};
        if constexpr (std::is_void_v<R>) {
            std::apply(F, args);
            return 0;
        } else {
            pushResult<R>(L, std::apply(F, args));
            return 1;
        }
    }
};

// The Lua function for C function F; its name is the closure's upvalue.
template <auto F> int thunk(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    using C = Caller<decltype(F)>;
    return C::template run<F>(L, name, std::make_index_sequence<C::arity>{});
}

struct Entry {
    const char* name;
    lua_CFunction fn;
};

} // namespace cvxhost
