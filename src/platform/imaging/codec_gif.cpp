// GIF through giflib, record by record: the first frame is drawn on its logical screen
// (pixels it does not cover stay transparent black). The writer makes GIF89a with one
// global palette; the quantizer keeps up to 256 distinct colours exactly and otherwise
// builds a median-cut palette over the full 8-bit colours.
#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/codec_util.h"

namespace cvx::platform {
namespace detail {

namespace {

// Read cursor over the caller's bytes, handed to giflib as UserData. It holds a view, not a copy,
// and pos stays at or below bytes.size().
struct GifInput {
    ByteSpan bytes;
    std::size_t pos = 0;
};

// giflib's input callback. It copies what is left up to n bytes, so a truncated file gives a short
// count, which giflib treats as a read error. The test on n comes first because a negative value
// cast to size_t would become a huge length.
int gifRead(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    if (n <= 0) return 0;
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(n), in->bytes.size() - in->pos);
    std::memcpy(out, in->bytes.data() + in->pos, take);
    in->pos += take;
    return static_cast<int>(take);
}

// Closes the decoder on each way out of readGIF, including early returns and exceptions. A null
// handle is allowed, since the open may have failed.
struct GifCloser {
    GifFileType* g;
    ~GifCloser() {
        int err = 0;
        if (g) DGifCloseFile(g, &err);
    }
};

// Skips the sub-blocks of an extension, returning its first block (or null) through `first`.
bool readExtension(GifFileType* g, int& code, std::vector<uint8_t>& first) {
    GifByteType* block = nullptr;
    if (DGifGetExtension(g, &code, &block) == GIF_ERROR) return false;
    first.clear();
    // block[0] is the payload length and the payload follows it. The bytes are copied because the
    // block belongs to giflib and the next call replaces it.
    if (block) first.assign(block + 1, block + 1 + block[0]);
    // Runs until giflib reports the null terminator block. Stopping sooner would leave the stream
    // inside the extension, and the next record type would be read from its data.
    while (block) {
        if (DGifGetExtensionNext(g, &block) == GIF_ERROR) return false;
    }
    return true;
}

} // namespace

// Loops over records until the first image is drawn, then returns without reading further. A
// damaged pixel stream is found only while drawing, so false can be returned after the sink has
// been allocated and partly filled.
bool readGIF(ByteSpan b, const ReadLimits& limits, RGBASink& sink) noexcept {
    try {
        // Declared before the closer so that it is destroyed after it; giflib keeps a pointer to
        // this object for as long as the handle is open.
        GifInput in{b, 0};
        int err = 0;
        GifCloser g{DGifOpen(&in, gifRead, &err)};
        if (!g.g) return false;
        const int64_t sw = g.g->SWidth, sh = g.g->SHeight;
        if (!imageSizeAllowed(sw, sh, limits)) return false;
        // -1 matches no pixel index, so without a graphics control block the whole frame is
        // opaque.
        int transparent = -1;
        std::vector<uint8_t> ext;
        while (true) {
            GifRecordType type;
            if (DGifGetRecordType(g.g, &type) == GIF_ERROR) return false;
            if (type == TERMINATE_RECORD_TYPE) return false; // no image at all
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                if (!readExtension(g.g, code, ext)) return false;
                if (code == GRAPHICS_EXT_FUNC_CODE && ext.size() >= 4) {
                    GraphicsControlBlock gcb;
                    // giflib stores -1 here when the block's transparency flag is off, so of
                    // several blocks before the image the last valid one decides, even if it only
                    // turns transparency off.
                    if (DGifExtensionToGCB(ext.size(), ext.data(), &gcb) == GIF_OK)
                        transparent = gcb.TransparentColor;
                }
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE) return false;
            if (DGifGetImageDesc(g.g) == GIF_ERROR) return false;
            const GifImageDesc& d = g.g->Image;
            // The frame may reach past the right or bottom edge of the screen, where drawLine
            // clips it, but negative offsets are refused because drawLine only checks the upper
            // bounds.
            if (!imageSizeAllowed(d.Width, d.Height, limits) || d.Left < 0 || d.Top < 0)
                return false;
            // A frame's own colour map takes precedence over the global one. A file with neither
            // is refused.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : g.g->SColorMap;
            if (!map || !map->Colors || map->ColorCount < 1) return false;
            // The output has the size of the logical screen, not of the frame.
            uint8_t* const out = allocateRGBA(sink, sw, sh, limits);
            if (!out) return false;
            std::memset(out, 0, static_cast<std::size_t>(sw * sh) * 4); // uncovered: transparent
            std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
            // Copies the decoded line to the given frame row, clipped to the screen. With Left 90,
            // a frame 20 wide and a screen 100 wide, x 0 to 9 are drawn and the loop stops at cx
            // 100.
            auto drawLine = [&](int64_t row) {
                const int64_t y = d.Top + row;
                if (y >= sh) return;
                uint8_t* dst = out + static_cast<std::size_t>(y * sw) * 4;
                for (int64_t x = 0; x < d.Width; ++x) {
                    const int64_t cx = d.Left + x;
                    if (cx >= sw) break;
                    const int idx = line[x];
                    uint8_t* p = dst + cx * 4;
                    if (idx < map->ColorCount) {
                        p[0] = map->Colors[idx].Red;
                        p[1] = map->Colors[idx].Green;
                        p[2] = map->Colors[idx].Blue;
                    } else { // beyond the palette: black
                        p[0] = p[1] = p[2] = 0;
                    }
                    // Compares the index, not the colour, so another palette entry with the same
                    // RGB stays opaque. The RGB values of a transparent pixel are still written.
                    p[3] = idx == transparent ? 0 : 255;
                }
            };
            if (d.Interlace) {
                // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8,
                // then 4, then 2, 6, then 1, 3, 5, 7, 9.
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int64_t row = kStart[pass]; row < d.Height; row += kStep[pass]) {
                        // Each row is decoded even when drawLine will discard it, because the
                        // compressed data can only be read in sequence.
                        if (DGifGetLine(g.g, line.data(), d.Width) == GIF_ERROR) return false;
                        drawLine(row);
                    }
            } else {
                for (int64_t row = 0; row < d.Height; ++row) {
                    if (DGifGetLine(g.g, line.data(), d.Width) == GIF_ERROR) return false;
                    drawLine(row);
                }
            }
            return true;
        }
    } catch (...) {
        return false;
    }
}

} // namespace detail

using namespace detail;

namespace {

// One distinct colour and the number of pixels that have it. Comparing colour as an integer orders
// by blue first, then green, then red.
struct Entry {
    uint32_t colour; // red bits 0-7, green 8-15, blue 16-23
    uint32_t count;
};

// Extracts channel ch, 0 for red, 1 for green, 2 for blue: channel(0x332211, 1) is 0x22.
inline int channel(uint32_t c, int ch) {
    return static_cast<int>((c >> (8 * ch)) & 0xFF);
}

// A half-open range [begin, end) of the work array, with figures that measure fills in. The boxes
// together cover the array without overlap, so sorting inside one box leaves the others intact.
struct Box {
    std::size_t begin, end;
    int axis = 0;
    int range = 0;
    uint64_t weight = 0;
};

// Finds the channel with the largest spread and the pixel total of the box. It must be run again
// whenever a box's bounds change.
void measure(Box& b, const std::vector<Entry>& e) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    b.weight = 0;
    for (std::size_t i = b.begin; i < b.end; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            const int v = channel(e[i].colour, ch);
            lo[ch] = std::min(lo[ch], v);
            hi[ch] = std::max(hi[ch], v);
        }
        b.weight += e[i].count;
    }
    b.axis = 0;
    // Starting below zero lets a box with a single colour, whose spread is 0, still get a range of
    // 0. On a tie the lower channel wins because the comparison is strict.
    b.range = -1;
    for (int ch = 0; ch < 3; ++ch)
        if (hi[ch] - lo[ch] > b.range) {
            b.range = hi[ch] - lo[ch];
            b.axis = ch;
        }
}

} // namespace

bool quantizeRGBTo8Bit(const ConstImageView& rgb, uint8_t* indexes, int32_t maxColours,
                       Palette& palette) noexcept {
    // indexes must have room for width * height bytes; they are written row after row without
    // padding. The limit of 256 is what lets each palette index fit in a byte.
    if (!validInput(rgb, 3) || !indexes || maxColours < 1 || maxColours > 256) return false;
    try {
        const std::size_t n = static_cast<std::size_t>(rgb.width) * rgb.height;
        std::vector<uint32_t> all(n);
        std::size_t i = 0;
        for (int32_t y = 0; y < rgb.height; ++y) {
            const uint8_t* s = rgb.row(y);
            for (int32_t x = 0; x < rgb.width; ++x, ++i)
                all[i] = s[3 * x] | s[3 * x + 1] << 8 | static_cast<uint32_t>(s[3 * x + 2]) << 16;
        }
        // The sort runs on a copy because the unsorted pixels are needed again at the end to write
        // the indexes in picture order.
        std::vector<uint32_t> sorted(all);
        std::sort(sorted.begin(), sorted.end());
        std::vector<Entry> entries;
        // Collapses each run of equal values into one entry, so entries comes out sorted and free
        // of duplicates, which the binary search below relies on.
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i;
            while (j < n && sorted[j] == sorted[i])
                ++j;
            entries.push_back({sorted[i], static_cast<uint32_t>(j - i)});
            i = j;
        }
        std::vector<uint32_t>().swap(sorted);

        // Palette index of each distinct colour, in colour order.
        std::vector<uint8_t> indexOf(entries.size());
        // Built locally and assigned to the caller's palette as the last step, so an exception on
        // the way leaves that palette unchanged.
        Palette pal;
        if (entries.size() <= static_cast<std::size_t>(maxColours)) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                pal.colours[i] = entries[i].colour;
                indexOf[i] = static_cast<uint8_t>(i);
            }
            pal.count = static_cast<int32_t>(entries.size());
        } else {
            // The splitting reorders its array, so it works on a copy and entries keeps its colour
            // order for the lookup.
            std::vector<Entry> work(entries);
            std::vector<Box> boxes;
            Box first{0, work.size()};
            measure(first, work);
            boxes.push_back(first);
            while (boxes.size() < static_cast<std::size_t>(maxColours)) {
                // Split the box with the widest spread (weighted by its pixel count).
                std::size_t pick = boxes.size();
                uint64_t best = 0;
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    const Box& bx = boxes[i];
                    if (bx.end - bx.begin < 2) continue;
                    // The spread counts together with the number of pixels: range 9 with 100
                    // pixels scores 1000 and is split before range 200 with 4 pixels, which scores
                    // 804.
                    const uint64_t score = static_cast<uint64_t>(bx.range + 1) * bx.weight;
                    if (score > best) {
                        best = score;
                        pick = i;
                    }
                }
                if (pick == boxes.size()) break;
                Box bx = boxes[pick];
                const int axis = bx.axis;
                // Orders the box along its widest channel so that a cut separates low values from
                // high ones. Equal values fall back to the full colour, which makes the result
                // repeatable.
                std::sort(work.begin() + bx.begin, work.begin() + bx.end,
                          [axis](const Entry& a, const Entry& b) {
                              const int ca = channel(a.colour, axis), cb = channel(b.colour, axis);
                              return ca != cb ? ca < cb : a.colour < b.colour;
                          });
                uint64_t acc = 0;
                std::size_t cut = bx.begin + 1;
                // Cuts where half of the pixels, not half of the colours, have been passed. Counts
                // 5, 1, 1, 1 cut after the first entry, as 5 * 2 >= 8. Counts 1, 1, 1, 9 never
                // reach half, but the loop stops before the last entry, so both parts hold at
                // least one.
                for (std::size_t i = bx.begin; i < bx.end - 1; ++i) {
                    acc += work[i].count;
                    cut = i + 1;
                    if (acc * 2 >= bx.weight) break;
                }
                Box lo{bx.begin, cut}, hi{cut, bx.end};
                measure(lo, work);
                measure(hi, work);
                // The lower half takes the old slot and the upper half goes to the end, so the box
                // count grows by exactly one per split.
                boxes[pick] = lo;
                boxes.push_back(hi);
            }
            std::vector<std::pair<uint32_t, uint8_t>> colourToIndex;
            colourToIndex.reserve(work.size());
            for (std::size_t bi = 0; bi < boxes.size(); ++bi) {
                uint64_t sum[3] = {0, 0, 0};
                for (std::size_t i = boxes[bi].begin; i < boxes[bi].end; ++i) {
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] +=
                            static_cast<uint64_t>(channel(work[i].colour, ch)) * work[i].count;
                    colourToIndex.emplace_back(work[i].colour, static_cast<uint8_t>(bi));
                }
                // At least 1, since each box has an entry and each entry counts at least one
                // pixel; the division below depends on it.
                const uint64_t w = boxes[bi].weight;
                uint32_t c = 0;
                for (int ch = 0; ch < 3; ++ch)
                    c |= static_cast<uint32_t>((sum[ch] + w / 2) / w) << (8 * ch);
                // The pixel-weighted mean of the box, rounded to nearest. Red 10 on three pixels
                // and 13 on one sum to 43, and (43 + 2) / 4 gives 11.
                pal.colours[bi] = c;
            }
            pal.count = static_cast<int32_t>(boxes.size());
            // Once sorted by colour, this list has the same order as entries, as both hold the
            // same distinct colours. That is why position i can be copied straight into indexOf.
            std::sort(colourToIndex.begin(), colourToIndex.end());
            for (std::size_t i = 0; i < colourToIndex.size(); ++i)
                indexOf[i] = colourToIndex[i].second;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The search always finds an exact match because entries was built from these same
            // pixels.
            const auto it =
                std::lower_bound(entries.begin(), entries.end(), all[i],
                                 [](const Entry& e, uint32_t c) { return e.colour < c; });
            indexes[i] = indexOf[static_cast<std::size_t>(it - entries.begin())];
        }
        palette = pal;
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// giflib's output callback, appending to the ByteVector in UserData. An exception must not pass
// through C code, so a failed allocation is reported as 0 bytes written.
int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<ByteVector*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + n);
        return n;
    } catch (...) {
        return 0;
    }
}

} // namespace

// On failure out is left empty. The pixel indexes are not compared with palette.count; those past
// it get the black filler entries of the map.
bool write8BitToGIF(const uint8_t* indexes, int32_t width, int32_t height, const Palette& palette,
                    ByteVector& out) noexcept {
    out.clear();
    if (!indexes || width < 1 || height < 1 || width > 65535 || height > 65535 ||
        palette.count < 1 || palette.count > 256)
        return false;
    // giflib only accepts map sizes that are powers of two, so the map has 256 entries whatever
    // palette.count is, and the zero initialiser fills the rest.
    GifColorType colours[256] = {};
    for (int i = 0; i < palette.count; ++i) {
        colours[i].Red = static_cast<GifByteType>(palette.colours[i]);
        colours[i].Green = static_cast<GifByteType>(palette.colours[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(palette.colours[i] >> 16);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (!map) return false;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &err);
    bool ok = gif != nullptr;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int32_t y = 0; ok && y < height; ++y)
            ok = EGifPutLine(
                     gif, const_cast<GifPixelType*>(indexes + static_cast<std::size_t>(y) * width),
                     width) == GIF_OK;
        // The close comes first in the expression so that it runs even after an earlier failure.
        // It also writes the trailer, so its own result counts.
        ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
    }
    // giflib took its own copy for the screen descriptor, so this one is still ours to free.
    GifFreeMapObject(map);
    // Swapping with an empty vector also gives back the memory of the partial file, which clear()
    // would keep.
    if (!ok) ByteVector().swap(out);
    return ok;
}

namespace detail {

bool looksLikeGIF(ByteSpan b) noexcept {
    return startsWith(b, "GIF87a") || startsWith(b, "GIF89a");
}

// Up to 256 colours (median cut when there are more), one global palette.
bool encodeGIF(const ConstImageView& rgb, uint32_t, ByteVector& out) noexcept {
    out.clear();
    if (!validInput(rgb, 3)) return false;
    // The non-throwing form is needed because this function is noexcept and has no try block.
    std::unique_ptr<uint8_t[]> indexes(
        new (std::nothrow) uint8_t[static_cast<std::size_t>(rgb.width) * rgb.height]);
    if (!indexes) return false;
    Palette palette;
    return quantizeRGBTo8Bit(rgb, indexes.get(), 256, palette) &&
           write8BitToGIF(indexes.get(), rgb.width, rgb.height, palette, out);
}

} // namespace detail

} // namespace cvx::platform
