// The arguments of a named image effect and the values derived from them, shared by every
// effect row.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cvx::imageops::effects {

// The host's arguments, as CVX_IPLImageProcess receives them (the reserved ones dropped).
struct EffectCall {
    const char* name = nullptr;
    int32_t number0 = 0;
    int32_t values[6] = {}; // value1 .. value6, in tenths
    int32_t number1 = 0, number2 = 0;
    int32_t flag1 = 0, flag2 = 0;
    int32_t red = 0, green = 0, blue = 0;
    const char* scriptPath = nullptr;
};

// A double truncated toward zero into int32, saturating at the ends of the range; NaN is 0.
constexpr int32_t toInt(double x) noexcept {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// The derived values every row reads.
struct EffectArgs {
    float p[7] = {}; // p[1] .. p[6]: value k x 0.1 in single precision
    int32_t n0 = 0, n1 = 0, n2 = 0;
    uint8_t f1 = 0, f2 = 0; // low bytes of the flags
    uint32_t colour = 0;    // red | green << 8 | blue << 16
    int32_t width = 0, height = 0, larger = 0, layer = 0;
    int32_t u1 = 1, u2 = 1; // density units, W x H / 1000 and / 10000, at least 1
    const char* scriptPath = nullptr;

    // P1 .. P6 as doubles, for the row formulas (computed in double from the floats).
    double P(int k) const noexcept { return static_cast<double>(p[k]); }
};

inline EffectArgs decode(const EffectCall& call, int32_t width, int32_t height,
                         int32_t layer) noexcept {
    EffectArgs a;
    for (int k = 0; k < 6; ++k)
        a.p[k + 1] = static_cast<float>(call.values[k]) * 0.1f;
    a.n0 = call.number0;
    a.n1 = call.number1;
    a.n2 = call.number2;
    a.f1 = static_cast<uint8_t>(call.flag1 & 0xFF);
    a.f2 = static_cast<uint8_t>(call.flag2 & 0xFF);
    a.colour = (static_cast<uint32_t>(call.red) & 0xFF) |
               (static_cast<uint32_t>(call.green) & 0xFF) << 8 |
               (static_cast<uint32_t>(call.blue) & 0xFF) << 16;
    a.width = width;
    a.height = height;
    a.larger = width > height ? width : height;
    a.layer = layer;
    const int64_t area = static_cast<int64_t>(width) * height;
    a.u1 = area / 1000 >= 1 ? static_cast<int32_t>(area / 1000) : 1;
    a.u2 = area / 10000 >= 1 ? static_cast<int32_t>(area / 10000) : 1;
    a.scriptPath = call.scriptPath;
    return a;
}

} // namespace cvx::imageops::effects
