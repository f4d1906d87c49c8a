// Vector body of the fused paint-layer merge (Normal mode, no mask), written once over a
// vector type. Included by the compositing family's form files (compositing_fast.cpp, one
// pixel per "vector", compositing_fast_sse2.cpp and compositing_fast_avx2.cpp) over the `V`
// each defines, in a namespace inside the one holding compositing_simd_body.h, whose `mixV`,
// `effectiveAlpha` and `overBase` it uses. No includes here: the including file decides the
// instruction set this code is compiled for.
//
// Per vector of paint pixels S over destination pixels D, with A = (S alpha x k) >> 8 the
// effective alpha and DA the destination alpha, the compositing rule gives:
// - A = 0 in every pixel: colour B - 1 (0 stays 0) of the base B, which is S over DA = 0, D
//   over DA = 65535 and D - 1 between; the alpha stays DA at every opacity, with or without
//   keep-alpha. So a transparent paint pixel still moves the destination by one or two units
//   (or sets it to S - 1): the destination is read and written, except that a vector whose
//   result equals D already is not stored.
// - A = 65535 in every pixel (opaque paint at full opacity): the base has weight IA = 0, so
//   the colour is S - 1 (0 stays 0) whatever the base; the alpha is DA + T as always.
// - otherwise the whole rule, as the compositing fast path has it.
// Then the paint vector is left transparent white, stored only where it is not already.
//
// All steps are exact 16-bit operations: ((x >> 8) + (y >> 8)) >> 8 of two 32-bit products
// equals hi(x) + hi(y) + (((lo(x) >> 8) + (lo(y) >> 8)) >> 8) of their 16-bit halves.

namespace {

// Merges the whole vectors of `count` pixels; returns how many pixels that was.
template <bool KeepAlpha>
std::size_t mergeBody(uint16_t* paint, uint16_t* dst, uint32_t k, std::size_t count) {
    const V::T alphaLanes = V::alphaLaneMask();
    const V::T zero = V::set1(0), full = V::set1(0xFFFF), one = V::set1(1);
    const V::T white = V::select(alphaLanes, zero, full);
    std::size_t i = 0;
    for (; i + V::kPixels <= count; i += V::kPixels) {
        uint16_t* const p = paint + i * 4;
        uint16_t* const q = dst + i * 4;
        const V::T s = V::load(p);
        const V::T d = V::load(q);
        const V::T da = V::broadcastAlpha(d);
        const V::T isZero = V::cmpeq(da, zero), isFull = V::cmpeq(da, full);
        // Paint already cleared is the common transparent case: one test covers it.
        const bool cleared = V::all(V::cmpeq(s, white));
        const V::T a = effectiveAlpha(s, k);
        if (cleared || V::all(V::cmpeq(a, zero))) {
            const V::T base = V::select(isZero, s, V::select(isFull, d, V::subs(d, one)));
            const V::T out = V::select(alphaLanes, d, V::subs(base, one));
            if (!V::all(V::cmpeq(out, d))) V::store(q, out);
            if (!cleared) V::store(p, white);
            continue;
        }
        const V::T t = V::mulhi(V::notv(da), a);
        V::T colour;
        if (V::all(V::cmpeq(a, full))) {
            colour = V::subs(s, one);
        } else {
            colour = mixV(V::notv(a), overBase(isZero, isFull, d, s, t), a, s);
        }
        const V::T alpha = KeepAlpha ? d : V::adds(da, t);
        V::store(q, V::select(alphaLanes, alpha, colour));
        V::store(p, white); // some alpha is not 0, so the paint was not cleared yet
    }
    return i;
}

} // namespace

// This form's entry: merges the whole vectors of `count` pixels; returns how many pixels that
// was.
std::size_t mergeVectors(uint16_t* paint, uint16_t* dst, uint32_t k, bool keepAlpha,
                         std::size_t count) noexcept {
    return keepAlpha ? mergeBody<true>(paint, dst, k, count)
                     : mergeBody<false>(paint, dst, k, count);
}
