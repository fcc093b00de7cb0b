// Test fixture: a pseudo-terminal pair standing in for a serial cable. The
// slave's path is what a port opens; the master is the far end, where a
// test writes what the "device" sends and reads what the port wrote.
// The fixture also keeps a descriptor of the slave, so the line does not
// hang up between opens of the port and its settings can be read back; the
// slave keeps the system's default (cooked) settings until a port changes
// them. POSIX only, header only.
#pragma once

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair() {
        if (openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) {
            FMaster = FSlave = -1;
            return;
        }
        const char* Name = ttyname(FSlave);
        FSlavePath = Name != nullptr ? Name : "";
        for (const int Fd : {FMaster, FSlave}) {
            fcntl(Fd, F_SETFD, fcntl(Fd, F_GETFD) | FD_CLOEXEC);
        }
        // The master has no line settings of its own: on Linux tcsetattr()
        // on it changes the slave's. It is left alone.
        fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    }
    ~TPtyPair() {
        CloseSlave();
        CloseMaster();
    }
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Valid() const { return FMaster >= 0 && !FSlavePath.empty(); }
    int Master() const { return FMaster; }
    // The slave descriptor kept by the fixture (-1 once closed).
    int Slave() const { return FSlave; }
    const std::string& SlavePath() const { return FSlavePath; }

    // The far end goes away, as when a cable is pulled.
    void CloseMaster() { CloseFd(FMaster); }
    void CloseSlave() { CloseFd(FSlave); }

    // Writes all of `Bytes` to the master; false when that is not possible
    // within `TimeoutMs`.
    bool Write(std::string_view Bytes, int TimeoutMs = 2000) const {
        const auto Deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (!Bytes.empty()) {
            const ssize_t Wrote = ::write(FMaster, Bytes.data(), Bytes.size());
            if (Wrote > 0) {
                Bytes.remove_prefix(static_cast<std::size_t>(Wrote));
                continue;
            }
            if (Wrote < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            if (std::chrono::steady_clock::now() >= Deadline) {
                return false;
            }
            pollfd Wait{FMaster, POLLOUT, 0};
            poll(&Wait, 1, 10);
        }
        return true;
    }

    // Reads from the master until `Count` bytes have come or `TimeoutMs`
    // has passed; returns what came.
    std::string Read(std::size_t Count, int TimeoutMs = 2000) const {
        std::string Got;
        const auto Deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (Got.size() < Count) {
            char Buffer[4096];
            const ssize_t Size = ::read(FMaster, Buffer, sizeof(Buffer));
            if (Size > 0) {
                Got.append(Buffer, static_cast<std::size_t>(Size));
                continue;
            }
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Deadline - std::chrono::steady_clock::now())
                                  .count();
            if (Left <= 0) {
                break;
            }
            pollfd Wait{FMaster, POLLIN, 0};
            poll(&Wait, 1, static_cast<int>(Left < 10 ? Left : 10));
        }
        return Got;
    }

private:
    static void CloseFd(int& Fd) {
        if (Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
    }

    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};
