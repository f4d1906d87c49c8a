#include <cstdio>

#include "platform/sysinfo/meminfo.h"

namespace cvx::platform::sysinfo {
namespace {

// Value of one "Name: value kB" line in bytes, or false when the line is not well formed.
bool parseValue(std::string_view rest, uint64_t& bytes) noexcept {
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
        ++i;
    if (i == rest.size() || rest[i] < '0' || rest[i] > '9') return false;
    uint64_t v = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(rest[i] - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    // Every size field is in kibibytes; a bare number (page counts) is not a size.
    if (rest.substr(i, 2) != "kB") return false;
    if (v > UINT64_MAX / 1024) return false;
    bytes = v * 1024;
    return true;
}

} // namespace

bool parseMemInfo(std::string_view text, MemoryStatus& out) noexcept {
    out = {};
    bool haveTotal = false, haveAvailable = false;
    uint64_t memFree = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        uint64_t bytes = 0;
        if (!parseValue(line.substr(colon + 1), bytes)) continue;
        if (name == "MemTotal") {
            out.totalPhysical = bytes;
            haveTotal = true;
        } else if (name == "MemAvailable") {
            out.availablePhysical = bytes;
            haveAvailable = true;
        } else if (name == "MemFree") {
            memFree = bytes;
        } else if (name == "SwapTotal") {
            out.totalSwap = bytes;
        } else if (name == "SwapFree") {
            out.freeSwap = bytes;
        }
    }
    if (!haveAvailable) out.availablePhysical = memFree;
    return haveTotal;
}

bool readMemoryStatus(MemoryStatus& out) noexcept {
    out = {};
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return false;
    char text[8192];
    const std::size_t n = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    return parseMemInfo(std::string_view(text, n), out);
}

} // namespace cvx::platform::sysinfo
