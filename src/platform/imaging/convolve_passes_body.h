// The convolution passes, written once for the vectoriser: values are processed in blocks of
// four vectors of eight floats (four independent sums, so the adds overlap), each value by
// the same sequence of operations as the one-value tail. Included by convolve_passes.cpp (the
// compiler's baseline) and convolve_passes_avx2.cpp (compiled for AVX2) inside a namespace of
// their own, after the includes: the including file decides the instruction set. No fused
// multiply-add and no reordered sums, so every form gives the same bits. No includes here.

namespace {

using v8f = float __attribute__((vector_size(32)));
using v8i = int32_t __attribute__((vector_size(32)));
using v16u8 = uint8_t __attribute__((vector_size(16)));
using v32u8 = uint8_t __attribute__((vector_size(32)));
using v2u64 = uint64_t __attribute__((vector_size(16)));

constexpr std::size_t kLanes = 8, kBlock = 4;

#ifndef CVX_CONVOLVE_BYTE_LANES
// Eight bytes widened to 32-bit lanes with a byte shuffle (the compiler keeps it in vector
// registers, where a plain conversion is split into single bytes).
[[gnu::always_inline]] inline v8i loadBytes(const uint8_t* p) noexcept {
    uint64_t u;
    std::memcpy(&u, p, sizeof u);
    const v2u64 packed = {u, 0};
    const v16u8 b = (v16u8)packed, z = {};
    const v32u8 wide =
        __builtin_shufflevector(b, z, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3, 16, 16, 16, 4,
                                16, 16, 16, 5, 16, 16, 16, 6, 16, 16, 16, 7, 16, 16, 16);
    return (v8i)wide;
}

// The low bytes of eight 32-bit lanes (each 0..255) stored to p.
[[gnu::always_inline]] inline void storeBytes(uint8_t* p, v8i v) noexcept {
    const v32u8 b = (v32u8)v;
    const v16u8 low =
        __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    std::memcpy(p, &low, 8);
}

// 90 v + (9 v - sum) x strength as v x (90 + 9 strength) - sum x strength, for v, sum and
// the two factors below 2^15.
[[gnu::always_inline]] inline v8i sharpenNumerator(v8i v, v8i sum, int32_t centreWeight,
                                                   int32_t strength) noexcept {
    return v * centreWeight - sum * strength;
}

// u x 23302 for u below 2^15.
[[gnu::always_inline]] inline v8i timesReciprocal90(v8i u) noexcept {
    return u * 23302;
}
#endif // otherwise the including file defines these

[[gnu::always_inline]] inline v8f loadFloats(const float* p) noexcept {
    v8f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum of two 8-bit values is exact in float, so adding before the conversion gives the
// bits of adding the converted values.
void column(const uint8_t* const* rows, const float* kc, int32_t k, std::size_t n,
            float* out) noexcept {
    const uint8_t* centre = rows[k];
    std::size_t i = 0;
    for (; i + kLanes * kBlock <= n; i += kLanes * kBlock) {
        v8f acc[kBlock];
        for (std::size_t b = 0; b < kBlock; ++b)
            acc[b] = kc[0] * __builtin_convertvector(loadBytes(centre + i + b * kLanes), v8f);
        for (int32_t t = 1; t <= k; ++t) {
            const uint8_t* up = rows[k - t] + i;
            const uint8_t* down = rows[k + t] + i;
            const float kt = kc[t];
            for (std::size_t b = 0; b < kBlock; ++b)
                acc[b] += kt * __builtin_convertvector(
                                   loadBytes(up + b * kLanes) + loadBytes(down + b * kLanes), v8f);
        }
        std::memcpy(out + i, acc, sizeof acc);
    }
    for (; i < n; ++i) {
        float v = kc[0] * static_cast<float>(centre[i]);
        for (int32_t t = 1; t <= k; ++t)
            v += kc[t] * static_cast<float>(rows[k - t][i] + rows[k + t][i]);
        out[i] = v;
    }
}

inline uint8_t roundClamp(float v) noexcept {
    v += 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

void rowRound(const float* mid, const float* kc, int32_t k, int32_t step, std::size_t n,
              uint8_t* dst) noexcept {
    std::size_t i = 0;
    for (; i + kLanes * kBlock <= n; i += kLanes * kBlock) {
        v8f acc[kBlock];
        for (std::size_t b = 0; b < kBlock; ++b)
            acc[b] = kc[0] * loadFloats(mid + i + b * kLanes);
        for (int32_t t = 1; t <= k; ++t) {
            const float* l = mid + i - static_cast<std::ptrdiff_t>(t) * step;
            const float* r = mid + i + static_cast<std::ptrdiff_t>(t) * step;
            const float kt = kc[t];
            for (std::size_t b = 0; b < kBlock; ++b)
                acc[b] += kt * (loadFloats(l + b * kLanes) + loadFloats(r + b * kLanes));
        }
        for (std::size_t b = 0; b < kBlock; ++b) {
            v8f v = acc[b] + 0.5f;
            v = v > 0.0f ? v : 0.0f;
            v = v < 255.0f ? v : 255.0f;
            storeBytes(dst + i + b * kLanes, __builtin_convertvector(v, v8i));
        }
    }
    for (; i < n; ++i) {
        float v = kc[0] * mid[i];
        for (int32_t t = 1; t <= k; ++t)
            v += kc[t] * (mid[i - static_cast<std::ptrdiff_t>(t) * step] +
                          mid[i + static_cast<std::ptrdiff_t>(t) * step]);
        dst[i] = roundClamp(v);
    }
}

// (num + 45) / 90 for num clamped to 0..22950 (where the quotient reaches 255) as
// (u x 23302) >> 21 with u = num + 45 <= 22995: the multiplier's excess over 2^21 / 90 adds
// less than 1/256 to any quotient, too little to change its integer part.
inline int32_t sharpenValue(int32_t v, int32_t sum, int32_t strength) noexcept {
    int32_t num = 90 * v + (9 * v - sum) * strength;
    num = num > 0 ? num : 0;
    num = num < 22950 ? num : 22950;
    return ((num + 45) * 23302) >> 21;
}

void sharpenRow(const uint8_t* up, const uint8_t* centre, const uint8_t* down, int32_t step,
                std::size_t n, int32_t strength, int32_t* scratch, uint8_t* dst) noexcept {
    int32_t* col = scratch + step;
    // 90 v + (9 v - sum) x strength, with one product fewer.
    const int32_t centreWeight = 90 + 9 * strength;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const v8i c = loadBytes(up + i) + loadBytes(centre + i) + loadBytes(down + i);
        std::memcpy(col + i, &c, sizeof c);
    }
    for (; i < n; ++i)
        col[i] = up[i] + centre[i] + down[i];
    for (int32_t c = 0; c < step; ++c) {
        col[c - step] = col[c];
        col[n + c] = col[n - step + c];
    }
    i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        v8i l, m, r;
        std::memcpy(&l, col + i - step, sizeof l);
        std::memcpy(&m, col + i, sizeof m);
        std::memcpy(&r, col + i + step, sizeof r);
        const v8i v = loadBytes(centre + i);
        v8i num = sharpenNumerator(v, l + m + r, centreWeight, strength);
        num = num > 0 ? num : 0;
        num = num < 22950 ? num : 22950;
        storeBytes(dst + i, timesReciprocal90(num + 45) >> 21);
    }
    for (; i < n; ++i)
        dst[i] = static_cast<uint8_t>(
            sharpenValue(centre[i], col[i - step] + col[i] + col[i + step], strength));
}

} // namespace

const ConvolvePasses& passes() noexcept {
    static constexpr ConvolvePasses kPasses{column, rowRound, sharpenRow};
    return kPasses;
}
