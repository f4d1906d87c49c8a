// Pixel transfer between layers and host buffers: RGBA32 / RGB24 / BGR24 (8 bits per
// channel) and RGBA64, plain, weighted by the selection and the texture, or compressed.
// Widening shifts left by 8 (255 gives 65280), narrowing keeps the high byte. Strides are
// signed byte distances between rows. Functions that address a layer with the picture's width,
// height and stride refuse layers of another size. Published header of engine/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx {

// ---- Building blocks shared with other subsystems ----

// Row `y` of a host buffer whose rows lie `stride` bytes apart (negative: rows go upwards).
template <class T> T* rowAt(T* buffer, int32_t stride, int64_t y) noexcept {
    return buffer + static_cast<std::ptrdiff_t>(y * stride);
}

// Whether loads that ask for weighting are weighted: the mask is enabled or a texture exists.
bool weightingActive() noexcept;
// Selection weight at picture pixel (x, y), 0..65535, from the texture and the mask.
uint32_t selectionWeight(int32_t x, int32_t y) noexcept;
// Weighted store of the 8-bit value s into the 16-bit channel c with weight w.
inline uint16_t weightedStore(uint32_t s, uint16_t c, uint32_t w) noexcept {
    if (w >= 65535) return static_cast<uint16_t>(s << 8);
    if (w == 0) return c;
    return static_cast<uint16_t>(((((s << 8) * w) >> 8) + ((c * (65535 - w)) >> 8)) >> 8);
}
// Packed conversions of `pixels` pixels: RGBA32 bytes to RGBA64 (each byte << 8) and back
// (high bytes).
void rgba32ToRgba64(const uint8_t* src, uint16_t* dst, std::size_t pixels) noexcept;
void rgba64ToRgba32(const uint16_t* src, uint8_t* dst, std::size_t pixels) noexcept;

// ---- Loading into layers ----

// Loads a width x height RGBA32 buffer into `layer` (at most the layer's own size);
// weighted when the low byte of `weighted` is set and weighting is active. Returns the rows
// loaded, 0 when refused.
int32_t loadRGBA32Layer(const uint8_t* buffer, int32_t stride, int32_t layer, int32_t width,
                        int32_t height, int32_t weighted) noexcept;
int32_t loadRGBA32(const uint8_t* buffer, int32_t stride, int32_t weighted) noexcept;
// Decompresses a layer's compressed form and loads it; throws when the data are not one
// complete stream of exactly the layer's size (the layer is then unchanged).
void loadRGBA32LayerCompressed(const uint8_t* data, int32_t length, int32_t layer);
void loadRGB24(const uint8_t* buffer, int32_t stride) noexcept;
// Rows y0..y1 (exclusive; clipped to the picture) of loadRGB24 of a picture-sized buffer, for
// callers that stream a picture through in bands.
void loadRGB24Rows(const uint8_t* buffer, int32_t stride, int32_t y0, int32_t y1) noexcept;
void loadBGR24(const uint8_t* buffer, int32_t stride, int32_t width, int32_t height) noexcept;
int32_t setRGBA64Layer(const uint8_t* buffer, int32_t stride, int32_t layer) noexcept;
void setLayerData(const uint8_t* buffer, int32_t layer) noexcept;

// ---- Reading layers ----

int32_t getRGBA32Layer(uint8_t* buffer, int32_t stride, int32_t layer) noexcept;
int32_t getRGBA32(uint8_t* buffer, int32_t stride) noexcept;
void getRGB24(uint8_t* buffer, int32_t stride) noexcept;
// Rows y0..y1 (exclusive; clipped to the picture) of getRGB24 into a picture-sized buffer.
void getRGB24Rows(uint8_t* buffer, int32_t stride, int32_t y0, int32_t y1) noexcept;
int32_t getRGBA64Layer(uint8_t* buffer, int32_t stride, int32_t layer) noexcept;
void getLayerData(uint8_t* buffer, int32_t layer) noexcept;
// Compressed form of a layer; returns its length, 0 when refused or it does not fit.
int32_t getRGBA32LayerCompressed(uint8_t* data, int32_t capacity, int32_t layer);

// ---- Converting caller buffers ----

void rgba64PictureToRGBA32(uint8_t* dst, int32_t dstStride, const uint8_t* src,
                           int32_t srcStride) noexcept;
void rgba64PictureToRGB24(uint8_t* dst, int32_t dstStride, const uint8_t* src,
                          int32_t srcStride) noexcept;
void rgba64RectToRGBA32(const uint8_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t rowLength, uint8_t* dst) noexcept;
void rgba64RectToRGB24(const uint8_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t rowLength, uint8_t* dst) noexcept;
void setPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t red,
                   int32_t green, int32_t blue) noexcept;
void setAlphaFromRGBAImageColor(uint8_t* buffer, int32_t red, int32_t green, int32_t blue) noexcept;

// ---- Clearing ----

int32_t clearLayer(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept;
int32_t clearMasked(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept;
void clearRGBA64(uint8_t* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha) noexcept;
void clearRGBA32(uint8_t* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha) noexcept;

} // namespace cvx
