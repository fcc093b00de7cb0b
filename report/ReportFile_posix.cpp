#include "report/ReportFile.h"

#include "report/LockWait.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Lock(int Fd, const std::function<bool()>& KeepWaiting) {
    return WaitForLock(
        [Fd] {
            if (flock(Fd, LOCK_EX | LOCK_NB) == 0) {
                return TLockTry::Locked;
            }
            return errno == EWOULDBLOCK || errno == EINTR ? TLockTry::Busy : TLockTry::Failed;
        },
        KeepWaiting);
}

} // namespace

std::FILE* OpenAppendFile(const std::string& Path) {
    // "e": the descriptor is not inherited by programs started later. "+":
    // the last byte can be read; a file that may only be written is
    // appended to all the same.
    std::FILE* File = std::fopen(Path.c_str(), "a+be");
    if (File == nullptr && errno == EACCES) {
        File = std::fopen(Path.c_str(), "abe");
    }
    return File;
}

bool AppendToFile(std::FILE* File, const std::string& Bytes,
                  const std::function<bool()>& KeepWaiting) {
    const int Fd = fileno(File);
    if (!Lock(Fd, KeepWaiting)) {
        return false;
    }
    struct stat Before {};
    bool Done = fstat(Fd, &Before) == 0;
    char Last = '\n';
    std::string Ended;
    if (Done && Before.st_size > 0 && pread(Fd, &Last, 1, Before.st_size - 1) == 1 &&
        Last != '\n') {
        Ended += '\n';
    }
    Ended += Bytes;
    std::size_t Written = 0;
    // The file was opened for appending: each write lands at its end.
    while (Done && Written < Ended.size()) {
        const ssize_t Wrote = write(Fd, Ended.data() + Written, Ended.size() - Written);
        if (Wrote > 0) {
            Written += static_cast<std::size_t>(Wrote);
        } else if (Wrote < 0 && errno == EINTR) {
            continue;
        } else {
            Done = false;
        }
    }
    Done = Done && fsync(Fd) == 0;
    const int Why = errno;
    if (!Done && Written > 0) {
        // Shrinking is allowed where growing was not (a full disk, a file
        // size limit).
        (void)ftruncate(Fd, Before.st_size);
        (void)fsync(Fd);
    }
    (void)flock(Fd, LOCK_UN);
    errno = Why;
    return Done;
}

bool IsFileAtPath(std::FILE* File, const std::string& Path) {
    struct stat Open {};
    struct stat Named {};
    return fstat(fileno(File), &Open) == 0 && stat(Path.c_str(), &Named) == 0 &&
           Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
}

std::FILE* OpenReadFile(const std::string& Path) {
    // Looked at before it is opened: opening a serial device may reset what
    // is on it, and opening a pipe would wait for a writer (hence
    // O_NONBLOCK, for a pipe put in the file's place meanwhile).
    struct stat Named {};
    if (stat(Path.c_str(), &Named) != 0) {
        return nullptr;
    }
    if (!S_ISREG(Named.st_mode)) {
        errno = S_ISDIR(Named.st_mode) ? EISDIR : ENODEV;
        return nullptr;
    }
    const int Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) {
        return nullptr;
    }
    struct stat Status {};
    if (fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode)) {
        const int Why = S_ISDIR(Status.st_mode) ? EISDIR : ENODEV;
        close(Fd);
        errno = Why;
        return nullptr;
    }
    (void)fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* File = fdopen(Fd, "rb");
    if (File == nullptr) {
        const int Why = errno;
        close(Fd);
        errno = Why;
    }
    return File;
}
