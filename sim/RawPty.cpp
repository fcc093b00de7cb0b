/*
 * Opens the simulator's pseudo-terminal pair and turns what arrives on its master into commands.
 * OpenRawPty makes the line raw before it hands out the path. TakeCommandLines then drains the
 * master and splits the bytes, with the caller keeping Pending between calls.
 */
#include "sim/RawPty.h"

#include "sim/CommandLines.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool MakeRaw(int Fd) {
    termios Line{};
    if (tcgetattr(Fd, &Line) != 0) {
        return false;
    }
    cfmakeraw(&Line);
    Line.c_cflag |= CLOCAL | CREAD;
    // With both at zero a read returns at once, even when no byte is waiting.
    Line.c_cc[VMIN] = 0;
    Line.c_cc[VTIME] = 0;
    return tcsetattr(Fd, TCSANOW, &Line) == 0;
}

void SetFlags(int Fd) {
    fcntl(Fd, F_SETFD, fcntl(Fd, F_GETFD) | FD_CLOEXEC);
    fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

bool OpenRawPty(int& Master, int& Slave, std::string& Path) {
    int NewMaster = -1;
    int NewSlave = -1;
    if (openpty(&NewMaster, &NewSlave, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    const char* Name = ttyname(NewSlave);
    // The line settings live on the slave (on Linux, setting them through
    // the master changes the slave's too).
    if (Name == nullptr || !MakeRaw(NewSlave)) {
        close(NewMaster);
        close(NewSlave);
        return false;
    }
    // The results are set only from here on, so a failed call leaves the caller's variables as
    // they were.
    Path = Name;
    SetFlags(NewMaster);
    SetFlags(NewSlave);
    Master = NewMaster;
    Slave = NewSlave;
    return true;
}

std::string ReadRawPty(int Master) {
    std::string Bytes;
    char Buffer[4096];
    for (;;) {
        const ssize_t Got = read(Master, Buffer, sizeof(Buffer));
        // An empty non-blocking master gives -1, so nothing waiting and an error end the loop
        // alike; a blocking one would wait here.
        if (Got <= 0) {
            return Bytes;
        }
        Bytes.append(Buffer, static_cast<std::size_t>(Got));
    }
}

void TakeCommandLines(int Master, std::string& Pending, bool LineFeedEnds,
                      const std::function<void(std::string Command)>& OnCommand) {
    SplitCommandLines(ReadRawPty(Master), Pending, LineFeedEnds, OnCommand);
}
