/*
 * Carries a box's bytes over the master of a pseudo-terminal and keeps the slave open as well, so
 * that its count of unread bytes can be asked for. Open must succeed first; until then Take
 * returns an empty string.
 */
#include "sim/TPtyBoxLine.h"

#include "sim/RawPty.h"

#include <chrono>
#include <thread>

#include <sys/ioctl.h>
#include <unistd.h>

TPtyBoxLine::~TPtyBoxLine() {
    if (FMaster >= 0) {
        close(FMaster);
    }
    if (FSlave >= 0) {
        close(FSlave);
    }
}

bool TPtyBoxLine::Open() {
    return FMaster >= 0 || OpenRawPty(FMaster, FSlave, FPortPath);
}

std::string TPtyBoxLine::Take() {
    return FMaster >= 0 ? ReadRawPty(FMaster) : std::string();
}

void TPtyBoxLine::Deliver(const std::string& Bytes) {
    // Bytes still unread from earlier deliveries count too: with 3 waiting and 5 sent, the last
    // loop ends at 8, or at the deadline both loops share.
    int Before = 0;
    ioctl(FSlave, TIOCINQ, &Before);
    std::size_t Done = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Done < Bytes.size() && std::chrono::steady_clock::now() < Deadline) {
        const ssize_t Wrote = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
        if (Wrote > 0) {
            Done += static_cast<std::size_t>(Wrote);
        } else {
            std::this_thread::yield();
        }
    }
    int Waiting = 0;
    while ((ioctl(FSlave, TIOCINQ, &Waiting) != 0 ||
            Waiting < Before + static_cast<int>(Bytes.size())) &&
           std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::yield();
    }
}
