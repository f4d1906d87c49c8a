/*
 * Reads a text recording of pen packets and plays it back as a tablet device. openRecording loads
 * the whole file, parseRecording checks it line by line into batches, and RecordedDevice then
 * hands out one batch per call. Parsing is all or nothing: one bad line rejects the recording, so
 * playback never meets a partial one. The number parsers share one overflow-checked routine and
 * differ in the limit and signs they accept.
 */
#include "platform/tablet/recording.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace cvx::platform::tablet {
namespace {

bool isBlank(char c) noexcept {
    // The carriage return counts as a blank, so files with CRLF line ends parse the same. The
    // newline is missing because parseLines has already split on it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits a line into at most 6 words; false when it has more.
struct Words {
    std::string_view w[6];
    int n = 0;
};

bool splitWords(std::string_view line, Words& out) noexcept {
    out.n = 0;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size()) return true;
        std::size_t j = i;
        while (j < line.size() && !isBlank(line[j]))
            ++j;
        // The longest valid line has five words. The sixth slot takes one extra, which the count
        // checks in parseLines then reject; a seventh fails here.
        if (out.n == 6) return false;
        out.w[out.n++] = line.substr(i, j - i);
        i = j;
    }
}

int digitValue(char c, int base) noexcept {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    // Letters are valued first and then checked against the base, so 'a' gives 10 in base 16 but
    // -1 in base 10.
    return d < base ? d : -1;
}

// Digits only, no sign; true when the value fits `limit`.
bool parseMagnitude(std::string_view s, uint64_t limit, uint64_t& v) noexcept {
    int base = 10;
    // The size test needs a digit after the prefix. A bare "0x" is read as decimal and fails at
    // the 'x', while "0x1F" gives 31.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    v = 0;
    for (char c : s) {
        const int d = digitValue(c, base);
        if (d < 0) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checked after each digit, so v never exceeds a 32-bit limit before the next
        // multiplication and cannot overflow 64 bits, however long the text is.
        if (v > limit) return false;
    }
    return true;
}

bool parseUnsigned(std::string_view s, uint32_t& out) noexcept {
    uint64_t v;
    if (!parseMagnitude(s, std::numeric_limits<uint32_t>::max(), v)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool parseSigned(std::string_view s, int32_t& out) noexcept {
    const bool negative = !s.empty() && s[0] == '-';
    if (negative || (!s.empty() && s[0] == '+')) s.remove_prefix(1);
    // parseMagnitude would accept hexadecimal, which signed fields do not allow, so the prefix is
    // refused after the sign is removed.
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return false;
    uint64_t v;
    // The negative side reaches one further, so -2147483648 is accepted and 2147483648 is not. The
    // negation below is done in 64 bits because that magnitude does not fit int32_t.
    if (!parseMagnitude(s, negative ? 2147483648u : 2147483647u, v)) return false;
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return true;
}

bool parseLines(std::string_view text, Recording& out) {
    bool haveAxis = false;
    bool openBatch = false; // packets were added after the last `end`
    std::vector<Packet> current;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        // The comment is cut before splitting, so its words do not count as fields and a line
        // holding only a comment becomes blank.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        Words w;
        if (!splitWords(line, w)) return false;
        if (w.n == 0) continue;
        if (w.w[0] == "pressure") {
            if (w.n != 3 || haveAxis) return false;
            if (!parseSigned(w.w[1], out.axis.min) || !parseSigned(w.w[2], out.axis.max))
                return false;
            if (out.axis.max <= out.axis.min) return false;
            haveAxis = true;
        } else if (w.w[0] == "packet") {
            if (w.n != 5 || !haveAxis) return false;
            Packet p;
            if (!parseUnsigned(w.w[1], p.status) || !parseSigned(w.w[2], p.x) ||
                !parseSigned(w.w[3], p.y) || !parseUnsigned(w.w[4], p.pressure))
                return false;
            current.push_back(p);
            openBatch = true;
        } else if (w.w[0] == "end") {
            if (w.n != 1) return false;
            out.batches.push_back(std::move(current));
            // A moved-from vector has unspecified contents, so it is cleared before it collects
            // the next batch.
            current.clear();
            openBatch = false;
        } else {
            return false;
        }
    }
    // Tests the flag rather than adding `current` regardless, so a file that finishes with `end`
    // does not gain an empty batch.
    if (openBatch) out.batches.push_back(std::move(current));
    return haveAxis;
}

class RecordedDevice final : public Device {
  public:
    explicit RecordedDevice(Recording r) : r_(std::move(r)) {}
    PressureAxis pressureAxis() const noexcept override { return r_.axis; }
    std::size_t fetch(Packet* out, std::size_t max) noexcept override {
        // A finished recording returns 0, and so does an empty batch, but the empty batch also
        // moves next_ forward.
        if (next_ == r_.batches.size()) return 0;
        const std::vector<Packet>& b = r_.batches[next_++];
        // The batch is used up even when it does not fit: with 5 packets and a max of 3, the last
        // 2 are not delivered by a later call.
        const std::size_t n = b.size() < max ? b.size() : max;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = b[i];
        return n;
    }
    std::size_t discard(std::size_t max) noexcept override {
        if (next_ == r_.batches.size()) return 0;
        const std::size_t n = r_.batches[next_++].size();
        return n < max ? n : max;
    }

  private:
    Recording r_;
    std::size_t next_ = 0;
};

} // namespace

bool parseRecording(std::string_view text, Recording& out) noexcept {
    out = {};
    bool ok = false;
    try {
        ok = parseLines(text, out);
    } catch (...) {
        ok = false;
    }
    // parseLines fills `out` as it goes, so a failure on a late line would otherwise leave the
    // earlier batches behind.
    if (!ok) out = {};
    return ok;
}

std::unique_ptr<Device> openRecording(const char* path) noexcept {
    if (!path || !*path) return nullptr;
    try {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rbe"), std::fclose);
        if (!f) return nullptr;
        std::string text;
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
            text.append(chunk, n);
        // fread returns 0 both at the end and on an error; without this check, a file cut short by
        // a read error could pass as a shorter valid recording.
        const bool failed = std::ferror(f.get()) != 0;
        Recording r;
        if (failed || !parseRecording(text, r)) return nullptr;
        return std::make_unique<RecordedDevice>(std::move(r));
    } catch (...) {
        return nullptr;
    }
}

} // namespace cvx::platform::tablet
