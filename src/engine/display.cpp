#include "engine/display.h"

#include <memory>

#include "platform/desktop/display_watcher.h"

namespace cvx {
namespace {

struct DisplayState {
    bool changed = false;
    std::unique_ptr<platform::DisplayWatcher> watcher;
};

DisplayState& displayState() noexcept {
    static DisplayState d;
    return d;
}

// Library load: connect to the desktop if there is one. Loading never fails for want of it.
__attribute__((constructor)) void attachDisplay() {
    watchDisplay(nullptr);
}

} // namespace

void notifyDisplayChanged() noexcept {
    displayState().changed = true;
}

bool takeDisplayChanged() noexcept {
    DisplayState& d = displayState();
    if (d.watcher && d.watcher->poll()) d.changed = true;
    const bool was = d.changed;
    d.changed = false;
    return was;
}

void watchDisplay(const char* display) noexcept {
    DisplayState& d = displayState();
    d.watcher.reset();
    d.watcher = platform::DisplayWatcher::open(display);
}

} // namespace cvx
