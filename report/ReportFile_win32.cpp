#include "report/ReportFile.h"

#include "text/WideText.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <io.h>
#include <windows.h>

namespace {

// How long an append waits for another program's append to end.
constexpr auto LockWaitLimit = std::chrono::seconds(5);
constexpr auto LockPollStep = std::chrono::milliseconds(5);

// The lock is one byte far beyond any report's end: locks on Windows keep
// other programs from the bytes they cover, and readers of the report are
// to be kept from nothing.
OVERLAPPED LockedByte() {
    OVERLAPPED Where{};
    Where.Offset = 0xFFFFFFFFu;
    Where.OffsetHigh = 0x7FFFFFFFu;
    return Where;
}

bool Lock(HANDLE File) {
    const auto Deadline = std::chrono::steady_clock::now() + LockWaitLimit;
    for (;;) {
        OVERLAPPED Where = LockedByte();
        if (LockFileEx(File, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &Where)) {
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION ||
            std::chrono::steady_clock::now() >= Deadline) {
            return false;
        }
        std::this_thread::sleep_for(LockPollStep);
    }
}

void Unlock(HANDLE File) {
    OVERLAPPED Where = LockedByte();
    UnlockFileEx(File, 0, 1, 0, &Where);
}

} // namespace

std::FILE* OpenAppendFile(const std::string& Path) {
    return _wfopen(Utf8ToWide(Path).c_str(), L"ab");
}

bool AppendToFile(std::FILE* File, const std::string& Bytes, const std::function<bool()>& Wanted) {
    const int Fd = _fileno(File);
    const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
    if (Handle == INVALID_HANDLE_VALUE || !Lock(Handle)) {
        return false;
    }
    if (Wanted && !Wanted()) {
        Unlock(Handle);
        return true;
    }
    const __int64 Before = _filelengthi64(Fd);
    bool Done = Before >= 0;
    std::size_t Written = 0;
    // The file was opened for appending: each write lands at its end.
    while (Done && Written < Bytes.size()) {
        const std::size_t Chunk = std::min<std::size_t>(Bytes.size() - Written, 1u << 30);
        const int Wrote = _write(Fd, Bytes.data() + Written, static_cast<unsigned>(Chunk));
        if (Wrote > 0) {
            Written += static_cast<std::size_t>(Wrote);
        } else {
            Done = false;
        }
    }
    Done = Done && _commit(Fd) == 0;
    if (!Done && Written > 0) {
        (void)_chsize_s(Fd, Before);
        (void)_commit(Fd);
    }
    Unlock(Handle);
    return Done;
}
