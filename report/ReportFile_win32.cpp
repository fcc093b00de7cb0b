#include "report/ReportFile.h"

#include "text/WideText.h"

#include <algorithm>
#include <cerrno>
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
    // "+": the last byte can be read; a file that may only be written is
    // appended to all the same.
    std::FILE* File = _wfopen(Utf8ToWide(Path).c_str(), L"a+b");
    if (File == nullptr && errno == EACCES) {
        File = _wfopen(Utf8ToWide(Path).c_str(), L"ab");
    }
    return File;
}

bool AppendToFile(std::FILE* File, const std::string& Bytes) {
    const int Fd = _fileno(File);
    const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
    if (Handle == INVALID_HANDLE_VALUE || !Lock(Handle)) {
        return false;
    }
    const __int64 Before = _filelengthi64(Fd);
    bool Done = Before >= 0;
    char Last = '\n';
    std::string Ended;
    if (Done && Before > 0 && _lseeki64(Fd, Before - 1, SEEK_SET) >= 0 &&
        _read(Fd, &Last, 1) == 1 && Last != '\n') {
        Ended += '\n';
    }
    Ended += Bytes;
    std::size_t Written = 0;
    // The file was opened for appending: each write lands at its end.
    while (Done && Written < Ended.size()) {
        const std::size_t Chunk = std::min<std::size_t>(Ended.size() - Written, 1u << 30);
        const int Wrote = _write(Fd, Ended.data() + Written, static_cast<unsigned>(Chunk));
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
