// Recording a 1920 x 1080 24-bit BMP frame with "rawvideo" and "mjpeg" through CVX_WriteAVI,
// against the same frame (already in memory as RGB24) coded with the same settings and muxed
// by libavcodec/libavformat called directly. Files live on tmpfs and are restarted every
// few frames (untimed) so they stay small.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "corvex/corvex.h"
#include "ratio_reporter.h"

namespace {

// One synthetic frame feeds both sides: rgb() builds it once, bmpPath() saves it as a file for
// corvexWrite, and peerWrite hands the same pixels to a Peer from memory. The two write loops have
// the same shape, one frame per iteration, with a new file started while the timer is paused. The
// directory, pixels and BMP are function-local statics, so the first benchmark that needs them
// builds them, before its timed loop starts.
constexpr int kW = 1920, kH = 1080, kPeriod = 40, kFramesPerFile = 16;

const std::string& dir() {
    static const std::string d = [] {
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
        char tmpl[] = "/dev/shm/cvx-avi-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return d;
}

const std::vector<uint8_t>& rgb() {
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(std::size_t(kW) * kH * 3);
        uint32_t seed = 7;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The fixed seed and wrapping 32-bit arithmetic give the same pixels on every run.
                // Only the top bits are used: 0 to 7 added to red, 0 to 3 to blue. Red wraps as a
                // byte near the right edge: at x = 1875 the gradient is 249, and 249 + 7 is stored
                // as 0.
                seed = seed * 1664525u + 1013904223u;
                uint8_t* d = &p[(std::size_t(y) * kW + x) * 3];
                d[0] = uint8_t(x * 255 / kW + (seed >> 29));
                d[1] = uint8_t(y * 255 / kH);
                d[2] = uint8_t(128 + (seed >> 30));
            }
        return p;
    }();
    return px;
}

// The frame as a 24-bit bottom-up BMP file.
const std::string& bmpPath() {
    static const std::string path = [] {
        const std::string p = dir() + "/frame.bmp";
        // 1920 * 3 = 5760 is a multiple of 4, so the rows need none of the padding BMP asks for;
        // another width might.
        const int row = kW * 3;
        std::vector<uint8_t> f(54 + std::size_t(row) * kH);
        // The header fields sit at unaligned offsets such as 2 and 10, hence memcpy. It stores
        // host byte order, which matches BMP's only on a little-endian machine.
        auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
        f[0] = 'B', f[1] = 'M';
        put32(2, uint32_t(f.size()));
        // Pixels start after the 14-byte file header and the 40-byte info header.
        put32(10, 54);
        put32(14, 40);
        put32(18, kW);
        put32(22, kH);
        // Low bytes of two 16-bit fields, planes and bits per pixel; the high bytes are already
        // zero from the vector.
        f[26] = 1, f[28] = 24;
        put32(34, uint32_t(row * kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* s = &rgb()[(std::size_t(y) * kW + x) * 3];
                // The top row, y = 0, lands last in the file, at 54 + 1079 * 5760 = 6215094.
                uint8_t* d = &f[54 + std::size_t(kH - 1 - y) * row + x * 3];
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        FILE* out = std::fopen(p.c_str(), "wb");
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
        return p;
    }();
    return path;
}

void corvexWrite(benchmark::State& state, const char* codec) {
    const std::string frame = bmpPath(), out = dir() + "/corvex.avi";
    CVX_SetAVICodec(codec);
    int n = 0;
    CVX_CreateAVI(out.c_str(), kPeriod);
    for (auto _ : state) {
        // The test sees the count before the increment, so the 17th frame finds 16 and opens a new
        // file; n = 1 then counts the frame about to be written.
        if (n++ == kFramesPerFile) {
            state.PauseTiming();
            CVX_CreateAVI(out.c_str(), kPeriod);
            n = 1;
            state.ResumeTiming();
        }
        if (CVX_WriteAVI(frame.c_str()) != 1) state.SkipWithError("frame not written");
    }
    CVX_CloseAVI();
    CVX_SetAVICodec("rawvideo");
}

// The peer: one file, one stream, the same encoder settings, frames from memory.
struct Peer {
    AVFormatContext* fmt = nullptr;
    AVStream* st = nullptr;
    AVCodecContext* enc = nullptr;
    // enc, sws and frame stay null in raw mode; the destructor can still pass them to their free
    // functions, which accept null.
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = av_packet_alloc();
    int64_t next = 0;
    bool raw;

    Peer(const std::string& path, bool rawvideo) : raw(rawvideo) {
        avformat_alloc_output_context2(&fmt, nullptr, "avi", nullptr);
        avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
        st = avformat_new_stream(fmt, nullptr);
        // One tick is 40/1000 s, one frame, so the plain counter next serves as the timestamp.
        st->time_base = AVRational{kPeriod, 1000};
        AVDictionary* opts = nullptr;
        if (raw) {
            st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            st->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
            st->codecpar->format = AV_PIX_FMT_BGR24;
            st->codecpar->width = kW;
            st->codecpar->height = kH;
            st->codecpar->bits_per_coded_sample = 24;
            // Tells the AVI muxer that the rows already run bottom-up, as write() lays them out;
            // the two must stay in step.
            av_dict_set(&opts, "flipped_raw_rgb", "1", 0);
        } else {
            const AVCodec* c = avcodec_find_encoder_by_name("mjpeg");
            enc = avcodec_alloc_context3(c);
            enc->width = kW;
            enc->height = kH;
            enc->time_base = st->time_base;
            enc->gop_size = 1;
            enc->pix_fmt = AV_PIX_FMT_YUVJ444P;
            enc->color_range = AVCOL_RANGE_JPEG;
            // With this flag the encoder works at a fixed quantiser taken from global_quality,
            // which is in lambda units, hence the factor for quantiser 2.
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = FF_QP2LAMBDA * 2;
            avcodec_open2(enc, c, nullptr);
            avcodec_parameters_from_context(st->codecpar, enc);
            frame = av_frame_alloc();
            frame->format = enc->pix_fmt;
            frame->width = kW;
            frame->height = kH;
            av_frame_get_buffer(frame, 0);
            sws = sws_getContext(kW, kH, AV_PIX_FMT_RGB24, kW, kH, AV_PIX_FMT_YUV444P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            // Full-range YUV, as the J formats mean.
            int *inv, *table, srcRange, dstRange, brightness, contrast, saturation;
            sws_getColorspaceDetails(sws, &inv, &srcRange, &table, &dstRange, &brightness,
                                     &contrast, &saturation);
            // Writes back every setting just read except the destination range, where 1 means full
            // range: white gets luma 255 instead of 235.
            sws_setColorspaceDetails(sws, inv, srcRange, table, 1, brightness, contrast,
                                     saturation);
        }
        // The muxer removes the options it uses from the dictionary, and what remains is freed
        // below.
        if (avformat_write_header(fmt, &opts) < 0) std::abort();
        av_dict_free(&opts);
    }
    void write(const uint8_t* px) {
        if (raw) {
            // Rounds up to a multiple of 4: 5760 stays 5760, while a width of 1366 would turn 4098
            // into 4100.
            const int row = (kW * 3 + 3) & ~3;
            av_new_packet(pkt, row * kH);
            for (int y = 0; y < kH; ++y) {
                const uint8_t* s = px + std::size_t(y) * kW * 3;
                uint8_t* d = pkt->data + std::size_t(kH - 1 - y) * row;
                for (int x = 0; x < kW; ++x, s += 3, d += 3)
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
            pkt->pts = pkt->dts = next++;
            pkt->flags |= AV_PKT_FLAG_KEY;
            pkt->stream_index = 0;
            // Takes over the packet's data and leaves pkt blank, so the next call can allocate
            // into it again.
            av_interleaved_write_frame(fmt, pkt);
            return;
        }
        // The encoder may still hold a reference to the last frame's buffers; this gives the frame
        // its own before sws_scale overwrites them.
        av_frame_make_writable(frame);
        const uint8_t* src[4] = {px};
        const int stride[4] = {kW * 3};
        sws_scale(sws, src, stride, 0, kH, frame->data, frame->linesize);
        frame->pts = next++;
        frame->quality = enc->global_quality;
        avcodec_send_frame(enc, frame);
        // A frame sent may yield no packet or several, so this drains until the encoder wants more
        // input.
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = 0;
            av_interleaved_write_frame(fmt, pkt);
        }
    }
    ~Peer() {
        // The trailer is written through fmt->pb, so it must come before the close, and fmt itself
        // goes last.
        av_write_trailer(fmt);
        avio_closep(&fmt->pb);
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&enc);
        avformat_free_context(fmt);
    }
};

void peerWrite(benchmark::State& state, bool raw) {
    const std::string out = dir() + "/peer.avi";
    const uint8_t* px = rgb().data();
    auto* peer = new Peer(out, raw);
    int n = 0;
    for (auto _ : state) {
        if (n++ == kFramesPerFile) {
            state.PauseTiming();
            // The old peer must finish and close the file before a new one opens the same path.
            delete peer;
            peer = new Peer(out, raw);
            n = 1;
            state.ResumeTiming();
        }
        peer->write(px);
    }
    delete peer;
}

void BM_CorvexRawvideo(benchmark::State& s) {
    corvexWrite(s, "rawvideo");
}
void BM_PeerRawvideo(benchmark::State& s) {
    peerWrite(s, true);
}
void BM_CorvexMjpeg(benchmark::State& s) {
    corvexWrite(s, "mjpeg");
}
void BM_PeerMjpeg(benchmark::State& s) {
    peerWrite(s, false);
}
BENCHMARK(BM_CorvexRawvideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRawvideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvexMjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMjpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    cvxbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered benchmark functions, so renaming one means changing it
    // here too.
    reporter.printRatio("rawvideo frame", "BM_CorvexRawvideo", "BM_PeerRawvideo", 1.5);
    reporter.printRatio("mjpeg frame", "BM_CorvexMjpeg", "BM_PeerMjpeg", 1.5);
    std::system(("rm -rf '" + dir() + "'").c_str());
    return 0;
}
