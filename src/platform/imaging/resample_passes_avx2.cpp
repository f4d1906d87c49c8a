// The resampler's passes compiled for AVX2, for x86-64 only; chosen at run time only on
// processors that have it. Everything after the target switch is this file's own code, so no
// shared inline function is compiled for AVX2 by accident.
#include <cstring>

#include "platform/imaging/resample_passes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace cvx::platform::imaging::detail::avx2 {

#include "platform/imaging/resample_passes_body.h"

} // namespace cvx::platform::imaging::detail::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
