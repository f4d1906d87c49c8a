// Window colours from the X resource database, and the colour syntax.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "corvex/corvex.h"
#include "platform/desktop/desktop_queries.h"
#include "system/colours.h"
#include "xvfb.h"

namespace {

// Checks colours at two levels: the numeric parser is called directly, while the window colours go
// through the exported getters. The getters find their server through DISPLAY, so the tests steer
// them with the environment, first with no usable display and then with a private Xvfb whose
// resource property is rewritten for each case. Expected window colours hold red in the lowest
// byte, so #336699 is written 0x00996633.
TEST(Colours, NumericValues) {
    // The # form fills each channel from the top and pads with zeros, so #369 gives 0x3000 for
    // red. The rgb: form scales to the full range instead: f becomes 0xFFFF, and 800 becomes 0x800
    // * 65535 / 4095 = 32775.5, cut to 0x8007.
    const struct {
        const char* text;
        uint16_t r, g, b;
    } good[] = {
        {"#369", 0x3000, 0x6000, 0x9000},
        {"#336699", 0x3300, 0x6600, 0x9900},
        {"#FfA0b1", 0xFF00, 0xA000, 0xB100},
        {"#123456789", 0x1230, 0x4560, 0x7890},
        {"#123456789abc", 0x1234, 0x5678, 0x9ABC},
        {"rgb:f/0/8", 0xFFFF, 0x0000, 0x8888},
        {"rgb:ff/80/0", 0xFFFF, 0x8080, 0x0000},
        {"RGB:fff/800/1", 0xFFFF, 0x8007, 0x1111}, // scaled, truncated,
        {"rgb:ffff/1234/0", 0xFFFF, 0x1234, 0x0000},
    };
    for (const auto& c : good) {
        // Starting from 1 shows that a channel expected to be 0 was really written.
        uint16_t r = 1, g = 1, b = 1;
        ASSERT_TRUE(cvx::platform::parseNumericColour(c.text, r, g, b)) << c.text;
        EXPECT_EQ(r, c.r) << c.text;
        EXPECT_EQ(g, c.g) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
    const char* bad[] = {
        "",     "#",       "#12",         "#1234",         "#12g",   "#1234567890123",
        "rgb:", "rgb:1/2", "rgb:1/2/3/4", "rgb:12345/0/0", "rgb://", "rgb:1/x/3",
        "red",  nullptr};
    for (const char* text : bad) {
        // A refused text, the null pointer included, must leave the caller's red value as it was.
        uint16_t r = 7, g = 7, b = 7;
        EXPECT_FALSE(cvx::platform::parseNumericColour(text, r, g, b)) << (text ? text : "null");
        EXPECT_EQ(r, 7);
    }
}

TEST(Colours, DefaultsWithoutADisplay) {
    unsetenv("DISPLAY");
    EXPECT_EQ(CVX_GetWindowBackgroundColor(), 0x00F0F0F0u);
    EXPECT_EQ(CVX_GetWindowTextColor(), 0u);
    setenv("DISPLAY", ":987", 1); // nobody serves it
    EXPECT_EQ(CVX_GetWindowBackgroundColor(), 0x00F0F0F0u);
    unsetenv("DISPLAY");
}

void setResources(xcb_connection_t* c, xcb_window_t root, const char* text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                        8, static_cast<uint32_t>(std::strlen(text)), text);
    // Waiting for a reply means the server has handled the property change before the getters,
    // which don't use this connection, look for it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip
}

TEST(Colours, UserResourcesOnAServer) {
    cvxtest::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("XENVIRONMENT", "/nonexistent/resources", 1); // only the server's database
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // Each channel keeps its high byte: #123456789abc gives 12, 56 and 9A, hence 0x009A5612. The
    // rows also cover names in either letter case, blanks around a value, and the defaults
    // returned for invalid or foreign entries.
    const struct {
        const char* resources;
        uint32_t background, text;
    } cases[] = {
        {"*background: #336699\n", 0x00996633, 0},
        {"*background: #369\n*foreground: rgb:ff/80/0\n", 0x00906030, 0x000080FF},
        {"Corvex.Background: red\ncorvex.foreground:  White  \n", 0x000000FF, 0x00FFFFFF},
        {"corvex.background: #123456789abc\n*Foreground: #000000\n", 0x009A5612, 0},
        {"*background: no-such-colour\n*foreground: #12\n", 0x00F0F0F0, 0}, // invalid values
        {"other.background: #336699\n", 0x00F0F0F0, 0},                     // not ours
    };
    // The database changes under a running process, so a getter that kept its first answer would
    // fail from the second row on.
    for (const auto& k : cases) {
        setResources(c, root, k.resources);
        EXPECT_EQ(CVX_GetWindowBackgroundColor(), k.background) << k.resources;
        EXPECT_EQ(CVX_GetWindowTextColor(), k.text) << k.resources;
    }
    xcb_disconnect(c);
    unsetenv("DISPLAY");
    unsetenv("XENVIRONMENT");
}

} // namespace
