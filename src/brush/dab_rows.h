// The row kernel of the common dab: plain paint colour (mix mode 32, no blend buffer, no
// per-pixel variation, no rotation). It gives exactly the results of the general per-pixel
// path, written without branches so that the compiler can process several pixels at once, in
// a portable form and on x86-64 an AVX2 form, as platform/cpu/ chose for the dab-row family.
#pragma once

#include <cstdint>

namespace cvx::brush {

struct PlainRow {
    const uint16_t* mask;      // the mask row the dab row samples
    const uint8_t* grit;       // the grit window row, or null without grit
    const int32_t* cols;       // mask column of each pixel, or null for k0, k0 + 1, ...
    int32_t k0;                // first mask column when cols is null
    const uint8_t* texture;    // texture bytes from the first pixel, or null
    const uint16_t* selection; // selection weights from the first pixel, or null
    uint16_t* dst;             // destination RGBA64 pixels from the first pixel
    int32_t count;             // pixels in the row
};

struct PlainDab {
    uint32_t c[3];       // paint colour
    uint32_t ac;         // paint alpha (0 when erasing)
    uint32_t alphaScale; // coverage scale in 128ths (128 = unscaled)
    int32_t density;     // grit bytes above this are skipped
    bool solid;          // covered pixels paint at full strength
    bool writeColour;    // red, green and blue are stored
    bool writeAlpha;     // alpha is stored (before the blob lock)
    bool blobLocked;     // alpha only where old and new alpha exceed 8191
    bool useLevel;       // the stored alpha is `level`
    uint32_t level;
};

// Paints up to kPlainBlockRows rows of one dab (same columns, same planes present).
inline constexpr int32_t kPlainBlockRows = 16;
void paintPlainRows(const PlainRow* rows, int32_t count, const PlainDab& dab) noexcept;

} // namespace cvx::brush
