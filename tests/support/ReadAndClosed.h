// Whether a program read a file: an inotify watch on its folder sees the
// file closed after reading (IN_CLOSE_NOWRITE). POSIX (Linux) only, header
// only.
#pragma once

#include <chrono>
#include <string>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Waits up to `Timeout` for a file named `Name` in the folder `Watch` looks
// at (an inotify watch for IN_CLOSE_NOWRITE) to be closed after reading.
inline bool ReadAndClosed(int Watch, const std::string& Name, std::chrono::milliseconds Timeout) {
    const auto Deadline = std::chrono::steady_clock::now() + Timeout;
    alignas(inotify_event) char Events[4096];
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        pollfd Wait{Watch, POLLIN, 0};
        if (Left.count() <= 0 || poll(&Wait, 1, static_cast<int>(Left.count())) <= 0)
            return false;
        const ssize_t Got = read(Watch, Events, sizeof Events);
        for (ssize_t At = 0; At < Got;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
            if (Event->len > 0 && Name == Event->name)
                return true;
            At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
        }
    }
}
