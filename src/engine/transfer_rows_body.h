// The 24-bit row conversions, written once for the vectoriser: four pixels at a time through
// constant byte shuffles, the last few pixels one by one. Included by transfer_rows.cpp (the
// compiler's baseline) and transfer_rows_avx2.cpp (compiled for AVX2) inside a namespace of
// their own, after the includes. Pure byte moves, so every form gives the same bytes. No
// includes here.

namespace {

using v16u8 = uint8_t __attribute__((vector_size(16)));

void narrowRGB24(const uint16_t* src, uint8_t* dst, int32_t cols) noexcept {
    int32_t x = 0;
    for (; x + 4 <= cols; x += 4) {
        v16u8 a, b;
        std::memcpy(&a, src + x * 4, 16);
        std::memcpy(&b, src + x * 4 + 8, 16);
        const v16u8 rgb =
            __builtin_shufflevector(a, b, 1, 3, 5, 9, 11, 13, 17, 19, 21, 25, 27, 29, 0, 0, 0, 0);
        std::memcpy(dst + x * 3, &rgb, 12);
    }
    for (; x < cols; ++x)
        for (int c = 0; c < 3; ++c)
            dst[x * 3 + c] = static_cast<uint8_t>(src[x * 4 + c] >> 8);
}

void widenRGB24(const uint8_t* src, uint16_t* dst, int32_t cols) noexcept {
    const v16u8 z = {};
    const v16u8 alpha = {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255};
    int32_t x = 0;
    // 16 source bytes are read for four pixels (12 bytes): two pixels must follow.
    for (; x + 6 <= cols; x += 4) {
        v16u8 s, d0, d1;
        std::memcpy(&s, src + x * 3, 16);
        std::memcpy(&d0, dst + x * 4, 16);
        std::memcpy(&d1, dst + x * 4 + 8, 16);
        const v16u8 w0 =
            __builtin_shufflevector(s, z, 16, 0, 16, 1, 16, 2, 16, 16, 16, 3, 16, 4, 16, 5, 16, 16);
        const v16u8 w1 = __builtin_shufflevector(s, z, 16, 6, 16, 7, 16, 8, 16, 16, 16, 9, 16, 10,
                                                 16, 11, 16, 16);
        d0 = w0 | (d0 & alpha);
        d1 = w1 | (d1 & alpha);
        std::memcpy(dst + x * 4, &d0, 16);
        std::memcpy(dst + x * 4 + 8, &d1, 16);
    }
    for (; x < cols; ++x)
        for (int c = 0; c < 3; ++c)
            dst[x * 4 + c] = static_cast<uint16_t>(src[x * 3 + c] << 8);
}

} // namespace

const TransferRows& rows() noexcept {
    static constexpr TransferRows kRows{narrowRGB24, widenRGB24};
    return kRows;
}
