// Serial port access on POSIX systems (Linux): a port is a terminal device
// opened non-blocking (not at all while another program's lock file holds
// it), locked against a second user and switched to a raw 8-bit line;
// closing it gives the line back the settings it had before.
// Reads take only what the driver already holds; writes and the close give
// up after a short bounded wait, so no call can hang on a stalled or
// unplugged line.
#include "serial/COMPortList.h"
#include "serial/COMUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long a write waits in all for the line to take its bytes.
constexpr auto WriteWaitLimit = std::chrono::milliseconds(1000);
// How long a close waits for the output queue to empty.
constexpr auto DrainWaitLimit = std::chrono::milliseconds(500);
constexpr auto DrainPollStep = std::chrono::milliseconds(5);

struct TSpeed {
    std::uint32_t Baud;
    speed_t Code;
};

constexpr TSpeed Speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

bool SpeedCode(std::uint32_t Baud, speed_t& Code) {
    for (const TSpeed& Speed : Speeds) {
        if (Speed.Baud == Baud) {
            Code = Speed.Code;
            return true;
        }
    }
    return false;
}

std::string DevicePath(const std::string& Name) {
    if (Name.find('/') != std::string::npos) {
        return Name;
    }
    return "/dev/" + Name;
}

TCOMOpenFailure KindOf(int Code) {
    switch (Code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return TCOMOpenFailure::NotFound;
    case EACCES:
    case EPERM:
        return TCOMOpenFailure::AccessDenied;
    case EBUSY:
    case EAGAIN: // also EWOULDBLOCK, the answer of a held lock
        return TCOMOpenFailure::Busy;
    case ENOTTY:
    case EINVAL:
        return TCOMOpenFailure::Setup;
    default:
        return TCOMOpenFailure::Other;
    }
}

} // namespace

bool COMOpenLackedHandles(const TCOMOpenError& Error) {
    return Error.Kind == TCOMOpenFailure::Other && (Error.Code == EMFILE || Error.Code == ENFILE);
}

namespace {

void Report(TCOMOpenError* Error, TCOMOpenFailure Kind, int Code) {
    if (Error == nullptr) {
        return;
    }
    Error->Kind = Kind;
    Error->Code = Code;
    Error->SystemText = Code != 0 ? std::strerror(Code) : std::string();
}

// Closes a descriptor whose open failed before the line was made exclusive.
// CloseCOMPort would lift the exclusive mode, which may be another holder's.
void Abandon(int Fd) {
    const int Saved = errno;
    close(Fd);
    errno = Saved;
}

// Closes a descriptor whose open failed after the line was made exclusive,
// giving back the line settings it had.
void AbandonExclusive(int Fd, TCOMLineBackup* Original) {
    const int Saved = errno;
    TCOMHandle Handle = Fd;
    CloseCOMPort(Handle, Original);
    errno = Saved;
}

// Waits up to DrainWaitLimit for the output queue to empty. tcdrain() could
// wait for ever on a line that does not take bytes; this cannot.
void DrainOutput(int Fd) {
    const auto Deadline = std::chrono::steady_clock::now() + DrainWaitLimit;
    for (;;) {
        int Pending = 0;
        if (ioctl(Fd, TIOCOUTQ, &Pending) != 0 || Pending <= 0) {
            return;
        }
        if (std::chrono::steady_clock::now() >= Deadline) {
            return;
        }
        std::this_thread::sleep_for(DrainPollStep);
    }
}

// The UUCP lock file of a port, as terminal programs such as minicom and cu
// leave it while they hold the port (without flock or TIOCEXCL): LCK..NAME in
// the lock folder, holding the holder's process id in ASCII (or, from old
// programs, as a binary int). The port is held when that process lives and
// is not this one; a stale file, or one that says nothing, holds nothing.
constexpr const char* LockFolder = "/var/lock";

// A lock file that could not be read for want of a descriptor says nothing
// either way: `Unknown` is set, and the port is not opened.
bool LockFileNamesLiveHolder(const std::string& LockPath, bool& Unknown) {
    const int Fd = open(LockPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        Unknown = Unknown || errno == EMFILE || errno == ENFILE;
        return false;
    }
    char Text[64] = {};
    const ssize_t Got = read(Fd, Text, sizeof Text - 1);
    close(Fd);
    if (Got <= 0) {
        return false;
    }
    long long Pid = 0;
    const char* Digit = Text;
    while (*Digit == ' ') {
        ++Digit;
    }
    if (*Digit >= '0' && *Digit <= '9') {
        for (; *Digit >= '0' && *Digit <= '9' && Pid < 0x7fffffff; ++Digit) {
            Pid = Pid * 10 + (*Digit - '0');
        }
    } else if (Got == sizeof(int)) {
        int Binary = 0;
        std::memcpy(&Binary, Text, sizeof Binary);
        Pid = Binary;
    }
    if (Pid <= 0 || Pid >= 0x7fffffff || Pid == getpid()) {
        return false;
    }
    return kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM;
}

// The lock is named after the port as given and, for a link such as
// /dev/serial/by-id/..., after the device it leads to.
bool LockedByLockFile(const std::string& Path, bool& Unknown) {
    std::vector<std::string> Names{Path.substr(Path.rfind('/') + 1)};
    char Real[PATH_MAX];
    if (realpath(Path.c_str(), Real) != nullptr) {
        const std::string Device(Real);
        Names.push_back(Device.substr(Device.rfind('/') + 1));
    }
    const int Saved = errno;
    bool Locked = false;
    for (const std::string& Name : Names) {
        if (!Name.empty() &&
            LockFileNamesLiveHolder(std::string(LockFolder) + "/LCK.." + Name, Unknown)) {
            Locked = true;
            break;
        }
    }
    errno = Saved;
    return Locked;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point Deadline) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, Left.count()));
}

} // namespace

bool OpenCOMPort(const std::string& Name, std::uint32_t Baud, TCOMHandle& Handle,
                 TCOMOpenError* Error, TCOMLineBackup* Backup) {
    Handle = NoCOMPort;
    Report(Error, TCOMOpenFailure::None, 0);
    if (Name.empty()) {
        Report(Error, TCOMOpenFailure::NotFound, ENOENT);
        return false;
    }

    const std::string Path = DevicePath(Name);
    // Not even opened: an open alone can disturb the holder's line.
    bool LockUnknown = false;
    if (LockedByLockFile(Path, LockUnknown)) {
        Report(Error, TCOMOpenFailure::Busy, EBUSY);
        return false;
    }
    if (LockUnknown) {
        Report(Error, TCOMOpenFailure::Other, EMFILE);
        return false;
    }
    const int Fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        const int Code = errno;
        Report(Error, KindOf(Code), Code);
        return false;
    }

    // One user at a time. TIOCEXCL makes the kernel refuse further opens,
    // except for root; the lock holds against everyone who asks for it.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Code = errno;
        Abandon(Fd);
        Report(Error, KindOf(Code), Code);
        return false;
    }
    // A program that made the line exclusive without taking the lock (a
    // terminal program, say) holds it too; root would otherwise get past it.
    int HeldExclusively = 0;
    if (ioctl(Fd, TIOCGEXCL, &HeldExclusively) == 0 && HeldExclusively != 0) {
        Abandon(Fd);
        Report(Error, TCOMOpenFailure::Busy, EBUSY);
        return false;
    }
    if (ioctl(Fd, TIOCEXCL) != 0) {
        const int Code = errno;
        Abandon(Fd);
        Report(Error, KindOf(Code), Code);
        return false;
    }

    // What the line was, for the holder to give back on close (and for a
    // failed setup to leave as it found it).
    TCOMLineBackup Original;
    Original.Kept = tcgetattr(Fd, &Original.Line) == 0;
    if (!SetCOMParams(Fd, Baud)) {
        const int Code = errno;
        AbandonExclusive(Fd, &Original);
        Report(Error, TCOMOpenFailure::Setup, Code);
        return false;
    }

    // Driver queue sizes cannot be chosen on POSIX; the kernel's own buffers
    // (4 KB and more) are larger than the 2048 bytes asked for elsewhere.

    if (tcflush(Fd, TCIOFLUSH) != 0) {
        const int Code = errno;
        AbandonExclusive(Fd, &Original);
        Report(Error, TCOMOpenFailure::Setup, Code);
        return false;
    }

    // DTR low, RTS high. Pseudo-terminals have no modem lines and refuse
    // these calls, so their results are ignored. RTS is set twice, as on
    // Windows.
    const int Dtr = TIOCM_DTR;
    const int Rts = TIOCM_RTS;
    (void)ioctl(Fd, TIOCMBIC, &Dtr);
    (void)ioctl(Fd, TIOCMBIS, &Rts);
    (void)ioctl(Fd, TIOCMBIS, &Rts);

    Handle = Fd;
    if (Backup != nullptr) {
        *Backup = Original;
    }
    return true;
}

std::string COMPortIdentity(const std::string& Name) {
    struct stat Info {};
    if (Name.empty() || stat(DevicePath(Name).c_str(), &Info) != 0) {
        return {};
    }
    // A device node by its device number, anything else by its file.
    if (S_ISCHR(Info.st_mode)) {
        return std::to_string(Info.st_rdev) + " char";
    }
    return std::to_string(Info.st_dev) + ":" + std::to_string(Info.st_ino);
}

bool SetCOMParams(TCOMHandle Handle, std::uint32_t Baud) {
    termios Line{};
    if (tcgetattr(Handle, &Line) != 0) {
        return false;
    }
    speed_t Speed = B0;
    if (!SpeedCode(Baud, Speed)) {
        errno = EINVAL;
        return false;
    }

    // Raw 8-bit bytes: no line editing, echo, signals, character
    // translation, software flow control or parity marking.
    Line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    Line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // 8N1, receiver on, modem status ignored. CRTSCTS is off: RTS is driven
    // by the program (the counterpart of RTS_CONTROL_ENABLE), not by the
    // driver's handshake.
    Line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    Line.c_cflag |= static_cast<tcflag_t>(CS8 | CLOCAL | CREAD);
    // Reads return at once with what is there.
    Line.c_cc[VMIN] = 0;
    Line.c_cc[VTIME] = 0;
    if (cfsetispeed(&Line, Speed) != 0 || cfsetospeed(&Line, Speed) != 0) {
        return false;
    }
    return tcsetattr(Handle, TCSANOW, &Line) == 0;
}

bool CloseCOMPort(TCOMHandle& Handle, TCOMLineBackup* Backup) {
    if (Handle == NoCOMPort) {
        return true;
    }
    DrainOutput(Handle);
    if (Backup != nullptr && Backup->Kept) {
        (void)tcsetattr(Handle, TCSANOW, &Backup->Line);
    }
    // The exclusive mode belongs to the terminal, not to this descriptor:
    // give it up so that the next open is not refused.
    (void)ioctl(Handle, TIOCNXCL);
    // On Linux the descriptor is gone even when close() reports EINTR.
    if (close(Handle) != 0 && errno != EINTR) {
        return false;
    }
    if (Backup != nullptr) {
        *Backup = {};
    }
    Handle = NoCOMPort;
    return true;
}

TCOMReadStatus ReadCOMWaiting(TCOMHandle Handle, std::uint8_t* Buffer, std::size_t Size,
                              int& Count) {
    Count = 0;
    if (Buffer == nullptr || Size == 0) {
        return TCOMReadStatus::Nothing;
    }
    // Asking first tells "nothing waiting" from "device gone": after a
    // hang-up the query fails with EIO, while read() would just return 0.
    int Waiting = 0;
    if (ioctl(Handle, TIOCINQ, &Waiting) != 0) {
        return TCOMReadStatus::Gone;
    }
    if (Waiting <= 0) {
        return TCOMReadStatus::Nothing;
    }
    const std::size_t Want = std::min({static_cast<std::size_t>(Waiting), Size, COMReadBufferSize});
    const ssize_t Got = read(Handle, Buffer, Want);
    if (Got < 0) {
        if (errno == EAGAIN || errno == EINTR) {
            return TCOMReadStatus::Nothing;
        }
        Count = -1;
        return TCOMReadStatus::Gone;
    }
    Count = static_cast<int>(Got);
    return Got > 0 ? TCOMReadStatus::Bytes : TCOMReadStatus::Nothing;
}

std::size_t WriteCOM(TCOMHandle Handle, const void* Bytes, std::size_t Count) {
    if (Bytes == nullptr || Count == 0) {
        return 0;
    }
    const auto* Data = static_cast<const std::uint8_t*>(Bytes);
    const auto Deadline = std::chrono::steady_clock::now() + WriteWaitLimit;
    std::size_t Done = 0;
    while (Done < Count) {
        const ssize_t Wrote = write(Handle, Data + Done, Count - Done);
        if (Wrote > 0) {
            Done += static_cast<std::size_t>(Wrote);
            continue;
        }
        if (Wrote < 0 && errno == EINTR) {
            continue;
        }
        if (Wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        }
        // The output queue is full: wait a little for room.
        const int Left = MillisecondsLeft(Deadline);
        if (Left == 0) {
            break;
        }
        pollfd Wait{Handle, POLLOUT, 0};
        const int Ready = poll(&Wait, 1, Left);
        if (Ready < 0 && errno == EINTR) {
            continue;
        }
        if (Ready <= 0 || (Wait.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            break;
        }
    }
    return Done;
}
