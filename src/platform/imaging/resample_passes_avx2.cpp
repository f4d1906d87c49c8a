// The resampler's passes compiled for AVX2, for x86-64 only; chosen at run time only on
// processors that have it. Everything after the target switch is this file's own code, so no
// shared inline function is compiled for AVX2 by accident.
#include <cstring>

#include "platform/imaging/resample_passes.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace cvx::platform::imaging::detail::avx2 {

#include "platform/imaging/resample_passes_body.h"

} // namespace cvx::platform::imaging::detail::avx2

#pragma GCC pop_options
