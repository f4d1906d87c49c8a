// libevdev is mapped by the first tablet open that needs it, not at load; a name that does
// not load gives no tablet and the next open tries again. Also what a fresh process reports
// before any tablet call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

#include "corvex/corvex.h"
#include "platform/tablet/device.h"

namespace {

bool evdevMapped() {
    void* h = dlopen("libevdev.so.2", RTLD_NOLOAD | RTLD_LAZY);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(EvdevLoad, MappedOnlyByTheFirstOpenThatNeedsIt) {
    // Before any open: no context, last pressure 100.
    EXPECT_EQ(CVX_ReadTabletPressure(0), 100);
    EXPECT_EQ(CVX_ReadRawTabletPressure(0), 0);
    EXPECT_EQ(CVX_ReadTabletPackets(), 0);
    EXPECT_EQ(CVX_CloseTablet(), 0);
    EXPECT_FALSE(evdevMapped());

    // A replayed recording does not need the library.
    setenv("CORVEX_TABLET_REPLAY", "/nonexistent/recording.rec", 1);
    EXPECT_EQ(CVX_InitTablet(nullptr), 0);
    EXPECT_FALSE(evdevMapped());

    unsetenv("CORVEX_TABLET_REPLAY");
    cvx::platform::tablet::setInputLibraryName("libevdev.so.no-such-version");
    EXPECT_EQ(CVX_InitTablet(nullptr), 0);
    EXPECT_FALSE(evdevMapped());

    // The next open loads the real library (a pen may or may not be attached here).
    cvx::platform::tablet::setInputLibraryName(nullptr);
    CVX_InitTablet(nullptr);
    EXPECT_TRUE(evdevMapped());
    CVX_CloseTablet();
    EXPECT_TRUE(evdevMapped()); // it stays
    EXPECT_STREQ(CVX_GetLastError(), "");
}

} // namespace
