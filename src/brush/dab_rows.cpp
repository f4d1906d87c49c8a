/*
 * Paints a block of plain dab rows with the AVX2 form when the build has it and formOf selects it,
 * otherwise with the portable form compiled here.
 */
#include "brush/dab_rows.h"

#include <cstddef>
#include <cstdint>

#include "platform/cpu/cpu.h"

namespace cvx::brush {
namespace portable {

#include "brush/dab_rows_body.h"

namespace {
void blendRow(uint16_t* d, const uint32_t* cover, int32_t n, const PlainDab& k) noexcept {
    blendRowPortable(d, cover, n, k);
}
} // namespace

} // namespace portable

#if CVX_HAVE_X86
// Implemented in dab_rows_avx2.cpp.
namespace avx2 {
void paintRows(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept;
}
#endif

void paintPlainRows(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept {
    // The first row's count stands for the whole block, since paintPlainBox gives every row the
    // same box width.
    if (count <= 0 || rows[0].count <= 0) return;
#if CVX_HAVE_X86
    using platform::cpu::Family;
    using platform::cpu::Level;
    if (platform::cpu::formOf(Family::dabRows) == Level::avx2)
        return avx2::paintRows(rows, count, dab);
#endif
    portable::paintRows(rows, count, dab);
}

} // namespace cvx::brush
