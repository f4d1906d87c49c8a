// Builds JPEG files in memory with the system encoder, for reader tests that need a file the
// engine's own writer does not make (CMYK, many progressive scans).
#pragma once

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "io_support.h"

namespace iotest {

// A w x h JPEG of `components` channels in colour space `cs`. `setup(c)` runs after the
// encoder's defaults (quality, scan scripts); `fillRow(y, row)` writes row y's samples.
template <class Setup, class FillRow>
Bytes encodeJPEG(int w, int h, int components, J_COLOR_SPACE cs, Setup setup, FillRow fillRow) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = cs;
    jpeg_set_defaults(&c);
    setup(c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * components);
    for (int y = 0; y < h; ++y) {
        fillRow(y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(mem, mem + size);
    std::free(mem);
    return b;
}

} // namespace iotest
