// The 24-bit row conversions in the compiler's baseline form, and the choice of form.
#include "engine/transfer_rows.h"

#include <cstring>

#include "platform/cpu/cpu.h"

namespace cvx::detail {
namespace portable {

#include "engine/transfer_rows_body.h"

} // namespace portable

#if CVX_HAVE_X86
// Implemented in transfer_rows_avx2.cpp.
namespace avx2 {
const TransferRows& rows() noexcept;
}
#endif

const TransferRows& transferRows() noexcept {
#if CVX_HAVE_X86
    if (platform::cpu::formOf(platform::cpu::Family::transferRows) == platform::cpu::Level::avx2)
        return avx2::rows();
#endif
    return portable::rows();
}

} // namespace cvx::detail
