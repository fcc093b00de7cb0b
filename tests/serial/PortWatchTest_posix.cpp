// The port watch on POSIX: entries made in, renamed in and removed from the
// watched folder each tell of a change; a folder that cannot be watched
// tells nothing and says so.
#include "serial/TPortWatch.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <poll.h>

namespace {

namespace fs = std::filesystem;

// Whether the watch's descriptor turns readable within 10 s.
bool Told(const TPortWatch& Watch) {
    pollfd Wait{static_cast<int>(Watch.Handle()), POLLIN, 0};
    return poll(&Wait, 1, 10000) == 1 && (Wait.revents & POLLIN) != 0;
}

TEST(PortWatch, tellsOfEachEntryMadeRenamedOrRemoved) {
    TTempDir Dev("dev");
    TPtyPair Pty;
    ASSERT_TRUE(Pty.Valid());
    TPortWatch Watch(Dev.Path().string());
    ASSERT_TRUE(Watch.Watching());
    EXPECT_FALSE(Watch.TakeChanges()); // nothing yet

    const std::function<void()> Changes[] = {
        [&] { fs::create_symlink(Pty.SlavePath(), Dev.Path() / "ttyUSB0"); },
        [&] { fs::rename(Dev.Path() / "ttyUSB0", Dev.Path() / "ttyUSB1"); },
        [&] { fs::remove(Dev.Path() / "ttyUSB1"); },
        [&] { std::ofstream(Dev.Path() / "ttyACM0") << ""; },
    };
    for (const auto& Change : Changes) {
        Change();
        ASSERT_TRUE(Told(Watch));
        EXPECT_TRUE(Watch.TakeChanges());
        // Read away: quiet until the next change.
        EXPECT_FALSE(Watch.TakeChanges());
    }
    // A change inside a sub-folder's entry is none of the folder's own.
    fs::create_directory(Dev.Path() / "serial");
    ASSERT_TRUE(Told(Watch));
    EXPECT_TRUE(Watch.TakeChanges());
    // (inotify queues an event in the call that made the change: none is
    // still on its way.)
    std::ofstream(Dev.Path() / "serial" / "by-id") << "";
    pollfd Wait{static_cast<int>(Watch.Handle()), POLLIN, 0};
    EXPECT_EQ(poll(&Wait, 1, 0), 0);
    EXPECT_FALSE(Watch.TakeChanges());
}

TEST(PortWatch, aFolderThatCannotBeWatchedTellsNothing) {
    TTempDir Dir("dev");
    const std::string File = Dir.Write("plain", "");
    for (const std::string& Folder : {(Dir.Path() / "missing").string(), File}) {
        SCOPED_TRACE(Folder);
        TPortWatch Watch(Folder);
        EXPECT_FALSE(Watch.Watching());
        EXPECT_EQ(Watch.Handle(), -1);
        EXPECT_FALSE(Watch.TakeChanges());
    }
}

} // namespace
