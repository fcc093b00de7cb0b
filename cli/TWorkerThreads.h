// Threads for work that needs little stack, such as a port's probe in a
// scan: each gets a small stack of its own (WorkerStackSize), so that
// hundreds fit in a process whose address space is limited (ulimit -v),
// where threads of the system's default size (8 MiB on Linux) would not.
// The bookkeeping is shared (TWorkerThreads.cpp); a thread is started and
// joined with the platform's own calls, one file per platform.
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
    // The platform's thread: made by StartSystemThread, released by
    // JoinSystemThread.
    struct TSystemThread;
    struct TThread {
        std::function<void()> Work;
        TSystemThread* System = nullptr;
    };

    // The platform's part. Starts a thread of WorkerStackSize running
    // `Work`; nullptr when the system would not make one.
    static TSystemThread* StartSystemThread(std::function<void()>& Work);
    // Waits for the thread to end, and releases it.
    static void JoinSystemThread(TSystemThread* Thread);

    std::vector<std::unique_ptr<TThread>> FThreads;
};
