#include "report/ReportFile.h"

#include "report/LockWait.h"

#include "text/WideText.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

#include <io.h>
#include <windows.h>

namespace {

// The lock is one byte far beyond any report's end: locks on Windows keep
// other programs from the bytes they cover, and readers of the report are
// to be kept from nothing.
OVERLAPPED LockedByte() {
    OVERLAPPED Where{};
    Where.Offset = 0xFFFFFFFFu;
    Where.OffsetHigh = 0x7FFFFFFFu;
    return Where;
}

bool Lock(HANDLE File, const std::function<bool()>& KeepWaiting) {
    return WaitForLock(
        [File] {
            OVERLAPPED Where = LockedByte();
            if (LockFileEx(File, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &Where)) {
                return TLockTry::Locked;
            }
            if (GetLastError() != ERROR_LOCK_VIOLATION) {
                errno = EIO;
                return TLockTry::Failed;
            }
            return TLockTry::Busy;
        },
        KeepWaiting);
}

// The volume and the number that tell one file from every other.
bool FileIdentity(HANDLE File, BY_HANDLE_FILE_INFORMATION& Info) {
    return File != INVALID_HANDLE_VALUE && GetFileInformationByHandle(File, &Info) != 0;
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

bool AppendToFile(std::FILE* File, const std::string& Bytes,
                  const std::function<bool()>& KeepWaiting) {
    const int Fd = _fileno(File);
    const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
    if (Handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    if (!Lock(Handle, KeepWaiting)) {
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
    const int Why = errno;
    if (!Done && Written > 0) {
        (void)_chsize_s(Fd, Before);
        (void)_commit(Fd);
    }
    Unlock(Handle);
    errno = Why;
    return Done;
}

bool IsFileAtPath(std::FILE* File, const std::string& Path) {
    BY_HANDLE_FILE_INFORMATION Open{};
    if (!FileIdentity(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(File))), Open)) {
        return false;
    }
    // Opened for no access at all: only to be told which file it is.
    const HANDLE Named = CreateFileW(Utf8ToWide(Path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION Info{};
    const bool Same =
        FileIdentity(Named, Info) && Info.dwVolumeSerialNumber == Open.dwVolumeSerialNumber &&
        Info.nFileIndexHigh == Open.nFileIndexHigh && Info.nFileIndexLow == Open.nFileIndexLow;
    CloseHandle(Named);
    return Same;
}

std::FILE* OpenReadFile(const std::string& Path) {
    const std::wstring Wide = Utf8ToWide(Path);
    const DWORD Attributes = GetFileAttributesW(Wide.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return nullptr;
    }
    if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return nullptr;
    }
    const HANDLE Handle = CreateFileW(Wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED       ? EACCES
                : GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY
                                                            : ENOENT;
        return nullptr;
    }
    // A device (NUL, a serial port) or a pipe is no file.
    if (GetFileType(Handle) != FILE_TYPE_DISK) {
        CloseHandle(Handle);
        errno = ENODEV;
        return nullptr;
    }
    const int Fd = _open_osfhandle(reinterpret_cast<intptr_t>(Handle), _O_RDONLY | _O_BINARY);
    if (Fd < 0) {
        CloseHandle(Handle);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* File = _fdopen(Fd, "rb");
    if (File == nullptr) {
        _close(Fd);
    }
    return File;
}
