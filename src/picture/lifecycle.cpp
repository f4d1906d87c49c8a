#include "picture/lifecycle.h"

#include <iterator>

#include "brush/settings.h"
#include "brush/texture.h"
#include "engine/layer_ops.h"
#include "engine/picture.h"
#include "history/history.h"
#include "imageops/work_buffers.h"
#include "selection/mask.h"

namespace cvx::picture {
namespace {

// One state group's part in the picture: `allocate` sizes the group for the picture that
// engine/ has just described (it may throw std::bad_alloc; what it allocated before stays,
// and so do the groups before it), `release` frees it.
struct Step {
    void (*allocate)();
    void (*release)() noexcept;
};

// Allocation runs top to bottom, release bottom to top. A subsystem with picture-sized or
// dab-sized state adds its row here. io's transfer image outlives pictures and has none.
constexpr Step kSteps[] = {
    // brush/: grit patterns, dab mask, blend buffer (and, released, the texture)
    {brush::allocateDabBuffers, brush::releaseDabBuffers},
    // selection/: the mask, all selected
    {selection::allocateForPicture, selection::releaseForPicture},
    // engine/: tracing off; the paint layer
    {resetTracing, releasePaintLayer},
    // history/: the back buffer, the entries and the memory figure
    {history::allocateForPicture, history::releaseForPicture},
    // brush/: the random tables (after every other buffer, so the draws come last)
    {brush::buildRandomTables, brush::releaseRandomTables},
    // imageops/: the work buffers, allocated on demand only
    {nullptr, imageops::releaseForPicture},
};

void releaseGroups() noexcept {
    for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step)
        step->release();
}

void allocateGroups() {
    for (const Step& step : kSteps)
        if (step.allocate) step.allocate();
}

// Start-up: what goes with each layer selection (the exported one and undo's) in the folders
// above the engine. The texture follows the Texturize3 layer that is left or selected (it
// must see the old current layer); the history's back buffer always describes the current
// layer.
[[maybe_unused]] const bool g_layerStepsRegistered = [] {
    addLayerSelectingStep(brush::updateTextureForSelection);
    addLayerSelectedStep(history::saveBackBuffer);
    return true;
}();

} // namespace

void createImage(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved) {
    // An existing picture is released first, as a delete would, so nothing leaks and no
    // old-size paint layer survives.
    releaseGroups();
    describePicture(owner, width, height, dabLimit, reserved);
    emptyLayerTable();
    allocateGroups();
}

void newSize(void* owner, int32_t width, int32_t height, int32_t dabLimit, int32_t reserved) {
    describePicture(owner, width, height, dabLimit, reserved);
    releaseGroups();
    allocateGroups();
}

void deleteImage() noexcept {
    releaseGroups();
    endPicture();
}

void setLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock, int32_t percent,
                     const char* blendName) noexcept {
    brush::releaseTextureBeforeOptions(layer);
    cvx::setLayerOptions(layer, visible, alphaLock, percent, blendName);
    brush::buildTextureAfterOptions(layer);
}

} // namespace cvx::picture
