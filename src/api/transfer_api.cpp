// Exports: pixel transfer between layers and host buffers, conversions and clears.
#include "api/guard.h"
#include "base/error_texts.h"
#include "corvex/corvex.h"
#include "engine/transfer.h"

using namespace cvx;

namespace {
// Two overloads keep constness intact: a const void* source selects this one and can only become a
// const pointer, so a source buffer cannot reach a writing function by accident.
const uint8_t* bytes(const void* p) noexcept {
    return static_cast<const uint8_t*>(p);
}
uint8_t* bytes(void* p) noexcept {
    return static_cast<uint8_t*>(p);
}
} // namespace

extern "C" {

int32_t CVX_LoadRGBA32Layer(const uint8_t* buffer, int32_t stride, int32_t layer, int32_t width,
                            int32_t height, int32_t weighted) noexcept {
    return loadRGBA32Layer(buffer, stride, layer, width, height, weighted);
}
int32_t CVX_LoadRGBA32(const uint8_t* buffer, int32_t stride, int32_t weighted) noexcept {
    return loadRGBA32(buffer, stride, weighted);
}
// This is CVX_LoadRGBA32Layer with weighted fixed at 1: both end in loadRGBA32Layer, so a change
// to its weighted path affects this export as well.
int32_t CVX_LoadRGBA32Into(const uint8_t* buffer, int32_t stride, int32_t layer, int32_t width,
                           int32_t height) noexcept {
    return loadRGBA32Layer(buffer, stride, layer, width, height, 1);
}
// The second parameter is unnamed and has no effect; only data, length and layer go on. It has to
// stay in the signature, or the later arguments of existing callers would shift.
void CVX_LoadRGBA32LayerCompressed(const uint8_t* data, int32_t, int32_t length,
                                   int32_t layer) noexcept {
    guarded(err::LoadRGBA32LayerCompressed,
            [&] { loadRGBA32LayerCompressed(data, length, layer); });
}
void CVX_LoadRGB24(const uint8_t* buffer, int32_t stride) noexcept {
    loadRGB24(buffer, stride);
}
// The export's name gives no pixel format: the data goes to loadBGR24, not to the loadRGB24 behind
// CVX_LoadRGB24, so the two are not interchangeable.
void CVX_Load(const uint8_t* buffer, int32_t stride, int32_t width, int32_t height) noexcept {
    loadBGR24(buffer, stride, width, height);
}
int32_t CVX_SetRGBA64Layer(const void* buffer, int32_t stride, int32_t layer) noexcept {
    return setRGBA64Layer(bytes(buffer), stride, layer);
}
int32_t CVX_GetRGBA64Layer(void* buffer, int32_t stride, int32_t layer) noexcept {
    return getRGBA64Layer(bytes(buffer), stride, layer);
}
int32_t CVX_GetRGBA32Layer(uint8_t* buffer, int32_t stride, int32_t layer) noexcept {
    return getRGBA32Layer(buffer, stride, layer);
}
int32_t CVX_GetRGBA32(uint8_t* buffer, int32_t stride) noexcept {
    return getRGBA32(buffer, stride);
}
// No stride or length is passed, so the host's buffer must match the layout setLayerData reads.
void CVX_SetLayerData(const void* buffer, int32_t layer) noexcept {
    setLayerData(bytes(buffer), layer);
}
void CVX_GetLayerData(void* buffer, int32_t layer) noexcept {
    getLayerData(bytes(buffer), layer);
}
void CVX_GetRGB24(uint8_t* buffer, int32_t stride) noexcept {
    getRGB24(buffer, stride);
}
// The capacity stands where the loading export has its length. The error text passed to the guard
// lacks the word Compressed, so a host cannot recognise this export by its full name.
int32_t CVX_GetRGBA32LayerCompressed(uint8_t* data, int32_t, int32_t capacity,
                                     int32_t layer) noexcept {
    return guarded(err::GetRGBA32LayerCompressed,
                   [&] { return getRGBA32LayerCompressed(data, capacity, layer); });
}
// The result is a constant 0, as in CVX_GetRGB24FromRGBA64, so it says nothing about the
// conversion.
int32_t CVX_GetRGBA32FromRGBA64(uint8_t* dst, int32_t dstStride, const void* src,
                                int32_t srcStride) noexcept {
    rgba64PictureToRGBA32(dst, dstStride, bytes(src), srcStride);
    return 0;
}
int32_t CVX_GetRGB24FromRGBA64(uint8_t* dst, int32_t dstStride, const void* src,
                               int32_t srcStride) noexcept {
    rgba64PictureToRGB24(dst, dstStride, bytes(src), srcStride);
    return 0;
}
void CVX_RGBA64RectToRGBA32(const void* src, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t rowLength, int32_t, uint8_t* dst) noexcept {
    rgba64RectToRGBA32(bytes(src), x, y, width, height, rowLength, dst);
}
// Despite the RGBA24 in its name, this calls rgba64RectToRGB24, so the output has three channels.
// The unnamed parameter after rowLength is ignored, as in the export above.
void CVX_RGBA64RectToRGBA24(const void* src, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t rowLength, int32_t, uint8_t* dst) noexcept {
    rgba64RectToRGB24(bytes(src), x, y, width, height, rowLength, dst);
}
void CVX_SetPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t red,
                       int32_t green, int32_t blue) noexcept {
    setPixelRGB24(buffer, stride, x, y, red, green, blue);
}
void CVX_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t red, int32_t green,
                                    int32_t blue) noexcept {
    setAlphaFromRGBAImageColor(buffer, red, green, blue);
}
int32_t CVX_Clear(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    return clearLayer(red, green, blue, alpha);
}
int32_t CVX_ClearMasked(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    return clearMasked(red, green, blue, alpha);
}
// A stride but no height is passed, so clearRGBA64 must get the number of rows from elsewhere, and
// the host must allocate for that many.
void CVX_ClearRGBA64(void* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                     int32_t alpha) noexcept {
    clearRGBA64(bytes(buffer), stride, red, green, blue, alpha);
}
void CVX_ClearRGBA32(uint8_t* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                     int32_t alpha) noexcept {
    clearRGBA32(buffer, stride, red, green, blue, alpha);
}

} // extern "C"
