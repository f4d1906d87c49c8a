/*
 * Converts scripts to and from a little-endian byte format and moves those bytes to and from disk.
 * Reading loads the file into memory with slurp and passes it to decodeScript, which fills the
 * caller's object only once everything has passed. Writing goes through encodeScript, where an
 * empty result means failure. shippedScriptDir stands apart and only builds a path.
 */
#include "platform/script/script_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/own_folder.h"
#include "platform/script/script.h"

#ifndef CVX_LIB_TO_DATA
// A build may define its own relative path here; it is joined to the library's folder with a
// slash.
#define CVX_LIB_TO_DATA "../share/corvex"
#endif

namespace cvx::platform::script {

namespace {

// Shifting an unsigned copy puts the low byte first on any machine: 258 becomes 2, 1, 0, 0 and -1
// becomes four bytes of 255.
void put(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

int32_t get(const uint8_t* p) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

bool sideOk(int32_t v) noexcept {
    return v >= 1 && v <= kMaxScriptSide;
}

// The whole file, at most `limit` bytes (one more tells a longer file); false when unreadable.
bool slurp(const char* path, std::vector<uint8_t>& out, std::size_t limit) noexcept {
    if (!path || !*path) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return false;
    try {
        // The extra byte exposes an oversized file: it yields limit + 1 bytes, which decodeScript
        // refuses by size.
        out.assign(limit + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::size_t n = std::fread(out.data(), 1, out.size(), f.get());
    // A short count is normal for a file smaller than the buffer, so only the stream's error flag
    // tells a failed read.
    if (std::ferror(f.get())) return false;
    out.resize(n);
    return true;
}

// The largest file the format allows.
constexpr std::size_t kMaxFileSize =
    kScriptHeaderSize + static_cast<std::size_t>(kMaxScriptEffects) * (2 + kMaxScriptValues) * 4;

} // namespace

// A valid script gives at least the 32 header bytes, so empty can only mean failure. Effect
// numbers are not looked up here, though decodeScript rejects those that findEffect does not know.
std::vector<uint8_t> encodeScript(const ScriptFile& s) noexcept {
    if (!sideOk(s.width) || !sideOk(s.height) || s.effects.size() > kMaxScriptEffects) return {};
    std::vector<uint8_t> out;
    try {
        out.insert(out.end(), {'C', 'V', 'X', 'S'});
        put(out, kScriptVersion);
        put(out, static_cast<int32_t>(s.effects.size()));
        put(out, 0);
        put(out, s.width);
        put(out, s.height);
        out.insert(out.end(), s.start, s.start + 4);
        put(out, 0);
        for (const ScriptFileEffect& e : s.effects) {
            if (e.values.size() > kMaxScriptValues) return {};
            put(out, e.number);
            put(out, static_cast<int32_t>(e.values.size()));
            for (int32_t v : e.values)
                put(out, v);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    return out;
}

bool decodeScript(const uint8_t* b, std::size_t size, ScriptFile& out) noexcept {
    // The upper bound is 32 + 64 x 31 x 4 = 7968 bytes.
    if (!b || size < kScriptHeaderSize || size > kMaxFileSize) return false;
    if (std::memcmp(b, "CVXS", 4) != 0 || get(b + 4) != kScriptVersion) return false;
    const int32_t count = get(b + 8);
    if (count < 0 || count > kMaxScriptEffects || get(b + 12) != 0 || get(b + 28) != 0)
        return false;
    ScriptFile s;
    s.width = get(b + 16);
    s.height = get(b + 20);
    if (!sideOk(s.width) || !sideOk(s.height)) return false;
    std::memcpy(s.start, b + 24, 4);
    std::size_t at = kScriptHeaderSize;
    try {
        for (int32_t i = 0; i < count; ++i) {
            // The offset never passes size, so this subtraction cannot wrap.
            if (size - at < 8) return false;
            ScriptFileEffect e;
            e.number = get(b + at);
            const int32_t k = get(b + at + 4);
            at += 8;
            // A negative count must be refused before the cast to size_t below, which would turn
            // it into a huge number.
            if (k < 0 || k > kMaxScriptValues || !findEffect(e.number)) return false;
            if (size - at < static_cast<std::size_t>(k) * 4) return false;
            for (int32_t j = 0; j < k; ++j, at += 4)
                e.values.push_back(get(b + at));
            s.effects.push_back(std::move(e));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // One effect with two values ends at 32 + 8 + 8 = 48, so a file of 49 bytes is refused.
    if (at != size) return false;
    out = std::move(s);
    return true;
}

bool writeScriptFile(const char* path, const ScriptFile& script) noexcept {
    if (!path || !*path) return false;
    const std::vector<uint8_t> bytes = encodeScript(script);
    if (bytes.empty()) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first so that the handle is released even after a short write. It also
    // flushes buffered bytes, so its failure counts as a failed write.
    return std::fclose(f) == 0 && written;
}

bool readScriptFile(const char* path, ScriptFile& out) noexcept {
    std::vector<uint8_t> bytes;
    if (!slurp(path, bytes, kMaxFileSize)) return false;
    return decodeScript(bytes.data(), bytes.size(), out);
}

bool readScriptHeaderFromFile(const char* path, uint8_t header[kScriptHeaderSize]) noexcept {
    if (!header) return false;
    std::vector<uint8_t> bytes;
    ScriptFile s;
    // The parsed script is thrown away; parsing serves to validate the file and to guarantee the
    // 32 bytes copied below.
    if (!slurp(path, bytes, kMaxFileSize) || !decodeScript(bytes.data(), bytes.size(), s))
        return false;
    std::memcpy(header, bytes.data(), kScriptHeaderSize);
    return true;
}

std::string shippedScriptDir() noexcept {
    try {
        const char* env = std::getenv("CORVEX_SCRIPT_DIR");
        // The variable's value is returned as it stands, without a check that the directory
        // exists.
        if (env && *env) return env;
        // The data directory beside the library this code was loaded from.
        const std::string folder = ownFolder();
        if (folder.empty()) return {};
        return folder + "/" + CVX_LIB_TO_DATA;
    } catch (...) {
        return {};
    }
}

} // namespace cvx::platform::script
