// The 24-bit row conversions compiled for AVX2, for x86-64 only; chosen at run time only on
// processors that have it. Everything after the target switch is this file's own code.
#include <cstring>

#include "engine/transfer_rows.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::detail::avx2 {

#include "engine/transfer_rows_body.h"

} // namespace cvx::detail::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
