// The row kernels of plain dabs, written once. Included by dab_rows.cpp (portable) and
// dab_rows_avx2.cpp (compiled for AVX2) inside a namespace of their own, after the includes:
// the including file decides the instruction set and defines `blendRow`, the blend of one row
// of coverage values. No includes here.

namespace {

void blendRow(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept;

// Coverage of every pixel of the row, 0 where the pixel is skipped (grit gate or no
// coverage left), 65535 for covered pixels of a solid dab.
template <bool kGrit, bool kIdentity, bool kTexture, bool kSelection>
inline void rowCoverage(const PlainRow& r, const PlainDab& k, uint32_t* out) noexcept {
    for (int32_t i = 0; i < r.count; ++i) {
        const std::size_t col =
            kIdentity ? static_cast<std::size_t>(r.k0 + i) : static_cast<std::size_t>(r.cols[i]);
        uint32_t u = (static_cast<uint32_t>(r.mask[col]) * k.alphaScale) >> 7;
        if constexpr (kTexture) {
            const uint32_t t = r.texture[i];
            u = t < 255 ? (t * u) >> 8 : u;
        }
        if constexpr (kSelection) {
            const uint32_t m = r.selection[i];
            u = m < 65535 ? (m * u) >> 16 : u;
        }
        if constexpr (kGrit) u = static_cast<int32_t>(r.grit[col]) > k.density ? 0 : u;
        out[i] = (k.solid && u != 0) ? 65535u : u;
    }
}

inline uint32_t minU(uint32_t a, uint32_t b) noexcept {
    return a < b ? a : b;
}

// One pixel of coverage u (0: skipped) in plain arithmetic.
inline void blendPixel(uint16_t* d, uint32_t u, const PlainDab& k) noexcept {
    if (u == 0) return;
    const uint32_t da = d[3];
    uint32_t o[3];
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t c = k.c[ch], dv = d[ch];
        uint32_t dp = dv;
        if (da == 0) {
            dp = c;
        } else if (da < 65535) {
            const uint32_t w = minU(3 * (((65535 - da) * u) >> 16), 65535);
            dp = ((((65535 - w) * dv) >> 8) + ((w * c) >> 8)) >> 8;
        }
        o[ch] =
            u >= 65535 ? c : minU(((((c * u) >> 8) + (((65536 - u) * dp) >> 8)) >> 8) + 1, 65535);
    }
    const uint32_t a = u >= 65535 ? k.ac : (((k.ac * u) >> 8) + (((65536 - u) * da) >> 8)) >> 8;
    if (k.writeColour)
        for (int ch = 0; ch < 3; ++ch)
            d[ch] = static_cast<uint16_t>(o[ch]);
    const bool blobOk = !k.blobLocked || (da > 8191 && a > 8191);
    if (k.writeAlpha && blobOk) d[3] = static_cast<uint16_t>(k.useLevel ? k.level : a);
}

// The portable blend of a row.
void blendRowPortable(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept {
    for (int32_t i = 0; i < n; ++i)
        blendPixel(d + static_cast<std::size_t>(i) * 4, cover[i], k);
}

// Advances a row by `n` pixels.
void skipPixels(PlainRow& r, int32_t n) noexcept {
    r.count -= n;
    r.dst += static_cast<std::size_t>(n) * 4;
    if (r.cols) r.cols += n;
    r.k0 += n;
    if (r.texture) r.texture += n;
    if (r.selection) r.selection += n;
}

// A block of rows. Narrow rows take their coverage first, all of them, so that the reads of
// the selection weights and of the pixels (prefetched here) of the whole block are under way
// together; wide rows go in chunks of kChunk pixels.
template <bool kGrit, bool kIdentity, bool kTexture, bool kSelection>
void plainRowsKernel(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept {
    constexpr int32_t kChunk = 256;
    if (count <= kPlainBlockRows && rows[0].count <= kChunk) {
        uint32_t cover[kPlainBlockRows][kChunk];
        const std::size_t bytes = static_cast<std::size_t>(rows[0].count) * 8;
        for (int32_t j = 0; j < count; ++j) {
            rowCoverage<kGrit, kIdentity, kTexture, kSelection>(rows[j], dab, cover[j]);
            const char* p = reinterpret_cast<const char*>(rows[j].dst);
            for (std::size_t off = 0; off < bytes; off += 64)
                __builtin_prefetch(p + off, 1);
        }
        for (int32_t j = 0; j < count; ++j)
            blendRow(rows[j].dst, cover[j], rows[j].count, dab);
        return;
    }
    uint32_t cover[kChunk];
    for (int32_t j = 0; j < count; ++j) {
        PlainRow r = rows[j];
        while (r.count > 0) {
            PlainRow part = r;
            part.count = r.count < kChunk ? r.count : kChunk;
            rowCoverage<kGrit, kIdentity, kTexture, kSelection>(part, dab, cover);
            blendRow(part.dst, cover, part.count, dab);
            skipPixels(r, part.count);
        }
    }
}

using Kernel = void (*)(const PlainRow*, int32_t, const PlainDab&) noexcept;

template <int kBits> constexpr Kernel kernelFor() {
    return plainRowsKernel<(kBits & 1) != 0, (kBits & 2) != 0, (kBits & 4) != 0, (kBits & 8) != 0>;
}

constexpr Kernel kKernels[16] = {
    kernelFor<0>(),  kernelFor<1>(),  kernelFor<2>(),  kernelFor<3>(),
    kernelFor<4>(),  kernelFor<5>(),  kernelFor<6>(),  kernelFor<7>(),
    kernelFor<8>(),  kernelFor<9>(),  kernelFor<10>(), kernelFor<11>(),
    kernelFor<12>(), kernelFor<13>(), kernelFor<14>(), kernelFor<15>(),
};

} // namespace

// Paints up to kPlainBlockRows rows of one dab (count and the first row's width above 0).
void paintRows(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept {
    const PlainRow& row = rows[0];
    const int bits =
        (row.grit ? 1 : 0) | (row.cols ? 0 : 2) | (row.texture ? 4 : 0) | (row.selection ? 8 : 0);
    kKernels[bits](rows, count, dab);
}
