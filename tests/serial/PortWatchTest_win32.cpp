// The port watch on Windows: a device-change notification reaching its
// window signals its event, once, and the event is quiet again when taken.
// The notification is sent here as the system sends it, to the watch's
// message-only window.
#include "serial/TPortWatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

namespace {

HWND WatchWindow() {
    return FindWindowExW(HWND_MESSAGE, nullptr, L"DetectorSetupPortWatch", nullptr);
}

TEST(PortWatch, aDeviceChangeSignalsTheEventOnce) {
    TPortWatch Watch;
    if (!Watch.Watching())
        GTEST_SKIP() << "the system refused device notifications";
    const HWND Window = WatchWindow();
    ASSERT_NE(Window, nullptr);
    const auto Event = reinterpret_cast<HANDLE>(Watch.Handle());
    EXPECT_FALSE(Watch.TakeChanges());

    for (const WPARAM Kind : {WPARAM{DBT_DEVICEARRIVAL}, WPARAM{DBT_DEVICEREMOVECOMPLETE},
                              WPARAM{DBT_DEVNODES_CHANGED}}) {
        SCOPED_TRACE(Kind);
        SendMessageW(Window, WM_DEVICECHANGE, Kind, 0);
        EXPECT_EQ(WaitForSingleObject(Event, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(Watch.TakeChanges());
        EXPECT_EQ(WaitForSingleObject(Event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_FALSE(Watch.TakeChanges());
    }
    // Other device messages (a query before removal) are no change.
    SendMessageW(Window, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0);
    EXPECT_FALSE(Watch.TakeChanges());
}

} // namespace
