// Helpers for the recording tests: BMP files in several bit depths, an independent look at
// an AVI file's chunks, and a decode through libavformat/libavcodec.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "io_support.h"

namespace avitest {

using iotest::Builder;
using iotest::Bytes;

// A BMP of an RGB24 image (rows top to bottom): 24 or 32 bits, BI_RGB, bottom-up unless
// `topDown`; row padding bytes are `pad`.
inline Bytes bmpFromRGB(const Bytes& rgb, int w, int h, int bits = 24, bool topDown = false,
                        uint8_t pad = 0) {
    const int bpp = bits / 8;
    // Rows are padded to a multiple of four bytes: w = 5 at 24 bits gives (15 + 3) & ~3 = 16, one
    // byte of padding. 32-bit rows are aligned already.
    const int row = (w * bpp + 3) & ~3;
    Builder b;
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
    b.str("BM", 2).u32(54 + row * h).u32(0).u32(54);
    // A negative height, stored as its two's complement, marks rows that run from top to bottom.
    b.u32(40).u32(w).u32(topDown ? static_cast<uint32_t>(-h) : h).u16(1).u16(bits).u32(0);
    b.u32(row * h).u32(2835).u32(2835).u32(0).u32(0);
    for (int i = 0; i < h; ++i) {
        // Bottom-up files begin with the last image row: with h = 3, file row 0 is image row 2.
        const int y = topDown ? i : h - 1 - i;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(y * w + x) * 3];
            b.u8(p[2]).u8(p[1]).u8(p[0]);
            // The fourth byte is reserved under BI_RGB. 0x80 is neither clear nor opaque, so a
            // reader that takes it for alpha gives itself away.
            if (bpp == 4) b.u8(0x80);
        }
        for (int i = w * bpp; i < row; ++i)
            b.u8(pad);
    }
    return b.b;
}

// An 8-bit paletted BMP of an image with at most 256 colours, top-down rows (negative
// height), so both row orders are read.
inline Bytes bmp8FromRGB(const Bytes& rgb, int w, int h) {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> idx(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = rgb[3 * i] | rgb[3 * i + 1] << 8 | rgb[3 * i + 2] << 16;
        std::size_t k = 0;
        // Each new colour gets the next index in order of first appearance. An index is one byte,
        // which is why more than 256 colours cannot be told apart.
        while (k < palette.size() && palette[k] != c)
            ++k;
        if (k == palette.size()) palette.push_back(c);
        idx[i] = static_cast<uint8_t>(k);
    }
    const int row = (w + 3) & ~3;
    // The palette sits between headers and pixels at four bytes a colour: three colours put the
    // pixels at 54 + 12 = 66.
    const int off = 54 + 4 * static_cast<int>(palette.size());
    Builder b;
    b.str("BM", 2).u32(off + row * h).u32(0).u32(off);
    b.u32(40).u32(w).u32(static_cast<uint32_t>(-h)).u16(1).u16(8).u32(0).u32(row * h).u32(0).u32(0);
    b.u32(static_cast<uint32_t>(palette.size())).u32(0);
    // Entries are stored blue, green, red, reserved; c has blue in bits 16 to 23, so that byte
    // goes first.
    for (uint32_t c : palette)
        b.u8(c >> 16 & 255).u8(c >> 8 & 255).u8(c & 255).u8(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b.u8(idx[y * w + x]);
        for (int i = w; i < row; ++i)
            b.u8(0);
    }
    return b.b;
}

// A smooth RGB24 picture that changes with `t`.
inline Bytes smoothFrame(int w, int h, int t) {
    Bytes b(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[(y * w + x) * 3];
            // Nothing wraps for t from 0 to 18, where red peaks at 40 + 159 + 54 = 253. From t =
            // 19 a wide enough frame passes 255 and gets a hard edge.
            p[0] = static_cast<uint8_t>(40 + x * 160 / w + t * 3);
            p[1] = static_cast<uint8_t>(60 + y * 120 / h);
            p[2] = static_cast<uint8_t>(200 - (x + y) * 100 / (w + h) - t * 2);
        }
    return b;
}

// The top byte is widened before the shift, since as an int it could reach the sign bit. Four
// bytes must be present from `at`.
inline uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The chunks of a plain (not OpenDML) AVI file that the tests look at.
struct AviChunks {
    uint32_t usPerFrame = 0;      // avih
    std::string streamType;       // strh fccType
    uint32_t scale = 0, rate = 0; // strh
    int32_t bmpWidth = 0, bmpHeight = 0;
    uint16_t bitCount = 0;
    // Starts at a value other than 0, because 0 is BI_RGB and a header that was never read would
    // pass for an uncompressed one.
    uint32_t compression = 0xFFFFFFFF; // strf
    std::vector<Bytes> frames;         // 00db / 00dc chunks in movi
    std::vector<uint32_t> indexFlags;  // idx1
    // Set when the walk reaches idx1, so a file cut off before its index leaves it false.
    bool ok = false;
};

// Walks sibling chunks, each a four-byte id, a little-endian size and a body, and calls itself for
// containers. Frames and flags are appended in file order, while a later header replaces an
// earlier one, so the result suits files with one stream.
inline void walk(const Bytes& f, std::size_t at, std::size_t end, AviChunks& c) {
    while (at + 8 <= end) {
        const std::string id(reinterpret_cast<const char*>(&f[at]), 4);
        const uint32_t size = le32(f, at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more than the file holds ends this level; what was gathered so far
        // stays.
        if (body + size > f.size()) return;
        if (id == "LIST" || id == "RIFF") {
            // Containers begin with a four-byte type, so their children start after it.
            walk(f, body + 4, body + size, c);
        } else if (id == "avih") {
            c.usPerFrame = le32(f, body);
        } else if (id == "strh") {
            c.streamType.assign(reinterpret_cast<const char*>(&f[body]), 4);
            // The frame rate is rate / scale, for example 25 / 1.
            c.scale = le32(f, body + 20);
            c.rate = le32(f, body + 24);
        } else if (id == "strf") {
            c.bmpWidth = static_cast<int32_t>(le32(f, body + 4));
            c.bmpHeight = static_cast<int32_t>(le32(f, body + 8));
            c.bitCount = static_cast<uint16_t>(f[body + 14] | f[body + 15] << 8);
            c.compression = le32(f, body + 16);
        } else if (id == "00db" || id == "00dc") {
            c.frames.emplace_back(f.begin() + body, f.begin() + body + size);
        } else if (id == "idx1") {
            // Index entries take 16 bytes: id, flags, offset and size.
            for (std::size_t e = body; e + 16 <= body + size; e += 16)
                c.indexFlags.push_back(le32(f, e + 4));
            c.ok = true;
        }
        // Odd bodies are followed by a pad byte that their size leaves out: size 5 moves on by 6.
        at = body + size + (size & 1);
    }
}

inline AviChunks readChunks(const std::string& path) {
    const Bytes f = iotest::readBytes(path);
    AviChunks c;
    // Twelve bytes hold the signature, the size and the form type. Anything shorter or signed
    // otherwise returns the defaults, with ok false.
    if (f.size() >= 12 && std::memcmp(f.data(), "RIFF", 4) == 0) walk(f, 0, f.size(), c);
    return c;
}

// What libavformat/libavcodec read back: every frame converted to RGB24.
struct Decoded {
    // Set once the decoder has opened and the read loop has ended.
    bool ok = false;
    int width = 0, height = 0;
    AVRational timeBase{0, 1};
    AVCodecID codec = AV_CODEC_ID_NONE;
    int packets = 0;
    // Cleared by the first packet without the key flag, so it is also true when there were no
    // packets at all.
    bool allKey = true;
    std::vector<Bytes> frames;
};

// One packet may yield no frame or several, so this drains what is ready. It stops at the first
// nonzero result, be it a need for more input or the end of the stream.
inline void takeFrames(AVCodecContext* ctx, AVFrame* fr, Decoded& d) {
    while (avcodec_receive_frame(ctx, fr) == 0) {
        SwsContext* sws = sws_getContext(
            fr->width, fr->height, static_cast<AVPixelFormat>(fr->format), fr->width, fr->height,
            AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
            nullptr);
        Bytes rgb(static_cast<std::size_t>(fr->width) * fr->height * 3);
        // RGB24 uses a single plane; the other entries stay null and zero.
        uint8_t* dst[4] = {rgb.data()};
        int stride[4] = {fr->width * 3};
        sws_scale(sws, fr->data, fr->linesize, 0, fr->height, dst, stride);
        sws_freeContext(sws);
        d.frames.push_back(std::move(rgb));
        av_frame_unref(fr);
    }
}

inline Decoded decodeAvi(const std::string& path) {
    Decoded d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return d;
    if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams != 1) {
        avformat_close_input(&fmt);
        return d;
    }
    AVStream* st = fmt->streams[0];
    d.width = st->codecpar->width;
    d.height = st->codecpar->height;
    d.timeBase = st->time_base;
    d.codec = st->codecpar->codec_id;
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    if (avcodec_open2(ctx, dec, nullptr) == 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* fr = av_frame_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            ++d.packets;
            if (!(pkt->flags & AV_PKT_FLAG_KEY)) d.allKey = false;
            avcodec_send_packet(ctx, pkt);
            av_packet_unref(pkt);
            takeFrames(ctx, fr, d);
        }
        // A null packet starts draining, and the second takeFrames collects the frames the decoder
        // had held back.
        avcodec_send_packet(ctx, nullptr);
        takeFrames(ctx, fr, d);
        av_frame_free(&fr);
        av_packet_free(&pkt);
        d.ok = true;
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return d;
}

// Mean difference per byte: {10, 20} against {13, 20} gives 1.5. Unequal sizes or empty input give
// a huge value, so a missing frame cannot pass under a tolerance.
inline double meanAbsError(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += std::abs(int(a[i]) - int(b[i]));
    return s / static_cast<double>(a.size());
}

} // namespace avitest
