// Exports: layer options, merges and alpha operations.
#include "corvex/corvex.h"
#include "engine/layer_ops.h"
#include "picture/lifecycle.h"

using namespace cvx;

extern "C" {

// No export in this block has a guard, and noexcept turns an exception that gets this far into
// std::terminate, so the functions called must deal with their own failures.
void CVX_SetLayerOptions(int32_t layer, int32_t visible, int32_t alphaLock, int32_t percent,
                         const char* blendName) noexcept {
    picture::setLayerOptions(layer, visible, alphaLock, percent, blendName);
}
int32_t CVX_MergeLayer(int32_t source, int32_t destination) noexcept {
    return mergeLayer(source, destination);
}
// The block comes without size or stride, so its extent must already be agreed between the host
// and mergeLayerInto.
int32_t CVX_MergeLayerInto(int32_t source, void* block) noexcept {
    return mergeLayerInto(source, block);
}
int32_t CVX_MergePaintLayer(int32_t layer) noexcept {
    return mergePaintLayer(layer);
}
void CVX_InvertAlpha(int32_t layer) noexcept {
    invertAlpha(layer);
}
void CVX_InvertAlpha_RGBA32(uint8_t* block) noexcept {
    invertAlphaRGBA32(block);
}
void CVX_SetLayerAlpha(int32_t layer, int32_t value) noexcept {
    setLayerAlpha(layer, value);
}
void CVX_NormalizeLayerAlpha(int32_t layer) noexcept {
    normalizeLayerAlpha(layer);
}

} // extern "C"
