/*
 * Keeps one heap entry per started thread, holding the callable it runs; entries are freed only
 * after their threads have been joined.
 */
#include "cli/TWorkerThreads.h"

#include <algorithm>
#include <new>

TWorkerThreads::TWorkerThreads() = default;

TWorkerThreads::~TWorkerThreads() {
    JoinAll();
}

bool TWorkerThreads::Start(std::function<void()> Work) {
    std::unique_ptr<TThread> Thread;
    try {
        // Room for the thread's entry first: once it runs, keeping it must
        // not fail.
        if (FThreads.size() == FThreads.capacity()) {
            // An empty list reserves 16 entries; a full 16 grows to 32.
            FThreads.reserve(std::max<std::size_t>(16, FThreads.size() * 2));
        }
        Thread = std::make_unique<TThread>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Thread->Work = std::move(Work);
    // The thread borrows Work by reference; the entry's heap address survives the move below.
    Thread->System = StartSystemThread(Thread->Work);
    if (Thread->System == nullptr) {
        return false;
    }
    FThreads.push_back(std::move(Thread));
    return true;
}

void TWorkerThreads::JoinAll() {
    for (const std::unique_ptr<TThread>& Thread : FThreads) {
        JoinSystemThread(Thread->System);
    }
    FThreads.clear();
}
