// Scanners: the settings that replace the device dialogs, and scans into the transfer image.
#include <string>
#include <vector>

#include "engine/state.h"
#include "io/clipboard.h"
#include "io/transfer_image.h"
#include "platform/scanner/scanner.h"

namespace cvx::io {

namespace {

ScannerSettings& settings() noexcept {
    return state().scanner;
}

} // namespace

int32_t isScannerPresent() noexcept {
    std::vector<std::string> names;
    // A list call that succeeds without finding a device still counts as no scanner.
    return platform::scanner::listDevices(names) && !names.empty() ? 1 : 0;
}

int32_t selectScanner() noexcept {
    try {
        std::vector<std::string> names;
        if (!platform::scanner::listDevices(names) || names.empty()) return 0;
        // This is a reference to the stored setting, so assigning the first name below changes
        // what acquireScan will use.
        std::string& device = settings().device;
        if (device.empty()) {
            device = names.front();
            return 1;
        }
        for (const std::string& n : names)
            if (n == device) return 1;
        return 0;
    } catch (...) {
        return 0;
    }
}

// Only the option text is stored, so it is parsed again for each scan. The scanner fills a stage,
// and the transfer image is replaced by the commit alone.
int32_t acquireScan() {
    std::vector<platform::scanner::Option> options;
    if (!platform::scanner::parseOptions(settings().options.c_str(), options)) return 0;
    NewRGBAStage stage;
    const bool scanned = platform::scanner::scan(settings().device, options, stage);
    return commitNewRGBA(stage, scanned) ? 1 : 0;
}

int32_t setScannerDevice(const char* name) noexcept {
    try {
        // A std::string must not be assigned from a null pointer, hence the replacement by an
        // empty text.
        settings().device = name ? name : "";
        return 1;
    } catch (...) {
        return 0;
    }
}

// The pointer leads into the stored string, so setting or selecting a device can make it invalid.
const char* scannerDevice() noexcept {
    return settings().device.c_str();
}

int32_t setScannerOptions(const char* text) noexcept {
    try {
        // The parsed list serves only as a check here and is dropped; the text is stored after it
        // passed.
        std::vector<platform::scanner::Option> options;
        if (!platform::scanner::parseOptions(text, options)) return 0;
        settings().options = text ? text : "";
        return 1;
    } catch (...) {
        return 0;
    }
}

const char* scannerDevices() noexcept {
    // The joined names live in the scanner settings so that the returned pointer outlasts this
    // call. Without devices, or after an exception, the text is empty.
    std::string& out = settings().devices;
    try {
        std::vector<std::string> names;
        platform::scanner::listDevices(names);
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) joined += '\n';
            joined += names[i];
        }
        out = std::move(joined);
    } catch (...) {
        out.clear();
    }
    return out.c_str();
}

} // namespace cvx::io
