// Tone adjustments, blurs, sharpening and channel operations of the imaging component on
// 8-bit images (3 or 4 bytes a pixel unless said otherwise).
//
// Common rules:
// - Channel selection: 15 works on all four channels, any other value on the colour
//   channels only (alpha is kept, or copied from the source where the call writes another
//   image). 3-byte images have colour channels only.
// - Neighbourhoods replicate the edge pixels, so every blur, sharpening and filter keeps a
//   uniform image exactly. Radii are clamped to the image's larger side; a negative radius,
//   size or count counts as 0.
// - Results round to nearest and clamp to 0..255.
// - A call writing a second image needs it to have the source's size and pixel size and not
//   to overlap it. Every call returns false, writing nothing, for unusable images.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace cvx::platform::imaging {

using platform::kAllChannels;
using platform::kColourChannels;

// ---- Tone (in place, colour channels) ----

// Adds brightness x 255 (brightness -1..1), then scales around 127.5 by (1 + c) / (1 - c)
// (contrast -1..1; at 1 or more a hard step at 127.5). 0 and 0 leave the image as it is.
bool adjustBrightnessContrast(const ImageView& image, double brightness, double contrast) noexcept;
// v' = round(255 (v / 255)^(1 / gamma)); gamma below 0.01 counts as 0.01; 1 is identity.
bool adjustGamma(const ImageView& image, double gamma) noexcept;
// Equalizes the brightness (the largest colour channel) over the levels lo..hi (0..255,
// either order), scaling the three colour channels of each pixel alike so that hue and
// saturation stay.
bool brightnessHistogramEqualizeImage(const ImageView& image, int32_t lo, int32_t hi) noexcept;
// Stretches the brightness range present in the image onto lo..hi percent of 0..255,
// keeping hue and saturation; an image of one brightness stays.
bool brightnessHistogramStretchImage(const ImageView& image, double loPercent,
                                     double hiPercent) noexcept;
// As above with the HSL lightness ((max + min) / 2) stretched, hue and saturation kept.
bool brightnessHistogramStretchImageInHSL(const ImageView& image, double loPercent,
                                          double hiPercent) noexcept;
// Per channel: equalizes each selected channel's histogram onto lo..hi (0..255); a channel
// holding one value stays.
bool histogramEqualizeImage(const ImageView& image, int32_t lo, int32_t hi,
                            int32_t channels) noexcept;
// Per channel: stretches each selected channel's range onto lo..hi percent of 0..255; a
// channel holding one value stays.
bool histogramStretchImage(const ImageView& image, double loPercent, double hiPercent,
                           int32_t channels) noexcept;

// ---- Blur and sharpen (src to dst) ----

// Gaussian blur with sigma = strength / 50 and taps to +-ceil(3 sigma); strength 0 or less
// copies. Works on 1-, 3- and 4-byte pixels.
bool blurImage(const ConstImageView& src, const ImageView& dst, int32_t strength,
               int32_t channels) noexcept;
// Gaussian blur of radius r: sigma = r / 3, taps to +-ceil(r); r below 0.5 copies.
bool gaussianBlurImage(const ConstImageView& src, const ImageView& dst, double radius,
                       int32_t channels) noexcept;
// Sharpens against the 3x3 mean: v + (v - mean) x strength / 10 (0 copies; at most 100).
bool sharpenImage(const ConstImageView& src, const ImageView& dst, int32_t strength,
                  int32_t channels) noexcept;
// Unsharp mask: where |v - blur| exceeds threshold, v + (v - blur) x amount / 100, the blur
// Gaussian with sigma = radius (0.1 at least); amount 0 copies.
bool unsharpMaskImage(const ConstImageView& src, const ImageView& dst, int32_t amount,
                      double radius, double threshold, int32_t channels) noexcept;

// ---- Filters (in place) ----

// Removes specks: each selected channel takes the median of its 3x3 neighbourhood where it
// is the strict extreme of it (a lone speck vanishes, flat areas and edges stay).
bool despeckleImage(const ImageView& image, int32_t channels) noexcept;
// Mode 1 rebuilds each odd row, mode 5 each even row, as the mean of the rows of the other
// parity next to it (the one neighbour at an edge); other modes fail. All channels.
bool deinterlace(const ImageView& image, int32_t mode) noexcept;
// Embosses the RGB24 colour of src into dst by the relief of the grey plane: each pixel is
// shaded by the angle between the light (azimuth and elevation in radians) and the plane's
// slope, scaled by depth; a flat plane gives the colour times the flat-light shade.
bool embossRGB(const ConstImageView& grey, double azimuth, double elevation, int32_t depth,
               const ConstImageView& src, const ImageView& dst) noexcept;

// ---- Channels ----

// Copies each channel of a 3- or 4-byte image into the plane given for it (null skips it).
bool splitImage(const ConstImageView& image, const ImageView* planes[4]) noexcept;
// Copies each given plane (null skips it) into its channel of a 3- or 4-byte image.
bool combineImageChannels(const ConstImageView* planes[4], const ImageView& image) noexcept;
// Swaps the first and third bytes of every 4-byte pixel in place (RGBA <-> BGRA).
bool rgbaToBgra(const ImageView& image) noexcept;

} // namespace cvx::platform::imaging
