#include "engine/compositing_fast.h"

#define CVX_MULTIVERSION __attribute__((target_clones("avx2", "default")))

namespace cvx::fast {
namespace {

inline uint16_t hi(uint16_t x, uint16_t y) noexcept {
    return static_cast<uint16_t>((static_cast<uint32_t>(x) * y) >> 16);
}
inline uint16_t lo(uint16_t x, uint16_t y) noexcept {
    return static_cast<uint16_t>(x * y);
}

// (((ia * b) >> 8) + ((a * c) >> 8)) >> 8 on 16-bit values.
inline uint16_t mix16(uint16_t ia, uint16_t b, uint16_t a, uint16_t c) noexcept {
    const uint16_t l1 = lo(ia, b) >> 8;
    const uint16_t l2 = lo(a, c) >> 8;
    return static_cast<uint16_t>(hi(ia, b) + hi(a, c) + ((l1 + l2) >> 8));
}

// (a * k) >> 8 for k in 0..256.
inline uint16_t scaled(uint16_t a, uint32_t k) noexcept {
    return k >= 256 ? a : hi(a, static_cast<uint16_t>(k << 8));
}

template <bool KeepAlpha>
inline void normalOverLoop(const uint16_t* src, uint16_t* dst, uint32_t k,
                           std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t* s = src + i * 4;
        uint16_t* d = dst + i * 4;
        const uint16_t a = scaled(s[3], k);
        const uint16_t ia = static_cast<uint16_t>(~a);
        const uint16_t da = d[3];
        const uint16_t t = hi(static_cast<uint16_t>(~da), a);
        const uint16_t it = static_cast<uint16_t>(~t);
        uint16_t out[3];
        for (int c = 0; c < 3; ++c) {
            const uint16_t sc = s[c], dc = d[c];
            const uint16_t mixed = mix16(it, dc, t, sc);
            const uint16_t base = da == 0 ? sc : (da == 65535 ? dc : mixed);
            out[c] = mix16(ia, base, a, sc);
        }
        d[0] = out[0];
        d[1] = out[1];
        d[2] = out[2];
        if (!KeepAlpha) {
            const uint32_t n = static_cast<uint32_t>(da) + t;
            d[3] = static_cast<uint16_t>(n > 65535 ? 65535 : n);
        }
    }
}

} // namespace

CVX_MULTIVERSION
void normalOver(const uint16_t* src, uint16_t* dst, uint32_t k, bool keepAlpha,
                std::size_t count) noexcept {
    keepAlpha ? normalOverLoop<true>(src, dst, k, count)
              : normalOverLoop<false>(src, dst, k, count);
}

CVX_MULTIVERSION
void normalOverOpaque(const uint16_t* __restrict src, uint32_t k, uint16_t* __restrict r,
                      uint16_t* __restrict g, uint16_t* __restrict b, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t* s = src + i * 4;
        const uint16_t a = scaled(s[3], k);
        const uint16_t ia = static_cast<uint16_t>(~a);
        r[i] = mix16(ia, r[i], a, s[0]);
        g[i] = mix16(ia, g[i], a, s[1]);
        b[i] = mix16(ia, b[i], a, s[2]);
    }
}

} // namespace cvx::fast
