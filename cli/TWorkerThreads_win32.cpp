#include "cli/TWorkerThreads.h"

#include <cstdint>
#include <new>

#include <process.h>
#include <windows.h>

struct TWorkerThreads::TSystemThread {
    HANDLE Handle = nullptr;
};

namespace {

unsigned __stdcall RunWork(void* Work) {
    static_cast<std::function<void()>*>(Work)->operator()();
    return 0;
}

} // namespace

TWorkerThreads::TSystemThread* TWorkerThreads::StartSystemThread(std::function<void()>& Work) {
    auto* Thread = new (std::nothrow) TSystemThread;
    if (Thread == nullptr) {
        return nullptr;
    }
    // The size is what the thread reserves of the address space; the C
    // run-time's own start (_beginthreadex) keeps its per-thread data right.
    const std::uintptr_t Handle =
        _beginthreadex(nullptr, static_cast<unsigned>(WorkerStackSize), RunWork, &Work,
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (Handle == 0) {
        delete Thread;
        return nullptr;
    }
    Thread->Handle = reinterpret_cast<HANDLE>(Handle);
    return Thread;
}

void TWorkerThreads::JoinSystemThread(TSystemThread* Thread) {
    WaitForSingleObject(Thread->Handle, INFINITE);
    CloseHandle(Thread->Handle);
    delete Thread;
}
