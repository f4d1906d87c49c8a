#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

uint64_t userAddressSpace() noexcept {
#if defined(__aarch64__)
    return uint64_t{1} << 48;
#elif defined(__x86_64__)
    return uint64_t{1} << 47;
#else
    return sizeof(void*) >= 8 ? uint64_t{1} << 47 : uint64_t{1} << 32;
#endif
}

bool parseVmSize(std::string_view text, uint64_t& bytes) noexcept {
    bytes = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.substr(0, 7) == "VmSize:") return parseValue(line.substr(7), bytes);
    }
    return false;
}

bool readAddressSpace(AddressSpace& out) noexcept {
    out = {};
    bool ok = true;
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) == 0)
        out.total = lim.rlim_cur == RLIM_INFINITY ? userAddressSpace()
                                                  : static_cast<uint64_t>(lim.rlim_cur);
    else
        ok = false;
    // Plain system calls into a stack buffer: nothing here maps memory.
    char text[16384];
    std::size_t n = 0;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t r;
        while (n < sizeof text && (r = read(fd, text + n, sizeof text - n)) > 0)
            n += static_cast<std::size_t>(r);
        close(fd);
    }
    uint64_t vmSize = 0;
    if (fd >= 0 && parseVmSize(std::string_view(text, n), vmSize))
        out.available = out.total > vmSize ? out.total - vmSize : 0;
    else
        ok = false;
    return ok;
}

} // namespace cvx::platform::sysinfo
