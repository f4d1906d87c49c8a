// The convolution passes in the compiler's baseline form, and the choice of form.
#include "platform/imaging/convolve_passes.h"

#include <cstring>

#include "platform/cpu/cpu.h"

namespace cvx::platform::imaging::detail {
namespace portable {

#include "platform/imaging/convolve_passes_body.h"

} // namespace portable

#if CVX_HAVE_X86
// Implemented in convolve_passes_avx2.cpp.
namespace avx2 {
const ConvolvePasses& passes() noexcept;
}
#endif

const ConvolvePasses& convolvePasses() noexcept {
#if CVX_HAVE_X86
    if (cpu::formOf(cpu::Family::convolution) == cpu::Level::avx2) return avx2::passes();
#endif
    return portable::passes();
}

} // namespace cvx::platform::imaging::detail
