// Tells when serial ports may have come or gone (a USB adapter plugged in or
// pulled out), so that a port list can follow the system without being
// asked. It says only that something changed: the list is read again to
// learn what. On POSIX it watches the device folder with inotify (entries
// made, removed or renamed); on Windows it receives the system's
// device-change notifications in a message-only window of the thread that
// made it, which must therefore run a message loop (a window program's main
// thread does). Each backend is in its own file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TPortWatch {
public:
    // Watches `Folder` (POSIX; the system's device folder, /dev, when
    // empty). Windows watches the whole system and takes no folder.
    explicit TPortWatch(const std::string& Folder = {});
    ~TPortWatch();
    TPortWatch(const TPortWatch&) = delete;
    TPortWatch& operator=(const TPortWatch&) = delete;

    // False when the system refused the watch: nothing is ever told, and
    // the list follows only when it is refreshed by hand.
    bool Watching() const;
    // What to wait on for a change: on POSIX a descriptor that becomes
    // readable, on Windows an event handle that becomes signalled; -1 when
    // not watching.
    std::intptr_t Handle() const;
    // True when something changed since the last call, without waiting;
    // makes the handle quiet again.
    bool TakeChanges();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
