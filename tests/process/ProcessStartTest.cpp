// PrepareProcess in a child of its own, as each program's main() runs it:
// the window, the command line and the simulator share it.
#include "process/ProcessStart.h"
#include "tests/support/InChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool IsNullDevice(int Fd) {
    struct stat Null {};
    struct stat Got {};
    return stat("/dev/null", &Null) == 0 && fstat(Fd, &Got) == 0 && S_ISCHR(Got.st_mode) &&
           Got.st_rdev == Null.st_rdev;
}

// Whichever of descriptors 0-2 came closed is the null device afterwards,
// the others are left as they were, and the next file opened gets a
// descriptor above them.
TEST(ProcessStart, closedStandardDescriptorsAreOpenedOnTheNullDevice) {
    const std::string Closed[] = {"0", "1", "2", "01", "12", "02", "012"};
    for (const std::string& Which : Closed) {
        SCOPED_TRACE(Which);
        const int Status = InChild([&] {
            // A pipe stands for what the caller left open.
            int Kept[2];
            if (pipe(Kept) != 0) {
                return 20;
            }
            for (int Fd = 0; Fd <= 2; ++Fd) {
                if (Which.find(static_cast<char>('0' + Fd)) != std::string::npos) {
                    close(Fd);
                } else {
                    dup2(Kept[1], Fd);
                }
            }
            PrepareProcess();
            for (int Fd = 0; Fd <= 2; ++Fd) {
                const bool WasClosed = Which.find(static_cast<char>('0' + Fd)) != std::string::npos;
                struct stat Got {};
                if (fstat(Fd, &Got) != 0) {
                    return 10 + Fd;
                }
                if (WasClosed != IsNullDevice(Fd)) {
                    return 13 + Fd;
                }
            }
            const int Next = open("/dev/null", O_RDONLY);
            return Next > 2 ? 0 : 16;
        });
        EXPECT_EQ(Status, 0);
    }
}

// Past a file-size limit a write fails with EFBIG and the program goes on,
// as on a full disk; SIGXFSZ would have ended it.
TEST(ProcessStart, aWritePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
    char Name[] = "/tmp/process-start-XXXXXX";
    const int Fd = mkstemp(Name);
    ASSERT_GE(Fd, 0);
    const int Status = InChild([&] {
        PrepareProcess();
        rlimit Limit{};
        getrlimit(RLIMIT_FSIZE, &Limit);
        Limit.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &Limit);
        const std::string Bytes(200, 'x');
        if (write(Fd, Bytes.data(), 100) != 100) {
            return 10;
        }
        errno = 0;
        return write(Fd, Bytes.data(), 100) == -1 && errno == EFBIG ? 0 : 11;
    });
    EXPECT_EQ(Status, 0);
    close(Fd);
    unlink(Name);
}

} // namespace
