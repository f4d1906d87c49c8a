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

// The first line of `text` without its newline; `text` moves past it.
std::string_view takeLine(std::string_view& text) noexcept {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
}

// Up to `size` bytes of the file at `path`, read with plain system calls into `text` (so it
// maps no memory); -1 when the file cannot be opened.
long readText(const char* path, char* text, std::size_t size) noexcept {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t n = 0;
    ssize_t r;
    while (n < size && (r = read(fd, text + n, size - n)) > 0)
        n += static_cast<std::size_t>(r);
    close(fd);
    return static_cast<long>(n);
}

} // namespace

bool parseMemInfo(std::string_view text, MemoryStatus& out) noexcept {
    out = {};
    bool haveTotal = false, haveAvailable = false;
    uint64_t memFree = 0;
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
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
    char text[8192];
    const long n = readText("/proc/meminfo", text, sizeof text);
    if (n < 0) return false;
    return parseMemInfo(std::string_view(text, static_cast<std::size_t>(n)), out);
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
        const std::string_view line = takeLine(text);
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
    // Into a stack buffer: nothing here maps memory.
    char text[16384];
    const long n = readText("/proc/self/status", text, sizeof text);
    uint64_t vmSize = 0;
    if (n >= 0 && parseVmSize(std::string_view(text, static_cast<std::size_t>(n)), vmSize))
        out.available = out.total > vmSize ? out.total - vmSize : 0;
    else
        ok = false;
    return ok;
}

} // namespace cvx::platform::sysinfo
