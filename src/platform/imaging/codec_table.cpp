// The codec table: one row per file format. Adding a format is its file (codec_<format>.cpp,
// entry points declared in codec_util.h) and one row here.
#include <strings.h>

#include <cstring>
#include <iterator>

#include "base/catalogue.h"
#include "platform/imaging/codec_util.h"

namespace cvx::platform {

using namespace detail;

namespace {

// Holds the fixed list of formats and the lookups over it: by content, by name, and by extension
// together with pixel layout. Each row joins function pointers and flags, and a null pointer marks
// an operation that the row lacks. The last field holds factors to dots per inch, placed by the
// unit code that the row's dims function reports: PNG reports unit 1 for metres and has its factor
// at index 1.
constexpr double kInchFromCentimetre = 2.5400000025908;
// Multiplying dots per metre by this gives dots per inch: 11811 becomes about 300.
constexpr double kInchFromMetre = 0.025400000025908;

// In recognition order: the first row whose sniff accepts the bytes names the format, so
// the loose sniffs (PCX, TGA) come last.
constexpr Codec kCodecs[] = {
    {"PNG",
     ".png",
     looksLikePNG,
     readPNG,
     nullptr,
     encodePNG,
     kWritesRGB | kWritesRGBA,
     getPNGDims,
     {0, kInchFromMetre, 0, 0}},
    {"JPEG",
     ".jpg",
     looksLikeJPEG,
     readJPEG,
     nullptr,
     encodeJPEG,
     kWritesRGB,
     getJPGDims,
     {0, 1, kInchFromCentimetre, 0}},
    {"GIF", ".gif", looksLikeGIF, readGIF, nullptr, encodeGIF, kWritesRGB, nullptr, {}},
    {"BMP",
     ".bmp",
     looksLikeBMP,
     readBMP,
     nullptr,
     encodeBMP,
     kWritesRGB,
     getBMPDims,
     {0, kInchFromCentimetre, kInchFromMetre, 0}},
    {"TIFF",
     ".tif",
     looksLikeTIFF,
     readTIFF,
     nullptr,
     encodeTIFF,
     kWritesRGBA,
     getTIFFDims,
     {0, 0, 1, kInchFromCentimetre}},
    {"PSD",
     ".psd",
     looksLikePSD,
     readPSD,
     nullptr,
     encodePSD,
     kWritesRGB,
     getPSDDims,
     {0, 0, 1, kInchFromCentimetre}},
    {"EMF", ".emf", looksLikeEMF, nullptr, renderEMF, encodeEMF, kWritesRGB, nullptr, {}},
    {"WMF", ".wmf", looksLikeWMF, nullptr, renderWMF, encodeWMF, kWritesRGB, nullptr, {}},
    {"PCX", ".pcx", looksLikePCX, readPCX, nullptr, encodePCX, kWritesRGB, nullptr, {}},
    {"TGA", ".tga", looksLikeTGA, readTGA, nullptr, encodeTGA, kWritesRGBA, nullptr, {}},
};
static_assert(catalogue::namesAreSound(kCodecs), "every codec needs its own name");

} // namespace

std::span<const Codec> codecs() noexcept {
    return kCodecs;
}

const Codec* recognise(ByteSpan bytes) noexcept {
    for (const Codec& c : kCodecs)
        if (c.sniff(bytes)) return &c;
    return nullptr;
}

const Codec* findCodec(const char* name) noexcept {
    return catalogue::findByName(codecs(), name);
}

bool hasExtension(const Codec& codec, const char* ext) noexcept {
    if (!ext || !*ext || !codec.extensions) return false;
    const std::size_t n = std::strlen(ext);
    // The field is a list separated by spaces, and a whole entry has to match, ignoring case:
    // ".JPG" matches ".jpg", but "jpg" and ".jp" fail on length.
    for (const char* p = codec.extensions; *p;) {
        const char* end = std::strchr(p, ' ');
        const std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (len == n && ::strncasecmp(p, ext, n) == 0) return true;
        p += len;
        while (*p == ' ')
            ++p;
    }
    return false;
}

const Codec* codecForExtension(const char* ext, int32_t bytesPerPixel) noexcept {
    const uint8_t source = bytesPerPixel == 3   ? kWritesRGB
                           : bytesPerPixel == 4 ? kWritesRGBA
                                                : kWritesNone;
    // Only 3 and 4 bytes per pixel have a writer flag. A 4-byte source with ".jpg" finds nothing
    // because that row writes RGB only, while ".png" accepts both.
    if (source == kWritesNone) return nullptr;
    for (const Codec& c : kCodecs)
        if ((c.writes & source) && hasExtension(c, ext)) return &c;
    return nullptr;
}

} // namespace cvx::platform
