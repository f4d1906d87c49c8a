// Watches the desktop for display configuration changes (screen size, CRTC and output
// changes). One implementation: its own XCB connection with RandR events. No thread: the
// engine asks for news when the host polls.
#pragma once

#include <memory>

namespace cvx::platform {

class DisplayWatcher {
  public:
    // Connects to `display` (nullptr: $DISPLAY). With no display, or on any failure, the
    // watcher stays silent: connected() is false and poll() reports nothing. Null only when
    // memory for the watcher itself cannot be had.
    static std::unique_ptr<DisplayWatcher> open(const char* display) noexcept;
    virtual ~DisplayWatcher() = default;

    virtual bool connected() const noexcept = 0;
    // Makes one round trip to the server, so every change finished before the call has been
    // delivered, then drains queued events without waiting. True if any change arrived.
    virtual bool poll() noexcept = 0;
};

} // namespace cvx::platform
