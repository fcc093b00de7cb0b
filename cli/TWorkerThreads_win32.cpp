#include "cli/TWorkerThreads.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <process.h>
#include <windows.h>

struct TWorkerThreads::TThread {
    HANDLE Handle = nullptr;
    std::function<void()> Work;
};

namespace {

unsigned __stdcall RunWork(void* Thread) {
    static_cast<std::function<void()>*>(Thread)->operator()();
    return 0;
}

} // namespace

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
            FThreads.reserve(std::max<std::size_t>(16, FThreads.size() * 2));
        }
        Thread = std::make_unique<TThread>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Thread->Work = std::move(Work);
    // The size is what the thread reserves of the address space; the C
    // run-time's own start (_beginthreadex) keeps its per-thread data right.
    const std::uintptr_t Handle =
        _beginthreadex(nullptr, static_cast<unsigned>(WorkerStackSize), RunWork, &Thread->Work,
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (Handle == 0) {
        return false;
    }
    Thread->Handle = reinterpret_cast<HANDLE>(Handle);
    FThreads.push_back(std::move(Thread));
    return true;
}

void TWorkerThreads::JoinAll() {
    for (const std::unique_ptr<TThread>& Thread : FThreads) {
        WaitForSingleObject(Thread->Handle, INFINITE);
        CloseHandle(Thread->Handle);
    }
    FThreads.clear();
}
