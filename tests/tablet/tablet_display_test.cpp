// Positions relative to the host window, whose screen origin a private X server reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

#include "corvex/corvex.h"
#include "recording_file.h"
#include "xvfb.h"

namespace {

void* windowHandle(uint32_t id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

TEST(TabletOrigin, ClientOriginOnAServer) {
    cvxtest::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);

    // The host's window with its client area at (200, 150) on the screen (no window
    // manager runs, so the position stays as created).
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t parent = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 150, 100, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, parent, 48, 48, 100, 100, 2,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, parent);
    xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip

    cvxtest::replay("origin.rec", "pressure 0 100\npacket 0 250 160 50\nend\n"
                                  "packet 0 250 160 50\n");
    ASSERT_EQ(CVX_InitTablet(windowHandle(window)), 1);
    ASSERT_EQ(CVX_ReadTabletPackets(), 1);
    EXPECT_EQ(CVX_ReadTabletX(0), 250);
    ASSERT_EQ(CVX_SetTabletOrigin(), 1); // (150 + 48 + 2, 100 + 48 + 2): inside the border
    EXPECT_EQ(CVX_ReadTabletX(0), 50);
    EXPECT_EQ(CVX_ReadTabletY(0), 10);

    // Window 0, an unknown window, or no display: 0 and the origin stays.
    const struct {
        void* window;
        const char* display;
    } refused[] = {{nullptr, server.display().c_str()},
                   {windowHandle(window + 1000), server.display().c_str()},
                   {windowHandle(window), ""},
                   {windowHandle(window), ":987"}};
    for (const auto& r : refused) {
        setenv("DISPLAY", r.display, 1);
        ASSERT_EQ(CVX_InitTablet(r.window), 1);
        ASSERT_EQ(CVX_ReadTabletPackets(), 1);
        EXPECT_EQ(CVX_SetTabletOrigin(), 0) << r.display;
        EXPECT_EQ(CVX_ReadTabletX(0), 50) << r.display;
        EXPECT_EQ(CVX_ReadTabletY(0), 10) << r.display;
    }
    // Without a context nothing is asked.
    setenv("DISPLAY", server.display().c_str(), 1);
    ASSERT_EQ(CVX_CloseTablet(), 1);
    EXPECT_EQ(CVX_SetTabletOrigin(), 0);

    xcb_disconnect(c);
    unsetenv("DISPLAY");
    unsetenv("CORVEX_TABLET_REPLAY");
    EXPECT_STREQ(CVX_GetLastError(), "");
}

} // namespace
