// The resampler's passes in the compiler's baseline form, and the choice of form.
#include "platform/imaging/resample_passes.h"

#include <cstring>

#include "platform/cpu/cpu.h"

namespace cvx::platform::imaging::detail {
namespace portable {

#include "platform/imaging/resample_passes_body.h"

} // namespace portable

#if CVX_HAVE_X86
// Implemented in resample_passes_avx2.cpp.
namespace avx2 {
const ResamplePasses* passesTable(int32_t bpp) noexcept;
const ResamplePasses* highBytePassesTable() noexcept;
} // namespace avx2
#endif

const ResamplePasses* passesFor(int32_t bytesPerPixel) noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::resampler) == cpu::Level::avx2)
        return avx2::passesTable(bytesPerPixel);
#endif
    return portable::passesTable(bytesPerPixel);
}

const ResamplePasses* highBytePassesFor() noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::resampler) == cpu::Level::avx2) return avx2::highBytePassesTable();
#endif
    return portable::highBytePassesTable();
}

} // namespace cvx::platform::imaging::detail
