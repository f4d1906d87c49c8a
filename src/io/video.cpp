// Video recording: bitmap files decoded by content and handed to the AVI writer.
#include "io/video.h"

#include <sys/stat.h>

#include <memory>
#include <new>

#include "platform/imaging/codecs.h"
#include "platform/video/avi_writer.h"

namespace cvx::io {

namespace {

using platform::video::AviWriter;
using platform::video::Frame;

struct Recording {
    std::unique_ptr<AviWriter> writer;
    dev_t device = 0; // the file, to know it again under another name
    ino_t inode = 0;
    bool begun = false;  // the first frame set up the stream (successfully or not)
    bool failed = false; // no frame is taken any more
    int32_t width = 0;   // fixed by the first frame
    int32_t height = 0;
};

// The current recording (owner: io/) and the encoder the next recording starts with.
std::unique_ptr<Recording> current;
const char* encoderSetting = platform::video::kRawEncoder;

// The rows of a plain 24-bit bitmap (uncompressed, either row order) where they lie in the
// file, so the common frame is neither decoded nor copied; false for every other form, which
// the BMP reader decodes. The headers are read by the BMP codec's own field reader; the limits
// for rows used in place are checked here: an info header of 40 bytes or more, one plane, and
// every row with its padding present after the pixel offset.
bool plainBitmapRows(platform::ByteSpan b, Frame& f) noexcept {
    platform::BmpFields h;
    if (!platform::readBMPFields(b, h)) return false;
    if (h.headerSize < 40 || h.planes != 1 || h.bits != 24 || h.compression != 0) return false;
    if (h.height == 0 || h.height == INT32_MIN) return false;
    const int32_t rows = h.height < 0 ? -h.height : h.height;
    if (!platform::imageSizeAllowed(h.width, rows, {})) return false;
    const uint64_t stride = (static_cast<uint64_t>(h.width) * 3 + 3) & ~uint64_t{3};
    // readBMPFields keeps the pixel offset within the file.
    if (h.pixelOffset < 14ull + h.headerSize ||
        stride * static_cast<uint64_t>(rows) > b.size() - h.pixelOffset)
        return false;
    const uint8_t* first = b.data() + h.pixelOffset;
    const auto s = static_cast<std::ptrdiff_t>(stride);
    f = Frame{h.height > 0 ? first + (rows - 1) * s : first, h.width, rows, h.height > 0 ? -s : s,
              platform::video::FrameOrder::BGR};
    return true;
}

// A frame file: its bytes and, unless its rows could be used in place, its decoded pixels.
struct FrameFile {
    platform::ImageSource src;
    platform::OwnedImage decoded;
    Frame frame;

    // False when the file is not a readable BMP.
    bool load(const char* path) noexcept {
        if (!path || !*path || !src.openFile(path) || !src.codec() ||
            src.codec() != platform::findCodec("BMP"))
            return false;
        if (plainBitmapRows(src.bytes(), frame)) return true;
        decoded = platform::readImageToRGB(src.bytes());
        if (decoded.empty()) return false;
        frame = Frame{decoded.data(), decoded.width(), decoded.height(), decoded.stride(),
                      platform::video::FrameOrder::RGB};
        return true;
    }
};

} // namespace

void* createAVI(const char* path, int32_t periodMs) noexcept {
    if (!path || !*path || periodMs < 1) return nullptr;
    std::unique_ptr<Recording> next(new (std::nothrow) Recording);
    if (!next) return nullptr;
    // A new recording into the current one's own file would be overwritten by the old one's
    // final headers: that one is completed first.
    struct stat st {};
    if (current && ::stat(path, &st) == 0 && st.st_dev == current->device &&
        st.st_ino == current->inode)
        closeAVI();
    next->writer = platform::video::openAviFile(path, periodMs);
    if (!next->writer) return nullptr;
    if (::stat(path, &st) == 0) {
        next->device = st.st_dev;
        next->inode = st.st_ino;
    }
    closeAVI();
    current = std::move(next);
    return current.get();
}

int32_t writeAVI(const char* path) noexcept {
    Recording* r = current.get();
    if (!r || r->failed) return 0;
    FrameFile file;
    if (!file.load(path)) return 0;
    const Frame& frame = file.frame;
    if (!r->begun) {
        r->begun = true;
        r->width = frame.width;
        r->height = frame.height;
        if (!r->writer->begin(encoderSetting, r->width, r->height)) {
            r->failed = true;
            return 0;
        }
    } else if (frame.width != r->width || frame.height != r->height) {
        return 0;
    }
    if (!r->writer->writeFrame(frame)) {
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
