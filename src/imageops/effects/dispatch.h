// CVX_IPLImageProcess: runs one named effect of the catalogue on the current layer.
#pragma once

#include <cstdint>

#include "imageops/effects/arguments.h"
#include "imageops/effects/operations.h"

namespace cvx::imageops::effects {

// 1 when `call.name` names a built effect and its preconditions hold: a picture whose current
// layer holds picture-sized pixels, and picture-sized S32 and D32 work buffers. A row whose
// own steps then fail (a temporary or the 24-bit buffers not had, an operation refusing)
// still gives 1. 0 otherwise, with nothing changed. Whatever the name, the 24-bit work
// buffers and the call's temporaries are gone when it returns, also when it throws (the
// export's guard catches).
int32_t imageProcess(const EffectCall& call, const Operations& ops);

} // namespace cvx::imageops::effects
