/*
 * Looks up an effect row by name, decodes the call's values against the current picture and runs
 * the row on the 32-bit work buffers. The checks come first, so a result of 0 means that no row
 * was started.
 */
#include "imageops/effects/dispatch.h"

#include "engine/picture.h"
#include "engine/state.h"
#include "imageops/effects/catalogue.h"
#include "imageops/effects/pipelines.h"
#include "imageops/work_buffers.h"

namespace cvx::imageops::effects {

namespace {

// Frees the 24-bit work buffers on every way out of a call.
struct Free24 {
    ~Free24() {
        freeWorkBuffer(WorkBuffer::Src24);
        freeWorkBuffer(WorkBuffer::Dst24);
    }
};

} // namespace

int32_t imageProcess(const EffectCall& call, const Operations& ops) {
    // Declared before the first check so that the early returns free the buffers too, and before
    // the context so that it is destroyed after it.
    Free24 free24;
    const platform::ImageView s32 = workImage(WorkBuffer::Src32);
    const platform::ImageView d32 = workImage(WorkBuffer::Dst32);
    if (!s32.pixels || !d32.pixels || !currentPictureLayer()) return 0;
    const EffectRow* row = findEffectRow(call.name);
    if (!row || !row->run) return 0;
    const PictureState& p = pictureState();
    const EffectArgs args = decode(call, p.width, p.height, p.currentNumber);
    Context context(args, ops, s32, d32);
    row->run(context);
    return 1;
}

} // namespace cvx::imageops::effects
