// The helper's SANE side: the device list and one scan, each answered before the library
// is left.
#include "sane_source.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sane/sane.h>
#include <unistd.h>

#include "platform/scanner/scan_answer.h"

namespace cvx::scand {

using platform::scanner::AnswerHeader;
using platform::scanner::Option;

namespace {

// The library from sane_init to sane_exit, which runs after the answer went out.
class Session {
  public:
    // Null arguments mean no version is asked for and no authorization callback is offered to
    // backends.
    explicit Session(Answer& answer) noexcept : answer_(answer) {
        ok_ = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD;
    }
    ~Session() {
        // Does nothing when an answer already went out. It comes before sane_exit because that
        // call may hang in a backend.
        answer_.fail();
        // sane_exit is paired only with a sane_init that succeeded.
        if (ok_) sane_exit();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    explicit operator bool() const noexcept { return ok_; }

  private:
    Answer& answer_;
    bool ok_ = false;
};

// An open device; a scan in progress is cancelled and the device closed on the way out,
// after the answer went out (a failure unless a picture did).
class Device {
  public:
    Device(const char* name, Answer& answer) noexcept : answer_(answer) {
        // A failed open leaves a null handle, which the caller tests through get() and the
        // destructor uses to skip cancel and close.
        if (sane_open(name, &h_) != SANE_STATUS_GOOD) h_ = nullptr;
    }
    ~Device() {
        answer_.fail();
        if (h_) {
            sane_cancel(h_);
            sane_close(h_);
        }
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    SANE_Handle get() const noexcept { return h_; }

  private:
    SANE_Handle h_ = nullptr;
    Answer& answer_;
};

// Copies the names out, because the list itself belongs to SANE. SANE_TRUE limits the search to
// devices attached to this machine. A device without a name becomes an empty string, so positions
// are kept.
bool devices(std::vector<std::string>& out) {
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return false;
    for (; *list; ++list)
        out.emplace_back((*list)->name ? (*list)->name : "");
    return true;
}

bool parseInt(const std::string& s, SANE_Word& v) noexcept {
    if (s.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    // `*end` refuses trailing text: "12px" stops at the p. The limits are tested on the wider long
    // long, before the cast to a SANE_Word could change the value.
    if (errno || *end || n < std::numeric_limits<SANE_Word>::min() ||
        n > std::numeric_limits<SANE_Word>::max())
        return false;
    v = static_cast<SANE_Word>(n);
    return true;
}

bool parseFixed(const std::string& s, SANE_Word& v) noexcept {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // SANE_Word holds 16.16 fixed point, so the magnitude must stay below 32768: 32768 x 65536 is
    // 2^31, one more than the word can hold.
    if (errno || *end || !std::isfinite(d) || std::fabs(d) >= 32768.0) return false;
    // Scales by 65536: "1.5" gives 98304.
    v = SANE_FIX(d);
    return true;
}

bool parseBool(const std::string& s, SANE_Word& v) noexcept {
    if (s == "yes" || s == "true" || s == "1") {
        v = SANE_TRUE;
    } else if (s == "no" || s == "false" || s == "0") {
        v = SANE_FALSE;
    } else {
        return false;
    }
    return true;
}

// Sets one option by name; descriptors are looked up afresh each time, so a reload caused
// by an earlier option is seen.
bool setOption(SANE_Handle h, const Option& o) {
    // Option 0 holds the number of options, itself included, so the named ones run from 1 to count
    // - 1.
    SANE_Int count = 0;
    const SANE_Option_Descriptor* d0 = sane_get_option_descriptor(h, 0);
    if (!d0 ||
        sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return false;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || o.name != d->name) continue;
        // The first option with a matching name decides. A group heading, or an option that is
        // inactive or read-only at this moment, fails the call, so an option that enables another
        // has to come earlier in the list.
        if (d->type == SANE_TYPE_GROUP || !SANE_OPTION_IS_ACTIVE(d->cap) ||
            !SANE_OPTION_IS_SETTABLE(d->cap))
            return false;
        SANE_Int info = 0;
        SANE_Status status = SANE_STATUS_INVAL;
        switch (d->type) {
        case SANE_TYPE_STRING: {
            // d->size counts the terminator, so the value must be shorter: "Gray" needs a size of
            // at least 5.
            if (d->size < 1 || o.value.size() >= static_cast<std::size_t>(d->size)) return false;
            // The backend gets a block of the full d->size, zero-filled, so the copied text is
            // terminated and nothing past it is undefined.
            std::vector<char> text(static_cast<std::size_t>(d->size), '\0');
            std::memcpy(text.data(), o.value.data(), o.value.size());
            status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, text.data(), &info);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED:
        case SANE_TYPE_BOOL: {
            SANE_Word v = 0;
            const bool parsed = d->type == SANE_TYPE_INT     ? parseInt(o.value, v)
                                : d->type == SANE_TYPE_FIXED ? parseFixed(o.value, v)
                                                             : parseBool(o.value, v);
            if (!parsed) return false;
            // A vector option takes the value in every element.
            const std::size_t n =
                std::max<std::size_t>(1, static_cast<std::size_t>(d->size) / sizeof(SANE_Word));
            std::vector<SANE_Word> words(n, v);
            status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, words.data(), &info);
            break;
        }
        case SANE_TYPE_BUTTON:
            // A button has no value; o.value is ignored and the call itself is the press.
            status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, nullptr, &info);
            break;
        default:
            return false;
        }
        return status == SANE_STATUS_GOOD;
    }
    return false;
}

constexpr std::size_t kMaxBytes = std::size_t{1} << 31; // raw data of one frame

// Reads one started frame to its end into `data`.
bool readFrame(SANE_Handle h, std::vector<uint8_t>& data) {
    // The vector is reused storage from the caller, so earlier contents are dropped first.
    data.clear();
    uint8_t chunk[64 * 1024];
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status s = sane_read(h, chunk, static_cast<SANE_Int>(sizeof chunk), &got);
        // End of frame is the only successful way out. A good read may return fewer bytes than
        // asked, even none, and the loop simply goes on.
        if (s == SANE_STATUS_EOF) return true;
        // `got` comes from the backend, so it is checked against the chunk before it is used as a
        // length.
        if (s != SANE_STATUS_GOOD || got < 0 || static_cast<std::size_t>(got) > sizeof chunk)
            return false;
        // Tested before the insert, so a backend that never reports the end cannot grow the data
        // past the limit.
        if (data.size() + static_cast<std::size_t>(got) > kMaxBytes) return false;
        data.insert(data.end(), chunk, chunk + got);
    }
}

// Sample c (0-based, `perPixel` samples a pixel) of pixel x of a row, as 8 bits.
inline uint8_t sample(const uint8_t* row, int32_t x, int perPixel, int c, int depth,
                      bool oneIsBlack) noexcept {
    // Index of the sample within the row, not the byte: in 8-bit colour, pixel 2, sample 1 is 2 x
    // 3 + 1 = 7.
    const std::size_t i = static_cast<std::size_t>(x) * perPixel + c;
    if (depth == 8) return row[i];
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2); // host order
        // Keeps the high byte: 0x1234 becomes 0x12.
        return static_cast<uint8_t>(v >> 8);
    }
    // The leftmost pixel is the highest bit. In a one-sample row, pixel 10 is in byte 1, shifted
    // right by 5.
    const bool bit = (row[i >> 3] >> (7 - (i & 7))) & 1;
    // `oneIsBlack` matters only at depth 1: when it is set, a 1 bit gives 0 and a 0 bit gives 255.
    return (bit != oneIsBlack) ? 255 : 0;
}

// One frame as read. `rows` counts the complete rows that `data` really holds, which may differ
// from the p.lines the backend announced.
struct Frame {
    SANE_Parameters p{};
    std::vector<uint8_t> data;
    int32_t rows = 0;
};

} // namespace

void listDevices(Answer& answer) noexcept {
    try {
        const Session session(answer);
        std::vector<std::string> names;
        // An empty list is still a valid answer with a count of 0; only a failed start or a failed
        // query is reported as a failure.
        if (session && devices(names)) answer.devices(names);
    } catch (...) {
    }
    answer.fail();
}

namespace {

// Scans and sends the picture; false when anything failed (the answer is then a failure).
bool scanInto(const std::string& device, const std::vector<Option>& options, Answer& answer) {
    try {
        const Session session(answer);
        if (!session) return false;
        std::vector<std::string> names;
        // The list is fetched even when a device was named, since the name is checked against it
        // below.
        if (!devices(names) || names.empty()) return false;
        std::string name = device;
        if (name.empty()) {
            name = names.front();
        } else {
            bool listed = false;
            for (const std::string& n : names)
                listed = listed || n == name;
            // Only an exact match with a listed name is opened.
            if (!listed) return false;
        }
        // Declared after `session`, so it is destroyed first: the device is closed before
        // sane_exit runs.
        const Device dev(name.c_str(), answer);
        SANE_Handle h = dev.get();
        if (!h) return false;
        for (const Option& o : options)
            if (!setOption(h, o)) return false;

        // One frame (grey or colour) or three, one per colour, in any order.
        Frame frames[3];
        // Maps a colour (0 red, 1 green, 2 blue) to its index in `frames`, -1 while unseen. Frames
        // arriving as green, red, blue give {1, 0, 2}.
        int channelOf[3] = {-1, -1, -1};
        int count = 0;
        for (;;) {
            // Reached after three colour frames when the third was not marked as the last; a
            // fourth would not fit in `frames`.
            if (count == 3) return false;
            if (sane_start(h) != SANE_STATUS_GOOD) return false;
            Frame& f = frames[count];
            // Asked after sane_start, when the parameters are those of the frame being scanned
            // rather than an estimate.
            if (sane_get_parameters(h, &f.p) != SANE_STATUS_GOOD) return false;
            const SANE_Parameters& p = f.p;
            if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
            if (p.pixels_per_line < 1 || p.bytes_per_line < 1) return false;
            const int perPixel = p.format == SANE_FRAME_RGB ? 3 : 1;
            // Bytes the samples of one row take, rounded up: 10 grey pixels at depth 1 need 2. A
            // shorter bytes_per_line is refused, as sample() would read past the row.
            const uint64_t need = (uint64_t(p.pixels_per_line) * perPixel * p.depth + 7) / 8;
            if (need > uint64_t(p.bytes_per_line)) return false;
            if (!readFrame(h, f.data)) return false;
            // Rows come from the data received; an incomplete last row is dropped by the division.
            // A positive p.lines only caps the number, and SANE uses -1 when the height is not
            // known beforehand.
            uint64_t rows = f.data.size() / static_cast<std::size_t>(p.bytes_per_line);
            if (p.lines > 0 && rows > uint64_t(p.lines)) rows = uint64_t(p.lines);
            // The upper bound keeps the cast to int32_t in range.
            if (rows < 1 || rows > 1u << 30) return false;
            f.rows = static_cast<int32_t>(rows);
            if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
                // A grey or RGB frame is a whole picture by itself, so it cannot follow a
                // single-colour one.
                if (count != 0) return false;
                count = 1;
                break;
            }
            const int c = p.format == SANE_FRAME_RED     ? 0
                          : p.format == SANE_FRAME_GREEN ? 1
                          : p.format == SANE_FRAME_BLUE  ? 2
                                                         : -1;
            // Refuses an unknown format and a colour that was already delivered.
            if (c < 0 || channelOf[c] >= 0) return false;
            channelOf[c] = count;
            // The same x indexes all three frames when they are merged, so their widths must
            // agree. Heights may differ.
            if (count > 0 && (p.pixels_per_line != frames[0].p.pixels_per_line)) return false;
            ++count;
            if (p.last_frame) break;
        }
        // A colour scan that ended early, with last_frame set on the first or second frame, leaves
        // a channel at -1 and is refused before that is used as an index.
        if (count == 3 || frames[0].p.format == SANE_FRAME_RED ||
            frames[0].p.format == SANE_FRAME_GREEN || frames[0].p.format == SANE_FRAME_BLUE)
            for (int c = 0; c < 3; ++c)
                if (channelOf[c] < 0) return false;

        const int32_t w = frames[0].p.pixels_per_line;
        int32_t hgt = frames[0].rows;
        // The shortest frame sets the height: 100, 99 and 100 rows give 99, so no row is read past
        // its frame's data.
        for (int i = 1; i < count; ++i)
            hgt = std::min(hgt, frames[i].rows);
        uint8_t* dst = answer.allocate(w, hgt); // refuses a picture over the answer's limit
        if (!dst) return false;
        for (int32_t y = 0; y < hgt; ++y) {
            uint8_t* d = dst + static_cast<std::size_t>(y) * w * 4;
            for (int32_t x = 0; x < w; ++x, d += 4) {
                // SANE delivers no alpha here, so each pixel is made opaque.
                d[3] = 255;
                if (count == 1) {
                    const Frame& f = frames[0];
                    const uint8_t* row =
                        f.data.data() + static_cast<std::size_t>(y) * f.p.bytes_per_line;
                    if (f.p.format == SANE_FRAME_GRAY) {
                        // In grey line art a set bit is black, hence `true`.
                        d[0] = d[1] = d[2] = sample(row, x, 1, 0, f.p.depth, true);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            d[c] = sample(row, x, 3, c, f.p.depth, false);
                    }
                } else {
                    for (int c = 0; c < 3; ++c) {
                        // Picks the frame by colour, whatever order it arrived in, and steps by
                        // that frame's own bytes_per_line.
                        const Frame& f = frames[channelOf[c]];
                        const uint8_t* row =
                            f.data.data() + static_cast<std::size_t>(y) * f.p.bytes_per_line;
                        d[c] = sample(row, x, 1, 0, f.p.depth, false);
                    }
                }
            }
        }
        // Sent while the device is still open; the destructors that may hang run on return.
        answer.picture();
        return true;
    } catch (...) {
        // Running out of memory ends here too. Unwinding has by then run the destructors, which
        // sent the failure.
        return false;
    }
}

} // namespace

void scan(const std::string& device, const std::vector<Option>& options, Answer& answer) noexcept {
    if (!scanInto(device, options, answer)) answer.fail();
}

} // namespace cvx::scand
