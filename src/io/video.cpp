// Video recording: bitmap files decoded by content and handed to the AVI writer.
#include "io/video.h"

#include <memory>
#include <new>

#include "platform/imaging/codecs.h"
#include "platform/video/avi_writer.h"

namespace cvx::io {

namespace {

using platform::video::AviWriter;

struct Recording {
    std::unique_ptr<AviWriter> writer;
    bool begun = false;  // the first frame set up the stream (successfully or not)
    bool failed = false; // no frame is taken any more
    int32_t width = 0;   // fixed by the first frame
    int32_t height = 0;
};

// The current recording (owner: io/) and the encoder the next recording starts with.
std::unique_ptr<Recording> current;
const char* encoderSetting = platform::video::kRawEncoder;

// The frame's pixels as RGB24, or empty when the file is not a readable BMP.
platform::OwnedImage readBitmapFrame(const char* path) noexcept {
    platform::ImageSource src;
    if (!path || !*path || !src.openFile(path) || !src.codec() ||
        src.codec() != platform::findCodec("BMP"))
        return {};
    return platform::readImageToRGB(src.bytes());
}

} // namespace

void* createAVI(const char* path, int32_t periodMs) noexcept {
    if (!path || !*path || periodMs < 1) return nullptr;
    std::unique_ptr<Recording> next(new (std::nothrow) Recording);
    if (!next) return nullptr;
    next->writer = platform::video::openAviFile(path, periodMs);
    if (!next->writer) return nullptr;
    closeAVI();
    current = std::move(next);
    return current.get();
}

int32_t writeAVI(const char* path) noexcept {
    Recording* r = current.get();
    if (!r || r->failed) return 0;
    const platform::OwnedImage frame = readBitmapFrame(path);
    if (frame.empty()) return 0;
    if (!r->begun) {
        r->begun = true;
        r->width = frame.width();
        r->height = frame.height();
        if (!r->writer->begin(encoderSetting, r->width, r->height)) {
            r->failed = true;
            return 0;
        }
    } else if (frame.width() != r->width || frame.height() != r->height) {
        return 0;
    }
    const platform::video::Frame f{frame.data(), frame.width(), frame.height(), frame.stride()};
    if (!r->writer->writeFrame(f)) {
        r->failed = true;
        return 0;
    }
    return 1;
}

int32_t closeAVI() noexcept {
    if (current) {
        current->writer->finish();
        current.reset();
    }
    return 0;
}

int32_t setAVICodec(const char* name) noexcept {
    const char* known = platform::video::aviEncoderName(name);
    if (!known) return 0;
    encoderSetting = known;
    return 1;
}

const char* aviCodec() noexcept {
    return encoderSetting;
}

} // namespace cvx::io
