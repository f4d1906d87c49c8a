// Writes one small file per writer of the codec table (each pixel format it takes) into the
// directory given, as the fuzzer's seed corpus: "seed24<ext>" from RGB24, "seed32<ext>" from
// RGBA32.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/imaging/codecs.h"

namespace plat = cvx::platform;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int w = 13, h = 7;
    std::vector<uint8_t> rgba(w * h * 4), rgb(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = rgba[4 * i + c] = uint8_t(i * (c + 3) * 17);
        rgba[4 * i + 3] = uint8_t(i * 29);
    }
    const plat::ConstImageView v3(rgb.data(), w, h, 3, w * 3), v4(rgba.data(), w, h, 4, w * 4);
    for (const plat::Codec& codec : plat::codecs()) {
        std::string ext = codec.extensions; // the first extension names the file
        ext = ext.substr(0, ext.find(' '));
        for (const bool alpha : {false, true}) {
            if (!(codec.writes & (alpha ? plat::kWritesRGBA : plat::kWritesRGB))) continue;
            plat::ByteVector bytes;
            if (!codec.write(alpha ? v4 : v3, 72, bytes)) return 1;
            const std::string path = std::string(argv[1]) + (alpha ? "/seed32" : "/seed24") + ext;
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
            std::fclose(f);
        }
    }
    return 0;
}
