// The display-changed flag, with no display, with an unserved one, and against a private
// Xvfb server whose screen configuration a second client changes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "corvex/corvex.h"
#include "engine/display.h"
#include "platform/desktop/display_watcher.h"
#include "xvfb.h"

namespace {

// A second client that changes the screen: disables a CRTC, or sets a new screen size.
class Changer {
  public:
    // Uses a connection of its own, apart from the watcher's. The version is negotiated before any
    // other RandR request, and 1.2 is the version that brought CRTCs and screen resources. The
    // caller owns xcb replies, hence the free.
    explicit Changer(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        free(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 2), nullptr));
    }
    ~Changer() { xcb_disconnect(c_); }

    // Turns off the first CRTC by giving it no mode and no outputs. Returns false when there is no
    // CRTC or the server refuses. Waiting for the reply means the server has handled the change on
    // return.
    bool disableCrtc() {
        auto* res = xcb_randr_get_screen_resources_reply(
            c_, xcb_randr_get_screen_resources(c_, root_), nullptr);
        if (!res) return false;
        bool done = false;
        if (xcb_randr_get_screen_resources_crtcs_length(res) > 0) {
            const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(res)[0];
            // The timestamp comes from the resources just read, since the server rejects a
            // configuration based on an outdated one.
            auto* r = xcb_randr_set_crtc_config_reply(
                c_,
                xcb_randr_set_crtc_config(c_, crtc, XCB_CURRENT_TIME, res->config_timestamp, 0, 0,
                                          XCB_NONE, XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
                nullptr);
            done = r && r->status == XCB_RANDR_SET_CONFIG_SUCCESS;
            free(r);
        }
        free(res);
        return done;
    }

    bool setScreenSize(uint16_t w, uint16_t h) {
        // The checked form lets xcb_request_check wait for the server's verdict; a null error
        // means the size was accepted. The last two arguments are the size in millimetres.
        xcb_void_cookie_t ck = xcb_randr_set_screen_size_checked(c_, root_, w, h, w / 4, h / 4);
        xcb_generic_error_t* e = xcb_request_check(c_, ck);
        free(e);
        return e == nullptr;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// Notifications set a flag rather than add to a count: two of them give a single 1, and reading it
// clears it.
TEST(DisplayFlag, NotifiedChangesAreReportedOnce) {
    cvx::watchDisplay("");
    cvx::notifyDisplayChanged();
    cvx::notifyDisplayChanged();
    EXPECT_EQ(CVX_IsDisplayChanged(), 1);
    EXPECT_EQ(CVX_IsDisplayChanged(), 0);
}

TEST(DisplayFlag, NoDisplayOrUnservedDisplayStaysSilent) {
    for (const char* name : {"", ":987", "nosuchhost:0"}) {
        // A failed connection still yields a watcher object, one that reports itself unconnected
        // and never sees a change.
        auto w = cvx::platform::DisplayWatcher::open(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->connected()) << name;
        EXPECT_FALSE(w->poll()) << name;
        cvx::watchDisplay(name);
        EXPECT_EQ(CVX_IsDisplayChanged(), 0) << name;
    }
    // Removes the variable first, so a null name cannot reach a real server through the
    // environment.
    unsetenv("DISPLAY");
    cvx::watchDisplay(nullptr);
    EXPECT_EQ(CVX_IsDisplayChanged(), 0);
}

TEST(DisplayFlag, ScreenChangesOnARealServer) {
    cvxtest::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    cvx::watchDisplay(server.display().c_str());
    EXPECT_EQ(CVX_IsDisplayChanged(), 0) << "answers to the selection are not changes";
    EXPECT_EQ(CVX_IsDisplayChanged(), 0);

    Changer changer(server.display());
    // The CRTC goes first because RandR refuses a screen size that an active CRTC would not fit
    // into.
    ASSERT_TRUE(changer.disableCrtc());
    ASSERT_TRUE(changer.setScreenSize(800, 600));
    EXPECT_EQ(CVX_IsDisplayChanged(), 1);
    EXPECT_EQ(CVX_IsDisplayChanged(), 0);

    // Two changes before one poll are reported once.
    ASSERT_TRUE(changer.setScreenSize(640, 480));
    ASSERT_TRUE(changer.setScreenSize(700, 500));
    EXPECT_EQ(CVX_IsDisplayChanged(), 1);
    EXPECT_EQ(CVX_IsDisplayChanged(), 0);
    // Stops watching while the server is still running; it is destroyed only when the test
    // returns.
    cvx::watchDisplay("");
}

} // namespace
