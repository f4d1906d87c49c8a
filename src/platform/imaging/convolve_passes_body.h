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
#endif // otherwise the including file defines loadBytes and storeBytes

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

} // namespace

const ConvolvePasses& passes() noexcept {
    static constexpr ConvolvePasses kPasses{column, rowRound};
    return kPasses;
}
