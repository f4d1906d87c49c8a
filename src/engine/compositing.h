// Layer compositing: lays a source block of RGBA64 pixels over a destination block with a
// blend mode, an opacity, an optional layer mask and an optional keep-alpha flag. One
// routine serves layer merges, display rendering and the effects. Published header of
// engine/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx {

// Composites `count` pixels of `src` over `dst` (both RGBA64, packed) with blend mode
// `mode` (outside the blend-mode table: Normal) and opacity `opacity` (0..256; larger values count
// as 256). When `maskMode` is 35 and `mask` is given, the mask pixel's mean colour scales the
// source alpha (the mask's own alpha is ignored). With `keepAlpha` the destination alpha
// stays. Only `dst` changes; `dst` may be the same block as `src` or `mask`.
void compositePixels(const uint16_t* src, uint16_t* dst, const uint16_t* mask, int32_t mode,
                     int32_t maskMode, uint32_t opacity, bool keepAlpha,
                     std::size_t count) noexcept;

// The same over picture-sized blocks (picture width x height pixels).
void compositePicture(const uint16_t* src, uint16_t* dst, const uint16_t* mask, int32_t mode,
                      int32_t maskMode, uint32_t opacity, bool keepAlpha) noexcept;

// Scalar per-pixel definitions, kept as the oracle for the fast paths.
namespace reference {

// One pixel of the compositing rule: d changes in place.
void compositePixel(int32_t mode, const uint16_t s[4], uint16_t d[4], const uint16_t* m,
                    uint32_t opacity, bool keepAlpha) noexcept;

// One layer pixel over an opaque running colour r (display rendering). `opaqueTexturize3`
// makes a Texturize3 layer show its own colour opaque (it is the layer being edited).
void compositeOverOpaque(int32_t mode, const uint16_t s[4], const uint16_t* m, uint32_t opacity,
                         bool opaqueTexturize3, uint32_t r[3]) noexcept;

} // namespace reference

} // namespace cvx
