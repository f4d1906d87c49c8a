// The Linux input device provider. libevdev is loaded at run time (never linked), so the
// engine loads and works without it; its header only supplies the function types.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/tablet/device.h"
#include "platform/tablet/evdev_assembly.h"

namespace cvx::platform::tablet {
namespace {

constexpr const char* kDefaultLibrary = "libevdev.so.2";
// Keeps the caller's pointer, not a copy, so a name set through setInputLibraryName must stay
// valid as long as a load may still use it.
const char* libraryName = kDefaultLibrary;

// The entry points used, bound once the library is loaded; the library then stays loaded.
struct Evdev {
    void* handle = nullptr;
    decltype(&libevdev_new_from_fd) newFromFd = nullptr;
    decltype(&libevdev_free) free = nullptr;
    decltype(&libevdev_has_event_code) hasEventCode = nullptr;
    decltype(&libevdev_get_abs_info) getAbsInfo = nullptr;
    decltype(&libevdev_get_event_value) getEventValue = nullptr;
    decltype(&libevdev_next_event) nextEvent = nullptr;
};

// A non-null handle marks the whole table as bound, since loadEvdev assigns it only after every
// lookup has succeeded.
Evdev evdev;

// The type of `out` selects the function pointer type for the untyped address from dlsym; a
// missing symbol leaves it null and gives false.
template <class F> bool bind(void* handle, const char* name, F& out) noexcept {
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

// The bound library, or null; a failed load or bind is tried again at the next call.
const Evdev* loadEvdev() noexcept {
    if (evdev.handle) return &evdev;
    void* h = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    // Binding goes into a local copy, so a library that lacks one symbol is closed again without
    // leaving half-filled pointers in the shared table.
    Evdev e;
    e.handle = h;
    if (!bind(h, "libevdev_new_from_fd", e.newFromFd) || !bind(h, "libevdev_free", e.free) ||
        !bind(h, "libevdev_has_event_code", e.hasEventCode) ||
        !bind(h, "libevdev_get_abs_info", e.getAbsInfo) ||
        !bind(h, "libevdev_get_event_value", e.getEventValue) ||
        !bind(h, "libevdev_next_event", e.nextEvent)) {
        dlclose(h);
        return nullptr;
    }
    evdev = e;
    return &evdev;
}

// Owns the descriptor and the libevdev context from construction on. Events are read only inside
// fetch and discard, in the caller's thread; between those calls they wait in the kernel.
class InputDevice final : public Device {
  public:
    InputDevice(const Evdev& api, int fd, libevdev* dev, const PenGeometry& g,
                const PenState& initial, PressureAxis axis) noexcept
        : api_(api), fd_(fd), dev_(dev), assembler_(g, initial), axis_(axis) {}
    ~InputDevice() override {
        // libevdev does not close the descriptor it was given, so both are released here, the
        // context first because it still refers to the descriptor.
        api_.free(dev_);
        close(fd_);
    }

    PressureAxis pressureAxis() const noexcept override { return axis_; }
    std::size_t fetch(Packet* out, std::size_t max) noexcept override {
        // Reads first, so the packets returned include what arrived up to this call; those beyond
        // `max` stay queued for the next one.
        pump();
        return queue_.take(out, max);
    }
    std::size_t discard(std::size_t) noexcept override {
        pump();
        return queue_.clear();
    }

  private:
    // Reads every pending event into the queue. After SYN_DROPPED libevdev replays the
    // state difference in sync mode; those events are assembled like any others.
    void pump() noexcept {
        bool syncing = false;
        // The bound ends the loop even if a device delivers events faster than they are read; what
        // is left waits for the next call.
        for (int guard = 0; guard < 1 << 20; ++guard) {
            input_event ev;
            const int rc = api_.nextEvent(
                dev_, syncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                assembler_.feed(ev, queue_);
            } else if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // The SYN_DROPPED marker carries no state and is skipped, while later events with
                // this status belong to the replay and must reach the assembler, or its state
                // would stay out of step with the device.
                if (syncing) assembler_.feed(ev, queue_);
                syncing = true; // the first one is the SYN_DROPPED itself
            } else if (rc == -EAGAIN && syncing) {
                // In sync mode -EAGAIN ends only the replay. Returning here would leave newer
                // events unread, so the loop goes round once more in normal mode.
                syncing = false; // the difference is complete; back to normal reading
            } else {
                return; // nothing pending, or the device is gone
            }
        }
    }

    const Evdev& api_;
    int fd_;
    libevdev* dev_;
    PacketAssembler assembler_;
    PacketQueue queue_;
    PressureAxis axis_;
};

// Numbers N of /dev/input/eventN in ascending order.
std::vector<int> eventNumbers() {
    std::vector<int> numbers;
    DIR* d = opendir("/dev/input");
    if (!d) return numbers;
    while (const dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, "event", 5) != 0 || !name[5]) continue;
        char* end = nullptr;
        const long n = std::strtol(name + 5, &end, 10);
        // strtol also accepts leading blanks and a sign, so the first character must be a digit;
        // *end rejects trailing text, as in "event3x".
        if (*end || n < 0 || n > 1 << 20 || name[5] < '0' || name[5] > '9') continue;
        numbers.push_back(static_cast<int>(n));
    }
    closedir(d);
    // readdir gives no useful order, and sorting numbers rather than names puts event2 before
    // event10, which decides which pen is found first.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The pressure axis and the pen tool are what set a tablet apart from mice and touchpads. An
// eraser is not required.
bool isPen(const Evdev& api, const libevdev* dev) noexcept {
    return api.hasEventCode(dev, EV_ABS, ABS_X) && api.hasEventCode(dev, EV_ABS, ABS_Y) &&
           api.hasEventCode(dev, EV_ABS, ABS_PRESSURE) &&
           api.hasEventCode(dev, EV_KEY, BTN_TOOL_PEN);
}

} // namespace

void setInputLibraryName(const char* name) noexcept {
    libraryName = name ? name : kDefaultLibrary;
}

std::unique_ptr<Device> openInputDevice(int32_t screenWidth, int32_t screenHeight) noexcept {
    const Evdev* api = loadEvdev();
    if (!api) return nullptr;
    try {
        for (int n : eventNumbers()) {
            const std::string path = "/dev/input/event" + std::to_string(n);
            // Non-blocking, so that pump gets -EAGAIN when nothing is pending instead of stalling
            // the caller. Nodes that cannot be opened, for example for lack of permission, are
            // passed over.
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            libevdev* dev = nullptr;
            // `dev` stays null when the context could not be created, which tells the cleanup
            // whether there is one to free.
            if (api->newFromFd(fd, &dev) != 0 || !isPen(*api, dev)) {
                if (dev) api->free(dev);
                close(fd);
                continue;
            }
            const input_absinfo* ax = api->getAbsInfo(dev, ABS_X);
            const input_absinfo* ay = api->getAbsInfo(dev, ABS_Y);
            const input_absinfo* ap = api->getAbsInfo(dev, ABS_PRESSURE);
            PenGeometry g;
            g.x = {ax->minimum, ax->maximum};
            g.y = {ay->minimum, ay->maximum};
            g.screenWidth = screenWidth;
            g.screenHeight = screenHeight;
            // The kernel reports only changes, so a pen already in range sends no new tool event.
            // Starting from the device's current values keeps the first packets right.
            PenState s;
            s.x = api->getEventValue(dev, EV_ABS, ABS_X);
            s.y = api->getEventValue(dev, EV_ABS, ABS_Y);
            s.pressure = api->getEventValue(dev, EV_ABS, ABS_PRESSURE);
            s.pen = api->getEventValue(dev, EV_KEY, BTN_TOOL_PEN) != 0;
            s.rubber = api->getEventValue(dev, EV_KEY, BTN_TOOL_RUBBER) != 0;
            try {
                // Until the object exists, this function still owns dev and fd, so a failed
                // allocation must release both here; afterwards the destructor does it.
                return std::make_unique<InputDevice>(*api, fd, dev, g, s,
                                                     PressureAxis{ap->minimum, ap->maximum});
            } catch (...) {
                api->free(dev);
                close(fd);
                return nullptr;
            }
        }
    } catch (...) {
    }
    return nullptr;
}

} // namespace cvx::platform::tablet
