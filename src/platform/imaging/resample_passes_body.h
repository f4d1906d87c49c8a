// The resampler's passes, written once for the vectoriser: four-channel pixels are one vector
// of four floats, and rows are processed in chunks with fixed trip counts. Included by
// resample_passes.cpp (the compiler's baseline) and resample_passes_avx2.cpp (compiled for
// AVX2) inside a namespace of their own, after the includes: the including file decides the
// instruction set. No fused multiply-add and no reordered sums, so every form gives the same
// bits. No includes here.
//
// Besides plain 8- and 16-bit channels, the passes read and write "high-byte" pixels: four
// 16-bit channels whose high bytes carry 8-bit values (the engine's layers). They compute
// exactly what the 8-bit passes compute on those high bytes, and write each result v as
// v << 8, so a layer resamples without an 8-bit copy on either side.

namespace {

using v4f = float __attribute__((vector_size(16)));

template <class T> inline float load1(const uint8_t* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return static_cast<float>(v);
}

using v4si = int32_t __attribute__((vector_size(16)));
using v16u8 = uint8_t __attribute__((vector_size(16)));
using v8u16 = uint16_t __attribute__((vector_size(16)));

using v8f = float __attribute__((vector_size(32)));
using v8si = int32_t __attribute__((vector_size(32)));

// Eight bytes from `p` in the low half of a vector whose high half is zero.
inline v16u8 low64(const uint8_t* p) noexcept {
    uint64_t u;
    std::memcpy(&u, p, sizeof(u));
    using v2u64 = uint64_t __attribute__((vector_size(16)));
    const v2u64 packed = {u, 0};
    return (v16u8)packed;
}

// Four channels widened to floats with byte shuffles (one zero-extend and one convert on
// any x86-64), reading exactly one pixel; kHigh takes the high bytes of 16-bit channels.
template <class T, bool kHigh = false> inline v4f load4(const uint8_t* p) noexcept {
    if constexpr (sizeof(T) == 1) {
        uint32_t u;
        std::memcpy(&u, p, sizeof(u));
        const v4si packed = {static_cast<int32_t>(u), 0, 0, 0};
        const v16u8 b = (v16u8)packed;
        const v16u8 z = {};
        const v16u8 wide = __builtin_shufflevector(b, z, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16,
                                                   16, 3, 16, 16, 16);
        return __builtin_convertvector((v4si)wide, v4f);
    } else {
        const v8u16 h = (v8u16)low64(p);
        const v8u16 z = {};
        const v8u16 wide = __builtin_shufflevector(h, z, 0, 8, 1, 8, 2, 8, 3, 8);
        if constexpr (kHigh) return __builtin_convertvector((v4si)wide >> 8, v4f);
        return __builtin_convertvector((v4si)wide, v4f);
    }
}

// Two neighbouring four-channel pixels widened to eight floats, as two load4 calls would
// (through a reference: a returned eight-float vector would depend on the instruction set).
template <class T, bool kHigh = false> inline void load8(const uint8_t* p, v8f& out) noexcept {
    if constexpr (sizeof(T) == 1) {
        const v16u8 b = low64(p);
        const v16u8 z = {};
        const v8u16 h = (v8u16)__builtin_shufflevector(b, z, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5,
                                                       16, 6, 16, 7, 16);
        out = __builtin_convertvector(__builtin_convertvector(h, v8si), v8f);
    } else {
        v8u16 h;
        std::memcpy(&h, p, sizeof(h));
        if constexpr (kHigh) h >>= 8;
        out = __builtin_convertvector(__builtin_convertvector(h, v8si), v8f);
    }
}

// One source row to `out` (dstWidth * C floats) through the plan's windows.
template <class T, int C, bool kHigh = false>
[[gnu::always_inline]] inline void horizontalBody(const uint8_t* row, const int32_t* start,
                                                  const float* w, int32_t taps, int32_t dstWidth,
                                                  float* out) noexcept {
    constexpr size_t kPx = C * sizeof(T);
    if constexpr (C == 4) {
        if (taps == 2) {
            // Two destination pixels at a time, each from its two neighbouring source
            // pixels in one eight-float vector: the products of a pixel's two taps lie in
            // the vector's halves, and adding the halves is the two-tap sum.
            int32_t x = 0;
            for (; x + 2 <= dstWidth; x += 2, w += 4, out += 8) {
                v8f a, b;
                load8<T, kHigh>(row + static_cast<size_t>(start[x]) * kPx, a);
                load8<T, kHigh>(row + static_cast<size_t>(start[x + 1]) * kPx, b);
                v4f w4;
                std::memcpy(&w4, w, sizeof(w4));
                const v8f wa = __builtin_shufflevector(w4, w4, 0, 0, 0, 0, 1, 1, 1, 1);
                const v8f wb = __builtin_shufflevector(w4, w4, 2, 2, 2, 2, 3, 3, 3, 3);
                const v8f pa = wa * a, pb = wb * b;
                const v8f lo = __builtin_shufflevector(pa, pb, 0, 1, 2, 3, 8, 9, 10, 11);
                const v8f hi = __builtin_shufflevector(pa, pb, 4, 5, 6, 7, 12, 13, 14, 15);
                const v8f sum = lo + hi;
                std::memcpy(out, &sum, sizeof(sum));
            }
            for (; x < dstWidth; ++x, w += 2, out += 4) {
                const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
                const v4f a = w[0] * load4<T, kHigh>(s) + w[1] * load4<T, kHigh>(s + kPx);
                std::memcpy(out, &a, sizeof(a));
            }
            return;
        }
        for (int32_t x = 0; x < dstWidth; ++x, w += taps, out += 4) {
            const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
            v4f a = w[0] * load4<T, kHigh>(s);
            for (int32_t t = 1; t < taps; ++t)
                a += w[t] * load4<T, kHigh>(s + static_cast<size_t>(t) * kPx);
            std::memcpy(out, &a, sizeof(a));
        }
    } else {
        for (int32_t x = 0; x < dstWidth; ++x, w += taps, out += C) {
            const uint8_t* s = row + static_cast<size_t>(start[x]) * kPx;
            float a[C] = {};
            for (int32_t t = 0; t < taps; ++t)
                for (int c = 0; c < C; ++c)
                    a[c] += w[t] * load1<T>(s + static_cast<size_t>(t) * kPx + c * sizeof(T));
            for (int c = 0; c < C; ++c)
                out[c] = a[c];
        }
    }
}

// A float channel value rounded half up and clamped to the range of T.
// Truncating v + 0.5 equals rounding half up wherever the clamp keeps the value. The clamp
// is two plain bounds, which vectorise as one minimum and one maximum.
template <int32_t kMax> inline int32_t roundClampInt(float v) noexcept {
    int32_t i = static_cast<int32_t>(v + 0.5f);
    i = i < 0 ? 0 : i;
    i = i > kMax ? kMax : i;
    return i;
}
template <class T> inline T roundClamp(float v) noexcept {
    return static_cast<T>(roundClampInt<static_cast<int32_t>(static_cast<T>(~T{0}))>(v));
}

// The 16-bit channel of a high-byte pixel that carries v rounded to 8 bits.
inline uint16_t roundHigh(float v) noexcept {
    return static_cast<uint16_t>(roundClampInt<255>(v) << 8);
}

// A 16-bit store at any alignment.
using u16Unaligned = uint16_t __attribute__((aligned(1), may_alias));

// Weighted sum of `taps` float rows of n values, rounded half up and clamped, into a
// destination row of T (of high-byte channels with kHigh). 8-bit rows are written directly;
// 16-bit rows go through an aligned chunk so that the destination may have any alignment.
template <class T, bool kHigh = false>
[[gnu::always_inline]] inline void verticalBody(const float* const* rows, const float* w,
                                                int32_t taps, size_t n, uint8_t* dst) noexcept {
    constexpr bool kBytes = sizeof(T) == 1;
    if (kBytes && taps == 2) {
        const float *r0 = rows[0], *r1 = rows[1];
        const float w0 = w[0], w1 = w[1];
        for (size_t k = 0; k < n; ++k)
            dst[k] = roundClamp<uint8_t>(w0 * r0[k] + w1 * r1[k]);
        return;
    }
    if (kHigh && taps == 2) {
        const float *r0 = rows[0], *r1 = rows[1];
        const float w0 = w[0], w1 = w[1];
        auto* d = reinterpret_cast<u16Unaligned*>(dst);
        for (size_t k = 0; k < n; ++k)
            d[k] = roundHigh(w0 * r0[k] + w1 * r1[k]);
        return;
    }
    constexpr size_t kChunk = 256;
    float acc[kChunk];
    T out[kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        const size_t m = n - base < kChunk ? n - base : kChunk;
        const float* r0 = rows[0] + base;
        const float w0 = w[0];
        for (size_t k = 0; k < m; ++k)
            acc[k] = w0 * r0[k];
        for (int32_t t = 1; t < taps; ++t) {
            const float* rt = rows[t] + base;
            const float wt = w[t];
            for (size_t k = 0; k < m; ++k)
                acc[k] += wt * rt[k];
        }
        if constexpr (kHigh) {
            auto* d = reinterpret_cast<u16Unaligned*>(dst) + base;
            for (size_t k = 0; k < m; ++k)
                d[k] = roundHigh(acc[k]);
        } else if constexpr (kBytes) {
            uint8_t* d = dst + base;
            for (size_t k = 0; k < m; ++k)
                d[k] = roundClamp<uint8_t>(acc[k]);
        } else {
            for (size_t k = 0; k < m; ++k)
                out[k] = roundClamp<T>(acc[k]);
            std::memcpy(dst + base * sizeof(T), out, m * sizeof(T));
        }
    }
}

#define CVX_HORIZONTAL(name, T, C)                                                                 \
    void name(const uint8_t* row, const int32_t* start, const float* w, int32_t taps,              \
              int32_t dstWidth, float* out) noexcept {                                             \
        horizontalBody<T, C>(row, start, w, taps, dstWidth, out);                                  \
    }
CVX_HORIZONTAL(horizontal8x1, uint8_t, 1)
CVX_HORIZONTAL(horizontal8x3, uint8_t, 3)
CVX_HORIZONTAL(horizontal8x4, uint8_t, 4)
CVX_HORIZONTAL(horizontal16x1, uint16_t, 1)
CVX_HORIZONTAL(horizontal16x4, uint16_t, 4)
#undef CVX_HORIZONTAL
void horizontalHigh(const uint8_t* row, const int32_t* start, const float* w, int32_t taps,
                    int32_t dstWidth, float* out) noexcept {
    horizontalBody<uint16_t, 4, true>(row, start, w, taps, dstWidth, out);
}

void vertical8(const float* const* rows, const float* w, int32_t taps, size_t n,
               uint8_t* dst) noexcept {
    verticalBody<uint8_t>(rows, w, taps, n, dst);
}
void vertical16(const float* const* rows, const float* w, int32_t taps, size_t n,
                uint8_t* dst) noexcept {
    verticalBody<uint16_t>(rows, w, taps, n, dst);
}
void verticalHigh(const float* const* rows, const float* w, int32_t taps, size_t n,
                  uint8_t* dst) noexcept {
    verticalBody<uint16_t, true>(rows, w, taps, n, dst);
}

// ---- Columns first ----
//
// When the width shrinks a lot, filtering source rows horizontally costs more than
// summing them vertically first: rows are widened to floats once each, combined into one
// float row per destination row, and that row is filtered horizontally with rounding.

template <class T, bool kHigh = false>
[[gnu::always_inline]] inline void widenBody(const uint8_t* row, size_t n, float* out) noexcept {
    for (size_t k = 0; k < n; ++k) {
        if constexpr (kHigh) {
            uint16_t v;
            std::memcpy(&v, row + k * 2, 2);
            out[k] = static_cast<float>(v >> 8);
        } else {
            out[k] = load1<T>(row + k * sizeof(T));
        }
    }
}

[[gnu::always_inline]] inline void accumulateBody(const float* const* rows, const float* w,
                                                  int32_t taps, size_t n, float* out) noexcept {
    const float* r0 = rows[0];
    const float w0 = w[0];
    for (size_t k = 0; k < n; ++k)
        out[k] = w0 * r0[k];
    for (int32_t t = 1; t < taps; ++t) {
        const float* rt = rows[t];
        const float wt = w[t];
        for (size_t k = 0; k < n; ++k)
            out[k] += wt * rt[k];
    }
}

template <class T, int C, bool kHigh = false>
[[gnu::always_inline]] inline void horizontalRoundBody(const float* row, const int32_t* start,
                                                       const float* w, int32_t taps,
                                                       int32_t dstWidth, uint8_t* dst) noexcept {
    for (int32_t x = 0; x < dstWidth; ++x, w += taps, dst += C * sizeof(T)) {
        const float* s = row + static_cast<size_t>(start[x]) * C;
        T out[C];
        if constexpr (C == 4) {
            v4f a;
            std::memcpy(&a, s, sizeof(a));
            a *= w[0];
            for (int32_t t = 1; t < taps; ++t) {
                v4f b;
                std::memcpy(&b, s + static_cast<size_t>(t) * 4, sizeof(b));
                a += w[t] * b;
            }
            for (int c = 0; c < 4; ++c)
                out[c] = kHigh ? static_cast<T>(roundHigh(a[c])) : roundClamp<T>(a[c]);
        } else {
            float a[C] = {};
            for (int32_t t = 0; t < taps; ++t)
                for (int c = 0; c < C; ++c)
                    a[c] += w[t] * s[static_cast<size_t>(t) * C + c];
            for (int c = 0; c < C; ++c)
                out[c] = roundClamp<T>(a[c]);
        }
        std::memcpy(dst, out, sizeof(out));
    }
}

void widen8(const uint8_t* row, size_t n, float* out) noexcept {
    widenBody<uint8_t>(row, n, out);
}
void widen16(const uint8_t* row, size_t n, float* out) noexcept {
    widenBody<uint16_t>(row, n, out);
}
void widenHigh(const uint8_t* row, size_t n, float* out) noexcept {
    widenBody<uint16_t, true>(row, n, out);
}
void accumulateRows(const float* const* rows, const float* w, int32_t taps, size_t n,
                    float* out) noexcept {
    accumulateBody(rows, w, taps, n, out);
}

#define CVX_HORIZONTAL_ROUND(name, T, C)                                                           \
    void name(const float* row, const int32_t* start, const float* w, int32_t taps,                \
              int32_t dstWidth, uint8_t* dst) noexcept {                                           \
        horizontalRoundBody<T, C>(row, start, w, taps, dstWidth, dst);                             \
    }
CVX_HORIZONTAL_ROUND(horizontalRound8x1, uint8_t, 1)
CVX_HORIZONTAL_ROUND(horizontalRound8x3, uint8_t, 3)
CVX_HORIZONTAL_ROUND(horizontalRound8x4, uint8_t, 4)
CVX_HORIZONTAL_ROUND(horizontalRound16x1, uint16_t, 1)
CVX_HORIZONTAL_ROUND(horizontalRound16x4, uint16_t, 4)
#undef CVX_HORIZONTAL_ROUND
void horizontalRoundHigh(const float* row, const int32_t* start, const float* w, int32_t taps,
                         int32_t dstWidth, uint8_t* dst) noexcept {
    horizontalRoundBody<uint16_t, 4, true>(row, start, w, taps, dstWidth, dst);
}

} // namespace

const ResamplePasses* highBytePassesTable() noexcept {
    static const ResamplePasses k{4,         horizontalHigh, verticalHigh,
                                  widenHigh, accumulateRows, horizontalRoundHigh};
    return &k;
}

const ResamplePasses* passesTable(int32_t bpp) noexcept {
    static const ResamplePasses k1{1,      horizontal8x1,  vertical8,
                                   widen8, accumulateRows, horizontalRound8x1};
    static const ResamplePasses k2{1,       horizontal16x1, vertical16,
                                   widen16, accumulateRows, horizontalRound16x1};
    static const ResamplePasses k3{3,      horizontal8x3,  vertical8,
                                   widen8, accumulateRows, horizontalRound8x3};
    static const ResamplePasses k4{4,      horizontal8x4,  vertical8,
                                   widen8, accumulateRows, horizontalRound8x4};
    static const ResamplePasses k8{4,       horizontal16x4, vertical16,
                                   widen16, accumulateRows, horizontalRound16x4};
    switch (bpp) {
    case 1:
        return &k1;
    case 2:
        return &k2;
    case 3:
        return &k3;
    case 4:
        return &k4;
    case 8:
        return &k8;
    default:
        return nullptr;
    }
}
