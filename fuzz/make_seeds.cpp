// Writes one small file per writer into the directory given, as the fuzzer's seed corpus.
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
    std::vector<uint8_t> idx(w * h);
    plat::Palette pal;
    plat::quantizeRGBTo8Bit(v3, idx.data(), 256, pal);
    struct Seed {
        const char* name;
        plat::ByteVector bytes;
        bool ok;
    };
    auto make = [](const char* name, auto&& write) {
        Seed s{name, {}, false};
        s.ok = write(s.bytes);
        return s;
    };
    const Seed seeds[] = {
        make("seed.bmp", [&](auto& o) { return plat::writeBMP(v3, 2835, o); }),
        make("seed.png", [&](auto& o) { return plat::writePNG(v4, 2835, o); }),
        make("seed24.png", [&](auto& o) { return plat::writePNG(v3, 0, o); }),
        make("seed.jpg", [&](auto& o) { return plat::writeJPEG(v3, 75, 72, o); }),
        make("seed.gif", [&](auto& o) { return plat::write8BitToGIF(idx.data(), w, h, pal, o); }),
        make("seed.pcx", [&](auto& o) { return plat::writePCX(v3, o); }),
        make("seed.psd", [&](auto& o) { return plat::writePSD(v3, o); }),
        make("seed.tga", [&](auto& o) { return plat::writeTGA(v4, o); }),
        make("seed.tif", [&](auto& o) { return plat::writeTIFF(v4, 72, o); }),
        make("seed.emf", [&](auto& o) { return plat::writeEMF(v3, o); }),
        make("seed.wmf", [&](auto& o) { return plat::writeWMF(v3, o); }),
    };
    for (const Seed& s : seeds) {
        if (!s.ok) return 1;
        const std::string path = std::string(argv[1]) + "/" + s.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size()) return 1;
        std::fclose(f);
    }
    return 0;
}
