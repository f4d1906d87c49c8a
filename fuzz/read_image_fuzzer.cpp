// libFuzzer target: arbitrary bytes through format recognition, the raster readers, the
// header-only resolution reads and the metafile renderer. Any crash, leak, hang or
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/codecs.h"

namespace plat = cvx::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const plat::ByteSpan bytes(data, size);
    const plat::ReadLimits limits{1u << 24};
    plat::recognise(bytes);
    plat::OwnedImage image = plat::readImageToRGBA(bytes, limits);
    if (!image.empty() && image.bytes() != std::size_t(image.width()) * image.height() * 4)
        __builtin_trap();
    for (const plat::Codec& codec : plat::codecs()) {
        plat::ImageDims dims;
        if (codec.dims) codec.dims(bytes, dims);
    }
    plat::OwnedImage meta = plat::readMetafile(bytes, 64, 64, 0x808080, limits);
    if (!meta.empty() && (meta.width() != 64 || meta.height() != 64)) __builtin_trap();
    return 0;
}
