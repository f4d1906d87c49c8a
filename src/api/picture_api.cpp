// Exports: picture, layers, paint layer and view.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "engine/picture.h"
#include "picture/lifecycle.h"

using namespace cvx;

extern "C" {

// The lambda holds references to the parameters, so it must run before this export returns and
// must not be stored for later. The error text names the operation, so each guarded export passes
// its own.
void CVX_CreateImage(void* owner, int32_t w, int32_t h, int32_t limit, int32_t reserved) noexcept {
    guarded(err::CreateImage, [&] { picture::createImage(owner, w, h, limit, reserved); });
}
void CVX_NewSize(void* owner, int32_t w, int32_t h, int32_t limit, int32_t reserved) noexcept {
    guarded(err::NewSize, [&] { picture::newSize(owner, w, h, limit, reserved); });
}
void CVX_DeleteImage(void) noexcept {
    guarded(err::DeleteImage, [] { picture::deleteImage(); });
}

// The lambda returns the value of createLayer and the export returns what guarded gives back, so
// guarded must yield a usable number on its failure path as well.
int32_t CVX_CreateLayer(int32_t layer, int32_t w, int32_t h) noexcept {
    return guarded(err::CreateLayer, [&] { return createLayer(layer, w, h); });
}
void CVX_DeleteLayer(int32_t layer) noexcept {
    guarded(err::DeleteLayer, [&] { deleteLayer(layer); });
}
// Unlike creating and deleting a layer, swapping runs outside a guard, so an exception leaving
// swapLayers would meet noexcept and end the process.
void CVX_SwapLayers(int32_t a, int32_t b) noexcept {
    swapLayers(a, b);
}
void CVX_SetLayer(int32_t layer) noexcept {
    setLayer(layer);
}
int32_t CVX_GetLayerNum(void) noexcept {
    return layerNumber();
}
int32_t CVX_GetLayerCount(void) noexcept {
    return layerCount();
}
int32_t CVX_GetImageInfo(int32_t item) noexcept {
    return imageInfo(item);
}

int32_t CVX_CreatePaintLayer(int32_t percent, const char* name) noexcept {
    return createPaintLayer(percent, name);
}
int32_t CVX_ClearPaintLayer(void) noexcept {
    return clearPaintLayer();
}
int32_t CVX_DeletePaintLayer(void) noexcept {
    return deletePaintLayer();
}

int32_t CVX_SetScale(int32_t x, int32_t y) noexcept {
    return setScale(x, y);
}
int32_t CVX_SetOffset(int32_t x, int32_t y) noexcept {
    return setOffset(x, y);
}
int32_t CVX_SetViewSize(int32_t w, int32_t h) noexcept {
    return setViewSize(w, h);
}

} // extern "C"
