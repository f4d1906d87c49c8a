// A connection to the X server for the length of one call: connects to $DISPLAY (or the
// display named), finds the default screen and its root window, and disconnects when it
// goes out of scope. Calls that need the server open one, ask, and let it go.
#pragma once

#include <cstdlib>
#include <xcb/xcb.h>

namespace cvx::platform {

class XConnection {
  public:
    explicit XConnection(const char* display = nullptr) noexcept {
        const char* name = display ? display : std::getenv("DISPLAY");
        if (!name || !*name) return;
        int screenNumber = 0;
        c_ = xcb_connect(name, &screenNumber);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            c_ = nullptr;
            return;
        }
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem;
             xcb_screen_next(&it), --screenNumber)
            if (screenNumber == 0) {
                screen_ = it.data;
                break;
            }
        if (!screen_) {
            xcb_disconnect(c_);
            c_ = nullptr;
        }
    }
    ~XConnection() {
        if (c_) xcb_disconnect(c_);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // True while connected with a usable default screen.
    explicit operator bool() const noexcept { return c_ && !xcb_connection_has_error(c_); }
    xcb_connection_t* get() const noexcept { return c_; }
    const xcb_screen_t* screen() const noexcept { return screen_; }
    xcb_window_t root() const noexcept { return screen_ ? screen_->root : XCB_NONE; }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

} // namespace cvx::platform
