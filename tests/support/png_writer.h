// Test-only PNG writer for looking at rendered pictures: 8-bit RGB, no filtering, the
// image data compressed with the engine's own zlib component.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/imaging/compress.h"

namespace cvxtest {

// Builds a whole PNG in memory and writes it with one call: each row goes behind its filter byte,
// the rows are compressed into a single IDAT chunk, and that chunk sits between IHDR and IEND. The
// checksum helper returns the running CRC without its final inversion, so the chunk builder
// applies that itself.
inline uint32_t pngCrc(const uint8_t* p, std::size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// Writes `rgb` (width x height x 3 bytes, rows packed) to `path`; false on failure.
inline bool writePngRGB(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // PNG puts a filter type byte before each row; 0 means the row is stored unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
    }
    // Spare room because incompressible data grows: 30000 raw bytes get a buffer of 31324.
    std::vector<uint8_t> z(raw.size() + raw.size() / 100 + 1024);
    const std::size_t zn = cvx::platform::deflateBuffer(raw.data(), raw.size(), z.data(), z.size());
    if (zn == 0) return false;
    z.resize(zn);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(static_cast<uint8_t>(x >> s));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        // The CRC covers the type and the data but not the length, which is why body starts with
        // the type.
        be32(out, pngCrc(body.data(), body.size()) ^ 0xFFFFFFFFu);
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(width));
    be32(ihdr, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 2 (RGB), then standard compression, standard filtering and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so that the file is closed even after a short write; it also reports data
    // that failed to flush.
    return std::fclose(f) == 0 && ok;
}

} // namespace cvxtest
