// The device folder watched with inotify: a tty's node is made there when
// its device appears and removed when it goes, whoever makes it (devtmpfs,
// udev, a test's link).
#include "serial/TPortWatch.h"

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

struct TPortWatch::TState {
    int Fd = -1;
};

TPortWatch::TPortWatch(const std::string& Folder) : FState(std::make_unique<TState>()) {
    FState->Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FState->Fd < 0) {
        return;
    }
    const std::string Watched = Folder.empty() ? std::string("/dev") : Folder;
    if (inotify_add_watch(FState->Fd, Watched.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_ONLYDIR) < 0) {
        close(FState->Fd);
        FState->Fd = -1;
    }
}

TPortWatch::~TPortWatch() {
    if (FState->Fd >= 0) {
        close(FState->Fd);
    }
}

bool TPortWatch::Watching() const {
    return FState->Fd >= 0;
}

std::intptr_t TPortWatch::Handle() const {
    return FState->Fd;
}

bool TPortWatch::TakeChanges() {
    if (FState->Fd < 0) {
        return false;
    }
    // Whatever the events say (an overflowed queue included), the list is
    // read again; they are only read away here.
    bool Changed = false;
    alignas(inotify_event) char Events[4096];
    for (;;) {
        const ssize_t Got = read(FState->Fd, Events, sizeof Events);
        if (Got > 0) {
            Changed = true;
            continue;
        }
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        return Changed;
    }
}
