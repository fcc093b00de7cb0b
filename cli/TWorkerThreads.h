// Threads for work that needs little stack, such as a port's probe in a
// scan: each gets a small stack of its own (WorkerStackSize), so that
// hundreds fit in a process whose address space is limited (ulimit -v),
// where threads of the system's default size (8 MiB on Linux) would not.
// Threads are made with the platform's own calls; one file per platform.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TWorkerThreads {
public:
    // What one worker may use of its stack: a probe needs less than 24 KiB.
    static constexpr std::size_t WorkerStackSize = 128 * 1024;

    TWorkerThreads();
    // Waits for the threads still running.
    ~TWorkerThreads();
    TWorkerThreads(const TWorkerThreads&) = delete;
    TWorkerThreads& operator=(const TWorkerThreads&) = delete;

    // Starts a thread running `Work`; false when the system would not make
    // one (no memory, no address space, too many threads).
    bool Start(std::function<void()> Work);
    // Waits for every thread started so far to end.
    void JoinAll();

private:
    struct TThread;
    std::vector<std::unique_ptr<TThread>> FThreads;
};
