/*
 * Moves pixels between the engine's 16-bit RGBA layers and caller buffers of 8 or 16 bits per
 * channel, and also clears or converts such buffers. The RGBA32 loads meet in loadInto, which
 * clips the size and picks a plain or a weighted pass. A weighted pass looks up its texture and
 * mask once through weightPlanes, then works out the weights row by row, so that fully selected
 * rows can take the plain path. Picture size, selection and texture come from shared engine state
 * and must not change while a call runs.
 */
#include "engine/transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/alloc.h"
#include "engine/picture.h"
#include "engine/state.h"
#include "engine/transfer_rows.h"
#include "platform/imaging/compress.h"

namespace cvx {
namespace {

// The size test lets later code index the texture by any picture pixel without a bounds check. The
// separate empty test matters when the picture area is 0, because an empty buffer would then pass
// the size test.
bool textureUsable() noexcept {
    const Buffer<uint8_t>& t = state().brushResources.texture;
    return !t.empty() && t.size() >= pictureArea();
}

// Same size rule as for the texture. A mask that is enabled but smaller than the picture counts as
// absent, so it does not restrict anything.
bool maskUsable() noexcept {
    const SelectionState& s = state().selection;
    return s.enabled && !s.mask.empty() && s.mask.size() >= pictureArea();
}

// Host buffers may start at an odd address, so the two bytes are copied instead of being read
// through a uint16_t pointer. The value is in the machine's own byte order.
inline uint16_t load16(const uint8_t* p) noexcept {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One row of `width` RGBA64 pixels (bytes in any alignment) narrowed to high bytes: all four
// channels, or red, green and blue only.
template <int Channels> void narrowRow(const uint8_t* src, uint8_t* dst, int32_t width) noexcept {
    // Source pixels are 8 bytes apart whatever Channels is, while output pixels are Channels bytes
    // apart. With 3 channels, x = 3 and c = 1 reads the bytes at 26 and 27 and writes byte 10; a
    // value of 0xABCD becomes 0xAB.
    for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < Channels; ++c)
            dst[x * Channels + c] = static_cast<uint8_t>(load16(src + (x * 4 + c) * 2) >> 8);
}

// Picture rows of an RGBA64 host buffer narrowed into another host buffer.
template <int Channels>
void narrowPictureRows(uint8_t* dst, int32_t dstStride, const uint8_t* src,
                       int32_t srcStride) noexcept {
    // Both buffers must cover the whole picture at their own strides, since neither size is passed
    // in and only null is caught here.
    if (!dst || !src) return;
    for (int32_t y = 0; y < pictureState().height; ++y)
        narrowRow<Channels>(rowAt(src, srcStride, y), rowAt(dst, dstStride, y),
                            pictureState().width);
}

// Every picture pixel of a host buffer set to one pixel value: the first row pixel by pixel,
// the others copied from it when rows do not overlap (the picture's size read once).
template <class T>
void fillPictureRows(uint8_t* buffer, int32_t stride, const T (&px)[4]) noexcept {
    const int32_t width = pictureState().width, height = pictureState().height;
    if (!buffer || width <= 0 || height <= 0) return;
    // px is a reference to an array, so sizeof gives the whole pixel: 4 bytes for uint8_t channels
    // and 8 for uint16_t. A 100 pixel wide row therefore takes 400 or 800 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof px;
    // Strides may be negative, so the distance is what counts. Widening to 64 bits first keeps abs
    // defined for the smallest int32_t, which has no positive counterpart in 32 bits.
    const bool apart = static_cast<std::size_t>(std::abs(static_cast<int64_t>(stride))) >= rowBytes;
    uint8_t* const first = rowAt(buffer, stride, 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = rowAt(buffer, stride, y);
        // memcpy needs source and destination that do not overlap. When the stride is shorter than
        // a row, each row is written pixel by pixel instead.
        if (y > 0 && apart) {
            std::memcpy(d, first, rowBytes);
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(d + static_cast<std::size_t>(x) * sizeof px, px, sizeof px);
    }
}

// Weight from a texture byte: full from 128 up, else (2t * 65535) >> 8.
inline uint32_t textureWeight(uint32_t t) noexcept {
    // t = 64 gives (128 * 65535) >> 8 = 32767 and t = 127 gives 65023. From t = 128 the formula
    // would pass 65535, so the result is capped there; later code relies on weights staying within
    // 16 bits.
    return 2 * t >= 255 ? 65535u : (2 * t * 65535u) >> 8;
}

// The planes the selection weight reads, looked up once for a whole pass: each is null
// unless it exists at picture size (the mask only while it is enabled).
struct WeightPlanes {
    // Both pointers borrow buffers owned by the engine state, so a WeightPlanes must not be kept
    // across anything that resizes or frees them.
    const uint8_t* texture = nullptr;
    const uint16_t* mask = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // The weight of plane index i (inside the picture).
    uint32_t weightAt(std::size_t i) const noexcept {
        // With neither plane present the weight stays full, so a missing texture or mask leaves
        // pixels unrestricted.
        uint32_t w = 65535;
        if (texture) w = textureWeight(texture[i]);
        if (mask) {
            const uint32_t m = mask[i];
            // A mask value of 65535 skips the product, because (65535 * 65535) >> 16 is 65534 and
            // a fully selected pixel would lose its full weight. The largest product left, 65534 *
            // 65535, still fits in 32 bits. A mask of 32768 with full texture weight gives 32767.
            if (m < 65535) w = (m * w) >> 16;
        }
        return w;
    }

    uint32_t at(int32_t x, int32_t y) const noexcept {
        // Pixels outside the picture have no plane entry and count as fully selected. The test
        // must come before the casts to size_t, which would turn a negative coordinate into a huge
        // index.
        if (x < 0 || y < 0 || x >= width || y >= height) return 65535;
        return weightAt(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x));
    }
};

// Takes the picture size along with the pointers, so bounds checks and row offsets in one pass
// agree with the planes that were checked.
WeightPlanes weightPlanes() noexcept {
    return {textureUsable() ? state().brushResources.texture.data() : nullptr,
            maskUsable() ? state().selection.mask.data() : nullptr, pictureState().width,
            pictureState().height};
}

// One row's selection weights for pixels 0..cols of picture row y (inside the picture);
// returns whether every weight is full, so the row can be stored plainly (`out` is then not
// necessarily filled).
bool rowWeights(const WeightPlanes& planes, int32_t y, int32_t cols, uint32_t* out) noexcept {
    // Plane rows are exactly one picture width long, whatever the width of the layer being
    // written. Callers must keep cols within that width and y within the picture height.
    const std::size_t base = static_cast<std::size_t>(y) * planes.width;
    if (!planes.texture) {
        // The mask alone: a fully selected row needs no weights.
        if (!planes.mask) return true;
        // The AND of all values is 65535 only if every one of them has all 16 bits set, so one
        // comparison after the loop replaces a branch per pixel.
        uint32_t all = 65535;
        for (int32_t x = 0; x < cols; ++x)
            all &= planes.mask[base + x];
        if (all == 65535) return true;
    }
    // Reached with a texture, or with a mask that is not full across the row. The weights are
    // stored while being tested, so the caller can use them at once when the answer is false.
    uint32_t all = 65535;
    for (int32_t x = 0; x < cols; ++x) {
        const uint32_t w = planes.weightAt(base + x);
        out[x] = w;
        all &= w;
    }
    return all == 65535;
}

// Room for one row of `n` selection weights; empty when it cannot be had, and the caller
// then weighs pixel by pixel.
std::vector<uint32_t> rowWeightBuffer(int32_t n) noexcept {
    std::vector<uint32_t> weights;
    try {
        // The callers are noexcept, so an allocation failure that escaped from here would end the
        // program. A width of 0 also gives an empty vector, which callers treat like a failed
        // allocation.
        weights.resize(static_cast<std::size_t>(std::max(n, 0)));
    } catch (const std::bad_alloc&) {
        weights.clear();
    }
    return weights;
}

// One row of `cols` RGBA32 pixels widened into the layer row plainly: all four channels, or
// red, green and blue only under an alpha lock.
void storeRowPlain(const uint8_t* s, uint16_t* d, int32_t cols, bool lock) noexcept {
    if (lock) {
        // Under the lock the fourth channel is skipped, so the layer keeps the alpha it had.
        for (int32_t x = 0; x < cols; ++x)
            for (int c = 0; c < 3; ++c)
                d[x * 4 + c] = static_cast<uint16_t>(s[x * 4 + c] << 8);
    } else {
        for (int32_t x = 0; x < cols * 4; ++x)
            d[x] = static_cast<uint16_t>(s[x] << 8);
    }
}

// Loads `cols` x `rows` RGBA32 pixels into the layer, plain.
void loadPlain(const uint8_t* buffer, int32_t stride, LayerRecord& l, int32_t cols,
               int32_t rows) noexcept {
    const bool lock = l.alphaLock != 0;
    // Rows are found with the layer's full width as pitch, not with cols, so a narrower load
    // leaves the pixels to the right of it alone.
    uint16_t* const block = l.pixels.writeRect(0, 0, cols, rows);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = rowAt(buffer, stride, y);
        storeRowPlain(s, block + static_cast<std::size_t>(y) * l.width * 4, cols, lock);
    }
}

// Loads weighted by the selection weight; only the part of the layer inside the picture
// (where mask and texture have values) is touched.
void loadWeighted(const uint8_t* buffer, int32_t stride, LayerRecord& l, int32_t cols,
                  int32_t rows) noexcept {
    const bool lock = l.alphaLock != 0;
    // The planes are only known to cover the picture, and a layer may be larger. Clipping here is
    // what makes the unchecked plane reads in rowWeights valid.
    cols = std::min(cols, pictureState().width);
    rows = std::min(rows, pictureState().height);
    const WeightPlanes planes = weightPlanes();
    std::vector<uint32_t> weights = rowWeightBuffer(cols);
    uint16_t* const block = l.pixels.writeRect(0, 0, cols, rows);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = rowAt(buffer, stride, y);
        uint16_t* d = block + static_cast<std::size_t>(y) * l.width * 4;
        // True means there is no row of weights to use, so each pixel asks planes.at instead. The
        // result is the same either way; only the speed differs.
        const bool rowWeighted = weights.empty() || cols == 0;
        if (!rowWeighted && rowWeights(planes, y, cols, weights.data())) {
            storeRowPlain(s, d, cols, lock); // every weight full
            continue;
        }
        for (int32_t x = 0; x < cols; ++x) {
            const uint32_t w = rowWeighted ? planes.at(x, y) : weights[static_cast<std::size_t>(x)];
            // The old channel value is an input to the blend. At weight 0 weightedStore returns it
            // unchanged, and at full weight it is replaced by the widened source byte.
            for (int c = 0; c < 3; ++c)
                d[x * 4 + c] = weightedStore(s[x * 4 + c], d[x * 4 + c], w);
            if (!lock) d[x * 4 + 3] = weightedStore(s[x * 4 + 3], d[x * 4 + 3], w);
        }
    }
}

// Common end of the RGBA32 loads. The requested size is cut to the layer's size, so the buffer
// must hold at least the clipped columns and rows.
int32_t loadInto(const uint8_t* buffer, int32_t stride, LayerRecord* l, int32_t width,
                 int32_t height, int32_t weighted) noexcept {
    if (!l || !l->hasPixels() || !buffer || width < 0 || height < 0) return 0;
    const int32_t cols = std::min(l->width, width);
    const int32_t rows = std::min(l->height, height);
    // Only the low byte of the flag counts: 1 asks for weighting, 256 does not. The flag alone is
    // not enough, as weightingActive must agree too.
    if ((weighted & 0xFF) != 0 && weightingActive())
        loadWeighted(buffer, stride, *l, cols, rows);
    else
        loadPlain(buffer, stride, *l, cols, rows);
    return rows;
}

// Writes a picture-sized layer as RGBA32 rows (high bytes).
void narrowPicture(const LayerRecord& l, uint8_t* buffer, int32_t stride) noexcept {
    // The picture width serves as the layer's row pitch, so the layer must have exactly the
    // picture's size. Callers get it from pictureLayerAt for that reason.
    const std::size_t w = static_cast<std::size_t>(pictureState().width);
    for (int32_t y = 0; y < pictureState().height; ++y)
        rgba64ToRgba32(l.pixels.data() + y * w * 4, rowAt(buffer, stride, y), w);
}

} // namespace

// Looser than the tests in weightPlanes, which also demand picture size. A texture that is too
// small makes this true, yet every weight comes out full and the load ends up plain.
bool weightingActive() noexcept {
    return state().selection.enabled != 0 || !state().brushResources.texture.empty();
}

// Looks up the planes anew on every call, which suits single pixels. Loops should take
// weightPlanes once, as the loads here do.
uint32_t selectionWeight(int32_t x, int32_t y) noexcept {
    return weightPlanes().at(x, y);
}

// Narrowing with rgba64ToRgba32 gives back the same bytes: 128 becomes 32768 and then 128 again.
void rgba32ToRgba64(const uint8_t* src, uint16_t* dst, std::size_t pixels) noexcept {
    for (std::size_t i = 0; i < pixels * 4; ++i)
        dst[i] = static_cast<uint16_t>(src[i] << 8);
}

// The low byte is dropped without rounding, so 255 becomes 0 and 65535 becomes 255.
void rgba64ToRgba32(const uint16_t* src, uint8_t* dst, std::size_t pixels) noexcept {
    for (std::size_t i = 0; i < pixels * 4; ++i)
        dst[i] = static_cast<uint8_t>(src[i] >> 8);
}

int32_t loadRGBA32Layer(const uint8_t* buffer, int32_t stride, int32_t layer, int32_t width,
                        int32_t height, int32_t weighted) noexcept {
    return loadInto(buffer, stride, layerWithPixelsAt(layer), width, height, weighted);
}

// The layer's own size is used, not the picture's, so the buffer must cover the whole current
// layer.
int32_t loadRGBA32(const uint8_t* buffer, int32_t stride, int32_t weighted) noexcept {
    LayerRecord* l = currentLayer();
    if (!l) return 0;
    return loadInto(buffer, stride, l, l->width, l->height, weighted);
}

void loadRGBA32LayerCompressed(const uint8_t* data, int32_t length, int32_t layer) {
    LayerRecord* l = layerWithPixelsAt(layer);
    // A layer that cannot be found ends the call quietly, before the data are looked at. Bad data
    // for an existing layer throw instead.
    if (!l) return;
    if (!data || length <= 0) throw std::invalid_argument("no compressed data");
    const std::size_t bytes = static_cast<std::size_t>(l->width) * l->height * 4;
    // Inflating into a separate image means that a damaged stream throws before any layer pixel
    // has been written.
    Buffer<uint8_t> image;
    if (!image.allocateUninitialised(bytes)) throw std::bad_alloc();
    if (!platform::inflateBuffer(data, static_cast<std::size_t>(length), image.data(), bytes))
        throw std::runtime_error("compressed layer does not match the layer");
    // The image is packed, hence a stride of width * 4. The final 0 turns weighting off, but
    // loadPlain still honours the alpha lock.
    loadInto(image.data(), l->width * 4, l, l->width, l->height, 0);
}

void loadRGB24(const uint8_t* buffer, int32_t stride) noexcept {
    loadRGB24Rows(buffer, stride, 0, pictureState().height);
}

void loadRGB24Rows(const uint8_t* buffer, int32_t stride, int32_t y0, int32_t y1) noexcept {
    LayerRecord* l = currentPictureLayer();
    if (!l || !buffer) return;
    // The band is clipped to the picture, but the buffer pointer still stands for picture row 0. A
    // caller passing rows 100 to 200 must supply a pointer from which row 100 lies 100 strides
    // away.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, pictureState().height);
    const bool weighted = weightingActive();
    const WeightPlanes planes = weightPlanes();
    const int32_t w = pictureState().width;
    const detail::TransferRows& rows24 = detail::transferRows();
    std::vector<uint32_t> weights = weighted ? rowWeightBuffer(w) : std::vector<uint32_t>();
    uint16_t* const block = l->pixels.writeRows(y0, y1);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* s = rowAt(buffer, stride, y);
        // y is the picture row, not the row within the band, so block is used as the start of the
        // whole layer.
        uint16_t* d = block + static_cast<std::size_t>(y) * w * 4;
        if (!weighted) {
            rows24.widenRGB24(s, d, w);
        } else if (weights.empty()) { // no room for a row of weights: pixel by pixel
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t wt = planes.at(x, y);
                for (int c = 0; c < 3; ++c)
                    d[x * 4 + c] = weightedStore(s[x * 3 + c], d[x * 4 + c], wt);
            }
        } else if (rowWeights(planes, y, w, weights.data())) {
            // Every weight in this row is full, so the faster row routine gives the wanted result
            // without blending.
            rows24.widenRGB24(s, d, w);
        } else {
            // Source pixels are 3 bytes apart and layer pixels 4 channels apart. The fourth
            // channel is not written, so weighted rows keep their alpha.
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t wt = weights[static_cast<std::size_t>(x)];
                for (int c = 0; c < 3; ++c)
                    d[x * 4 + c] = weightedStore(s[x * 3 + c], d[x * 4 + c], wt);
            }
        }
    }
}

void loadBGR24(const uint8_t* buffer, int32_t stride, int32_t width, int32_t height) noexcept {
    LayerRecord* l = currentPictureLayer();
    if (!l || !buffer || width < 0 || height < 0) return;
    const int32_t cols = std::min(width, pictureState().width),
                  rows = std::min(height, pictureState().height);
    uint16_t* const block = l->pixels.writeRect(0, 0, cols, rows);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = rowAt(buffer, stride, y);
        uint16_t* d = block + static_cast<std::size_t>(y) * pictureState().width * 4;
        for (int32_t x = 0; x < cols; ++x) {
            // The source holds blue first, so bytes 2, 1 and 0 go to channels 0, 1 and 2. No
            // selection weight is applied.
            d[x * 4 + 0] = static_cast<uint16_t>(s[x * 3 + 2] << 8);
            d[x * 4 + 1] = static_cast<uint16_t>(s[x * 3 + 1] << 8);
            d[x * 4 + 2] = static_cast<uint16_t>(s[x * 3 + 0] << 8);
            // Set to the full 16-bit value, not to the 65280 that widening a byte of 255 would
            // give.
            d[x * 4 + 3] = 65535;
        }
    }
}

int32_t setRGBA64Layer(const uint8_t* buffer, int32_t stride, int32_t layer) noexcept {
    LayerRecord* l = pictureLayerAt(layer);
    if (!l || !buffer) return 0;
    // 8 bytes per pixel, four channels of 16 bits. The values are copied as they are, so nothing
    // is lost to narrowing.
    const std::size_t rowBytes = static_cast<std::size_t>(pictureState().width) * 8;
    for (int32_t y = 0; y < pictureState().height; ++y)
        std::memcpy(l->pixels.data() + static_cast<std::size_t>(y) * pictureState().width * 4,
                    rowAt(buffer, stride, y), rowBytes);
    return pictureState().height;
}

void setLayerData(const uint8_t* buffer, int32_t layer) noexcept {
    LayerRecord* l = pictureLayerAt(layer);
    if (!l || !buffer) return;
    // One block copy with no stride: the buffer must be packed, in picture row order, and hold at
    // least pictureArea() * 8 bytes.
    std::memcpy(l->pixels.data(), buffer, pictureArea() * 8);
}

int32_t getRGBA32Layer(uint8_t* buffer, int32_t stride, int32_t layer) noexcept {
    const LayerRecord* l = pictureLayerAt(layer);
    if (!l || !buffer) return 0;
    narrowPicture(*l, buffer, stride);
    return pictureState().height;
}

int32_t getRGBA32(uint8_t* buffer, int32_t stride) noexcept {
    return getRGBA32Layer(buffer, stride, pictureState().currentNumber);
}

void getRGB24(uint8_t* buffer, int32_t stride) noexcept {
    getRGB24Rows(buffer, stride, 0, pictureState().height);
}

void getRGB24Rows(uint8_t* buffer, int32_t stride, int32_t y0, int32_t y1) noexcept {
    const LayerRecord* l = currentPictureLayer();
    if (!l || !buffer) return;
    const int32_t w = pictureState().width;
    const detail::TransferRows& rows24 = detail::transferRows();
    // Clipping y0 and y1 in the loop bounds makes an empty or reversed band write nothing. As with
    // loadRGB24Rows, buffer is the address of picture row 0, not of the first row in the band.
    for (int32_t y = std::max(y0, 0); y < std::min(y1, pictureState().height); ++y)
        rows24.narrowRGB24(l->pixels.data() + static_cast<std::size_t>(y) * w * 4,
                           rowAt(buffer, stride, y), w);
}

int32_t getRGBA64Layer(uint8_t* buffer, int32_t stride, int32_t layer) noexcept {
    const LayerRecord* l = pictureLayerAt(layer);
    if (!l || !buffer) return 0;
    const std::size_t rowBytes = static_cast<std::size_t>(pictureState().width) * 8;
    for (int32_t y = 0; y < pictureState().height; ++y)
        std::memcpy(rowAt(buffer, stride, y),
                    l->pixels.data() + static_cast<std::size_t>(y) * pictureState().width * 4,
                    rowBytes);
    return pictureState().height;
}

void getLayerData(uint8_t* buffer, int32_t layer) noexcept {
    const LayerRecord* l = pictureLayerAt(layer);
    if (!l || !buffer) return;
    std::memcpy(buffer, l->pixels.data(), pictureArea() * 8);
}

int32_t getRGBA32LayerCompressed(uint8_t* data, int32_t capacity, int32_t layer) {
    const LayerRecord* l = pictureLayerAt(layer);
    if (!l || !data || capacity <= 0) return 0;
    Buffer<uint8_t> image;
    // The layer is first narrowed into a packed temporary image, so the call needs pictureArea() *
    // 4 extra bytes and throws when it cannot get them.
    if (!image.allocateUninitialised(pictureArea() * 4)) throw std::bad_alloc();
    narrowPicture(*l, image.data(), pictureState().width * 4);
    const std::size_t n = platform::deflateBuffer(image.data(), image.size(), data,
                                                  static_cast<std::size_t>(capacity));
    return static_cast<int32_t>(n); // n <= capacity
}

void rgba64PictureToRGBA32(uint8_t* dst, int32_t dstStride, const uint8_t* src,
                           int32_t srcStride) noexcept {
    narrowPictureRows<4>(dst, dstStride, src, srcStride);
}

void rgba64PictureToRGB24(uint8_t* dst, int32_t dstStride, const uint8_t* src,
                          int32_t srcStride) noexcept {
    narrowPictureRows<3>(dst, dstStride, src, srcStride);
}

namespace {
// Validated rectangle of an RGBA64 block with rows of `rowLength` pixels.
bool rectValid(const uint8_t* src, const uint8_t* dst, int32_t x, int32_t y, int32_t width,
               int32_t height, int32_t rowLength) noexcept {
    // The sum is made in 64 bits so that a large x plus width cannot wrap and pass the test. The
    // number of rows in the block is not known here, so the caller must make sure that y + height
    // rows exist.
    return src && dst && x >= 0 && y >= 0 && width > 0 && height > 0 &&
           static_cast<int64_t>(x) + width <= rowLength;
}

template <int Channels>
void rectNarrow(const uint8_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t rowLength, uint8_t* dst) noexcept {
    if (!rectValid(src, dst, x, y, width, height, rowLength)) return;
    for (int32_t j = 0; j < height; ++j) {
        // Offset of the rectangle's row j in bytes. For x = 2, y = 1 and rowLength = 10 the first
        // row starts at (1 * 10 + 2) * 8 = 96.
        const uint8_t* s =
            src + ((static_cast<std::size_t>(y) + j) * rowLength + static_cast<std::size_t>(x)) * 8;
        // Output rows are packed with no padding, so dst needs width * height * Channels bytes.
        narrowRow<Channels>(s, dst + static_cast<std::size_t>(j) * width * Channels, width);
    }
}
} // namespace

void rgba64RectToRGBA32(const uint8_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t rowLength, uint8_t* dst) noexcept {
    rectNarrow<4>(src, x, y, width, height, rowLength, dst);
}

void rgba64RectToRGB24(const uint8_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t rowLength, uint8_t* dst) noexcept {
    rectNarrow<3>(src, x, y, width, height, rowLength, dst);
}

void setPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t red,
                   int32_t green, int32_t blue) noexcept {
    if (!buffer || x < 0 || y < 0 || x >= pictureState().width || y >= pictureState().height)
        return;
    uint8_t* p = rowAt(buffer, stride, y) + static_cast<std::ptrdiff_t>(x) * 3;
    // The colour arguments are on the 16-bit scale, so 65535 is stored as 255. Bits above the 16th
    // are cut off: 65536 stores 0.
    p[0] = static_cast<uint8_t>(static_cast<uint32_t>(red) >> 8);
    p[1] = static_cast<uint8_t>(static_cast<uint32_t>(green) >> 8);
    p[2] = static_cast<uint8_t>(static_cast<uint32_t>(blue) >> 8);
}

void setAlphaFromRGBAImageColor(uint8_t* buffer, int32_t red, int32_t green,
                                int32_t blue) noexcept {
    if (!buffer) return;
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t* p = buffer + i * 4;
        // Only an exact match on all three channels clears the alpha. The arguments are compared
        // as full integers, so one outside 0..255 matches no pixel. The buffer must be packed
        // RGBA32 of picture size.
        if (p[0] == red && p[1] == green && p[2] == blue) p[3] = 0;
    }
}

int32_t clearLayer(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    LayerRecord* l = currentPictureLayer();
    if (!l) return 0;
    // Only the low byte of each argument counts, so 255 gives 65280 and 256 gives 0. All four
    // channels of every pixel are overwritten.
    const uint16_t px[4] = {
        static_cast<uint16_t>((red & 0xFF) << 8), static_cast<uint16_t>((green & 0xFF) << 8),
        static_cast<uint16_t>((blue & 0xFF) << 8), static_cast<uint16_t>((alpha & 0xFF) << 8)};
    uint16_t* d = l->pixels.data();
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(d + i * 4, px, 8);
    return pictureState().height;
}

int32_t clearMasked(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
    // Without a usable mask there is no selection to respect, so the whole layer is cleared.
    if (!maskUsable()) return clearLayer(red, green, blue, alpha);
    LayerRecord* l = currentPictureLayer();
    if (!l) return 0;
    const uint32_t rgb[3] = {static_cast<uint32_t>(red & 0xFF), static_cast<uint32_t>(green & 0xFF),
                             static_cast<uint32_t>(blue & 0xFF)};
    const uint16_t a = static_cast<uint16_t>((alpha & 0xFF) << 8);
    const uint16_t* mask = state().selection.mask.data();
    uint16_t* d = l->pixels.data();
    const std::size_t n = pictureArea();
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t m = mask[i];
        // Skipping is needed for the alpha: the colours would survive a weight of 0, but the last
        // step would still set the alpha to 65535.
        if (m == 0) continue;
        uint16_t* p = d + i * 4;
        // The mask value alone is the weight here; the texture plays no part. Red 255 over a
        // channel of 0 with m = 32768 stores 32640.
        for (int c = 0; c < 3; ++c)
            p[c] = weightedStore(rgb[c], p[c], m);
        // The requested alpha is stored only where the pixel is fully selected. Partly selected
        // pixels become fully opaque, whatever alpha was asked for.
        p[3] = m == 65535 ? a : 65535;
    }
    return pictureState().height;
}

void clearRGBA64(uint8_t* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha) noexcept {
    // Takes 16-bit channel values without any shift, so full intensity is 65535 here, while
    // clearRGBA32 expects 255.
    const uint16_t px[4] = {static_cast<uint16_t>(red), static_cast<uint16_t>(green),
                            static_cast<uint16_t>(blue), static_cast<uint16_t>(alpha)};
    fillPictureRows(buffer, stride, px);
}

void clearRGBA32(uint8_t* buffer, int32_t stride, int32_t red, int32_t green, int32_t blue,
                 int32_t alpha) noexcept {
    const uint8_t px[4] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                           static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha)};
    fillPictureRows(buffer, stride, px);
}

} // namespace cvx
