// Vector bodies of the Normal-mode fast paths, written once over a vector type. Included by
// compositing_fast.cpp (portable, one pixel per "vector"), compositing_fast_sse2.cpp and
// compositing_fast_avx2.cpp after each defines `V`: a struct of 16-bit-lane operations
// (kPixels pixels of four channels per vector). No includes here:
// the including file decides the instruction set this code is compiled for.
//
// A source pixel of effective alpha 0 mixes as (65535 x B) >> 16 = B - 1 (0 stays 0): the
// bodies take that shortcut for whole vectors of such pixels.
//
// All steps are exact 16-bit operations: ((x >> 8) + (y >> 8)) >> 8 of two 32-bit products
// equals hi(x) + hi(y) + (((lo(x) >> 8) + (lo(y) >> 8)) >> 8) of their 16-bit halves.

namespace {

inline V::T mixV(V::T ia, V::T b, V::T a, V::T c) {
    const V::T low = V::srli8(V::add(V::srli8(V::mullo(ia, b)), V::srli8(V::mullo(a, c))));
    return V::add(V::add(V::mulhi(ia, b), V::mulhi(a, c)), low);
}

inline uint16_t hi16(uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x * y) >> 16);
}
inline uint16_t mix16(uint32_t ia, uint32_t b, uint32_t a, uint32_t c) {
    const uint32_t low =
        ((static_cast<uint16_t>(ia * b) >> 8) + (static_cast<uint16_t>(a * c) >> 8)) >> 8;
    return static_cast<uint16_t>(hi16(ia, b) + hi16(a, c) + low);
}
inline uint16_t scaled16(uint16_t a, uint32_t k) {
    return k >= 256 ? a : hi16(a, k << 8);
}

// Effective alpha of each pixel in all four of its lanes: (a * k) >> 8.
inline V::T effectiveAlpha(V::T s, uint32_t k) {
    const V::T a = V::broadcastAlpha(s);
    return k >= 256 ? a : V::mulhi(a, V::set1(static_cast<uint16_t>(k << 8)));
}

// The base colour of the Normal rule for source S of effective alpha A over destination D
// (T = (1 - DA) x A; isZero and isFull mark DA = 0 and DA = 65535): the source over a
// transparent destination and the destination over an opaque one; only destinations in
// between need the mix.
inline V::T overBase(V::T isZero, V::T isFull, V::T d, V::T s, V::T t) {
    if (V::all(isFull)) return d;
    if (V::all(isZero)) return s;
    return V::select(isZero, s, V::select(isFull, d, mixV(V::notv(t), d, t, s)));
}

// One pixel of one layer over one running colour, as the vector body computes it.
inline void overOpaquePixel(const uint16_t* s, uint32_t k, uint16_t* r) {
    const uint16_t a = scaled16(s[3], k);
    const uint16_t ia = static_cast<uint16_t>(~a);
    for (int c = 0; c < 3; ++c)
        r[c] = mix16(ia, r[c], a, s[c]);
}

// A vector of pixels, `stride` pixels apart where Strided.
template <bool Strided> inline V::T loadPixels(const uint16_t* p, std::size_t stride) {
    if constexpr (Strided)
        return V::gather(p, stride);
    else
        return V::load(p);
}

// One stack step over a vector of running colour. A source whose alpha lanes are all 0
// lowers the colour by one: what the mix gives for effective alpha 0, without the products.
template <bool Strided>
inline V::T stackStepV(const StackStep& st, std::size_t at, std::size_t stride, V::T r) {
    if (!st.src) return V::subs(r, V::set1(static_cast<uint16_t>(st.k)));
    const V::T s = loadPixels<Strided>(st.src + at, stride);
    if (V::alphaClear(s)) return V::subs(r, V::set1(1));
    const V::T a = effectiveAlpha(s, st.k);
    return mixV(V::notv(a), r, a, s);
}

// Pixels in a 64-byte cache line, and how far ahead of its reads the stack asks for the
// lines of each layer: the layers are read side by side, more streams than the processor's
// own prefetching follows well, so without it the arithmetic waits on memory.
constexpr std::size_t kLinePixels = 8;
constexpr std::uintptr_t kPrefetchBytes = 1024;

inline void prefetchAhead(const uint16_t* p) {
    // An address past the end of a block is only a hint: a prefetch never faults.
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + kPrefetchBytes));
}

// Vectors composited together: each vector's steps depend on each other, so several are
// kept in flight to hide the multiplies' latency, and each step's pointer and opacity are
// read once for all of them.
constexpr std::size_t kStackBlock = 4;

// The layers hold pixel i at i x stride x 4, `from` at i x fromStride x 4 (the stride, or 1
// where the colour starts in the packed running row), `run` at i x 4.
template <std::size_t B, bool Strided>
inline void stackBlock(const StackStep* steps, std::size_t n, const uint16_t* from,
                       std::size_t fromStride, uint16_t* run, std::size_t i, std::size_t stride) {
    constexpr std::size_t vectorLanes = V::kPixels * 4;
    const std::size_t at = i * stride * 4, next = vectorLanes * stride;
    V::T r[B];
    for (std::size_t b = 0; b < B; ++b) {
        const uint16_t* f = from + (i + b * V::kPixels) * fromStride * 4;
        r[b] = Strided && fromStride != 1 ? V::gather(f, fromStride) : V::load(f);
    }
    // One prefetch a line (the portable form's blocks are half a line: two); strided reads
    // touch a line or more a vector, and ask for each.
    constexpr std::size_t lineVectors = Strided ? 1 : kLinePixels / V::kPixels;
    for (std::size_t b = 0; b < B; b += lineVectors) {
        prefetchAhead(from + (i + b * V::kPixels) * fromStride * 4);
        for (std::size_t j = 0; j < n; ++j)
            if (steps[j].src) prefetchAhead(steps[j].src + at + b * next);
    }
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t b = 0; b < B; ++b)
            r[b] = stackStepV<Strided>(steps[j], at + b * next, stride, r[b]);
    for (std::size_t b = 0; b < B; ++b)
        V::store(run + i * 4 + b * vectorLanes, r[b]);
}

template <bool Strided>
void stackBody(const StackStep* steps, std::size_t n, const uint16_t* base, uint16_t* run,
               std::size_t count, std::size_t stride) {
    const uint16_t* from = base ? base : run;
    const std::size_t fromStride = base ? stride : 1;
    std::size_t i = 0;
    for (; i + kStackBlock * V::kPixels <= count; i += kStackBlock * V::kPixels)
        stackBlock<kStackBlock, Strided>(steps, n, from, fromStride, run, i, stride);
    for (; i + V::kPixels <= count; i += V::kPixels)
        stackBlock<1, Strided>(steps, n, from, fromStride, run, i, stride);
    for (; i < count; ++i) {
        const uint16_t* f = from + i * fromStride * 4;
        uint16_t r[3] = {f[0], f[1], f[2]};
        for (std::size_t j = 0; j < n; ++j) {
            const StackStep& st = steps[j];
            if (st.src) {
                overOpaquePixel(st.src + i * stride * 4, st.k, r);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                r[c] = static_cast<uint16_t>(r[c] > st.k ? r[c] - st.k : 0);
        }
        run[i * 4] = r[0], run[i * 4 + 1] = r[1], run[i * 4 + 2] = r[2];
    }
}

void stackDispatch(const StackStep* steps, std::size_t n, const uint16_t* base, uint16_t* run,
                   std::size_t count, std::size_t step) {
    step == 1 ? stackBody<false>(steps, n, base, run, count, 1)
              : stackBody<true>(steps, n, base, run, count, step);
}

template <bool KeepAlpha>
void overBody(const uint16_t* src, uint16_t* dst, uint32_t k, std::size_t count) {
    const V::T alphaLanes = V::alphaLaneMask();
    const V::T zero = V::set1(0), full = V::set1(0xFFFF), one = V::set1(1);
    std::size_t i = 0;
    for (; i + V::kPixels <= count; i += V::kPixels) {
        const V::T s = V::load(src + i * 4);
        const V::T d = V::load(dst + i * 4);
        const V::T a = effectiveAlpha(s, k);
        const V::T da = V::broadcastAlpha(d);
        if (V::all(V::cmpeq(a, zero))) {
            // Transparent sources: the colour is B - 1 of the base (the source colour over a
            // transparent destination, the destination over an opaque one, D - 1 between);
            // the alpha stays.
            if (V::all(V::cmpeq(da, full))) {
                V::store(dst + i * 4, V::select(alphaLanes, d, V::subs(d, one)));
                continue;
            }
            const V::T base =
                V::select(V::cmpeq(da, zero), s, V::select(V::cmpeq(da, full), d, V::subs(d, one)));
            V::store(dst + i * 4, V::select(alphaLanes, d, V::subs(base, one)));
            continue;
        }
        const V::T t = V::mulhi(V::notv(da), a);
        const V::T base = overBase(V::cmpeq(da, zero), V::cmpeq(da, full), d, s, t);
        const V::T colour = mixV(V::notv(a), base, a, s);
        const V::T alpha = KeepAlpha ? d : V::adds(da, t);
        V::store(dst + i * 4, V::select(alphaLanes, alpha, colour));
    }
    for (; i < count; ++i) {
        const uint16_t* s = src + i * 4;
        uint16_t* d = dst + i * 4;
        const uint16_t a = scaled16(s[3], k);
        const uint16_t ia = static_cast<uint16_t>(~a);
        const uint16_t da = d[3];
        const uint16_t t = hi16(static_cast<uint16_t>(~da), a);
        uint16_t out[3];
        for (int c = 0; c < 3; ++c) {
            const uint16_t base =
                da == 0 ? s[c]
                        : (da == 65535 ? d[c] : mix16(static_cast<uint16_t>(~t), d[c], t, s[c]));
            out[c] = mix16(ia, base, a, s[c]);
        }
        d[0] = out[0], d[1] = out[1], d[2] = out[2];
        if (!KeepAlpha) {
            const uint32_t n = static_cast<uint32_t>(da) + t;
            d[3] = static_cast<uint16_t>(n > 65535 ? 65535 : n);
        }
    }
}

} // namespace
