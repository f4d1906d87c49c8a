// The AVI writer over libavformat (muxer "avi", which switches to OpenDML past 1 GiB by
// itself), libavcodec and libswscale.
#include "platform/video/avi_writer.h"

#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace cvx::platform::video {

namespace {

const AVOutputFormat* aviFormat() noexcept {
    return av_guess_format("avi", nullptr, nullptr);
}

// A null or empty name ends here before the library is asked, and an audio or subtitle encoder
// counts as not found, so callers get a video encoder or null.
const AVCodec* findVideoEncoder(const char* name) noexcept {
    if (!name || !*name) return nullptr;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    return codec && codec->type == AVMEDIA_TYPE_VIDEO ? codec : nullptr;
}

// The full-range ("J") YUV formats are converted as their plain twins with the range set
// explicitly, which is what the scaler asks for.
AVPixelFormat plainTwin(AVPixelFormat f, bool& fullRange) noexcept {
    // Assumed true and taken back in the default case, so the listed formats report full range
    // without setting it themselves.
    fullRange = true;
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return f;
    }
}

constexpr int kLossyQuantiser = 2;

class FfmpegAviWriter final : public AviWriter {
  public:
    // Takes over `fmt` together with its open `pb`; release closes and frees both, so the creator
    // must not free them once a writer exists.
    FfmpegAviWriter(AVFormatContext* fmt, AVRational timeBase) noexcept
        : fmt_(fmt), timeBase_(timeBase) {}
    ~FfmpegAviWriter() override { release(); }

    bool begin(const char* encoder, int32_t width, int32_t height) noexcept override;
    bool writeFrame(const Frame& frame) noexcept override;
    bool finish() noexcept override;

  private:
    bool openEncoder(const AVCodec* codec) noexcept;
    SwsContext* newScaler(AVPixelFormat from) noexcept;
    bool writePacket(AVPacket* pkt, AVRational from) noexcept;
    bool drainEncoder() noexcept;
    void release() noexcept;

    AVFormatContext* fmt_ = nullptr;
    AVRational timeBase_{};
    AVStream* stream_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    SwsContext* sws_ = nullptr;    // from RGB24, made at the first such frame
    SwsContext* swsBGR_ = nullptr; // from BGR24
    AVPixelFormat convertTo_ = AV_PIX_FMT_NONE;
    bool fullRange_ = false;
    AVFrame* frame_ = nullptr;
    AVPacket* pkt_ = nullptr;
    bool raw_ = false;
    // Set by the first begin with a valid size and not cleared again: a begin that failed halfway
    // cannot be repeated on a context that may already hold a stream.
    bool begun_ = false;
    bool ready_ = false; // header written, frames accepted
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Timestamp of the next frame in units of timeBase_, moved on by one at the end of a
    // successful writeFrame.
    int64_t next_ = 0;
};

// Opens the encoder, copies its parameters to the stream and allocates the one frame that
// writeFrame reuses. On false the partly built objects stay in their members, where release frees
// them.
bool FfmpegAviWriter::openEncoder(const AVCodec* codec) noexcept {
    enc_ = avcodec_alloc_context3(codec);
    if (!enc_) return false;
    enc_->width = width_;
    enc_->height = height_;
    enc_->time_base = timeBase_;
    enc_->framerate = av_inv_q(timeBase_);
    // With a group size of one and no B-frames, packets come out in display order and stand alone,
    // which is what lets writePacket flag them as key frames.
    enc_->gop_size = 1;
    enc_->max_b_frames = 0;
    enc_->pix_fmt =
        codec->pix_fmts
            ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr)
            : AV_PIX_FMT_RGB24;
    if (enc_->pix_fmt == AV_PIX_FMT_NONE) return false;
    bool fullRange = false;
    // The encoder keeps its own format, J variant included, while the scaler is given the twin.
    // Both have the same plane layout, so frame_ suits either.
    const AVPixelFormat convertTo = plainTwin(enc_->pix_fmt, fullRange);
    if (fullRange) enc_->color_range = AVCOL_RANGE_JPEG;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(codec->id);
    if (desc && (desc->props & AV_CODEC_PROP_LOSSY)) {
        // Fixed-quantiser mode. Quality is counted in lambda units, 118 to a quantiser step, so
        // quantiser 2 becomes 236.
        enc_->flags |= AV_CODEC_FLAG_QSCALE;
        enc_->global_quality = FF_QP2LAMBDA * kLossyQuantiser;
    }
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc_, codec, nullptr) < 0) return false;
    // Must follow avcodec_open2, which fills in the extradata, and precede the header that begin
    // writes from these parameters.
    if (avcodec_parameters_from_context(stream_->codecpar, enc_) < 0) return false;

    frame_ = av_frame_alloc();
    if (!frame_) return false;
    frame_->format = enc_->pix_fmt;
    frame_->width = width_;
    frame_->height = height_;
    frame_->color_range = enc_->color_range;
    if (av_frame_get_buffer(frame_, 0) < 0) return false;

    convertTo_ = convertTo;
    fullRange_ = fullRange;
    return true;
}

SwsContext* FfmpegAviWriter::newScaler(AVPixelFormat from) noexcept {
    SwsContext* sws = sws_getContext(width_, height_, from, width_, height_, convertTo_,
                                     SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // Scalers treat plain YUV as limited range by default. The current settings are read back
    // first so that just the destination range changes, to 1 (full), and the tables and
    // adjustments stay as they were.
    if (sws && fullRange_) {
        int* inv = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(sws, &inv, &srcRange, &table, &dstRange, &brightness,
                                     &contrast, &saturation) >= 0)
            sws_setColorspaceDetails(sws, inv, srcRange, table, 1, brightness, contrast,
                                     saturation);
    }
    return sws;
}

// The stream and its parameters must be complete before the header is written. ready_ is set last,
// so after an earlier return writeFrame refuses frames and finish skips the trailer.
bool FfmpegAviWriter::begin(const char* encoder, int32_t width, int32_t height) noexcept {
    if (begun_ || width < 1 || height < 1) return false;
    begun_ = true;
    width_ = width;
    height_ = height;
    pkt_ = av_packet_alloc();
    stream_ = pkt_ ? avformat_new_stream(fmt_, nullptr) : nullptr;
    if (!stream_) return false;
    stream_->time_base = timeBase_;
    stream_->avg_frame_rate = av_inv_q(timeBase_);
    raw_ = encoder && std::strcmp(encoder, kRawEncoder) == 0;
    AVDictionary* options = nullptr;
    if (raw_) {
        // Stored as the bitmap files are: bottom-up rows, positive height, no compression.
        AVCodecParameters* par = stream_->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->format = AV_PIX_FMT_BGR24;
        par->width = width;
        par->height = height;
        par->bits_per_coded_sample = 24;
        // Tells the AVI muxer that the packets already hold bottom-up rows; without it the muxer
        // would mark raw RGB as top-down with a negative height.
        if (av_dict_set(&options, "flipped_raw_rgb", "1", 0) < 0) return false;
    } else {
        const AVCodec* codec = findVideoEncoder(encoder);
        if (!codec || !openEncoder(codec)) return false;
    }
    const int rc = avformat_write_header(fmt_, &options);
    // The header call leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike; with an encoder it is still null, which is allowed.
    av_dict_free(&options);
    if (rc < 0) return false;
    ready_ = true;
    return true;
}

bool FfmpegAviWriter::writePacket(AVPacket* pkt, AVRational from) noexcept {
    pkt->stream_index = stream_->index;
    pkt->flags |= AV_PKT_FLAG_KEY;
    // The muxer may replace the stream's time base while writing the header, so timestamps are
    // converted from the caller's base at each packet. The write call then takes over the packet's
    // data and leaves it blank, ready for reuse.
    av_packet_rescale_ts(pkt, from, stream_->time_base);
    return av_interleaved_write_frame(fmt_, pkt) >= 0;
}

// EAGAIN means the encoder wants more input and EOF that a flush is complete; both are normal
// ends. A frame may therefore yield no packet at once, and finish collects what was held back.
bool FfmpegAviWriter::drainEncoder() noexcept {
    for (;;) {
        const int rc = avcodec_receive_packet(enc_, pkt_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        if (!writePacket(pkt_, enc_->time_base)) {
            av_packet_unref(pkt_);
            return false;
        }
    }
}

bool FfmpegAviWriter::writeFrame(const Frame& f) noexcept {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width_) * 3;
    // Rows must lie at least rowBytes apart in either direction: a width of 5 accepts strides from
    // 15 up or from -15 down. The size must match because the frame, scalers and packets are built
    // for it.
    if (!ready_ || !f.pixels || f.width != width_ || f.height != height_ ||
        (f.stride < rowBytes && f.stride > -rowBytes))
        return false;
    if (raw_) {
        // Bottom-up BGR rows padded to 4 bytes: the packet's first row is the picture's last.
        const std::size_t padded = (static_cast<std::size_t>(rowBytes) + 3) & ~std::size_t{3};
        const std::size_t size = padded * static_cast<std::size_t>(height_);
        // Packet sizes are ints, so a larger picture is refused before the cast. A row of 5 pixels
        // takes 15 bytes padded to 16, so 3 rows need 48.
        if (size > static_cast<std::size_t>(INT32_MAX) ||
            av_new_packet(pkt_, static_cast<int>(size)) < 0)
            return false;
        for (int32_t y = 0; y < height_; ++y) {
            const uint8_t* s = f.pixels + static_cast<std::ptrdiff_t>(y) * f.stride;
            // With height 3, source row 0 lands in packet row 2. A negative stride needs no case
            // of its own, since `pixels` is the top row either way.
            uint8_t* d = pkt_->data + static_cast<std::size_t>(height_ - 1 - y) * padded;
            if (f.order == FrameOrder::BGR) {
                std::memcpy(d, s, static_cast<std::size_t>(rowBytes));
            } else {
                for (int32_t x = 0; x < width_; ++x) {
                    d[3 * x] = s[3 * x + 2];
                    d[3 * x + 1] = s[3 * x + 1];
                    d[3 * x + 2] = s[3 * x];
                }
            }
            // A new packet's bytes are uninitialised, so the padding is cleared to keep stray
            // memory out of the file.
            std::memset(d + rowBytes, 0, padded - static_cast<std::size_t>(rowBytes));
        }
        pkt_->pts = pkt_->dts = next_;
        pkt_->duration = 1;
        if (!writePacket(pkt_, timeBase_)) {
            av_packet_unref(pkt_);
            return false;
        }
    } else {
        // A reference to the member for this byte order, so a scaler made here is kept, and frames
        // of both orders can alternate without rebuilding it.
        SwsContext*& sws = f.order == FrameOrder::BGR ? swsBGR_ : sws_;
        if (!sws) sws = newScaler(f.order == FrameOrder::BGR ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24);
        // The encoder may still hold the buffer of an earlier frame; this call then gives frame_ a
        // fresh one instead of letting the scaler overwrite pixels in use.
        if (!sws || av_frame_make_writable(frame_) < 0) return false;
        const uint8_t* src[4] = {f.pixels, nullptr, nullptr, nullptr};
        const int srcStride[4] = {static_cast<int>(f.stride), 0, 0, 0};
        if (sws_scale(sws, src, srcStride, 0, height_, frame_->data, frame_->linesize) != height_)
            return false;
        frame_->pts = next_;
        frame_->pict_type = AV_PICTURE_TYPE_I;
        frame_->quality = enc_->global_quality;
        if (avcodec_send_frame(enc_, frame_) < 0 || !drainEncoder()) return false;
    }
    ++next_;
    return true;
}

// The null frame flushes the encoder, and its last packets must be written before the trailer,
// which completes the index. `ok` stands last in the later tests so that those steps run even
// after a failure.
bool FfmpegAviWriter::finish() noexcept {
    bool ok = true;
    if (ready_) {
        if (enc_) ok = avcodec_send_frame(enc_, nullptr) >= 0 && drainEncoder();
        ok = av_write_trailer(fmt_) >= 0 && ok;
        ready_ = false;
    }
    if (fmt_ && fmt_->pb) ok = avio_closep(&fmt_->pb) >= 0 && ok;
    return ok;
}

// Closes the file first, because freeing the format context does not. stream_ belongs to that
// context and goes with it. After finish, `pb` is already null and is not closed twice.
void FfmpegAviWriter::release() noexcept {
    if (fmt_ && fmt_->pb) avio_closep(&fmt_->pb);
    sws_freeContext(sws_);
    sws_freeContext(swsBGR_);
    sws_ = swsBGR_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&enc_);
    avformat_free_context(fmt_);
    fmt_ = nullptr;
}

} // namespace

const char* aviEncoderName(const char* name) noexcept {
    const AVCodec* codec = findVideoEncoder(name);
    const AVOutputFormat* avi = aviFormat();
    // The query gives 1 for a codec the container can hold, 0 for one it cannot and a negative
    // value when unknown; just the certain yes passes.
    if (!codec || !avi || avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1)
        return nullptr;
    return codec->name;
}

std::unique_ptr<AviWriter> openAviFile(const char* path, int32_t periodMs) noexcept {
    if (!path || !*path || periodMs < 1) return nullptr;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, aviFormat(), nullptr, nullptr) < 0 || !fmt)
        return nullptr;
    int num = 0, den = 0;
    // A period of 40 ms becomes 1/25 and 33 ms stays 33/1000. Both inputs fit the INT32_MAX limit,
    // so the fraction is exact.
    av_reduce(&num, &den, periodMs, 1000, INT32_MAX);
    // The file protocol with its prefix takes the rest as a plain path, whatever it holds.
    std::string url;
    // Building the string can throw, which must not leave a noexcept function; the context is
    // still owned here and is freed first.
    try {
        url = std::string("file:") + path;
    } catch (...) {
        avformat_free_context(fmt);
        return nullptr;
    }
    if (avio_open(&fmt->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(fmt);
        return nullptr;
    }
    auto* writer = new (std::nothrow) FfmpegAviWriter(fmt, AVRational{num, den});
    if (!writer) {
        avio_closep(&fmt->pb);
        avformat_free_context(fmt);
        return nullptr;
    }
    return std::unique_ptr<AviWriter>(writer);
}

} // namespace cvx::platform::video
