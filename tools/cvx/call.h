// One Lua call of a corvex export: argument conversion with named errors, the buffer size
// check of every pointer argument, and the helpers the size rules are written with. The
// generated table (cvx_exports.h) uses these for every export.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "buffer.h"
#include "corvex/corvex.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace cvxhost {

// Wide enough for any product of three 32-bit values: size rules never overflow.
using Big = __int128;

enum class Kind { Int, Uint, Number, String, In, Out, Nil, Handle };

struct Param {
    const char* name;
    const char* type; // as written in corvex.h
    Kind kind;
    const char* rule; // the size rule's description, for pointers
};

struct Export {
    const char* name; // without CVX_
    lua_CFunction fn;
    const char* result;
    const Param* params;
    int count;
    const char* doc;
    const char* section;
};

// An integer argument as a rule sees it: its value and its position (for messages).
struct Arg {
    Big value;
    int index;
    operator Big() const { return value; }
};

// What a pointer argument needs: `bytes`, and, when `stride` names an argument, that this
// argument is at least `minStride`.
struct Need {
    Big bytes = 0;
    int stride = 0;
    Big minStride = 0;
};

inline Need bytes(Big n) {
    return {n > 0 ? n : 0};
}
inline Need packed(Big w, Big h, Big bpp) {
    return {w > 0 && h > 0 ? w * h * bpp : 0};
}
inline Need rows(Arg stride, Big h, Big rowBytes) {
    if (h <= 0) return {};
    return {stride.value * h, stride.index, rowBytes};
}
inline Need rect(Big x, Big y, Big w, Big h, Big rowLength, Big bpp) {
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > rowLength) return {};
    return {(y + h) * rowLength * bpp};
}

class Call {
  public:
    // The most parameters an export takes (CVX_IPLImageProcess: 21).
    static constexpr int kMaxParams = 21;

    Call(lua_State* L, const char* fn, const Param* params, int count)
        : L_(L), fn_(fn), params_(params) {
        const int given = lua_gettop(L);
        if (given > count)
            fail("%s: takes %d argument%s, got %d", fn, count, count == 1 ? "" : "s", given);
    }

    int32_t int32(int i) { return static_cast<int32_t>(integer(i, -2147483648.0, 2147483647.0)); }
    uint32_t uint32(int i) { return static_cast<uint32_t>(integer(i, 0, 4294967295.0)); }

    float real(int i) {
        present(i);
        const double v = lua_tonumber(L_, i);
        if (lua_type(L_, i) != LUA_TNUMBER || !(std::fabs(v) <= FLT_MAX))
            wrong(i, "a finite number within the float range");
        return static_cast<float>(v);
    }

    const char* text(int i) {
        present(i);
        if (lua_isnil(L_, i)) return nullptr;
        if (lua_type(L_, i) != LUA_TSTRING) wrong(i, "a string or nil");
        return lua_tostring(L_, i);
    }

    // Read-only bytes: a buffer, or a Lua string (its bytes, without the terminator).
    const uint8_t* input(int i, bool nullable = false) {
        present(i);
        if (nullable && lua_isnil(L_, i)) {
            null_[i] = true;
            return nullptr;
        }
        if (lua_type(L_, i) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L_, i, &n);
            size_[i] = n;
            return reinterpret_cast<const uint8_t*>(s);
        }
        Buffer* b = toBuffer(L_, i);
        if (!b) wrong(i, nullable ? "a cvx.buffer, a string or nil" : "a cvx.buffer or a string");
        size_[i] = b->size;
        return b->bytes();
    }

    uint8_t* output(int i, bool nullable = false) {
        present(i);
        if (nullable && lua_isnil(L_, i)) {
            null_[i] = true;
            return nullptr;
        }
        Buffer* b = toBuffer(L_, i);
        if (!b) wrong(i, nullable ? "a cvx.buffer or nil" : "a cvx.buffer");
        size_[i] = b->size;
        return b->bytes();
    }

    void* none(int i) {
        present(i);
        if (!lua_isnil(L_, i)) wrong(i, "nil (an owner handle this host does not use)");
        return nullptr;
    }

    // A pointer whose value is an id the library never dereferences: nil or an integer.
    void* handle(int i) {
        present(i);
        if (lua_isnil(L_, i)) return nullptr;
        return reinterpret_cast<void*>(static_cast<uintptr_t>(integer(i, 0, 4294967295.0)));
    }

    Arg arg(int i) const { return {value_[i], i}; }
    static Big info(int32_t item) { return CVX_GetImageInfo(item); }

    // Refuses the call when pointer argument i is smaller than its rule needs.
    void need(int i, const Need& n) {
        if (null_[i]) return; // NULL where the library accepts it: nothing is touched
        if (n.stride && value_[n.stride] < n.minStride)
            fail("%s: argument %d (%s) must be at least %lld for argument %d (%s: %s), got %lld",
                 fn_, n.stride, params_[n.stride - 1].name, clip(n.minStride), i,
                 params_[i - 1].name, params_[i - 1].rule, clip(value_[n.stride]));
        if (static_cast<Big>(size_[i]) < n.bytes)
            fail("%s: argument %d (%s) needs %lld bytes (%s), got %lld", fn_, i,
                 params_[i - 1].name, clip(n.bytes), params_[i - 1].rule,
                 clip(static_cast<Big>(size_[i])));
    }

    int done() { return 0; }
    template <class R> int result(R r) {
        if constexpr (std::is_same_v<R, const char*>) {
            if (r)
                lua_pushstring(L_, r);
            else
                lua_pushnil(L_);
        } else if constexpr (std::is_pointer_v<R>) {
            // A handle for comparing with nil; it is never accepted where a buffer goes.
            if (r)
                lua_pushlightuserdata(L_, r);
            else
                lua_pushnil(L_);
        } else {
            lua_pushnumber(L_, static_cast<lua_Number>(r));
        }
        return 1;
    }

  private:
    static long long clip(Big v) {
        const Big top = static_cast<Big>(INT64_MAX);
        return static_cast<long long>(v > top ? top : v < -top ? -top : v);
    }

    [[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char message[512];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(message, sizeof message, format, ap);
        va_end(ap);
        lua_pushstring(L_, message);
        lua_error(L_);
        __builtin_unreachable();
    }

    void present(int i) {
        if (lua_isnone(L_, i)) fail("%s: missing argument %d (%s)", fn_, i, params_[i - 1].name);
    }

    // "got" names the type, or the value for a number.
    [[noreturn]] void wrong(int i, const char* expected) {
        if (lua_type(L_, i) == LUA_TNUMBER)
            fail("%s: argument %d (%s) must be %s, got %.17g", fn_, i, params_[i - 1].name,
                 expected, lua_tonumber(L_, i));
        fail("%s: argument %d (%s) must be %s, got %s", fn_, i, params_[i - 1].name, expected,
             luaL_typename(L_, i));
    }

    // Compared as a number before it is converted, so no value converts out of range.
    double integer(int i, double lo, double hi) {
        present(i);
        const double v = lua_type(L_, i) == LUA_TNUMBER ? lua_tonumber(L_, i) : NAN;
        if (!(v == std::floor(v) && v >= lo && v <= hi)) {
            char expected[80];
            std::snprintf(expected, sizeof expected, "an integer in [%.0f, %.0f]", lo, hi);
            wrong(i, expected);
        }
        value_[i] = static_cast<Big>(v);
        return v;
    }

    lua_State* L_;
    const char* fn_;
    const Param* params_;
    Big value_[kMaxParams + 1] = {};
    std::size_t size_[kMaxParams + 1] = {};
    bool null_[kMaxParams + 1] = {};
};

// Render draws the rectangle clipped to the picture, zoomed (enlarged by SX / SY when
// SX > SY, reduced by SY otherwise) and limited to the view size.
inline Need display(Arg stride, Big x, Big y, Big w, Big h) {
    const Big pw = Call::info(CVX_INFO_WIDTH), ph = Call::info(CVX_INFO_HEIGHT);
    const Big sx = Call::info(CVX_INFO_SCALE_X), sy = Call::info(CVX_INFO_SCALE_Y);
    const Big x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    if (x0 + w > pw) w = pw - x0;
    if (y0 + h > ph) h = ph - y0;
    const Big up = sx > sy ? sx : 1, down = sx < sy ? sy : 1;
    if (up < 1 || down < 1) return {};
    Big cols = w * up / down, rowsDrawn = h * up / down;
    const Big vw = Call::info(CVX_INFO_VIEW_WIDTH), vh = Call::info(CVX_INFO_VIEW_HEIGHT);
    if (cols > vw) cols = vw;
    if (rowsDrawn > vh) rowsDrawn = vh;
    if (cols <= 0 || rowsDrawn <= 0) return {};
    return {stride.value * rowsDrawn, stride.index, cols * 3};
}

} // namespace cvxhost
