// DisplayWatcher over XCB and RandR. XCB is used rather than Xlib because Xlib's default
// I/O-error handler ends the process when the server goes away; XCB only marks the
// connection as failed, after which the watcher goes quiet.
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "platform/desktop/display_watcher.h"

namespace cvx::platform {
namespace {

class XcbDisplayWatcher final : public DisplayWatcher {
  public:
    explicit XcbDisplayWatcher(xcb_connection_t* c) : c_(c) {}
    ~XcbDisplayWatcher() override {
        if (c_) xcb_disconnect(c_);
    }

    bool start() noexcept {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_randr_id);
        if (!ext || !ext->present) return false;
        firstEvent_ = ext->first_event;
        // Ask for RandR 1.2 so CRTC and output notifications are delivered.
        xcb_randr_query_version_reply_t* ver =
            xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 2), nullptr);
        if (!ver) return false;
        std::free(ver);
        const uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                              XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                              XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem;
             xcb_screen_next(&it))
            xcb_randr_select_input(c_, it.data->root, mask);
        // The server answers the selection itself with a notification for a client that
        // has not read the configuration yet; those are not changes, so drop them.
        drain();
        return !xcb_connection_has_error(c_);
    }

    bool connected() const noexcept override { return c_ && !xcb_connection_has_error(c_); }

    bool poll() noexcept override {
        if (!connected()) return false;
        return drain();
    }

  private:
    // Round trip, then take every queued event; true if a RandR event was among them.
    bool drain() noexcept {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        std::free(r);
        bool changed = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            const uint8_t type = ev->response_type & 0x7F;
            if (type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                type == firstEvent_ + XCB_RANDR_NOTIFY)
                changed = true;
            std::free(ev);
        }
        return changed;
    }

    xcb_connection_t* c_;
    uint8_t firstEvent_ = 0;
};

class SilentWatcher final : public DisplayWatcher {
  public:
    bool connected() const noexcept override { return false; }
    bool poll() noexcept override { return false; }
};

} // namespace

std::unique_ptr<DisplayWatcher> DisplayWatcher::open(const char* display) noexcept {
    try {
        const char* name = display ? display : std::getenv("DISPLAY");
        if (name && *name) {
            xcb_connection_t* c = xcb_connect(name, nullptr);
            if (c && !xcb_connection_has_error(c)) {
                auto w = std::make_unique<XcbDisplayWatcher>(c);
                if (w->start()) return w;
            } else if (c) {
                xcb_disconnect(c);
            }
        }
        return std::make_unique<SilentWatcher>();
    } catch (...) {
        return nullptr;
    }
}

} // namespace cvx::platform
